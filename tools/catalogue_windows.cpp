/*
 * Splits a catalogue into windows along one chosen column and writes each window as its own engine
 * data file. The column holds either numbers or dates, and dates become seconds from 1970-01-01
 * UTC. convert_windows loads the input with load_catalogue, and cut_windows cuts it either at
 * given bin edges or into a set number of equal, overlapping runs of the sorted values. Each
 * window is then written with write_data_file, followed by a batch list and a CSV table describing
 * the windows. column_value and column_text turn field texts into values and back, and is_time
 * carries the column's kind from cutting to writing so edges and medians print as the input gave
 * them.
 */
#include "tools/catalogue_windows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "common/output_file.h"
#include "tools/text_file.h"

namespace quillon::tools {

namespace {

namespace fs = std::filesystem;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day falls last, and a 400-year era holds 146097
    // days. Subtracting 719468 puts 1970-01-01 at day 0: y becomes 1969, era 4, yoe 369, doy 306,
    // doe 135080, and 4 * 146097 + 135080 = 719468.
    y -= m <= 2;
    // Subtracting 399 makes the division floor for negative years, so yoe stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of days_from_civil: day 0 gives 1970-01-01 and day -1 gives 1969-12-31.
void civil_from_days(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days of the era, so the year of the era comes from a plain
    // division by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February ended the March-based year, so they belong to the next calendar year.
    y += m <= 2;
}

// Reads exactly `digits` digits at text[at]; false when they are not there.
bool digits_at(const std::string& text, std::size_t& at, int digits, int& value) {
    value = 0;
    // at moves with each digit read, so after a failure it rests on the offending character; every
    // caller then gives up on the whole text.
    for (int i = 0; i < digits; ++i, ++at) {
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

// Reads YYYY-MM-DD or YYYY/MM/DD, optionally followed by 'T' or a blank and HH:MM with optional
// :SS and a decimal fraction, then 'Z' or an offset of the form +HH[:]MM or -HH[:]MM. The result
// is in seconds from 1970-01-01 UTC, and nothing is returned when any character is left over.
std::optional<double> date_time_value(const std::string& text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    if (!digits_at(text, at, 4, year) || at >= text.size() || (text[at] != '-' && text[at] != '/')) return std::nullopt;
    const char separator = text[at++];
    // The second separator must repeat the first, so 2011-03/11 is refused.
    if (!digits_at(text, at, 2, month) || at >= text.size() || text[at++] != separator ||
        !digits_at(text, at, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    double seconds = static_cast<double>(days_from_civil(year, static_cast<unsigned>(month),
                                                         static_cast<unsigned>(day))) * 86400.0;
    // A date alone stands for midnight UTC of that day.
    if (at == text.size()) return seconds;
    if (text[at] != 'T' && text[at] != ' ') return std::nullopt;
    ++at;
    int hour = 0, minute = 0, second = 0;
    if (!digits_at(text, at, 2, hour) || at >= text.size() || text[at++] != ':' || !digits_at(text, at, 2, minute))
        return std::nullopt;
    double fraction = 0;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!digits_at(text, at, 2, second)) return std::nullopt;
        if (at < text.size() && text[at] == '.') {
            const std::size_t start = at;
            ++at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
            // The digits are read together with their leading point, so ".5" gives 0.5 and a lone
            // "." gives 0.
            fraction = std::strtod(text.substr(start, at - start).c_str(), nullptr);
        }
    }
    if (hour > 24 || minute > 59 || second > 60) return std::nullopt;
    seconds += hour * 3600.0 + minute * 60.0 + second + fraction;
    if (at < text.size() && text[at] == 'Z') ++at;
    else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        // With an offset of +09:00, 32400 seconds are taken off, so 14:46+09:00 becomes 05:46 UTC.
        const int sign = text[at++] == '+' ? 1 : -1;
        int oh = 0, om = 0;
        if (!digits_at(text, at, 2, oh)) return std::nullopt;
        if (at < text.size() && text[at] == ':') ++at;
        if (!digits_at(text, at, 2, om)) return std::nullopt;
        // A local time ahead of UTC is that much later than the same UTC time.
        seconds -= sign * (oh * 3600.0 + om * 60.0);
    }
    // Anything after the time or its zone makes the whole text unreadable as a date.
    if (at != text.size()) return std::nullopt;
    return seconds;
}

std::string number_text(double v) {
    char text[64];
    // Ten significant digits drop trailing zeros, so 2.5 prints as 2.5 and 3 as 3.
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string lower_extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // Lower-cased so that .FDT and .fdt pass the same extension checks.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A field of the list, quoted when it holds blanks or quotes.
std::string list_field(const std::string& text) {
    // Empty text is quoted too and becomes "", so every list line keeps all its fields. A text
    // with a blank, tab, quote or '#' is quoted, with each quote inside doubled.
    if (!text.empty() && text.find_first_of(" \t\"#") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Takes its own copy because nth_element reorders the values; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    double m = values[mid];
    // For an even count, the other middle value is the largest of the lower half, which
    // nth_element leaves before mid. For {4, 1, 3, 2}, mid is 2, m is 3, lower is 2, and the
    // median is 2.5.
    if (values.size() % 2 == 0) {
        const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
        m = (m + lower) / 2;
    }
    return m;
}

}  // namespace

// A text read whole as a finite number wins, and only otherwise is it tried as a date, so "2011"
// is a number and "2011-03-11" a date. is_time is set only when a value is returned.
std::optional<double> column_value(const std::string& text, bool& is_time) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() + text.size() && std::isfinite(v)) {
        is_time = false;
        return v;
    }
    const auto t = date_time_value(text);
    if (t) is_time = true;
    return t;
}

std::string column_text(double value, bool is_time) {
    // Dates print in UTC with a trailing Z, in whole seconds, with milliseconds added only when
    // they are not zero.
    if (!is_time) return number_text(value);
    const double whole = std::floor(value);
    long long millis = std::llround((value - whole) * 1000.0);
    long long seconds = static_cast<long long>(whole);
    // A fraction that rounds to 1000 ms carries into the seconds, so ".1000" never appears.
    if (millis == 1000) {
        ++seconds;
        millis = 0;
    }
    long long days = seconds / 86400;
    long long in_day = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 would give a negative time of day;
    // this moves it into the previous day. For -1, days becomes -1 and in_day 86399, printed as
    // 1969-12-31T23:59:59Z.
    if (in_day < 0) {
        in_day += 86400;
        --days;
    }
    long long y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(days, y, m, d);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", y, m, d, in_day / 3600,
                  in_day % 3600 / 60, in_day % 60);
    std::string out = text;
    if (millis != 0) {
        std::snprintf(text, sizeof text, ".%03lld", millis);
        out += text;
    }
    return out + "Z";
}

// Returns windows whose members index cat.data, and sets is_time to the kind of the split column
// (false when there are no data). It throws on the first field that is neither a number nor a
// date, or that differs in kind from the lines before. spec.bins selects cutting at edges;
// otherwise spec.windows and spec.overlap are used.
std::vector<Window> cut_windows(const Catalogue& cat, const std::string& source, const WindowSpec& spec,
                                bool& is_time, std::vector<std::string>& warnings) {
    // The values, all of one kind.
    std::vector<double> values;
    // kind stays empty until the first datum, so the first line fixes numbers or dates for every
    // later line.
    std::optional<bool> kind;
    for (const Datum& d : cat.data) {
        bool time = false;
        const auto v = column_value(d.split_text, time);
        const std::string where = source + ", line " + std::to_string(d.line) + ", column " +
                                  std::to_string(cat.split_column + 1) + " (" + cat.split_name + "): '" +
                                  d.split_text + "' ";
        if (!v) throw ConvertError(where + "is neither a number nor a date (2011-03-11 or 2011-03-11T05:46:24)");
        if (kind && *kind != time)
            throw ConvertError(where + (time ? "is a date, but the lines before give numbers"
                                             : "is a number, but the lines before give dates"));
        kind = time;
        values.push_back(*v);
    }
    is_time = kind.value_or(false);

    std::vector<Window> windows;
    // In count mode the members arrive in value order; sorting them here restores input order so
    // each window file keeps its catalogue line order. middle is the median of the members'
    // values.
    const auto add_window = [&](int number, std::vector<std::size_t> members, double from, double to) {
        Window w;
        w.number = number;
        std::sort(members.begin(), members.end());
        std::vector<double> inside;
        for (const std::size_t i : members) inside.push_back(values[i]);
        w.members = std::move(members);
        w.from = from;
        w.to = to;
        w.middle = median(inside);
        windows.push_back(std::move(w));
    };

    if (!spec.bins.empty()) {
        std::vector<double> edges;
        for (const std::string& text : spec.bins) {
            bool time = false;
            const auto v = column_value(text, time);
            if (!v) throw ConvertError("--bins: '" + text + "' is neither a number nor a date");
            // The kind of an edge is compared only when there are data, since with none is_time
            // has no kind to match.
            if (!values.empty() && time != is_time)
                throw ConvertError("--bins: '" + text + "' is " + (time ? "a date" : "a number") + ", but " +
                                   cat.split_name + " holds " + (is_time ? "dates" : "numbers"));
            if (!edges.empty() && *v <= edges.back())
                throw ConvertError("--bins: the edges must ascend ('" + text + "' does not)");
            edges.push_back(*v);
        }
        if (edges.size() < 2) throw ConvertError("--bins: give at least two edges (one bin)");
        std::vector<std::vector<std::size_t>> members(edges.size() - 1);
        std::vector<int> outside;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double v = values[i];
            // Data below the first edge or above the last go into no window, and their lines are
            // reported in one warning.
            if (v < edges.front() || v > edges.back()) {
                outside.push_back(cat.data[i].line);
                continue;
            }
            // The bin whose lower edge is the last one not above v; the upper
            // edge of the last bin belongs to it.
            std::size_t b = static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
            // With edges 0, 10, 20: v = 0 gives bin index 0; v = 10 gives upper_bound 2, so index
            // 1; v = 20 gives 3, capped to 2, so index 1. Each lower edge belongs to its bin.
            b = std::min(b, edges.size() - 1) - 1;
            members[b].push_back(i);
        }
        if (!outside.empty())
            warnings.push_back(source + ": " + std::to_string(outside.size()) + " data lie outside the bins (lines " +
                               line_list(outside) + ") and are in no window");
        // Empty bins make no window but keep their number, so window numbers follow bin numbers
        // and may skip.
        for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
            if (members[b].empty()) {
                warnings.push_back("bin " + std::to_string(b + 1) + " (" + column_text(edges[b], is_time) + " to " +
                                   column_text(edges[b + 1], is_time) + ") holds no data: no window");
                continue;
            }
            // from and to are the bin edges, not the extreme values found inside the bin.
            add_window(static_cast<int>(b) + 1, members[b], edges[b], edges[b + 1]);
        }
        return windows;
    }

    const long long total = static_cast<long long>(values.size());
    const int n = spec.windows;
    const int overlap = spec.overlap;
    if (n < 1) throw ConvertError("--windows: give at least one window");
    if (overlap < 0) throw ConvertError("--overlap: give a number of data, 0 or more");
    // The step (total - overlap) / n must be at least 1 so each window has a datum of its own; an
    // empty catalogue fails here too. With 10 data, --windows 4 --overlap 8 is refused, since that
    // needs 12.
    if (total - overlap < n)
        throw ConvertError("--windows " + std::to_string(n) + " --overlap " + std::to_string(overlap) + ": " +
                           std::to_string(total) + " data cannot make " + std::to_string(n) +
                           " windows that share " + std::to_string(overlap) + " (that needs at least " +
                           std::to_string(n + overlap) + ")");
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort is stable, so equal values keep input order and any cut among them falls by line.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    // Window w holds the sorted data from round(w * s) to round((w + 1) * s) + overlap,
    // with s = (total - overlap) / n: all of the same size within one.
    const double step = static_cast<double>(total - overlap) / n;
    // With 10 data, 4 windows and overlap 2, step is 2 and the windows take sorted positions 0-3,
    // 2-5, 4-7 and 6-9, each sharing 2 data with the next. llround rounds halves away from zero.
    for (int w = 0; w < n; ++w) {
        const auto begin = static_cast<std::size_t>(std::llround(w * step));
        const auto end = static_cast<std::size_t>(std::llround((w + 1) * step)) + static_cast<std::size_t>(overlap);
        const std::vector<std::size_t> members(order.begin() + static_cast<std::ptrdiff_t>(begin),
                                               order.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(end, order.size())));
        // members is still in value order here, so its front and back give the window's smallest
        // and largest value.
        add_window(w + 1, members, values[members.front()], values[members.back()]);
    }
    return windows;
}

