// Windows of a catalogue for a stress map (qlconvert --split-by): the values of
// the column (numbers and dates), bins and windows of equal numbers of data
// with their overlap, and the built qlconvert writing a data file per window,
// its identifiers, the list for qlmain --batch and the table of the windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qlconvert_folder.h"
#include "tools/catalogue_windows.h"

namespace quillon::tools {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::Dir;
using test::read_all;

// One column text, the value column_value should give for it (nullopt where it must reject the
// text) and whether it should be read as a date, a date being seconds from 1970-01-01T00:00:00Z,
// so 1970-01-02 gives 86400.
struct ValueCase {
    const char* text;
    std::optional<double> value;
    bool is_time;
};

// Zone offsets are folded into UTC: 14:46:24+09:00 and 00:46:24-0500 both come to 05:46:24Z,
// 1299822384. Month 13, a one-digit hour, trailing text, mixed separators, nan and the empty text
// must all be rejected.
TEST(ColumnValue, NumbersAndDates) {
    const ValueCase cases[] = {
        {"12.5", 12.5, false},
        {"-3", -3, false},
        {"1e3", 1000, false},
        {"1970-01-01", 0, true},
        {"1970-01-02", 86400, true},
        {"2000-03-01", 951868800, true},
        {"2011-03-11T05:46:24Z", 1299822384, true},
        {"2011-03-11T05:46:24.5", 1299822384.5, true},
        {"2011/03/11 05:46", 1299822360, true},
        {"2011-03-11T14:46:24+09:00", 1299822384, true},
        {"2011-03-11T00:46:24-0500", 1299822384, true},
        {"1969-12-31T23:59:59Z", -1, true},
        {"", std::nullopt, false},
        {"x12", std::nullopt, false},
        {"2011-13-01", std::nullopt, false},
        {"2011-03-11T5:46", std::nullopt, false},
        {"2011-03-11T05:46:24 junk", std::nullopt, false},
        {"2011-03/11", std::nullopt, false},
        {"nan", std::nullopt, false},
    };
    for (const ValueCase& c : cases) {
        // Declared inside the loop, so each case starts from false and a case that should not be a
        // date cannot pass on a flag left set by the case before.
        bool is_time = false;
        const auto v = column_value(c.text, is_time);
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        // For rejected texts only the has_value check applies; is_time is compared only where a
        // value was produced.
        if (!v || !c.value) continue;
        EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        EXPECT_EQ(is_time, c.is_time) << c.text;
    }
    // column_text goes the other way: whole seconds print with no fraction, 0.25 s prints as .250,
    // negative values fall before 1970, and plain numbers print as given.
    EXPECT_EQ(column_text(1299822384, true), "2011-03-11T05:46:24Z");
    EXPECT_EQ(column_text(1299822384.25, true), "2011-03-11T05:46:24.250Z");
    EXPECT_EQ(column_text(-1, true), "1969-12-31T23:59:59Z");
    EXPECT_EQ(column_text(12.5, false), "12.5");
}

// A catalogue whose split column holds the given texts, one datum each.
Catalogue column_catalogue(const std::vector<std::string>& values) {
    Catalogue c;
    c.split_column = 0;
    c.split_name = "km";
    int line = 1;
    for (const std::string& v : values) {
        Datum d;
        d.line = ++line;
        d.split_text = v;
        c.data.push_back(d);
    }
    return c;
}

// Reduces windows to their lists of catalogue indices so the gmock matchers can compare them as
// nested sequences.
std::vector<std::vector<std::size_t>> members(const std::vector<Window>& windows) {
    std::vector<std::vector<std::size_t>> m;
    for (const Window& w : windows) m.push_back(w.members);
    return m;
}

TEST(CutWindows, BinsFromEachEdgeUpToTheNext) {
    const Catalogue c = column_catalogue({"5", "0", "10", "19.9", "23", "30", "-1", "14"});
    std::vector<std::string> warnings;
    // Starts true so the test shows cut_windows sets it from the column: a column of numbers
    // clears it.
    bool is_time = true;
    WindowSpec spec;
    spec.bins = {"0", "10", "20", "22", "25", "30"};
    const std::vector<Window> w = cut_windows(c, "cat.csv", spec, is_time, warnings);
    EXPECT_FALSE(is_time);
    // [0, 10), [10, 20), [20, 22) empty, [22, 25), [25, 30] with its upper edge; -1 outside.
    EXPECT_THAT(members(w), ElementsAre(ElementsAre(0, 1), ElementsAre(2, 3, 7), ElementsAre(4), ElementsAre(5)));
    EXPECT_EQ(w[1].number, 2);
    EXPECT_EQ(w[2].number, 4) << "windows are numbered by their bins; an empty bin gives none";
    EXPECT_DOUBLE_EQ(w[1].from, 10);
    EXPECT_DOUBLE_EQ(w[1].to, 20);
    // 14 is the median of the bin's members 10, 19.9 and 14, not the bin centre 15; the first
    // bin's members 5 and 0 give 2.5.
    EXPECT_DOUBLE_EQ(w[1].middle, 14);
    EXPECT_DOUBLE_EQ(w[0].middle, 2.5);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "cat.csv: 1 data lie outside the bins (lines 8) and are in no window");
    EXPECT_EQ(warnings[1], "bin 3 (20 to 22) holds no data: no window");
}

