/*
 * Finds the running program's folder through the /proc/self/exe link and derives the installed
 * data and manual folders from it, using relative paths the build sets. Each result ends with '/',
 * so a file name can be appended directly.
 */
#include "common/install_paths.h"

#include <filesystem>
#include <system_error>

namespace quillon {

namespace {

namespace fs = std::filesystem;

std::string with_separator(std::string folder) {
    // An empty folder becomes "./", so an appended name still points into the current folder.
    if (folder.empty()) return "./";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// program_folder() + relative, made plain ("bin/../share" becomes "share"), when
// it is an existing folder; else empty.
std::string folder_beside_programs(const char* relative) {
    std::error_code ec;
    const fs::path folder = (fs::path(program_folder()) / relative).lexically_normal();
    // With `ec`, an unreadable folder yields empty instead of throwing.
    if (!fs::is_directory(folder, ec)) return {};
    return with_separator(folder.string());
}

}  // namespace

std::string program_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return with_separator(exe.parent_path().string());
}

std::string installed_data_folder() { return folder_beside_programs(QUILLON_DATA_FROM_PROGRAMS); }

std::string installed_doc_folder() { return folder_beside_programs(QUILLON_DOC_FROM_PROGRAMS); }

}  // namespace quillon
