// The list of a batch (qlmain --batch LIST): its fields, quotes and comments,
// paths from the list's folder, and the lines that cannot run, each with why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/batch.h"
#include "engine/batch_list.h"

namespace quillon::engine {
namespace {

using ::testing::HasSubstr;

struct FieldsCase {
    const char* line;
    std::vector<std::string> fields;
};

// The cases fix the splitting rules. Blanks and tabs separate fields. Quotes keep blanks and #
// inside a field, and a doubled quote inside quotes gives one quote. # starts a comment only where
// a field would begin, so "a#b" stays one field.
TEST(BatchLineFields, BlanksQuotesAndComments) {
    const FieldsCase cases[] = {
        {"a.fdt a.ql4 1 5", {"a.fdt", "a.ql4", "1", "5"}},
        {"  a.fdt\ta.ql4   2 4  ", {"a.fdt", "a.ql4", "2", "4"}},
        {"\"my data.fdt\" \"out put.ql4\" 1 5", {"my data.fdt", "out put.ql4", "1", "5"}},
        {"\"say \"\"hi\"\".fdt\" r 1 5", {"say \"hi\".fdt", "r", "1", "5"}},
        {"a b 1 5 # the rest is a comment", {"a", "b", "1", "5"}},
        {"\"a # b.fdt\" r 1 5", {"a # b.fdt", "r", "1", "5"}},
        {"# only a comment", {}},
        {"   ", {}},
        {"a#b c 1 5", {"a#b", "c", "1", "5"}},
    };
    for (const FieldsCase& c : cases) {
        // Every line here parses, so no reason is asked for and nullptr stands in for the why
        // string.
        const auto fields = batch_line_fields(c.line, nullptr);
        ASSERT_TRUE(fields.has_value()) << c.line;
        EXPECT_EQ(*fields, c.fields) << c.line;
    }
    // An unclosed quote fails the whole line: no fields come back, and why holds the reason.
    std::string why;
    EXPECT_FALSE(batch_line_fields("\"open a.fdt r 1 5", &why).has_value());
    EXPECT_EQ(why, "a quote is not closed");
}

// Relative paths are joined to the list's folder without normalising, so "../grids" stays in the
// path. Absolute paths are kept as written. CRLF and LF line endings both parse.
TEST(ParseBatchList, EntriesWithPathsFromTheListsFolder) {
    const std::string text =
        "# data result class k [grid [threshold]]\r\n"
        "w1.fdt w1.ql4 1 4\r\n"
        "\r\n"
        "sub/w2.fmd /abs/w2.ql4 2 5 ../grids/g.cgp 25\n"
        "w3.fdt w3.ql4 1 6 - 30\n";
    const std::vector<BatchEntry> e = parse_batch_list(text, "/data/maps");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].line, 2);
    EXPECT_EQ(e[0].data_path, "/data/maps/w1.fdt");
    EXPECT_EQ(e[0].result_path, "/data/maps/w1.ql4");
    EXPECT_EQ(e[0].result_as_written, "w1.ql4");
    EXPECT_EQ(e[0].data_class, 1);
    EXPECT_EQ(e[0].k, 4);
    EXPECT_FALSE(e[0].grid_path.has_value());
    EXPECT_FALSE(e[0].threshold.has_value());
    EXPECT_EQ(e[1].line, 4);
    EXPECT_EQ(e[1].data_path, "/data/maps/sub/w2.fmd");
    EXPECT_EQ(e[1].result_path, "/abs/w2.ql4");
    EXPECT_EQ(e[1].grid_path, "/data/maps/../grids/g.cgp");
    EXPECT_EQ(e[1].threshold, 25);
    // "-" in the grid field leaves the grid unset while a threshold can still follow it.
    EXPECT_FALSE(e[2].grid_path.has_value()) << "'-' stands for pref.txt's grid";
    EXPECT_EQ(e[2].threshold, 30);
    for (const BatchEntry& entry : e) EXPECT_EQ(entry.problem, "") << "line " << entry.line;
}

// One malformed list line and the exact reason parse_batch_list must report for it.
struct ProblemCase {
    const char* line;
    const char* problem;
};

