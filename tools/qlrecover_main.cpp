// qlrecover: compares the votes of a result file with the stresses that its
// (synthetic) data were made from, in angular stress distance.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/standard_output.h"
#include "common/version.h"
#include "tools/grid.h"
#include "tools/recovery.h"
#include "tools/synth.h"

namespace {

// The figures are the product: an output that could not be written is a failure.
int finish() {
    if (const auto why = quillon::common::standard_output_failure()) {
        std::cerr << "qlrecover: cannot write the standard output (" << *why << ")\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillon::tools;
    std::string result_path, grid_path;
    std::vector<std::string> stress_texts;
    // The neighbourhood defaults to 15 degrees; 0 is allowed, and then only grid points at zero
    // distance from a known stress count.
    double radius = 15.0;

    CLI::App app{"qlrecover: how well an inversion result recovers known stress states"};
    app.name("qlrecover");
    app.set_version_flag("--version", quillon::version_line("qlrecover"));
    app.add_option("-r,--result", result_path, "result file (.ql4)")->required();
    app.add_option("-g,--grid", grid_path, "the CGP grid the result was made with")->required();
    app.add_option("-s,--stress", stress_texts, "known stress state \"az1 pl1 az3 pl3 phi\"; repeatable")
        ->required();
    app.add_option("--radius", radius, "radius (degrees) of the neighbourhood whose votes are counted")
        ->check(CLI::Range(0.0, 180.0));
    CLI11_PARSE(app, argc, argv);

    // Each -s text is parsed in order, and the first bad one stops the run with 2, the code for
    // bad arguments, while file problems give 1.
    std::vector<StressState> known;
    for (const auto& text : stress_texts) {
        StressState s;
        std::string error;
        if (!parse_stress_state(text, s, error)) {
            std::cerr << "qlrecover: " << error << "\n";
            return 2;
        }
        known.push_back(s);
    }
    std::vector<StressState> grid;
    std::vector<GridVote> votes;
    std::string error;
    // The result is read only after the grid has been read, so error holds the message of the
    // first failure.
    if (!read_cgp(grid_path, grid, error) || !read_result_votes(result_path, votes, error)) {
        std::cerr << "qlrecover: " << error << "\n";
        return 1;
    }
    // Point numbers are checked against the grid file's size here because read_result_votes checks
    // them only against the count written in the result; e.g. a vote for point 500 with a
    // 400-point grid stops the run.
    for (const auto& v : votes) {
        if (v.state > static_cast<std::int32_t>(grid.size())) {
            std::cerr << "qlrecover: " << result_path << " names grid point " << v.state << " but "
                      << grid_path << " holds " << grid.size() << "\n";
            return 1;
        }
    }
    const RecoveryFigures f = recovery_figures(grid, votes, known, radius);
    std::printf("total votes: %lld\n", static_cast<long long>(f.total_votes));
    // A top_state of 0 means no vote was counted; this path still goes through finish, so a failed
    // standard output is reported.
    if (f.top_state == 0) {
        std::printf("no grid state received votes\n");
        return finish();
    }
    // Grid points are numbered from 1, hence the index minus one.
    const StressState& top = grid[f.top_state - 1];
    std::printf("most voted: grid point %d (%d votes): %s\n", f.top_state, f.top_votes,
                format_stress_state(top).c_str());
    // top_nearest is a 0-based index into known, printed 1-based to match the stress numbers
    // below.
    std::printf("distance to the nearest known stress (%d): %.2f deg\n", f.top_nearest + 1, f.top_distance_deg);
    for (std::size_t k = 0; k < known.size(); ++k)
        std::printf("votes within %g deg of stress %zu: %.1f %%\n", radius, k + 1, 100.0 * f.share_near[k]);
    return finish();
}
