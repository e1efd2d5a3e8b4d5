// The benches' synthetic inversions: data made by the data tools from known
// stresses, inverted by the built qlmain (threshold 20) in a temporary home
// directory, and loaded as the viewer loads a result.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/viewer/synthetic_inversion.h"
#include "tools/grid.h"
#include "tools/synth.h"
#include "viewer/model/result_model.h"

namespace quillon::viewer::bench {

using testing::viewerState;

// The grids a bench inverts on: the supplied cgp31.cgp (10 000 states about 13 degrees
// apart), a grid of 2000 random states (coarse.cgp, about 20 degrees apart: keeps the
// focal runs short) and the supplied default grid Unif60000.cgp.
enum class BenchGrid { Cgp31, Coarse2000, Default60000 };

inline const char* gridName(BenchGrid g) {
    switch (g) {
        case BenchGrid::Cgp31: return "cgp31.cgp";
        case BenchGrid::Coarse2000: return "coarse.cgp";
        case BenchGrid::Default60000: return "Unif60000.cgp";
    }
    return "";
}

// A temporary home for qlmain and the viewer with those grids beside the supplied
// score table, removed at the end.
class SyntheticHome {
public:
    explicit SyntheticHome(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::create_directories(dir_);
        const fs::path data = fs::path(QUILLON_SOURCE_DIR) / "data";
        for (const char* f : {"cgp31.cgp", "Unif60000.cgp", "qln_array.txt"})
            fs::copy_file(data / f, dir_ / f, fs::copy_options::overwrite_existing);
        std::ofstream(dir_ / "coarse.cgp", std::ios::binary)
            << tools::format_cgp(tools::states_of_points(tools::random_sphere_points(2000, 7)));
    }
    ~SyntheticHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SyntheticHome(const SyntheticHome&) = delete;
    SyntheticHome& operator=(const SyntheticHome&) = delete;

    // Inverts `data` (focal mechanisms when `focal`) at subset size k on `grid` and
    // loads the result; false with qlmain's console output or the loader's message in
    // `why` on failure.
    bool invert(const std::vector<tools::FaultSlip>& data, bool focal, int k, BenchGrid grid, ResultModel& model,
                FaultDataSet& set, std::string& why) {
        std::ofstream(dir_ / "pref.txt", std::ios::binary) << gridName(grid) << "\r\n20\r\n";
        return testing::invertInHome(dir_.string() + "/", focal ? "data.fmd" : "data.fdt", data, focal ? 2 : 1, k,
                                     model, set, why);
    }
    // The same for data made by `synth`, on cgp31.cgp (faults) or coarse.cgp (focal) at k = 4.
    bool invert(const tools::SynthOptions& synth, ResultModel& model, FaultDataSet& set, std::string& why) {
        return invert(tools::synthesize(synth), synth.focal, 4, synth.focal ? BenchGrid::Coarse2000 : BenchGrid::Cgp31,
                      model, set, why);
    }

private:
    std::filesystem::path dir_;
};

}  // namespace quillon::viewer::bench
