/*
 * Writes and reads the CSV of line-to-identifier rows kept beside a data file. format_identifiers
 * builds the whole text, quoting each identifier through csv_field, and parse_identifier_row
 * undoes that quoting one row at a time, reporting a bad row through `error` instead of throwing.
 */
#include "common/identifiers_file.h"

#include <charconv>

namespace quillon {

std::string csv_field(const std::string& text) {
    // A comma or quote would break the field apart, and edge blanks or tabs could be trimmed by a
    // reader, so any of these forces quotes.
    const bool quoted = text.find_first_of(",\"") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                           text.back() == '\t'));
    if (!quoted) return text;
    std::string field = "\"";
    for (char c : text) {
        // Each quote is doubled, so a"b is written as "a""b".
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

std::string identifiers_path(const std::string& data_path) { return data_path + ".ids.csv"; }

std::string format_identifiers(const std::vector<LineIdentifier>& rows) {
    std::string text(kIdentifiersHeader);
    text += "\r\n";
    for (const LineIdentifier& row : rows) {
        text += std::to_string(row.line);
        text += ',';
        text += csv_field(row.id);
        text += "\r\n";
    }
    return text;
}

std::optional<LineIdentifier> parse_identifier_row(std::string_view row, std::string& error) {
    // A row split only at LF keeps its CR, which is dropped here so that CR LF rows parse.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    const std::size_t comma = row.find(',');
    if (comma == std::string_view::npos) {
        error = "the row has no comma between the line and the identifier";
        return std::nullopt;
    }
    LineIdentifier entry;
    const std::string_view number = row.substr(0, comma);
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), entry.line);
    // An empty field fails, and so does text after the digits ("12a"); the range check rejects 0
    // and negatives ("-3").
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || entry.line < 1) {
        // Built by appending: GCC 12 warns falsely about short literals copied into a string.
        error.assign(1, '\'');
        // Only the first 20 characters are echoed, which keeps the message short for a long bad
        // field.
        error += number.substr(0, 20);
        error += "' is not a line number (a whole number from 1)";
        return std::nullopt;
    }
    std::string_view text = row.substr(comma + 1);
    // An unquoted identifier is everything after the first comma, commas included.
    if (!text.empty() && text.front() == '"') {
        std::string id;
        std::size_t i = 1;
        for (;;) {
            if (i >= text.size()) {
                error = "the quoted identifier has no closing quote";
                return std::nullopt;
            }
            if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    id += '"';
                    i += 2;
                    continue;
                }
                break;
            }
            id += text[i++];
        }
        // The closing quote must end the row: for "a"x the loop stops at 2, and 3 differs from the
        // size 4.
        if (i + 1 != text.size()) {
            error = "text follows the quoted identifier";
            return std::nullopt;
        }
        entry.id = std::move(id);
    } else {
        entry.id = std::string(text);
    }
    // Both an empty unquoted field and "" end here.
    if (entry.id.empty()) {
        error = "the identifier is empty";
        return std::nullopt;
    }
    return entry;
}

}  // namespace quillon
