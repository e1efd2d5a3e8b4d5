// Paces the progress lines of a long run when they go to a file or a pipe. On a
// terminal a progress line overprints itself; anywhere else every update would
// stay, and the carriage returns would join them into one line of kilobytes.
// There a line is written at most once per interval, and the last one at the end.
#pragma once

#include <chrono>
#include <optional>

namespace quillon {

class ProgressPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Five seconds: a few lines a minute, enough to see a long run move.
    static constexpr Clock::duration kDefaultInterval = std::chrono::seconds(5);

    explicit ProgressPacer(Clock::duration interval = kDefaultInterval) : interval_(interval) {}

    // Whether an update at `now` is to be written: the first update starts the
    // clock, and an update is due once `interval` has passed since the start or
    // since the last update that was due.
    bool due(Clock::time_point now) {
        if (!last_) {
            last_ = now;
            return false;
        }
        if (now - *last_ < interval_) return false;
        last_ = now;
        return true;
    }

    // Starts again, as for a new run.
    void reset() { last_.reset(); }

private:
    Clock::duration interval_;
    std::optional<Clock::time_point> last_;
};

}  // namespace quillon
