// The console's progress: one overprinting line on a terminal; as lines
// elsewhere, at most one per interval and the last one at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "engine/console.h"

namespace quillon::engine {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressPacer::Clock;

TEST(ConsoleProgress, OverprintsOnATerminalAndEndsTheLine) {
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    console.progress("  1000 / 3000");
    console.progress("  2000 / 3000");
    console.end_progress();
    EXPECT_EQ(out.str(), "\r  1000 / 3000\r  2000 / 3000\n");
    console.end_progress();  // nothing shown since: nothing written
    EXPECT_EQ(out.str(), "\r  1000 / 3000\r  2000 / 3000\n");
}

TEST(ConsoleProgress, AsLinesWritesOnePerIntervalAndTheLast) {
    struct Case {
        const char* what;
        std::vector<Clock::duration> times;  // of the updates "1", "2", ...
        const char* written;
    };
    const Case cases[] = {
        {"a short run: the last update only", {0s, 100ms, 200ms}, "3\n"},
        {"one update", {0s}, "1\n"},
        {"an update due on the interval, the last after it", {0s, 4s, 5s, 6s}, "3\n4\n"},
        {"the interval counts from the last line written", {0s, 5s, 9s, 10s, 11s}, "2\n4\n5\n"},
        {"the last update already written is not repeated", {0s, 5s}, "2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out);
        console.write_progress_as_lines(5s);
        const Clock::time_point start{};
        for (std::size_t i = 0; i < c.times.size(); ++i) console.progress(std::to_string(i + 1), start + c.times[i]);
        console.end_progress();
        EXPECT_EQ(out.str(), c.written);
    }
}

TEST(ConsoleProgress, AsLinesStartsAfreshForTheNextRun) {
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    console.write_progress_as_lines(5s);
    const Clock::time_point start{};
    console.progress("a", start);
    console.progress("b", start + 6s);
    console.end_progress();
    // A new run an hour later: its first update starts the interval again.
    console.progress("c", start + 1h);
    console.progress("d", start + 1h + 1s);
    console.end_progress();
    EXPECT_EQ(out.str(), "b\nd\n");
}

}  // namespace
}  // namespace quillon::engine
