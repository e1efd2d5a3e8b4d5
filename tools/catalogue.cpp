/*
 * Reads a table of fault-slip data or focal mechanisms from text and turns it into a Catalogue
 * whose data each hold a mechanism, a fault-slip line, the source line number and optional
 * identifier and split text. read_catalogue finds the separator, decides whether the first content
 * line is a header, picks the convention and the column of each role, then checks every row. Along
 * the way it records the lines whose azimuths were wrapped, whose striations left their plane or
 * whose second nodal plane did not match. load_catalogue reads the file, chooses the .ndk reader
 * or read_catalogue, and turns those records into warnings. convert_file then writes .fdt or .fmd
 * through write_data_file, or .csv through format_csv; every failure is a ConvertError naming the
 * file and, where known, the line and column.
 */
#include "tools/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/output_file.h"
#include "common/text_lines.h"
#include "common/identifiers_file.h"
#include "tools/ndk.h"
#include "tools/text_file.h"

namespace quillon::tools {

namespace {

namespace fs = std::filesystem;

// detect_separator never returns blanks_and_commas; read_catalogue chooses it only for engine
// files (.fdt, .fmd).
enum class Separator { comma, semicolon, tab, blanks, blanks_and_commas };

// The columns a table may have. strike2, dip2 and rake2 are a catalogue's second
// nodal plane; identifier names the datum (an event id or name).
enum class Role { strike, dip_direction, dip, rake, trend, plunge, sense, strike2, dip2, rake2, identifier };

// Lists every Role once so that is_known_name can test a header field against all alias sets; a
// new Role needs an entry here as well as in role_name and role_aliases.
constexpr Role kAllRoles[] = {Role::strike, Role::dip_direction, Role::dip,  Role::rake,
                              Role::trend,  Role::plunge,        Role::sense, Role::strike2,
                              Role::dip2,   Role::rake2,         Role::identifier};

// Role names as they appear in error messages; the final return is reached only by a value outside
// the enum.
const char* role_name(Role r) {
    switch (r) {
        case Role::strike: return "strike";
        case Role::dip_direction: return "dip direction";
        case Role::dip: return "dip";
        case Role::rake: return "rake";
        case Role::trend: return "trend";
        case Role::plunge: return "plunge";
        case Role::sense: return "sense";
        case Role::strike2: return "strike of plane 2";
        case Role::dip2: return "dip of plane 2";
        case Role::rake2: return "rake of plane 2";
        case Role::identifier: return "identifier";
    }
    return "";
}

// Header names of each role, compared after lower-casing and dropping blanks,
// underscores, hyphens and dots ("Dip Direction", "dip_direction", "dipdir";
// "NP1_Strike", "np1strike"; "Str1"; "strike_1").
std::vector<std::string> role_aliases(Role r) {
    // Aliases are written already normalized (lower case, no blanks, underscores, hyphens or
    // dots), because they are compared with normalized_name of header fields; an alias with an
    // upper-case letter or separator could never match. Within a role the first alias found in the
    // header wins.
    switch (r) {
        case Role::strike: return {"strike", "strike1", "str1", "np1strike", "np1str", "strikenp1"};
        case Role::dip_direction: return {"dipdirection", "dipdir", "dipazimuth", "dd"};
        case Role::dip: return {"dip", "dip1", "np1dip", "dipnp1"};
        case Role::rake: return {"rake", "rake1", "np1rake", "rakenp1"};
        case Role::trend: return {"trend", "sliptrend"};
        case Role::plunge: return {"plunge", "slipplunge"};
        case Role::sense: return {"sense", "senseofslip"};
        case Role::strike2: return {"strike2", "str2", "np2strike", "np2str", "strikenp2"};
        case Role::dip2: return {"dip2", "np2dip", "dipnp2"};
        case Role::rake2: return {"rake2", "np2rake", "rakenp2"};
        case Role::identifier: return {"id", "eventid", "event", "name", "eventname"};
    }
    return {};
}

// The order of roles here is the order of the value slots and columns in read_catalogue:
// values[0], values[1] and so on. For native, trend is third, which the perpendicular-striation
// message relies on when it reports columns[2].
std::vector<Role> roles_of(Convention c) {
    switch (c) {
        case Convention::sdr: return {Role::strike, Role::dip, Role::rake};
        case Convention::ddr: return {Role::dip_direction, Role::dip, Role::rake};
        case Convention::native:
            return {Role::dip_direction, Role::dip, Role::trend, Role::plunge, Role::sense};
    }
    return {};
}

// Tabs are dropped as well, so "NP1_Strike" and "np1 strike" both give "np1strike".
std::string normalized_name(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == ' ' || ch == '_' || ch == '-' || ch == '.' || ch == '\t') continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// True when the field, normalized, equals any alias of any role; the alias vectors are rebuilt for
// each call.
bool is_known_name(const std::string& field) {
    const std::string n = normalized_name(field);
    for (Role r : kAllRoles) {
        const auto aliases = role_aliases(r);
        if (std::find(aliases.begin(), aliases.end(), n) != aliases.end()) return true;
    }
    return false;
}

// Line ends are not blanks here: the text is already split into lines before any field is read.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// An all-blank string gives an empty string, which callers treat as a missing field.
std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The whole field must be consumed by strtod, so "12abc" and "12 " fail while " 12" passes, since
// strtod skips leading white space. Results that are not finite, such as "inf" or "nan", are
// refused too, and the empty check keeps an empty field from reading as 0.
bool parse_number(const std::string& field, double& value) {
    if (field.empty()) return false;
    const char* begin = field.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end == begin + field.size() && std::isfinite(value);
}

// Separator of a table: the candidate that occurs most often outside quotes in
// its first line (comma before semicolon before tab on a tie); blanks if none.
Separator detect_separator(const std::string& line) {
    // A double quote toggles the quoted state, so the comma in "a,b" is not counted. For example
    // "1;2;3,4" has two semicolons and one comma and gives semicolon.
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (comma == 0 && semicolon == 0 && tab == 0) return Separator::blanks;
    if (comma >= semicolon && comma >= tab) return Separator::comma;
    if (semicolon >= tab) return Separator::semicolon;
    return Separator::tab;
}

// The text of a field in double quotes starting at line[i] (the opening
// quote); "" inside stands for one quote.  `i` ends past the closing quote.
std::string quoted_text(const std::string& line, std::size_t& i) {
    // For line "a""b",c (quotes included) with i at 0, this returns a"b and leaves i at the comma,
    // index 6. A quote that is never closed takes the rest of the line.
    std::string text;
    ++i;
    while (i < line.size()) {
        if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                text += '"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        text += line[i++];
    }
    return text;
}

// Fields of one line. Delimited lines keep empty fields; blank-separated lines
// take runs of separators as one. A field in double quotes may hold separators
// ("" stands for one quote); the quotes are dropped.
std::vector<std::string> split_fields(const std::string& line, Separator sep) {
    // For example "1,,3" with comma gives "1", "" and "3", and "1,2," gives three fields, the last
    // empty. In blanks mode "  1   2 " gives "1" and "2".
    std::vector<std::string> fields;
    const bool delimited = sep == Separator::comma || sep == Separator::semicolon || sep == Separator::tab;
    // The tab fallback is also reached for blanks modes, where delimiter is never read because
    // delimited is false.
    const char delimiter = sep == Separator::comma ? ',' : sep == Separator::semicolon ? ';' : '\t';
    auto is_separator = [&](char c) {
        if (delimited) return c == delimiter;
        return is_blank(c) || (sep == Separator::blanks_and_commas && c == ',');
    };
    std::size_t i = 0;
    const std::size_t n = line.size();
    // Text that follows a closing quote up to the next separator is appended to the quoted text.
    if (!delimited) {
        for (;;) {
            while (i < n && is_separator(line[i])) ++i;
            if (i >= n) break;
            std::string field = line[i] == '"' ? quoted_text(line, i) : std::string();
            while (i < n && !is_separator(line[i])) field += line[i++];
            fields.push_back(field);
        }
        return fields;
    }
    // Leading blanks are skipped, except a tab when tab is the delimiter, so an empty
    // tab-separated field is kept as empty rather than merged with the next.
    for (;;) {
        while (i < n && is_blank(line[i]) && line[i] != delimiter) ++i;
        std::string field = i < n && line[i] == '"' ? quoted_text(line, i) : std::string();
        while (i < n && line[i] != delimiter) field += line[i++];
        // Trimming also drops blanks that stood inside quotes at the ends of the field.
        field = trimmed(field);
        fields.push_back(field);
        // A delimiter as the last character still produces one more empty field on the next pass
        // before this break.
        if (i >= n) break;
        ++i;  // the delimiter
    }
    return fields;
}

// Shortest %g form for messages: 400 prints "400", 0.5 prints "0.5".
std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The number in `field` for a role, checked: azimuths brought into [0, 360)
// (`wrapped` set), dips and plunges within 0 to 90, rakes within -180 to 360.
// `where` starts the message of the ConvertError thrown otherwise.
double checked_value(Role role, const std::string& field, const std::string& where, bool& wrapped) {
    // parse_number runs before the switch, so every role passed here must be numeric;
    // read_catalogue handles sense before calling this, and identifier is never passed.
    double v;
    if (!parse_number(field, v)) throw ConvertError(where + "'" + field + "' is not a number");
    switch (role) {
        case Role::strike:
        case Role::strike2:
        case Role::dip_direction:
        case Role::trend:
            // wrapped is only ever set here, never cleared; each caller resets it for its own line
            // or call.
            if (v < 0 || v >= 360) {
                wrapped = true;
                v = wrap_azimuth(v);
            }
            break;
        case Role::dip:
        case Role::dip2:
            if (v < 0 || v > 90) throw ConvertError(where + "dip " + number_text(v) + " is outside 0 to 90");
            break;
        case Role::plunge:
            if (v < 0 || v > 90) throw ConvertError(where + "plunge " + number_text(v) + " is outside 0 to 90");
            break;
        case Role::rake:
        case Role::rake2:
            // Both rake conventions are accepted; the value is returned unwrapped and callers
            // apply wrap_rake afterwards.
            if (v < -180 || v > 360)
                throw ConvertError(where + "rake " + number_text(v) + " is outside -180 to 180 (or 0 to 360)");
            break;
        case Role::sense:
        case Role::identifier: break;
    }
    // Adding 0.0 turns a negative zero into positive zero, so "-0" never prints as "-0.00".
    return v + 0.0;
}

std::string two_decimals(double v) {
    // Keeps values that round to zero from printing with a sign: -0.004 prints "0.00", not
    // "-0.00".
    if (std::fabs(v) < 0.005) v = 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string strike_text(double strike) {
    // Rounding can reach 360 after wrapping: 359.996 rounds to 360.00 and is printed as 0.00.
    double v = std::round(wrap_azimuth(strike) * 100.0) / 100.0;
    if (v >= 360.0) v = 0.0;
    return two_decimals(v);
}

std::string rake_text(double rake) {
    // A rake that rounds to -180 is printed as 180: -179.996 rounds to -180.00 and becomes 180.00.
    double v = std::round(wrap_rake(rake) * 100.0) / 100.0;
    if (v <= -180.0) v += 360.0;
    return two_decimals(v);
}

// One nodal plane as strike, dip and rake, each to two decimals, without a line end.
std::string csv_row(const Mechanism& m) {
    return strike_text(m.strike) + "," + two_decimals(m.dip) + "," + rake_text(m.rake);
}

// Includes the dot and is lower-cased, so "Out.FDT" gives ".fdt"; a path without an extension
// gives an empty string.
std::string lower_extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// number counts every line of the text from 1, blank and comment lines included, so messages point
// at the line as the file shows it.
struct Line {
    int number;
    std::string text;
};

}  // namespace

// The inverse of parse_convention; these names are what the --from messages ask for.
const char* convention_name(Convention c) {
    switch (c) {
        case Convention::sdr: return "sdr";
        case Convention::ddr: return "ddr";
        case Convention::native: return "native";
    }
    return "";
}

// Only the exact lower-case names match; "SDR" gives nullopt.
std::optional<Convention> parse_convention(const std::string& text) {
    if (text == "sdr") return Convention::sdr;
    if (text == "ddr") return Convention::ddr;
    if (text == "native") return Convention::native;
    return std::nullopt;
}

// Sorts, drops duplicates and joins runs of consecutive numbers: {5, 3, 4, 9, 3} gives "3-5, 9".
// An empty list gives an empty string.
std::string line_list(const std::vector<int>& lines) {
    std::vector<int> v = lines;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    std::string out;
    for (std::size_t i = 0; i < v.size();) {
        std::size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(v[i]);
        if (j > i) {
            out += '-';
            out += std::to_string(v[j]);
        }
        i = j + 1;
    }
    return out;
}

// Everything is decided from the first content line (separator, header, convention, columns)
// before any data row is read; each later row is split the same way, checked role by role and
// turned into a Datum. Any error stops the whole read with a ConvertError, while wrapped,
// off-plane and unmatched-plane lines are only recorded in the Catalogue.
Catalogue read_catalogue(const std::string& name, const std::string& text, const ReadOptions& options) {
    // Content lines: not blank, not a comment. Lines end at LF, CR LF or a lone
    // CR, as in every reader of the package.
    std::vector<Line> lines;
    {
        int number = 0;
        for (const std::string_view text_line : common::split_text_lines(text)) {
            std::string line(text_line);
            ++number;
            // A UTF-8 byte-order mark is removed only from the first line of the text.
            if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
            const std::string t = trimmed(line);
            // Blank lines and lines whose first non-blank character is '#' are skipped; a kept
            // line keeps its untrimmed text.
            if (!t.empty() && t[0] != '#') lines.push_back({number, line});
        }
    }
    if (lines.empty()) throw ConvertError(name + ": no data lines");

    // Engine files always use blanks and commas; any other table takes its separator from its
    // first content line, header or not.
    const Separator sep = options.engine_file ? Separator::blanks_and_commas : detect_separator(lines[0].text);
    const std::vector<std::string> first = split_fields(lines[0].text, sep);

    // Header: a known name, a name asked for with --columns, or no number at all.
    bool header = false;
    {
        // The first line is a header when any field is a known alias or a name given in --columns,
        // or when no field is a number. So "1 2 3" is data, and "a,b,c" is a header, which later
        // fails convention detection unless --from is given.
        bool any_number = false;
        for (const auto& f : first) {
            double v;
            if (parse_number(f, v)) any_number = true;
            if (is_known_name(f)) header = true;
            for (const auto& c : options.columns)
                if (!c.empty() && normalized_name(c) == normalized_name(f)) header = true;
        }
        if (!any_number) header = true;
    }
    // Even without a header this is the first data line's number, used in messages about missing
    // column names.
    const int header_line = lines[0].number;
    // wanted must already be normalized; the first matching column wins, and -1 means none.
    auto header_column = [&](const std::string& wanted) -> int {
        for (std::size_t i = 0; i < first.size(); ++i)
            if (normalized_name(first[i]) == wanted) return static_cast<int>(i);
        return -1;
    };
    auto role_column = [&](Role r) -> int {
        for (const auto& alias : role_aliases(r)) {
            const int c = header_column(alias);
            if (c >= 0) return c;
        }
        return -1;
    };

    Catalogue cat;
    // --from overrides detection from the header.
    if (options.from) {
        cat.convention = *options.from;
    } else if (header) {
        auto has = [&](std::initializer_list<Role> roles) {
            return std::all_of(roles.begin(), roles.end(), [&](Role r) { return role_column(r) >= 0; });
        };
        // Native is tested first because a header with dipdir, dip, rake, trend, plunge and sense
        // would also satisfy the ddr set; it is read as native. A table with only the second
        // plane's columns still counts as sdr.
        if (has({Role::dip_direction, Role::dip, Role::trend, Role::plunge, Role::sense}))
            cat.convention = Convention::native;
        else if (has({Role::strike, Role::dip, Role::rake}) || has({Role::strike2, Role::dip2, Role::rake2}))
            cat.convention = Convention::sdr;
        else if (has({Role::dip_direction, Role::dip, Role::rake}))
            cat.convention = Convention::ddr;
        else
            throw ConvertError(name + ", line " + std::to_string(header_line) +
                               ": the header line names none of the known column sets (strike,dip,rake; "
                               "dip_direction,dip,rake; dipdir,dip,trend,plunge,sense); give --from and --columns");
    } else if (options.engine_file) {
        cat.convention = Convention::native;
    } else {
        throw ConvertError(name + ", line " + std::to_string(header_line) +
                           ": no header line names the columns; give --from sdr, ddr or native");
    }

    // A column given by number (from 1) or header name, 0-based; `option` names
    // the command-line option in messages.
    auto given_column = [&](const std::string& given, const char* option) -> int {
        const std::string t = trimmed(given);
        if (!t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            const long n = t.size() > 6 ? 0 : std::stol(t);
            if (n < 1)
                throw ConvertError(std::string(option) + ": '" + t + "' is not a column number (they start at 1)");
            return static_cast<int>(n - 1);
        }
        if (!header)
            throw ConvertError(name + ": " + option + " names '" + t + "' but the file has no header line");
        const int col = header_column(normalized_name(t));
        if (col < 0)
            throw ConvertError(name + ", line " + std::to_string(header_line) + ": the header has no column '" + t +
                               "'");
        return col;
    };
    auto has_all = [&](std::initializer_list<Role> set) {
        return std::all_of(set.begin(), set.end(), [&](Role r) { return role_column(r) >= 0; });
    };

    // A catalogue of focal mechanisms may give both nodal planes; the second
    // stands in where the first is left empty. A table with the second plane's
    // columns only takes them as its planes.
    std::vector<Role> roles = roles_of(cat.convention);
    std::vector<int> second_columns;  // 0-based columns of strike2, dip2, rake2; empty when absent
    // Paired planes are looked for only in sdr tables with a header and no --columns.
    if (cat.convention == Convention::sdr && header && options.columns.empty()) {
        const bool first = has_all({Role::strike, Role::dip, Role::rake});
        const bool second = has_all({Role::strike2, Role::dip2, Role::rake2});
        // A table with only strike2, dip2 and rake2 reads them as its planes and has no
        // second_columns.
        if (second && !first) roles = {Role::strike2, Role::dip2, Role::rake2};
        else if (second)
            second_columns = {role_column(Role::strike2), role_column(Role::dip2), role_column(Role::rake2)};
    }
    if (!options.split_column.empty()) {
        cat.split_column = given_column(options.split_column, "--split-by");
        // The header text names the split column in messages; without a header, past the header's
        // last field or on an empty header field it is "column N", 1-based.
        cat.split_name = header && cat.split_column < static_cast<int>(first.size()) && !first[cat.split_column].empty()
                             ? first[cat.split_column]
                             : "column " + std::to_string(cat.split_column + 1);
    }
    // --id takes precedence; otherwise an identifier alias in the header is used, and -1 means the
    // data carry no identifiers.
    int id_column = -1;
    if (!options.id_column.empty()) id_column = given_column(options.id_column, "--id");
    else if (header) id_column = role_column(Role::identifier);
    cat.identified = id_column >= 0;

    std::vector<int> columns;  // 0-based, one per role
    if (!options.columns.empty()) {
        // --columns must give one column per role: sdr and ddr need 3, native needs 5.
        if (options.columns.size() != roles.size()) {
            std::string names;
            for (Role r : roles) names += std::string(names.empty() ? "" : ", ") + role_name(r);
            throw ConvertError("--columns gives " + std::to_string(options.columns.size()) + " columns; " +
                               convention_name(cat.convention) + " needs " + std::to_string(roles.size()) +
                               " (" + names + ")");
        }
        for (const auto& c : options.columns) columns.push_back(given_column(c, "--columns"));
    } else if (header) {
        for (Role r : roles) {
            const int col = role_column(r);
            if (col < 0) {
                std::string aliases;
                for (const auto& a : role_aliases(r)) aliases += std::string(aliases.empty() ? "" : ", ") + a;
                throw ConvertError(name + ", line " + std::to_string(header_line) + ": the header has no " +
                                   role_name(r) + " column (one named " + aliases + ")");
            }
            columns.push_back(col);
        }
    } else {
        // Without a header the roles take the first columns in order: for sdr, columns 1, 2 and 3
        // hold strike, dip and rake.
        for (std::size_t i = 0; i < roles.size(); ++i) columns.push_back(static_cast<int>(i));
    }

    const std::vector<Role> second_roles = {Role::strike2, Role::dip2, Role::rake2};
    // The header line, when there is one, is not a data row, including when --columns names
    // columns by number.
    for (std::size_t li = header ? 1 : 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const std::vector<std::string> fields = split_fields(line.text, sep);
        // A column index of -1, a column past the row's end and an empty field all count as not
        // given.
        auto given = [&](int col) {
            return col >= 0 && col < static_cast<int>(fields.size()) && !fields[col].empty();
        };
        // The second nodal plane where the first is left empty.
        const bool second_instead = !second_columns.empty() &&
                                    std::none_of(columns.begin(), columns.end(), given) &&
                                    std::any_of(second_columns.begin(), second_columns.end(), given);
        const std::vector<Role>& row_roles = second_instead ? second_roles : roles;
        const std::vector<int>& row_columns = second_instead ? second_columns : columns;
        // Reset for each row, since checked_value only ever sets it.
        bool wrapped = false;
        // Five slots cover native's five roles; the slot for sense stays 0 because sense is kept
        // in its own variable.
        double values[5] = {0, 0, 0, 0, 0};
        char sense = 'N';
        for (std::size_t r = 0; r < row_roles.size(); ++r) {
            const Role role = row_roles[r];
            const int col = row_columns[r];
            const std::string where = name + ", line " + std::to_string(line.number) + ", column " +
                                      std::to_string(col + 1) + " (" + role_name(role) + "): ";
            if (!given(col))
                throw ConvertError(where + "missing value (the line has " + std::to_string(fields.size()) +
                                   " columns)");
            const std::string& field = fields[col];
            if (role == Role::sense) {
                // Only the first character is checked, upper-cased, so "normal" reads as N and "d"
                // as D.
                const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
                if (c != 'N' && c != 'R' && c != 'S' && c != 'D')
                    throw ConvertError(where + "sense '" + field + "' is not N, R, S or D");
                sense = c;
                continue;
            }
            values[r] = checked_value(role, field, where, wrapped);
        }
        if (wrapped) cat.wrapped_lines.push_back(line.number);

        Datum d;
        d.line = line.number;
        // An identifier is optional on each row; the Datum's id stays empty where the field is
        // missing.
        if (given(id_column)) d.id = fields[id_column];
        if (cat.split_column >= 0) {
            // Unlike the identifier, the split value is required on every row.
            if (!given(cat.split_column))
                throw ConvertError(name + ", line " + std::to_string(line.number) + ", column " +
                                   std::to_string(cat.split_column + 1) + " (" + cat.split_name +
                                   "): missing value to split by");
            d.split_text = fields[cat.split_column];
        }
        switch (cat.convention) {
            case Convention::sdr:
            case Convention::ddr: {
                // In ddr the first value is a dip direction and the strike is 90 degrees less: dip
                // direction 120 gives strike 30.
                const double strike =
                    cat.convention == Convention::sdr ? values[0] : wrap_azimuth(values[0] - 90.0);
                d.mechanism = {strike, values[1], wrap_rake(values[2])};
                d.fault = fault_slip_of_mechanism(d.mechanism);
                break;
            }
            case Convention::native: {
                // The fault comes straight from the five values and the mechanism is derived from
                // it; off receives how far the striation lay from the plane.
                d.fault = {values[0], values[1], values[2], values[3], sense};
                double off = 0;
                // The message cites columns[2], which in native order is the trend column.
                if (!mechanism_of_fault_slip(d.fault, d.mechanism, off))
                    throw ConvertError(name + ", line " + std::to_string(line.number) + ", column " +
                                       std::to_string(columns[2] + 1) +
                                       " (trend): the striation is perpendicular to the plane");
                if (off > 1.0) cat.off_plane_lines.push_back(line.number);
                break;
            }
        }
        // A second plane given beside the first must be its auxiliary plane; a
        // second plane that is not numbers at all is passed over.
        if (!second_columns.empty() && !second_instead &&
            std::all_of(second_columns.begin(), second_columns.end(), given)) {
            try {
                bool ignored = false;
                double v[3];
                for (int r = 0; r < 3; ++r)
                    v[r] = checked_value(second_roles[r], fields[second_columns[r]], "", ignored);
                if (double_couple_mismatch_deg(d.mechanism, {v[0], v[1], wrap_rake(v[2])}) > kNodalPlaneTolerance)
                    cat.unpaired_plane_lines.push_back(line.number);
            } catch (const ConvertError&) {
            }
        }
        cat.data.push_back(d);
    }
    // Reached when a header line is followed by no content lines.
    if (cat.data.empty()) throw ConvertError(name + ": no data lines after the header line");
    return cat;
}

// The three values share one wrapped flag, and where gains the role in parentheses before the
// message; the rake is returned wrapped by wrap_rake.
Mechanism checked_mechanism(const std::string& strike, const std::string& dip, const std::string& rake,
                            const std::string& where, bool& wrapped) {
    const double s = checked_value(Role::strike, strike, where + " (strike): ", wrapped);
    const double d = checked_value(Role::dip, dip, where + " (dip): ", wrapped);
    const double r = checked_value(Role::rake, rake, where + " (rake): ", wrapped);
    return {s, d, wrap_rake(r)};
}

// One data line per datum, from its fault slip.
std::string format_fdt(const Catalogue& c) {
    std::vector<FaultSlip> lines;
    for (const auto& d : c.data) lines.push_back(d.fault);
    return format_data(lines);
}

// Two lines per datum, its plane and the auxiliary plane, so the line count doubles;
// write_data_file and data_line_identifiers count lines the same way.
std::string format_fmd(const Catalogue& c) {
    std::vector<FaultSlip> lines;
    for (const auto& d : c.data) {
        lines.push_back(fault_slip_of_mechanism(d.mechanism));
        lines.push_back(fault_slip_of_mechanism(auxiliary_plane(d.mechanism)));
    }
    return format_data(lines);
}

// Paired output joins data i and i+1 into one row, which relies on load_catalogue refusing an odd
// count for .fmd input. The id column appears only in unpaired output of identified data. Rows end
// in CR LF.
std::string format_csv(const Catalogue& c, bool paired) {
    const bool ids = c.identified && !paired;
    std::string text = paired ? "strike,dip,rake,strike2,dip2,rake2\r\n"
                       : ids  ? "id,strike,dip,rake\r\n"
                              : "strike,dip,rake\r\n";
    if (paired) {
        for (std::size_t i = 0; i + 1 < c.data.size(); i += 2)
            text += csv_row(c.data[i].mechanism) + "," + csv_row(c.data[i + 1].mechanism) + "\r\n";
    } else {
        for (const auto& d : c.data)
            text += (ids ? csv_field(d.id) + "," : std::string()) + csv_row(d.mechanism) + "\r\n";
    }
    return text;
}

std::vector<LineIdentifier> data_line_identifiers(const Catalogue& c, bool mechanism_pairs) {
    std::vector<LineIdentifier> rows;
    const int lines_per_datum = mechanism_pairs ? 2 : 1;
    for (std::size_t i = 0; i < c.data.size(); ++i) {
        if (c.data[i].id.empty()) continue;
        for (int k = 1; k <= lines_per_datum; ++k)
            rows.push_back({static_cast<int>(i) * lines_per_datum + k, c.data[i].id});
    }
    return rows;
}

Catalogue load_catalogue(const std::string& in_path, const std::string& out_ext, const ReadOptions& options,
                         std::vector<std::string>& warnings) {
    const std::string in_ext = lower_extension(in_path);
    // A .fmd input holds two nodal-plane lines per mechanism and is checked pairwise below.
    const bool paired = in_ext == ".fmd";
    std::error_code ec;
    // The error_code form turns a missing or unreachable path into a message instead of an
    // exception.
    const auto status = fs::status(in_path, ec);
    if (ec || !fs::exists(status)) throw ConvertError(in_path + ": no such file");
    if (!fs::is_regular_file(status)) throw ConvertError(in_path + ": not a regular file");
    std::string text;
    {
        std::ifstream in(in_path, std::ios::binary);
        if (!in) throw ConvertError(in_path + ": cannot be read");
        std::ostringstream ss;
        ss << in.rdbuf();
        // bad() after the copy catches a read that failed partway.
        if (in.bad()) throw ConvertError(in_path + ": cannot be read");
        text = ss.str();
    }

    ReadOptions read_options = options;
    // Engine files are read with blanks and commas and, without a header, as native.
    read_options.engine_file = in_ext == ".fdt" || in_ext == ".fmd";
    // An .ndk extension decides alone; other non-engine files are sniffed by content.
    const bool ndk = in_ext == ".ndk" || (!read_options.engine_file && looks_like_ndk(text));
    if (ndk && (options.from || !options.columns.empty() || !options.id_column.empty()))
        throw ConvertError(in_path + ": an .ndk file has its own layout; --from, --columns and --id do not apply");
    if (ndk && !options.split_column.empty())
        throw ConvertError(in_path + ": an .ndk file has no columns to split by; --split-by needs a table");
    const Catalogue cat = ndk ? read_ndk(in_path, text) : read_catalogue(in_path, text, read_options);

    if (paired) {
        // An odd count means the last mechanism lacks its second line; its last datum's line is
        // reported.
        if (cat.data.size() % 2 != 0)
            throw ConvertError(in_path + ", line " + std::to_string(cat.data.back().line) +
                               ": the last mechanism has one nodal plane only; a focal-mechanism file holds "
                               "two lines per mechanism");
        std::vector<int> mismatched;
        // Each pair is compared with a tolerance of 1 degree; the warning lists the first line of
        // each mismatched pair.
        for (std::size_t i = 0; i + 1 < cat.data.size(); i += 2)
            if (double_couple_mismatch_deg(cat.data[i].mechanism, cat.data[i + 1].mechanism) > 1.0)
                mismatched.push_back(cat.data[i].line);
        if (!mismatched.empty())
            warnings.push_back(in_path + ": the two nodal planes are not one double couple within 1 degree " +
                               "for the mechanisms starting on lines " + line_list(mismatched));
    }
    if (!cat.wrapped_lines.empty())
        warnings.push_back(in_path + ": azimuths outside 0 to 360 brought into range on lines " +
                           line_list(cat.wrapped_lines));
    if (!cat.unpaired_plane_lines.empty())
        warnings.push_back(in_path + ": the second nodal plane is not the auxiliary plane of the first within " +
                           number_text(kNodalPlaneTolerance) + " degrees on lines " +
                           line_list(cat.unpaired_plane_lines) + "; the first plane was used");
    // Not reported for .fdt output, since that writes each datum's fault as read rather than a
    // line rebuilt from the mechanism.
    if (!cat.off_plane_lines.empty() && out_ext != ".fdt")
        warnings.push_back(in_path + ": striations more than 1 degree out of their plane on lines " +
                           line_list(cat.off_plane_lines) + "; their slip was projected onto the plane");
    return cat;
}

// Returns the number of data lines written. The 32767 limit counts lines, so 20000 mechanisms
// written to .fmd make 40000 lines and are refused before anything is written.
int write_data_file(const Catalogue& cat, const std::string& out_path, std::vector<std::string>& warnings) {
    const std::string out_ext = lower_extension(out_path);
    const std::size_t written = out_ext == ".fmd" ? 2 * cat.data.size() : cat.data.size();
    if (written > 32767)
        throw ConvertError(out_path + ": " + std::to_string(written) + " data lines; a data file holds at most 32767");
    const std::string out_text = out_ext == ".fmd" ? format_fmd(cat) : format_fdt(cat);
    std::string error;
    if (!write_text_file(out_path, out_text, error)) throw ConvertError(error);
    // The identifiers belong to the data file just written: new ones replace
    // an earlier file, and without any, an earlier file would name the new
    // lines wrongly.
    const std::string ids_path = identifiers_path(out_path);
    const std::vector<LineIdentifier> ids = data_line_identifiers(cat, out_ext == ".fmd");
    std::error_code ec;
    if (!ids.empty()) {
        if (!write_text_file(ids_path, format_identifiers(ids), error)) {
            // A partly written identifiers file is removed so it cannot name the new data wrongly.
            std::remove(ids_path.c_str());
            throw ConvertError(error + "; " + out_path + " was written, but without the identifiers of its data");
        }
    } else if (fs::exists(ids_path, ec) && std::remove(ids_path.c_str()) == 0) {
        warnings.push_back(ids_path + ": removed; it held the identifiers of an earlier " + out_path);
    }
    return static_cast<int>(written);
}

// The output extension is checked before the input is read, and a .fmd input may only go to .csv.
int convert_file(const std::string& in_path, const std::string& out_path, const ReadOptions& options,
                 std::vector<std::string>& warnings) {
    const std::string out_ext = lower_extension(out_path);
    if (out_ext != ".fdt" && out_ext != ".fmd" && out_ext != ".csv")
        throw ConvertError(out_path + ": the output file must end in .fdt, .fmd or .csv");
    const std::string in_ext = lower_extension(in_path);
    const bool paired = in_ext == ".fmd";
    if (paired && out_ext != ".csv")
        throw ConvertError(in_path + ": a focal-mechanism file (two nodal-plane lines per mechanism, either of "
                                     "which may be the fault) converts to .csv only");
    const Catalogue cat = load_catalogue(in_path, out_ext, options, warnings);
    // Checked after the input is read but before anything is written, so the input is never
    // overwritten.
    if (common::same_file(in_path, out_path))
        throw ConvertError(out_path + ": this is the input file; choose another output name");

    if (out_ext != ".csv") return write_data_file(cat, out_path, warnings);
    std::string error;
    if (!write_text_file(out_path, format_csv(cat, paired), error)) throw ConvertError(error);
    // For paired input each row holds two data, so 10 data lines make 5 rows.
    return static_cast<int>(paired ? cat.data.size() / 2 : cat.data.size());
}

}  // namespace quillon::tools
