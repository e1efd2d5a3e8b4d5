// Progress of a long command-line computation on the error stream, shown only once it
// has run for a second: on a terminal a bar redrawn in place, otherwise (a file or a
// pipe) a line as often as the engine's progress (ProgressPacer) and the last one, so
// that a log holds a few readable lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "common/progress_pacer.h"

namespace quillon::viewer {

class ProgressReport {
public:
    // `what` names the work ("Stress solutions"); `stream` is where it goes.
    ProgressReport(std::string what, std::FILE* stream);
    ~ProgressReport();
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    // Work of unknown length under way, described by `stage`.
    void busy(const std::string& stage);
    // `done` of `total` steps.
    void advance(int done, int total, const std::string& unit);
    // Ends the report: a bar gets its line end.
    void finish();

private:
    void show(const std::string& text, bool last);

    std::string what_;
    std::FILE* stream_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    ProgressPacer pacer_;  // off a terminal: a line at most every five seconds
    bool shown_ = false;
    std::string lastText_;  // the last text shown
    std::size_t width_ = 0;
};

}  // namespace quillon::viewer
