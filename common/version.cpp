/*
 * Reports the build-defined QUILLON_VERSION, alone or within a --version line.
 */
#include "common/version.h"

namespace quillon {

const char* version() { return QUILLON_VERSION; }

std::string version_line(const std::string& program) { return program + " (Quillon) " + QUILLON_VERSION; }

}  // namespace quillon
