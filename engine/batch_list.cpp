/*
 * Reads a batch list into entries, one for each line that holds fields, numbered by their line in
 * the file. batch_line_fields splits a line into fields separated by blanks, with quoting and #
 * comments. entry_of checks a line's fields and records what is wrong as the entry's problem
 * instead of failing. parse_batch_list keeps lines that cannot be split as entries with a problem,
 * then marks lines whose result would clash with another line's result or data. read_batch_list
 * takes the list's folder for relative paths and throws only when the file cannot be read or holds
 * no inversion line.
 */
#include "engine/batch_list.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "common/output_file.h"
#include "common/text_lines.h"
#include "engine/core/runs.h"

namespace quillon::engine {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A whole number in the text, or nothing.
std::optional<int> whole_number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Rejects numbers out of int's range, trailing characters as in "3x", and empty text;
    // from_chars also refuses a leading plus sign or leading blanks.
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A path of the list, taken from the list's folder unless it is absolute.
std::string from_folder(const std::string& path, const std::string& folder) {
    // Only a leading slash makes a path absolute; otherwise the folder is joined with one slash,
    // so folder "runs" and "a.dat" give "runs/a.dat", and folder "/" gives "/a.dat".
    if (!path.empty() && path.front() == '/') return path;
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + path;
}

// The entry of one line's fields; its problem says what is wrong with them.
BatchEntry entry_of(const std::vector<std::string>& fields, int line, const std::string& folder) {
    BatchEntry e;
    e.line = line;
    // Checks stop at the first bad field, so a line reports one problem; the fields before it are
    // already stored in the entry.
    if (fields.size() < 4 || fields.size() > 6) {
        e.problem = "expected 4 to 6 fields (data result class k [grid [threshold]]), found " +
                    std::to_string(fields.size());
        return e;
    }
    e.data_path = from_folder(fields[0], folder);
    e.result_path = from_folder(fields[1], folder);
    e.result_as_written = fields[1];
    const auto data_class = whole_number(fields[2]);
    if (!data_class || (*data_class != 1 && *data_class != 2)) {
        e.problem = "class " + quoted(fields[2]) + " is not 1 (geological faults) or 2 (focal mechanisms)";
        return e;
    }
    e.data_class = *data_class;
    const auto k = whole_number(fields[3]);
    if (!k || !k_valid(e.data_class, *k)) {
        e.problem = "k " + quoted(fields[3]) + " is not allowed for class " + std::to_string(e.data_class) +
                    (e.data_class == 1 ? " (3 to 8)" : " (4 or 5)");
        return e;
    }
    e.k = *k;
    // A grid field of "-" leaves the grid unset, so a line can give a threshold and still use the
    // shared grid.
    if (fields.size() >= 5 && fields[4] != "-") e.grid_path = from_folder(fields[4], folder);
    if (fields.size() == 6) {
        const auto threshold = whole_number(fields[5]);
        if (!threshold || *threshold < 0 || *threshold > 180) {
            e.problem = "threshold " + quoted(fields[5]) + " is not a whole number of degrees from 0 to 180";
            return e;
        }
        e.threshold = *threshold;
    }
    return e;
}

}  // namespace

// A field is a run of non-blank characters. One that opens with a quote runs to the closing quote,
// a doubled quote inside gives one quote, and non-blanks right after the closing quote join the
// same field. A # at the start of a field ends the line, but inside a field it is kept.
std::optional<std::vector<std::string>> batch_line_fields(std::string_view line, std::string* why) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        while (i < n && is_blank(line[i])) ++i;
        if (i >= n || line[i] == '#') break;
        std::string field;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            // An unclosed quote fails the whole line; why is set only when the caller passed a
            // place for it.
            if (!closed) {
                if (why) *why = "a quote is not closed";
                return std::nullopt;
            }
        }
        while (i < n && !is_blank(line[i])) field += line[i++];
        fields.push_back(field);
    }
    return fields;
}

std::vector<BatchEntry> parse_batch_list(std::string_view text, const std::string& folder) {
    std::vector<BatchEntry> entries;
    int number = 0;
    for (std::string_view line : common::split_text_lines(text)) {
        ++number;
        // Only the first line is checked for this three-byte prefix, which is removed before the
        // line is split.
        if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        std::string why;
        const auto fields = batch_line_fields(line, &why);
        // A line that cannot be split still gives an entry with its number and problem, so it
        // appears as a failed inversion; a blank or comment-only line gives none but still counts
        // in the numbering.
        if (!fields) {
            BatchEntry e;
            e.line = number;
            e.problem = why;
            entries.push_back(e);
            continue;
        }
        if (fields->empty()) continue;
        entries.push_back(entry_of(*fields, number, folder));
    }
    // Lines that would write over each other's results or data: the later one
    // does not run (under MPI they would run at the same time).
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BatchEntry& later = entries[i];
        if (!later.problem.empty()) continue;
        for (std::size_t j = 0; j < entries.size() && later.problem.empty(); ++j) {
            const BatchEntry& other = entries[j];
            if (j == i || other.result_path.empty()) continue;
            if (j < i && common::same_file(other.result_path, later.result_path))
                later.problem = "line " + std::to_string(other.line) + " writes the same result file";
            else if (common::same_file(other.data_path, later.result_path))
                later.problem = "the result file is the data file of line " + std::to_string(other.line);
        }
    }
    return entries;
}

std::vector<BatchEntry> read_batch_list(const std::string& path) {
    std::ifstream in;
    std::string why;
    if (!common::open_for_reading(path, in, &why)) throw BatchListError(path + ": " + why);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw BatchListError(path + ": cannot be read");
    // The folder is what comes before the last slash: "." when there is none and "/" for a file at
    // the root, so "runs/list.txt" gives "runs".
    std::string folder = path;
    const std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    std::vector<BatchEntry> entries = parse_batch_list(text.str(), folder);
    // A list of only blank and comment lines is refused as a whole; a list whose lines all have
    // problems is not, and each of its entries fails on its own.
    if (entries.empty()) throw BatchListError(path + ": no inversion line (data result class k [grid [threshold]])");
    return entries;
}

}  // namespace quillon::engine
