// The list of a batch of inversions (qlmain --batch LIST): one inversion per
// line, its fields separated by blanks or tabs:
//
//   DATA RESULT CLASS K [GRID [THRESHOLD]]
//
// CLASS is 1 (geological faults) or 2 (focal mechanisms); GRID is a CGP file
// for this inversion ("-" for the one pref.txt names); THRESHOLD the misfit
// threshold in whole degrees (0 to 180). A field with blanks is written in
// double quotes ("" inside stands for one quote). '#' starts a comment, on a
// line of its own or after the fields; blank lines are passed over. Relative
// paths are taken from the list's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::engine {

struct BatchEntry {
    int line = 0;                          // line of the list
    std::string data_path;                 // absolute
    std::string result_path;               // absolute
    std::string result_as_written;         // as the list writes it, for the summary
    int data_class = 0;                    // 1 or 2
    int k = 0;
    std::optional<std::string> grid_path;  // absolute
    std::optional<std::int32_t> threshold;
    // Why this line cannot be run (a bad field, a result that another line
    // writes or reads); empty when it can.
    std::string problem;
};

// A list that cannot be read at all, or that names no inversion.
class BatchListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fields of one line; nullopt with *why set when a quote is not closed.
std::optional<std::vector<std::string>> batch_line_fields(std::string_view line, std::string* why);

// One entry per inversion line of the text, in the order of the list; folder
// is the list's folder (absolute). A line with bad fields becomes an entry with
// its problem; two lines that write the same result, or a result that another
// line reads as its data, leave the later line with a problem.
std::vector<BatchEntry> parse_batch_list(std::string_view text, const std::string& folder);

// Reads and parses the list file. BatchListError when it cannot be read or
// holds no inversion line.
std::vector<BatchEntry> read_batch_list(const std::string& path);

}  // namespace quillon::engine
