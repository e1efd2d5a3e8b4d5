// qlmain --batch without MPI, end to end: a stress map of 20 windows made with
// qlsynth and qlconvert gives the results of 20 separate runs and a summary
// table; a window with too few data fails alone; a list that cannot serve,
// results that exist and a summary that would replace a batch's file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/qlmain_harness.h"
#include "tests/engine/stress_map.h"

namespace quillon::engine {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::QlmainHome;
using test::split_lines;

// The separate run of a window, as a user would start it, into another name.
std::string separate_run(const QlmainHome& home, const std::string& data, const std::string& result) {
    const auto r = home.run("", {"--data", data, "--result", result, "--class", "1", "-k", "4", "--overwrite"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return test::without_job_times(home.read(result));
}

TEST(BatchRun, TwentyWindowsGiveTheResultsOfSeparateRuns) {
    QlmainHome home;
    test::write_engine_files(home);
    const test::StressMap map = test::make_stress_map(home, "--windows 20 --overlap 4");
    ASSERT_EQ(map.results.size(), 20u);

    const auto r = home.run("", {"--batch", map.list, "--threads", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string summary = home.read("window.summary.txt");
    const std::vector<std::string> summary_lines = split_lines(summary);
    ASSERT_EQ(summary_lines.size(), 22u) << summary;
    EXPECT_THAT(summary_lines[0], HasSubstr(": 20 inversions, 20 done, 0 failed; "));
    EXPECT_THAT(summary_lines[0], HasSubstr(" s on 1 process\r"));
    for (std::size_t i = 0; i < map.results.size(); ++i) {
        const std::string batch_result = test::without_job_times(home.read(map.results[i]));
        ASSERT_FALSE(batch_result.empty()) << map.results[i];
        EXPECT_EQ(batch_result, separate_run(home, map.data[i], "separate.ql4")) << map.results[i];
        // The summary's line: the list's line, done, the subsets C(n, 4) and the votes of the result.
        const std::string& line = summary_lines[i + 2];
        EXPECT_THAT(line, HasSubstr("  done  ")) << line;
        EXPECT_THAT(line, HasSubstr(map.results[i])) << line;
        EXPECT_THAT(summary, HasSubstr(line));
    }
    // Every window is on the console with its line, and the table after them.
    EXPECT_THAT(r.out, HasSubstr("Batch of 20 inversions: "));
    EXPECT_THAT(r.out, HasSubstr("[20/20] line "));
    EXPECT_THAT(r.out, HasSubstr(summary_lines[2].substr(0, summary_lines[2].size() - 1)));

    // Run again: every result exists, and without --overwrite each line says so.
    const auto again = home.run("", {"--batch", map.list});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_THAT(home.read("window.summary.txt"), HasSubstr(": 20 inversions, 0 done, 20 failed; "));
    EXPECT_THAT(again.out, HasSubstr("failed: the result file exists; --overwrite replaces it"));
}

TEST(BatchRun, AWindowWithTooFewDataFailsAlone) {
    QlmainHome home;
    test::write_engine_files(home);
    // km runs 0 to 79.5 in steps of 0.5: the bin from 70 to 71.5 holds 3 faults.
    const test::StressMap map = test::make_stress_map(home, "--bins 0,20,40,60,70,71.5,80");
    ASSERT_EQ(map.results.size(), 6u);
    const auto r = home.run("", {"--batch", map.list, "--overwrite"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const std::vector<std::string> summary = split_lines(home.read("window.summary.txt"));
    ASSERT_EQ(summary.size(), 8u);
    EXPECT_THAT(summary[0], HasSubstr(": 6 inversions, 5 done, 1 failed; "));
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string& line = summary[i + 2];
        if (i == 4) {
            EXPECT_THAT(line, HasSubstr("  failed  "));
            EXPECT_THAT(line, HasSubstr("window_05.ql4: QLN_save_results: fewer data (3) than k (4): no subset can vote"));
            EXPECT_FALSE(home.exists(map.results[i]));
        } else {
            EXPECT_THAT(line, HasSubstr("  done  ")) << line;
            EXPECT_TRUE(home.exists(map.results[i])) << map.results[i];
        }
    }
}

TEST(BatchRun, AListThatCannotServeStopsTheBatch) {
    QlmainHome home;
    test::write_engine_files(home);
    const auto missing = home.run("", {"--batch", "no-such.list"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.out, HasSubstr("The batch list cannot be used --- Execution terminated."));
    EXPECT_THAT(missing.out, HasSubstr("no-such.list: "));

    home.write("empty.list", "# nothing but a comment\r\n\r\n");
    const auto empty = home.run("", {"--batch", "empty.list"});
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_THAT(empty.out, HasSubstr("no inversion line"));
    EXPECT_FALSE(home.exists("empty.summary.txt"));

    // A result named like the summary would be replaced by it.
    home.write("a.fdt", " 90 60  90 60 N\r\n");
    home.write("m.list", "a.fdt m.summary.txt 1 4\r\n");
    const auto clash = home.run("", {"--batch", "m.list"});
    EXPECT_EQ(clash.exit_code, 1);
    EXPECT_THAT(clash.out, HasSubstr("Line 1 of the list names the batch's summary file --- Execution terminated."));

    // The options of one run do not go with --batch.
    const auto both = home.run("", {"--batch", "m.list", "--data", "a.fdt"});
    EXPECT_NE(both.exit_code, 0);
    EXPECT_THAT(both.err, HasSubstr("excludes"));
}

}  // namespace
}  // namespace quillon::engine
