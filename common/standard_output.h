// The end of a command whose product is its standard output: a script that sends
// it to a full disk or a closed file must learn that it got nothing, not an exit
// status of success.
#pragma once

#include <optional>
#include <string>

namespace quillon::common {

// Flushes the standard output (the C++ stream and the C stream under it); the
// system's reason when anything written to it could not be written, else nothing.
std::optional<std::string> standard_output_failure();

}  // namespace quillon::common
