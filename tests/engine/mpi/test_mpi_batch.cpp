// qlmain --batch under mpirun: the inversions of a stress map of 20 windows
// shared out among 1 and 3 ranks give the results of 20 separate runs and one
// summary; a window with too few data fails alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/mpi/mpi_harness.h"
#include "tests/engine/qlmain_harness.h"
#include "tests/engine/stress_map.h"

namespace quillon::engine {
namespace {

using ::testing::HasSubstr;
using test::occurrences;
using test::QlmainHome;
using test::split_lines;

// Each of the 20 windows is first run alone with the same class 1 and k = 4. The batch must then
// reproduce those results on 1 rank and on 3 ranks.
TEST(MpiBatch, TwentyWindowsOnOneAndThreeRanksGiveTheResultsOfSeparateRuns) {
    QlmainHome home;
    test::write_engine_files(home);
    const test::StressMap map = test::make_stress_map(home, "--windows 20 --overlap 4");
    ASSERT_EQ(map.results.size(), 20u);
    std::vector<std::string> separate;
    for (const std::string& data : map.data) {
        const auto r = home.run("", {"--data", data, "--result", "separate.ql4", "--class", "1", "-k", "4",
                                     "--overwrite"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // Job times differ from run to run, so they are stripped before the comparison.
        separate.push_back(test::without_job_times(home.read("separate.ql4")));
    }
    for (const int ranks : {1, 3}) {
        const auto r = test::mpirun(home, ranks, {"--batch", map.list, "--overwrite", "--threads", "1"});
        ASSERT_EQ(r.exit_code, 0) << ranks << " ranks\n" << r.out << r.err;
        for (std::size_t i = 0; i < map.results.size(); ++i)
            EXPECT_EQ(test::without_job_times(home.read(map.results[i])), separate[i])
                << map.results[i] << " on " << ranks << " ranks";
        const std::vector<std::string> summary = split_lines(home.read("window.summary.txt"));
        // The summary holds two opening lines and then one line per window from index 2, as the
        // loop below reads them: 2 + 20 = 22.
        ASSERT_EQ(summary.size(), 22u);
        EXPECT_THAT(summary[0], HasSubstr(": 20 inversions, 20 done, 0 failed; "));
        // The "\r" after the count checks that the process count ends the header line.
        EXPECT_THAT(summary[0], HasSubstr(ranks == 1 ? " on 1 process\r" : " on 3 processes\r"));
        for (std::size_t i = 0; i < map.results.size(); ++i) EXPECT_THAT(summary[i + 2], HasSubstr("  done  "));
        // Each window's line once, and the summary once, from rank 0.
        EXPECT_EQ(occurrences(r.out, "] line "), 20) << r.out;
        EXPECT_EQ(occurrences(r.out, "Summary written to "), 1);
    }
}

// Seven bin edges give 6 windows. window_05, at index 4, holds 3 data, fewer than k = 4, so only
// that inversion fails and the exit status is 1.
TEST(MpiBatch, AWindowWithTooFewDataFailsAlone) {
    QlmainHome home;
    test::write_engine_files(home);
    const test::StressMap map = test::make_stress_map(home, "--bins 0,20,40,60,70,71.5,80");
    const auto r = test::mpirun(home, 3, {"--batch", map.list, "--overwrite", "--threads", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::string summary = home.read("window.summary.txt");
    EXPECT_THAT(summary, HasSubstr(": 6 inversions, 5 done, 1 failed; "));
    EXPECT_THAT(summary, HasSubstr("window_05.ql4: QLN_save_results: fewer data (3) than k (4): no subset can vote"));
    // Every window's result exists except index 4's.
    for (std::size_t i = 0; i < map.results.size(); ++i) EXPECT_EQ(home.exists(map.results[i]), i != 4) << i;
}

}  // namespace
}  // namespace quillon::engine
