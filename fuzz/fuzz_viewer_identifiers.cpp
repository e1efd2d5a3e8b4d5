// The viewer's reader of a data file's identifiers (DATA.ids.csv): the input's
// first byte gives the number of data of the result (1 to 64), the rest is the
// file. Either every datum gets an entry (possibly empty) or the file is set
// aside with a notice that says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "viewer/model/data_identifiers.h"

using namespace quillon::viewer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int count = 1 + data[0] % 64;
    quillon::fuzz::write_input("d.fmd.ids.csv", data + 1, size - 1);
    const std::string folder = quillon::fuzz::work_folder() + "/";
    const DataIdentifiers ids = readDataIdentifiers(folder + "d.fmd", folder + "r.ql4", count);
    if (ids.byRow.empty()) {
        if (ids.notice.empty()) std::abort();  // a file that is there and unused says why
        return 0;
    }
    if (!ids.notice.empty()) std::abort();
    if (ids.byRow.size() != static_cast<std::size_t>(count) + 1 || !ids.byRow[0].empty()) std::abort();
    return 0;
}
