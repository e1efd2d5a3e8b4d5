// Reading fault-plane tables (catalogue exports, field compilations, the
// engine's own data files) and writing them as engine data files (.fdt, .fmd)
// or as strike/dip/rake CSV. Everything is built in memory; the caller writes
// the finished text at once.
//
// Input tables: one datum per line; fields separated by commas, semicolons,
// tabs or blanks (the separator that occurs most often in the first line
// outside double quotes; blanks when there is none); fields may be quoted with
// double quotes. Lines whose first non-blank character is '#' and blank lines
// are passed over. The first line is a header when one of its fields is a known
// column name (or a name given in the column list), or when none of its fields
// is a number. Columns not selected are ignored.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/identifiers_file.h"
#include "tools/convert.h"
#include "tools/synth.h"

namespace quillon::tools {

// sdr: strike, dip, rake. ddr: dip direction, dip, rake. native: dip direction,
// dip, striation trend, striation plunge, sense letter (the engine's data line).
enum class Convention { sdr, ddr, native };

const char* convention_name(Convention c);
std::optional<Convention> parse_convention(const std::string& text);

// A bad input file or a bad request; the message names the file, and the line
// and column where there is one.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReadOptions {
    std::optional<Convention> from;    // overrides the header's convention
    std::vector<std::string> columns;  // 1-based numbers or header names, in the convention's order
    std::string id_column;             // 1-based number or header name of the identifiers; empty: by name
    std::string split_column;          // 1-based number or header name of a column kept as Datum::split_text
    bool engine_file = false;          // .fdt/.fmd: blanks and commas separate, native by default
};

struct Datum {
    int line = 0;         // 1-based line of the input
    FaultSlip fault;      // the data line: as given for native input, else made from the mechanism
    Mechanism mechanism;  // native input: plane with the slip projected onto it
    std::string id;       // identifier (event name, catalogue id); empty when none
    std::string split_text;  // the field of ReadOptions::split_column
};

struct Catalogue {
    Convention convention = Convention::sdr;
    std::vector<Datum> data;
    bool identified = false;           // the input has an identifier column
    int split_column = -1;             // 0-based column of ReadOptions::split_column; -1 when none
    std::string split_name;            // its header name, or "column N"
    std::vector<int> wrapped_lines;    // lines with an azimuth brought into [0, 360)
    std::vector<int> off_plane_lines;  // native lines whose striation is over 1 degree off the plane
    // Lines whose second nodal plane is not the auxiliary plane of the first
    // within kNodalPlaneTolerance degrees (the first plane is used).
    std::vector<int> unpaired_plane_lines;
};

// How far (degrees) a catalogue's second nodal plane may stray from the auxiliary
// plane of its first: catalogues round their angles to whole degrees, which moves
// the planes apart by up to about 1.5 degrees.
inline constexpr double kNodalPlaneTolerance = 3.0;

// A strike, dip and rake as a catalogue gives them: the strike brought into
// [0, 360) (`wrapped` set when it was outside), the dip within 0 to 90 and the
// rake within -180 to 360. `where` starts the message of the ConvertError
// thrown otherwise ("events.ndk, line 5 (nodal plane 1): ").
Mechanism checked_mechanism(const std::string& strike, const std::string& dip, const std::string& rake,
                            const std::string& where, bool& wrapped);

// Parses a whole input text; `name` is the file name used in messages. Throws
// ConvertError on the first bad value or missing column.
Catalogue read_catalogue(const std::string& name, const std::string& text, const ReadOptions& options);

// Output texts, every line ended with CR LF.
// .fdt: one line per datum.
std::string format_fdt(const Catalogue& c);
// .fmd: two lines per datum, the given plane then its auxiliary plane.
std::string format_fmd(const Catalogue& c);
// CSV with the header "strike,dip,rake" (led by "id" when the data have
// identifiers), two decimals, strike in [0, 360), rake in (-180, 180]. paired: the data are nodal-plane pairs (an .fmd file read
// back); one row per mechanism, its first plane, with the second plane as
// strike2, dip2, rake2.
std::string format_csv(const Catalogue& c, bool paired);

// The identifiers of the lines of the data file made from `c`: datum i (from 0)
// is line i + 1, or with mechanism_pairs (an .fmd) lines 2i + 1 and 2i + 2.
// Data without an identifier have no row.
std::vector<LineIdentifier> data_line_identifiers(const Catalogue& c, bool mechanism_pairs);

// Line numbers as a short list: "3, 5-7, 12".
std::string line_list(const std::vector<int>& lines);

// The input of a conversion read and checked as convert_file reads it (an
// engine data file, a GCMT .ndk file or a table), for an output with the
// extension out_ext; its warnings appended.
Catalogue load_catalogue(const std::string& in_path, const std::string& out_ext, const ReadOptions& options,
                         std::vector<std::string>& warnings);

// Writes the catalogue as a data file (.fdt, or .fmd with each mechanism's
// auxiliary plane) with its identifiers file beside it, as convert_file does.
// Returns the data lines written.
int write_data_file(const Catalogue& cat, const std::string& out_path, std::vector<std::string>& warnings);

// The whole conversion of IN to OUT (by OUT's extension: .fdt, .fmd or .csv);
// an input ending in .fdt or .fmd is read as an engine data file, and an .fmd
// input converts to .csv only; a GCMT .ndk file (by its extension or its
// CENTROID lines) is read as such. Warnings (one line each, without line end)
// are appended to `warnings`. The output file is written whole or not at all.
// When the data have identifiers, a data file gets its identifiers file beside
// it (common/identifiers_file.h) and a CSV an id column; a data file written
// without identifiers removes an identifiers file left from an earlier
// conversion to the same name.
// Returns the number of lines written after the header; throws ConvertError.
int convert_file(const std::string& in_path, const std::string& out_path, const ReadOptions& options,
                 std::vector<std::string>& warnings);

}  // namespace quillon::tools
