// Writing a whole text file at once, as every output of the package is written
// (common/output_file.h): a regular file is replaced only by a complete new one,
// never half written, through a temporary file created exclusively beside it; a
// named pipe or a device is written in place.
#pragma once

#include <string>

namespace quillon::tools {

// False with `error` ("<path>: <the system's reason>") when the file cannot be written.
bool write_text_file(const std::string& path, const std::string& text, std::string& error);

}  // namespace quillon::tools
