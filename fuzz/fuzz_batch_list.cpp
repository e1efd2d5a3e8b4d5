// The list of qlmain --batch: every line becomes an inversion or says why not.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/batch_list.h"
#include "engine/core/runs.h"

using namespace quillon::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int previous_line = 0;
    for (const BatchEntry& e : parse_batch_list(text, "/fuzz/list")) {
        // One entry per line at most, in the order of the list.
        if (e.line <= previous_line) std::abort();
        previous_line = e.line;
        if (!e.problem.empty()) continue;
        // A line that can run names absolute paths, a class and a k that the runs take.
        if (e.data_path.empty() || e.data_path.front() != '/' || e.result_path.empty() ||
            e.result_path.front() != '/')
            std::abort();
        if ((e.data_class != 1 && e.data_class != 2) || !k_valid(e.data_class, e.k)) std::abort();
        if (e.threshold && (*e.threshold < 0 || *e.threshold > 180)) std::abort();
    }
    return 0;
}
