// A small stress map made as a user makes one, for the tests of qlmain --batch
// (with and without MPI): qlsynth writes faults of two stresses, qlconvert
// turns them into a strike/dip/rake table, the test adds a column of distance
// along strike, and qlconvert cuts the table into windows and writes their
// list. The engine's files (pref.txt naming the 10000-state grid) are copied
// into the folder, which is the home of every run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/qlmain_harness.h"

#ifndef QLSYNTH_PATH
#error "QLSYNTH_PATH must name the built qlsynth"
#endif
#ifndef QLCONVERT_PATH
#error "QLCONVERT_PATH must name the built qlconvert"
#endif

namespace quillon::test {

// Runs a command line in folder; its exit status (or -1).
inline int run_in_folder(const std::filesystem::path& folder, const std::string& command) {
    const std::string line = "cd " + shell_quote(folder.string()) + " && " + command + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The engine's files with the supplied 10000-state grid, in folder.
inline void write_engine_files(const QlmainHome& home) {
    const std::filesystem::path bin = QUILLON_BIN_DIR;
    home.copy(bin / "qln_array.txt");
    home.copy(bin / "cgp31.cgp");
    home.write("pref.txt", "cgp31.cgp\r\n20\r\n");
}

struct StressMap {
    std::string list;                   // the list, relative to the home
    std::vector<std::string> data;      // the windows' data files, in the order of the list
    std::vector<std::string> results;   // their results
};

// Splits 160 faults (80 of each of two stresses) placed 0.5 km apart along
// strike: split_options are qlconvert's window options (--windows 20 --overlap
// 4, or --bins ...); k is written into the list.
inline StressMap make_stress_map(const QlmainHome& home, const std::string& split_options, int k = 4) {
    StressMap map;
    const std::string synth = shell_quote(QLSYNTH_PATH) +
                              " -o faults.fdt -s '70 60 182 12 0.3' -s '170 8 350 82 0.5' -n 80 --noise 6 --seed 17";
    EXPECT_EQ(run_in_folder(home.home(), synth), 0) << synth;
    EXPECT_EQ(run_in_folder(home.home(), shell_quote(QLCONVERT_PATH) + " faults.fdt faults.csv"), 0);
    // The catalogue: a km column in front of strike, dip and rake.
    std::istringstream table(home.read("faults.csv"));
    std::string line, catalogue;
    int row = -1;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        catalogue += (row < 0 ? std::string("km") : std::to_string(row * 0.5)) + "," + line + "\n";
        ++row;
    }
    EXPECT_EQ(row, 160);
    home.write("catalogue.csv", catalogue);
    const std::string split = shell_quote(QLCONVERT_PATH) + " catalogue.csv window.fdt --split-by km -k " +
                              std::to_string(k) + " " + split_options;
    EXPECT_EQ(run_in_folder(home.home(), split), 0) << split;
    map.list = "window.list";
    std::istringstream list(home.read(map.list));
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string data, result;
        fields >> data >> result;
        map.data.push_back(data);
        map.results.push_back(result);
    }
    return map;
}

// A result file without its two time lines.
inline std::string without_job_times(const std::string& result) {
    std::string text = result;
    for (int i = 0; i < 2; ++i) {
        const std::size_t end = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        text.resize(end == std::string::npos ? 0 : end + 1);
    }
    return text;
}

}  // namespace quillon::test