// A bad line becomes an entry that says why; the lines around it are unharmed.
TEST(ParseBatchList, BadLinesSayWhy) {
    const ProblemCase cases[] = {
        {"a.fdt a.ql4 1", "expected 4 to 6 fields (data result class k [grid [threshold]]), found 3"},
        {"a.fdt a.ql4 1 5 g 20 extra", "expected 4 to 6 fields (data result class k [grid [threshold]]), found 7"},
        {"a.fdt a.ql4 3 5", "class \"3\" is not 1 (geological faults) or 2 (focal mechanisms)"},
        {"a.fdt a.ql4 one 5", "class \"one\" is not 1 (geological faults) or 2 (focal mechanisms)"},
        {"a.fdt a.ql4 1 9", "k \"9\" is not allowed for class 1 (3 to 8)"},
        {"a.fmd a.ql4 2 6", "k \"6\" is not allowed for class 2 (4 or 5)"},
        {"a.fdt a.ql4 1 5x", "k \"5x\" is not allowed for class 1 (3 to 8)"},
        {"a.fdt a.ql4 1 5 - 181", "threshold \"181\" is not a whole number of degrees from 0 to 180"},
        {"a.fdt a.ql4 1 5 - -1", "threshold \"-1\" is not a whole number of degrees from 0 to 180"},
        {"\"a.fdt a.ql4 1 5", "a quote is not closed"},
    };
    for (const ProblemCase& c : cases) {
        const std::string text = std::string("good.fdt good.ql4 1 5\n") + c.line + "\nnext.fdt next.ql4 2 4\n";
        const std::vector<BatchEntry> e = parse_batch_list(text, "/x");
        ASSERT_EQ(e.size(), 3u) << c.line;
        EXPECT_EQ(e[1].problem, c.problem) << c.line;
        EXPECT_EQ(e[1].line, 2);
        EXPECT_EQ(e[0].problem, "");
        EXPECT_EQ(e[2].problem, "");
    }
}

// Two lines that write one result, or a result that is another line's data,
// would destroy each other's work (at the same time under MPI).
TEST(ParseBatchList, LinesThatWouldOverwriteEachOther) {
    // "./out.ql4" counts as the same file as "out.ql4", so paths are compared after joining to the
    // list's folder. The later line gets the problem, which names the earlier line.
    const std::vector<BatchEntry> e = parse_batch_list(
        "a.fdt out.ql4 1 5\n"
        "b.fdt ./out.ql4 1 5\n"
        "c.fdt a.fdt 1 5\n"
        "d.fdt d.ql4 1 5\n",
        "/tmp/list");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].problem, "");
    EXPECT_EQ(e[1].problem, "line 1 writes the same result file");
    EXPECT_EQ(e[2].problem, "the result file is the data file of line 1");
    EXPECT_EQ(e[3].problem, "");
}

TEST(ReadBatchList, AListThatCannotServe) {
    EXPECT_THROW(read_batch_list("/nonexistent/folder/list.txt"), BatchListError);
    // EXPECT_THROW cannot see the message, so a second call checks that it starts with the list's
    // path and ": ".
    try {
        read_batch_list("/nonexistent/folder/list.txt");
    } catch (const BatchListError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/folder/list.txt: "));
    }
}

TEST(BatchSummary, OneLinePerInversionInTheOrderOfTheList) {
    // Fields in order, as the expected text bears out: list line, done, subsets, votes, seconds,
    // rank, result, error. 15504 is C(20, 5).
    std::vector<BatchOutcome> outcomes(2);
    outcomes[0] = {3, true, 15504, 2345, 1.234, 0, "w1.ql4", ""};
    outcomes[1] = {4, false, 0, 0, 0.01, 2, "w 2.ql4", "read_data_file: Data file not found"};
    // The total seconds, 2.5, print as "2.50 s", and 3 is the process count. Each row rounds
    // seconds to two decimals, so 1.234 becomes 1.23. A failed row shows "-" for subsets and votes
    // and appends its error after the result name.
    const std::vector<std::string> lines = batch_summary("/maps/w.list", outcomes, 2.5, 3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Batch /maps/w.list: 2 inversions, 1 done, 1 failed; 2.50 s on 3 processes");
    EXPECT_EQ(lines[1], "   line  status        subsets          votes    seconds  result");
    EXPECT_EQ(lines[2], "      3  done            15504           2345       1.23  w1.ql4");
    EXPECT_EQ(lines[3], "      4  failed              -              -       0.01  w 2.ql4: read_data_file: Data file not found");
    // The summary takes the list's name with its extension replaced by .summary.txt, or appended
    // when the name has no extension.
    EXPECT_EQ(summary_path("/maps/w.list"), "/maps/w.summary.txt");
    EXPECT_EQ(summary_path("/maps/windows"), "/maps/windows.summary.txt");
    // The position is padded to the width of the total, giving " 7/20". A true last argument
    // appends the rank in parentheses.
    EXPECT_EQ(outcome_line(outcomes[0], 7, 20, false), "[ 7/20] line 3: w1.ql4 done: 2345 votes of 15504 subsets, 1.23 s");
    EXPECT_EQ(outcome_line(outcomes[1], 8, 20, true),
              "[ 8/20] line 4: w 2.ql4 failed: read_data_file: Data file not found (rank 2)");
}

}  // namespace
}  // namespace quillon::engine