// With 20 data, 4 windows sharing 4: size 8 and step 4, since 8 + 3 × 4 = 20.
TEST(CutWindows, EqualNumbersOfDataSharingTheOverlap) {
    std::vector<std::string> values;
    // 7 and 20 share no factor, so (i × 7) % 20 visits every value from 0 to 19 once, out of
    // order, and catalogue order differs from value order.
    for (int i = 0; i < 20; ++i) values.push_back(std::to_string((i * 7) % 20));  // 0 ... 19, shuffled
    const Catalogue c = column_catalogue(values);
    std::vector<std::string> warnings;
    bool is_time = false;
    WindowSpec spec;
    spec.windows = 4;
    spec.overlap = 4;
    const std::vector<Window> w = cut_windows(c, "cat.csv", spec, is_time, warnings);
    ASSERT_EQ(w.size(), 4u);
    // Sorted values 0 ... 19; windows of 8 starting every 4: 0-7, 4-11, 8-15, 12-19.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w[static_cast<std::size_t>(i)].members.size(), 8u);
        EXPECT_DOUBLE_EQ(w[static_cast<std::size_t>(i)].from, 4 * i);
        EXPECT_DOUBLE_EQ(w[static_cast<std::size_t>(i)].to, 4 * i + 7);
        // A window keeps its members as ascending catalogue indices, not sorted by their values.
        EXPECT_TRUE(std::is_sorted(w[static_cast<std::size_t>(i)].members.begin(),
                                   w[static_cast<std::size_t>(i)].members.end()))
            << "a window keeps the catalogue's order";
    }
    EXPECT_TRUE(warnings.empty());

    // 17 windows sharing 4 need at least 5 data in the first and one new datum for each of the
    // other 16, which is 21, one more than the 20 given.
    spec.windows = 17;
    EXPECT_THROW(cut_windows(c, "cat.csv", spec, is_time, warnings), ConvertError);
    // Called again to read the message; if nothing is thrown here, the failure has already been
    // reported by EXPECT_THROW.
    try {
        cut_windows(c, "cat.csv", spec, is_time, warnings);
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(),
                     "--windows 17 --overlap 4: 20 data cannot make 17 windows that share 4 (that needs at least 21)");
    }
}

