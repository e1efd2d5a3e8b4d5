/*
 * Wraps common::write_file and puts the path before its reason, giving the single message the
 * tools print.
 */
#include "tools/text_file.h"

#include "common/output_file.h"

namespace quillon::tools {

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
    std::string why;
    if (common::write_file(path, text, "part", why)) return true;
    error = path + ": " + why;
    return false;
}

}  // namespace quillon::tools
