#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include "engine/console.h"
#include "engine/core/main_loop.h"
#include "engine/core/tables.h"
namespace quillon::engine {
class RunTeam;
// Options of a run that the batch command line may set.
struct RunOptions {
    int threads = 0;                 // 0: all hardware threads
    bool reference_loop = false;     // use the plain reference main loop
    // For this run instead of what pref.txt says; pref.txt is not read when both are given.
    std::optional<std::string> grid_path;         // full path of the CGP file
    std::optional<std::int32_t> misfit_threshold;  // degrees
    // The processes this run is shared with (engine/mpi/); none: a run of this process alone.
    RunTeam* team = nullptr;
};
// What a run did: the subsets its enumeration holds and the votes they cast.
struct RunTotals {
    std::int64_t subsets = 0;
    std::int64_t votes = 0;
};
// cgp_file_path and misft_threshold of a run: pref.txt of the home directory,
// with what the options give in its place.
void read_run_settings(const std::string& home_directory, const RunOptions& options, EngineTables& tables);
// Whether a run takes k for the class of data (1, geological faults: 3 to 8;
// 2, focal mechanisms: 4 or 5).
inline bool k_valid(int data_class, int k) { return data_class == 1 ? (k >= 3 && k <= 8) : (k == 4 || k == 5); }
// Fault-slip inversion (k = 3..8) and focal-mechanism inversion (k = 4, 5).
RunTotals QLN_execute(const std::string& home_directory, const std::string& data_path,
                      const std::string& result_path, int k, Console& console,
                      const RunOptions& options = {});
RunTotals QLN_focal_execute(const std::string& home_directory, const std::string& data_path,
                            const std::string& result_path, int k, Console& console,
                            const RunOptions& options = {});

// What the processes sharing a run must agree on: the run's files, k, its
// enumeration (AllSubsets: QLN_execute, FocalPairs: QLN_focal_execute) and its
// options (without a team).
struct RunRequest {
    std::string home_directory;
    std::string data_path;
    std::string result_path;
    int k = 0;
    Enumeration enumeration = Enumeration::AllSubsets;
    RunOptions options;
};

// A run shared with other processes. Every process runs the same steps: it
// reads the inputs itself; the tables and the main loop's units are shared
// out; the votes are summed on the process that writes the result.
// The runs call these at the points where the processes must meet.
class RunTeam {
public:
    virtual ~RunTeam() = default;
    // At the start of the run, on the process that leads it: the others start
    // the same run.
    virtual void announce(const RunRequest& request) = 0;
    // After this process has read the inputs and allocated the tables, or with
    // what stopped it on the way. Returns when every process has read the same
    // inputs; otherwise throws, on every process, what stopped the first one
    // that failed.
    virtual void inputs_ready(const char* routine, const EngineTables& tables, std::exception_ptr failure) = 0;
    // Fills both tables (each process may fill a share and send it to the others).
    virtual void fill_tables(EngineTables& tables, int threads) = 0;
    // The main loop over the processes. votes receives the votes of the whole
    // run on the process that writes the result.
    virtual void main_loop(const MainLoopInput& in, std::span<std::int32_t> votes, const ProgressFn& progress,
                           const RunOptions& options) = 0;
    virtual bool writes_result() const = 0;
};
}  // namespace quillon::engine
