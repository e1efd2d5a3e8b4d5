/*
 * Finds and reads the identifiers file that names a result's data. identifiersFile looks first at
 * the path identifiers_path gives for the data file, then at a file of the same name beside the
 * result. readDataIdentifiers checks the header and fills one slot per datum line. A fault in a
 * file that exists becomes a notice built by unused, with byRow left empty so the data fall back
 * to line numbers. A missing file or a count of zero or less gives an empty result with no notice.
 */
#include "viewer/model/data_identifiers.h"

#include <cstring>
#include <filesystem>

#include "common/identifiers_file.h"
#include "viewer/model/text_reader.h"

namespace quillon::viewer {

namespace {

// The error_code overload does not throw, so a path that cannot be inspected counts as absent
// instead of aborting the search.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The identifiers file for the data file, or the one of the same name beside the result.
std::string identifiersFile(const std::string& dataPath, const std::string& resultPath) {
    const std::string named = identifiers_path(dataPath);
    if (exists(named)) return named;
    const std::filesystem::path data(dataPath);
    const std::filesystem::path beside = std::filesystem::path(resultPath).parent_path() / data.filename();
    // A data path with no file-name part, such as one ending in a separator, is never looked for
    // beside the result.
    if (!data.filename().empty() && exists(identifiers_path(beside.string()))) return identifiers_path(beside.string());
    return {};
}

DataIdentifiers unused(const std::string& path, std::size_t line, const std::string& why) {
    DataIdentifiers ids;
    ids.notice = path + (line ? ", line " + std::to_string(line) : std::string()) + ": " + why +
                 "; the data are named by their lines.";
    return ids;
}

}  // namespace

DataIdentifiers readDataIdentifiers(const std::string& dataPath, const std::string& resultPath, int count) {
    const std::string path = identifiersFile(dataPath, resultPath);
    if (path.empty() || count <= 0) return {};
    std::string reason;
    const FileHandle file = openRegularFile(path, reason);
    if (!file) return unused(path, 0, reason);
    TextReader r(file.get());
    auto header = r.readLine();
    // A UTF-8 byte order mark before the header is removed so that such files still match
    // kIdentifiersHeader.
    if (header && header->rfind("\xEF\xBB\xBF", 0) == 0) header->erase(0, 3);
    if (!header || *header != kIdentifiersHeader)
        return unused(path, 1, "the first line is not the header " + std::string(kIdentifiersHeader));
    DataIdentifiers ids;
    // count + 1 slots let a datum's line number index byRow directly; slot 0 stays empty.
    ids.byRow.assign(static_cast<std::size_t>(count) + 1, std::string());
    for (;;) {
        // The number is taken before the read so that an error names the line just parsed.
        const std::size_t lineNo = r.lineNumber();
        const auto line = r.readLine();
        if (!line) break;
        if (line->empty()) continue;
        std::string error;
        const auto row = parse_identifier_row(*line, error);
        if (!row) return unused(path, lineNo, error);
        // A line beyond count would index past byRow, so the whole file is refused rather than the
        // row skipped.
        if (row->line > count)
            return unused(path, lineNo,
                          "line " + std::to_string(row->line) + " is beyond the " + std::to_string(count) +
                              " data of the result");
        std::string& slot = ids.byRow[static_cast<std::size_t>(row->line)];
        // A slot that is already filled marks a datum named twice, which also refuses the file.
        if (!slot.empty()) return unused(path, lineNo, "line " + std::to_string(row->line) + " is named twice");
        slot = row->id;
    }
    // An overlong line and a read error end the loop just like the end of the file, so they are
    // checked only after it; either one makes the whole file unused.
    if (r.overlongLine())
        return unused(path, r.overlongLine(),
                      "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
    if (r.readError())
        return unused(path, r.lineNumber(), std::string("cannot be read on: ") + std::strerror(r.readError()));
    return ids;
}

}  // namespace quillon::viewer
