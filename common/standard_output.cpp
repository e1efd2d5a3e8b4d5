/*
 * Flushes the C++ stream and then the C buffer under it, reporting the first failure's errno text
 * or a generic message.
 */
#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace quillon::common {

std::optional<std::string> standard_output_failure() {
    errno = 0;
    std::cout.flush();
    int reason = errno;
    bool failed = !std::cout;
    // errno is cleared before each flush so a stale value is not taken as its reason.
    errno = 0;
    if (std::fflush(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (std::ferror(stdout)) failed = true;
    if (!failed) return std::nullopt;
    return std::string(reason != 0 ? std::strerror(reason) : "the output could not be written");
}

}  // namespace quillon::common
