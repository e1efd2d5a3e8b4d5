// Reading text lines the one way every reader of the package reads them: a line
// ends at LF, CR LF or a lone CR, so that a file written with any of the three
// conventions reads line by line; one line holds at most kMaxLineLength
// characters, and a longer one is reported instead of growing without bound; only
// regular files are opened, since a pipe or a device may never end.
#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::common {

inline constexpr std::size_t kMaxLineLength = 65536;

enum class LineRead { Ok, EndOfFile, TooLong };

// One line without its line end (LF, CR LF or a lone CR). TooLong when more than
// max_length characters come before the line end; the rest is left unread.
LineRead read_text_line(std::istream& in, std::string& line, std::size_t max_length = kMaxLineLength);

// The lines of a whole text, split at LF, CR LF or a lone CR. A last line without a
// line end counts; a line end at the very end starts no further line.
std::vector<std::string_view> split_text_lines(std::string_view text);

// Opens a file for reading; false when it cannot be opened or is not a regular
// file: a folder would open, only to fail at the first read; a named pipe or a
// socket would wait for a writer; a device such as /dev/zero never ends. When
// why is given it receives the reason ("No such file or directory", "not a
// regular file (a character device)", ...).
bool open_for_reading(const std::string& path, std::ifstream& in, std::string* why = nullptr);

}  // namespace quillon::common
