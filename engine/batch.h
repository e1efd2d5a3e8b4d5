// A batch of inversions, qlmain --batch LIST: every line of the list is one
// inversion, run as `qlmain --data ... --result ...` would run it (the same
// checks, the same result file), one after the other. A failed inversion does
// not stop the others; each gets a line on the console when it ends, and a
// summary table (one line per inversion: status, subsets, votes, seconds) ends
// the batch on the console and in a file beside the list. Under MPI the
// inversions are shared out among the processes (engine/mpi/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch_list.h"
#include "engine/console.h"
#include "engine/core/runs.h"

namespace quillon::engine {

// What the command line gives a batch.
struct BatchRequest {
    std::string list_path;                    // as given; relative to the current folder
    std::optional<std::string> home_directory;  // --home
    RunOptions run_options;                   // threads, main loop; grid and threshold of lines without them
    bool overwrite = false;
};

// What every inversion of a batch shares.
struct BatchSettings {
    std::string home_directory;
    RunOptions run_options;
    bool overwrite = false;
};

// A batch ready to run: its list read, its settings resolved.
struct PreparedBatch {
    std::string list_path;  // absolute
    BatchSettings settings;
    std::vector<BatchEntry> entries;
};

struct BatchOutcome {
    int line = 0;             // line of the list
    bool done = false;
    std::int64_t subsets = 0;
    std::int64_t votes = 0;
    double seconds = 0;
    int process = 0;          // the MPI rank that ran it (0 without MPI)
    std::string result;       // the result file as the list writes it
    std::string reason;       // why it failed
};

// The banner, the home folder (with the line that says where it is when it is
// not the current one) and the list read. When the list cannot be read, writes
// why and throws ProgramStop.
PreparedBatch prepare_batch(Console& console, const BatchRequest& request);

// One inversion of a batch on this process: the line's problem, the driver's
// checks and the overwrite rule, then the run, whose console lines are kept to
// itself. team: the run's team (the MPI leader serves the other processes
// during its own main loops).
BatchOutcome run_batch_entry(const BatchEntry& entry, const BatchSettings& settings, RunTeam* team = nullptr);

// A measure of an inversion's work, to share a batch out largest first: the
// subsets of its enumeration times the states of its grid; 0 when its files
// cannot tell (it will fail, and fast).
double estimated_work(const BatchEntry& entry, const BatchSettings& settings);

// The console line of an outcome, the index-th (from 1) of count ended;
// with the process that ran it when show_process.
std::string outcome_line(const BatchOutcome& outcome, std::size_t index, std::size_t count, bool show_process);

// The summary table, outcomes in the order of the list.
std::vector<std::string> batch_summary(const std::string& list_path, const std::vector<BatchOutcome>& outcomes,
                                       double seconds, int processes);

// The summary's file: the list's path with its extension replaced by ".summary.txt".
std::string summary_path(const std::string& list_path);

// Writes the summary on the console and into its file. Returns the exit
// status: 0 when every inversion was done and the summary written, else 1.
int finish_batch(Console& console, const std::string& list_path, std::vector<BatchOutcome> outcomes, double seconds,
                 int processes);

// The whole batch in this process; returns the exit status.
int run_batch(Console& console, const BatchRequest& request);

}  // namespace quillon::engine
