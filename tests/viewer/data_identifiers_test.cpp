// The identifiers of a result's data: read from DATA.ids.csv beside the data file
// the result names (or beside the result), given to every datum by
// FaultDataSet::datumName, and set aside with a notice when the file is unusable,
// without failing the load.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/identifiers_file.h"
#include "temp_dir.h"
#include "viewer/model/result_model.h"

namespace quillon::viewer {
namespace {

using testing::Lines;
using testing::TempDir;

// A focal result of two mechanisms (four nodal-plane lines) whose data file is
// `dataPath`, on the three-state test grid.
std::string focalResult(const std::string& dataPath) {
    return Lines({"      4", " 90.0 60.0  90.0 60.0 N", "270.0 30.0 270.0 30.0 N", "135.0 90.0  45.0  0.0 S",
                  " 45.0 90.0 135.0  0.0 D", "           3", "           1", "small.cgp", "        2        6",
                  "Data = " + dataPath, " k =  4"});
}

class Identifiers : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(QUILLON_FIXTURES_DIR) + "/viewer/small.cgp", home.Path("small.cgp"));
        model.homeDir = home.Dir();
    }
    LoadOutcome Load(const std::string& resultName = "r.ql4") {
        return model.loadResultFile(home.Write(resultName, focalResult(home.Path("d.fmd"))), data);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 1; i <= data.count; ++i) names.push_back(data.datumName(i));
        return names;
    }
    TempDir home;
    ResultModel model;
    FaultDataSet data;
};

TEST_F(Identifiers, NameTheDataTheyListAndLinesNameTheRest) {
    home.Write("d.fmd.ids.csv", Lines({"line,id", "1,C200501010120A", "2,C200501010120A", "4,\"Zone 1, \"\"north\"\"\""}));
    const LoadOutcome out = Load();
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.notice, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"C200501010120A", "C200501010120A", "3", "Zone 1, \"north\""}));
    // Without the file, every datum is named by its line.
    std::filesystem::remove(home.Path("d.fmd.ids.csv"));
    ASSERT_TRUE(Load().ok);
    EXPECT_TRUE(data.identifiers.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(Identifiers, AResultMovedWithItsDataFindsThemBesideIt) {
    // The result names a data file elsewhere (as on another machine); the same
    // name beside the result serves.
    home.Write("d.fmd.ids.csv", Lines({"line,id", "3,moved"}, "\n"));
    const LoadOutcome out =
        model.loadResultFile(home.Write("r.ql4", focalResult("/no/such/folder/d.fmd")), data);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "moved", "4"}));
}

TEST_F(Identifiers, AnUnusableFileIsSetAsideWithANotice) {
    struct Case {
        const char* what;
        std::string content;
        std::string notice;  // after the file's path
    } cases[] = {
        {"another header", Lines({"line,name", "1,a"}), ", line 1: the first line is not the header line,id"},
        {"an empty file", "", ", line 1: the first line is not the header line,id"},
        {"a line beyond the data", Lines({"line,id", "1,a", "5,e"}), ", line 3: line 5 is beyond the 4 data of the result"},
        {"a line named twice", Lines({"line,id", "2,a", "2,b"}), ", line 3: line 2 is named twice"},
        {"line 0", Lines({"line,id", "0,a"}), ", line 2: '0' is not a line number (a whole number from 1)"},
        {"no line number", Lines({"line,id", "x,a"}), ", line 2: 'x' is not a line number (a whole number from 1)"},
        {"no comma", Lines({"line,id", "1"}), ", line 2: the row has no comma between the line and the identifier"},
        {"an empty identifier", Lines({"line,id", "1,"}), ", line 2: the identifier is empty"},
        {"an open quote", Lines({"line,id", "1,\"a,b"}), ", line 2: the quoted identifier has no closing quote"},
        {"text after the quotes", Lines({"line,id", "1,\"a\"b"}), ", line 2: text follows the quoted identifier"},
        {"an overlong line", Lines({"line,id", "1," + std::string(70000, 'x')}),
         ", line 2: the line is longer than 65536 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home.Write("d.fmd.ids.csv", c.content);
        const LoadOutcome out = Load();
        ASSERT_TRUE(out.ok) << out.message;  // the result itself loads
        EXPECT_EQ(out.notice, home.Path("d.fmd.ids.csv") + c.notice + "; the data are named by their lines.");
        EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4"}));
    }
    // A folder or a pipe of that name is never read.
    std::filesystem::remove(home.Path("d.fmd.ids.csv"));
    std::filesystem::create_directory(home.Path("d.fmd.ids.csv"));
    EXPECT_EQ(Load().notice,
              home.Path("d.fmd.ids.csv") + ": it is a folder, not a regular file; the data are named by their lines.");
    std::filesystem::remove(home.Path("d.fmd.ids.csv"));
    ASSERT_EQ(mkfifo(home.Path("d.fmd.ids.csv").c_str(), 0600), 0);
    EXPECT_EQ(Load().notice,
              home.Path("d.fmd.ids.csv") + ": it is a pipe, not a regular file; the data are named by their lines.");
}

TEST(IdentifiersFile, RowsReadBackAsTheyWereWritten) {
    const std::vector<LineIdentifier> rows = {
        {1, "plain"}, {2, "with, comma"}, {3, "with \"quotes\""}, {12, " padded "}, {40000, "ünïcode-名前"}};
    const std::string text = format_identifiers(rows);
    EXPECT_EQ(text.substr(0, 9), "line,id\r\n");
    std::vector<LineIdentifier> back;
    std::size_t start = text.find("\r\n") + 2;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        std::string error;
        const auto row = parse_identifier_row(text.substr(start, end - start), error);
        ASSERT_TRUE(row) << error;
        back.push_back(*row);
        start = end + 2;
    }
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].line, rows[i].line);
        EXPECT_EQ(back[i].id, rows[i].id);
    }
}

}  // namespace
}  // namespace quillon::viewer
