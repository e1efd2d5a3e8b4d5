// The viewer's files are written as every output of the package is
// (common/output_file.h): whole or not at all, a named pipe or a device in place;
// its temporary names carry "qlv4".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"

namespace quillon::viewer {

inline constexpr std::string_view kOutputTag = "qlv4";

// `bytes` into `path`; false with the system's reason in `why`.
inline bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& why) {
    return common::write_file(path, bytes, kOutputTag, why);
}

// Text lines, each ended by CR LF as in every text file of the system.
inline bool writeTextFileLines(const std::string& path, const std::vector<std::string>& lines, std::string& why) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return writeWholeFile(path, text, why);
}

}  // namespace quillon::viewer