SplitResult convert_windows(const std::string& in_path, const std::string& out_path, const ReadOptions& options,
                            const WindowSpec& spec, int k, std::vector<std::string>& warnings) {
    const std::string ext = lower_extension(out_path);
    // All request checks come before loading: the output must be a data file, the input must not
    // be .fmd, and k must suit the output kind.
    if (ext != ".fdt" && ext != ".fmd")
        throw ConvertError(out_path + ": windows are written as data files; the output must end in .fdt or .fmd");
    if (lower_extension(in_path) == ".fmd")
        throw ConvertError(in_path + ": a focal-mechanism file has no column to split by; split its catalogue");
    if (ext == ".fdt" ? (k < 3 || k > 8) : (k != 4 && k != 5))
        throw ConvertError("-k " + std::to_string(k) + " is not allowed for " +
                           (ext == ".fdt" ? "faults (3 to 8)" : "focal mechanisms (4 or 5)"));
    const Catalogue cat = load_catalogue(in_path, ext, options, warnings);
    bool is_time = false;
    const std::vector<Window> windows = cut_windows(cat, in_path, spec, is_time, warnings);
    // Only bins mode can leave no window, because count mode throws earlier instead.
    if (windows.empty()) throw ConvertError(in_path + ": no window holds any data; nothing was written");

    const fs::path out(out_path);
    const fs::path folder = out.parent_path();
    const std::string stem = out.stem().string();
    // Window numbers are padded to at least two digits, or more when the window count needs it:
    // 150 windows are named _001 to _150.
    const std::size_t width = std::max<std::size_t>(2, std::to_string(windows.size()).size());
    SplitResult result;
    result.list_path = (folder / (stem + ".list")).string();
    // For out/area.fdt, the list is out/area.list, the table out/area.windows.csv, the windows
    // out/area_01.fdt onward, and the results they name area_01.ql4 onward.
    result.table_path = (folder / (stem + ".windows.csv")).string();

    std::vector<std::string> names, results;
    for (const Window& w : windows) {
        std::string number = std::to_string(w.number);
        number.insert(0, width - number.size(), '0');
        names.push_back(stem + "_" + number + out.extension().string());
        results.push_back(stem + "_" + number + ".ql4");
    }
    // Nothing written may replace the input.
    for (const std::string& path : {result.list_path, result.table_path}) {
        if (common::same_file(in_path, path))
            throw ConvertError(path + ": this is the input file; choose another output name");
    }
    // Every output path is compared with the input before any file is written, so a clash stops
    // the run with nothing changed.
    for (const std::string& name : names) {
        const std::string path = (folder / name).string();
        if (common::same_file(in_path, path))
            throw ConvertError(path + ": this is the input file; choose another output name");
    }

    // The class field of each list line: 1 for faults (.fdt), 2 for focal mechanisms (.fmd).
    const int data_class = ext == ".fdt" ? 1 : 2;
    std::string list = "# qlmain --batch list written by qlconvert: " + std::to_string(windows.size()) +
                       " windows of " + fs::path(in_path).filename().string() + " along " + cat.split_name + "\r\n" +
                       "# data result class k\r\n";
    std::string table = "window,result,data_file,from,to,middle,data\r\n";
    const char* unit = ext == ".fmd" ? " mechanisms" : " data";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Window& w = windows[i];
        // part gets only the convention, the identifiers flag and the window's data, so
        // write_data_file sees none of cat's line lists or split column.
        Catalogue part;
        part.convention = cat.convention;
        part.identified = cat.identified;
        for (const std::size_t m : w.members) part.data.push_back(cat.data[m]);
        const std::string path = (folder / names[i]).string();
        // A failed window file stops the run; the files already written stay, and the message
        // counts them.
        try {
            write_data_file(part, path, warnings);
        } catch (const ConvertError& e) {
            throw ConvertError(std::string(e.what()) + " (" + std::to_string(i) + " of " +
                               std::to_string(windows.size()) + " window files were written before it)");
        }
        const int count = static_cast<int>(part.data.size());
        result.data_files.push_back(path);
        result.data_counts.push_back(count);
        // A window smaller than k is still written and listed; it only draws a warning.
        if (count < k)
            warnings.push_back(path + ": " + std::to_string(count) + unit + ", fewer than k = " + std::to_string(k) +
                               "; its inversion will fail");
        const std::string from = column_text(w.from, is_time), to = column_text(w.to, is_time);
        list += "# window " + std::to_string(w.number) + ": " + cat.split_name + " " + from + " to " + to + ", " +
                std::to_string(count) + unit + "\r\n";
        // Each list line gives the data file, result file, class and k, in the order its second
        // header line names.
        list += list_field(names[i]) + " " + list_field(results[i]) + " " + std::to_string(data_class) + " " +
                std::to_string(k) + "\r\n";
        table += std::to_string(w.number) + "," + csv_field(results[i]) + "," + csv_field(names[i]) + "," + from +
                 "," + to + "," + column_text(w.middle, is_time) + "," + std::to_string(count) + "\r\n";
    }
    std::string error;
    // The list and table are written only after every window file; if the list fails, the table is
    // not tried.
    if (!write_text_file(result.list_path, list, error) || !write_text_file(result.table_path, table, error))
        throw ConvertError(error + " (the window files were written)");
    return result;
}

}  // namespace quillon::tools