// The first two cases fail on the data, the type of the column being fixed by the lines before;
// the rest fail on the --bins edges alone.
TEST(CutWindows, BadValuesAndEdges) {
    struct Bad {
        std::vector<std::string> values;
        std::vector<std::string> bins;
        const char* message;
    };
    const Bad cases[] = {
        {{"1", "two"}, {"0", "5"},
         "cat.csv, line 3, column 1 (km): 'two' is neither a number nor a date (2011-03-11 or 2011-03-11T05:46:24)"},
        {{"1", "2011-03-11"}, {"0", "5"},
         "cat.csv, line 3, column 1 (km): '2011-03-11' is a date, but the lines before give numbers"},
        {{"1", "2"}, {"0", "2011-01-01"}, "--bins: '2011-01-01' is a date, but km holds numbers"},
        {{"1", "2"}, {"5", "0"}, "--bins: the edges must ascend ('0' does not)"},
        {{"1", "2"}, {"5"}, "--bins: give at least two edges (one bin)"},
        {{"1", "2"}, {"0", "x"}, "--bins: 'x' is neither a number nor a date"},
    };
    for (const Bad& b : cases) {
        WindowSpec spec;
        spec.bins = b.bins;
        std::vector<std::string> warnings;
        bool is_time = false;
        try {
            cut_windows(column_catalogue(b.values), "cat.csv", spec, is_time, warnings);
            // Reached only when cut_windows returns instead of throwing.
            ADD_FAILURE() << "no error for " << b.message;
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

// A catalogue of six events a day apart with identifiers, cut by time.
const char* kCatalogue =
    "id,time,strike,dip,rake\n"
    "e1,2011-03-01T00:00:00Z,10,40,-90\n"
    "e2,2011-03-02T00:00:00Z,20,50,-80\n"
    "e3,2011-03-03T00:00:00Z,30,60,-70\n"
    "e4,2011-03-04T00:00:00Z,40,70,-60\n"
    "e5,2011-03-05T00:00:00Z,50,45,-100\n"
    "e6,2011-03-06T00:00:00Z,60,35,-110\n";

// Six events one day apart, split into 2 windows sharing 2: size 4 and step 2, giving e1 to e4 and
// e3 to e6. As .fmd, each mechanism takes two data lines, so its identifier appears twice and 4
// mechanisms make 8 lines.
TEST(QlconvertWindows, DataFilesIdentifiersListAndTable) {
    Dir dir("windows");
    dir.write("cat.csv", kCatalogue);
    const auto r = dir.qlconvert("cat.csv 'map w.fmd' --split-by time --windows 2 --overlap 2 -k 4");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "map w_01.fmd: 4 mechanisms\nmap w_02.fmd: 4 mechanisms\nmap w.list: 2 inversions for qlmain --batch\n"
              "map w.windows.csv: the windows\n");
    // Window 1: e1 to e4, window 2: e3 to e6, each mechanism with its auxiliary plane.
    EXPECT_EQ(read_all(dir / "map w_01.fmd.ids.csv"),
              "line,id\r\n1,e1\r\n2,e1\r\n3,e2\r\n4,e2\r\n5,e3\r\n6,e3\r\n7,e4\r\n8,e4\r\n");
    EXPECT_THAT(read_all(dir / "map w_02.fmd.ids.csv"), HasSubstr("1,e3\r\n2,e3\r\n"));
    // A name with a space is quoted in the list, while f_01.fdt further on stays bare. The third
    // field is 2 for these .fmd windows and 1 for the .fdt ones, and the last field is the -k
    // given.
    EXPECT_EQ(read_all(dir / "map w.list"),
              "# qlmain --batch list written by qlconvert: 2 windows of cat.csv along time\r\n"
              "# data result class k\r\n"
              "# window 1: time 2011-03-01T00:00:00Z to 2011-03-04T00:00:00Z, 4 mechanisms\r\n"
              "\"map w_01.fmd\" \"map w_01.ql4\" 2 4\r\n"
              "# window 2: time 2011-03-03T00:00:00Z to 2011-03-06T00:00:00Z, 4 mechanisms\r\n"
              "\"map w_02.fmd\" \"map w_02.ql4\" 2 4\r\n");
    EXPECT_EQ(read_all(dir / "map w.windows.csv"),
              "window,result,data_file,from,to,middle,data\r\n"
              "1,map w_01.ql4,map w_01.fmd,2011-03-01T00:00:00Z,2011-03-04T00:00:00Z,2011-03-02T12:00:00Z,4\r\n"
              "2,map w_02.ql4,map w_02.fmd,2011-03-03T00:00:00Z,2011-03-06T00:00:00Z,2011-03-04T12:00:00Z,4\r\n");
    const std::string first = read_all(dir / "map w_01.fmd");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 8);

    // By bins, as faults: the third bin holds one datum, fewer than k = 3.
    const auto bins = dir.qlconvert("cat.csv f.fdt --split-by 2 --bins 2011-03-01,2011-03-03,2011-03-05T12:00,2011-03-07 -k 3");
    // Column 2 is time. The edges cut e1 and e2, then e3 to e5, then e6 alone in [03-05T12:00,
    // 03-07]; that window is still written but gets a warning, because 1 < k = 3.
    ASSERT_EQ(bins.status, 0) << bins.err;
    EXPECT_THAT(bins.out, HasSubstr("f_03.fdt: 1 datum\n"));
    EXPECT_THAT(bins.err, HasSubstr("f_03.fdt: 1 data, fewer than k = 3; its inversion will fail"));
    EXPECT_THAT(read_all(dir / "f.list"), HasSubstr("f_01.fdt f_01.ql4 1 3\r\n"));
}

// Status 1 marks a refused request and a higher status a malformed command line. 5 windows sharing
// 2 need 3 + 4 = 7 data, more than 6, and no strike from 10 to 60 falls in 100 to 200.
TEST(QlconvertWindows, RefusedRequests) {
    Dir dir("windows-refused");
    dir.write("cat.csv", kCatalogue);
    struct Refused {
        const char* args;
        int status;
        const char* message;
    };
    const Refused cases[] = {
        {"cat.csv w.fdt --split-by time", 2, "--split-by needs --bins EDGES or --windows N"},
        {"cat.csv w.fdt --windows 2", 2, "requires --split-by"},
        {"cat.csv w.fdt --split-by time --windows 2 --bins 1,2", 2, "excludes"},
        {"cat.csv w.csv --split-by time --windows 2", 1, "w.csv: windows are written as data files"},
        {"cat.csv w.fmd --split-by time --windows 2 -k 6", 1, "-k 6 is not allowed for focal mechanisms (4 or 5)"},
        {"cat.csv w.fdt --split-by depth --windows 2", 1, "the header has no column 'depth'"},
        {"cat.csv w.fdt --split-by time --windows 5 --overlap 2", 1, "6 data cannot make 5 windows that share 2"},
        {"cat.csv w.fdt --split-by strike --bins 100,200", 1, "no window holds any data; nothing was written"},
    };
    for (const Refused& c : cases) {
        const auto r = dir.qlconvert(c.args);
        // 1: the request is refused; otherwise the command line itself is wrong.
        if (c.status == 1) {
            EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        } else {
            EXPECT_GT(r.status, 1) << c.args << "\n" << r.err;
        }
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args;
        // Only the input may remain, whatever the reason for the refusal: no partial window, list
        // or table is left behind.
        EXPECT_THAT(dir.files(), ElementsAre("cat.csv")) << c.args << ": something was written";
    }
}

}  // namespace
}  // namespace quillon::tools
