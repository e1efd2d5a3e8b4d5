#include "common/text_lines.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillon::common {

LineRead read_text_line(std::istream& in, std::string& line, std::size_t max_length) {
    using traits = std::char_traits<char>;
    line.clear();
    std::streambuf* buf = in.rdbuf();
    if (!in.good() || buf == nullptr) {
        in.setstate(std::ios::failbit);
        return LineRead::EndOfFile;
    }
    int c = buf->sbumpc();
    if (c == traits::eof()) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return LineRead::EndOfFile;
    }
    for (;;) {
        if (c == traits::eof()) {
            in.setstate(std::ios::eofbit);   // a last line without a line end
            return LineRead::Ok;
        }
        if (c == '\n') return LineRead::Ok;
        if (c == '\r') {
            if (buf->sgetc() == '\n') buf->sbumpc();
            return LineRead::Ok;
        }
        if (line.size() >= max_length) return LineRead::TooLong;
        line.push_back(traits::to_char_type(c));
        c = buf->sbumpc();
    }
}

std::vector<std::string_view> split_text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

bool open_for_reading(const std::string& path, std::ifstream& in, std::string* why) {
    const auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return refuse(std::strerror(errno));
    // Only a regular file has an end that comes: a folder would open, only to fail
    // at the first read; a named pipe or a socket would block the open until some
    // other program writes to it; a device such as /dev/zero never ends.
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                           : S_ISFIFO(st.st_mode) ? "a named pipe"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                           : S_ISCHR(st.st_mode)  ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                                                  : "not a file";
        return refuse(std::string("not a regular file (") + kind + ")");
    }
    errno = 0;
    in.open(path, std::ios::binary);
    if (!in) return refuse(errno != 0 ? std::strerror(errno) : "cannot be opened");
    return true;
}

}  // namespace quillon::common
