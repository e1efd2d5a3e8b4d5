// The version of the Quillon programs, as the build sets it once for the project.
#pragma once

#include <string>

namespace quillon {

// "6.02": the project's version.
const char* version();

// "qlmain (Quillon) 6.02": what `PROGRAM --version` prints.
std::string version_line(const std::string& program);

}  // namespace quillon
