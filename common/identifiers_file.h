// The identifiers of a data file's data (event names, catalogue ids), kept in a
// small CSV file beside the data file, since the engine's data lines have no room
// for them: for the data file "events.fmd" the file "events.fmd.ids.csv", with
// the header "line,id" and one row per data line that has an identifier (a focal
// mechanism's two nodal-plane lines carry the same one). qlconvert writes it; the
// viewer reads it when it is there, so that its tables can name each datum.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr std::string_view kIdentifiersHeader = "line,id";

struct LineIdentifier {
    int line = 0;        // 1-based line of the data file
    std::string id;      // not empty
};

// A CSV field as written here: in double quotes ("" for a quote) when it holds a
// comma, a double quote or leading or trailing blanks; else as it is.
std::string csv_field(const std::string& text);

// The identifiers file of a data file: its path with ".ids.csv" added.
std::string identifiers_path(const std::string& data_path);

// The whole file: the header, then one row per entry in the given order (the
// identifier as csv_field writes it), every line ended with CR LF.
std::string format_identifiers(const std::vector<LineIdentifier>& rows);

// One row "LINE,ID" (an ID in double quotes may hold commas; "" stands for a
// quote). Nothing, with the reason in `error`, when the line is not a whole
// number from 1 or the identifier is missing or badly quoted.
std::optional<LineIdentifier> parse_identifier_row(std::string_view row, std::string& error);

}  // namespace quillon
