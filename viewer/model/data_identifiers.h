// The identifiers of a result's data: qlconvert keeps them beside the data file
// in DATA.ids.csv (common/identifiers_file.h), where DATA is the file the
// result's "Data = " line names. A result moved with its data is served too:
// the file of the same name beside the result is read when the named one is
// not there.
#pragma once

#include <string>
#include <vector>

namespace quillon::viewer {

struct DataIdentifiers {
    // Identifier of each datum (index 0 unused, then one per datum, empty when
    // the datum has none); empty when no usable identifiers file was found.
    std::vector<std::string> byRow;
    // Why an identifiers file that is there was not used (file, line, reason);
    // empty otherwise. The data are then named by their lines.
    std::string notice;
};

// Reads the identifiers of `count` data whose data file is `dataPath`, for the
// result at `resultPath`. A file that cannot be read, has not the header
// "line,id", or names a line outside 1 to count or one line twice is not used.
DataIdentifiers readDataIdentifiers(const std::string& dataPath, const std::string& resultPath, int count);

}  // namespace quillon::viewer
