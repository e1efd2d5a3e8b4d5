#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "engine/console.h"
#include "engine/core/tables.h"
namespace quillon::engine {
// Options of a run that the batch command line may set.
struct RunOptions {
    int threads = 0;                 // 0: all hardware threads
    bool reference_loop = false;     // use the plain reference main loop
    // For this run instead of what pref.txt says; pref.txt is not read when both are given.
    std::optional<std::string> grid_path;         // full path of the CGP file
    std::optional<std::int32_t> misfit_threshold;  // degrees
};
// cgp_file_path and misft_threshold of a run: pref.txt of the home directory,
// with what the options give in its place.
void read_run_settings(const std::string& home_directory, const RunOptions& options, EngineTables& tables);
// Fault-slip inversion (k = 3..8) and focal-mechanism inversion (k = 4, 5).
void QLN_execute(const std::string& home_directory, const std::string& data_path,
                 const std::string& result_path, int k, Console& console,
                 const RunOptions& options = {});
void QLN_focal_execute(const std::string& home_directory, const std::string& data_path,
                       const std::string& result_path, int k, Console& console,
                       const RunOptions& options = {});
}  // namespace quillon::engine
