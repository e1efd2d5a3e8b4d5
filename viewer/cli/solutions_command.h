// qlv4 --solutions RESULT... [--csv OUT] [--assignments OUT] [--home DIR] [--resamples N] [--seed S]
// The stress solutions of a result as a table, and optionally as CSV; progress on the
// error stream when the work takes longer than a second.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "viewer/analysis/stress_solutions.h"

namespace quillon::viewer {

// The check of --resamples, shared by the modes that compute the solutions: empty when
// `text` is 0 (no limits) or kMinResamples to 100000, otherwise why not.
std::string resamplesProblem(const std::string& text);

// The stress solutions, with their progress on `progressStream` (none when null) under
// the name `what` once the work has taken a second.
SolutionsOutcome computeSolutionsReporting(const ResultModel& model, const FaultDataSet& data, const RunRecord& run,
                                           const SolutionOptions& options, std::FILE* progressStream,
                                           const std::string& what = "Stress solutions");

// True when the arguments hold --solutions (or --solutions=...).
bool isSolutionsMode(int argc, char** argv);

// Runs the mode; returns the exit status (0 success, 1 a failure, CLI11's codes for
// malformed arguments).  The table goes to `out`, failures to `err`, progress to
// `progressStream` (none when null).
int runSolutionsCommand(int argc, char** argv, std::ostream& out, std::ostream& err,
                        const std::string& programDir, std::FILE* progressStream = stderr);

}  // namespace quillon::viewer
