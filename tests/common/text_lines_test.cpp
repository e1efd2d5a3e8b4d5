// Text lines end at LF, CR LF or a lone CR in every reader of the package.
#include "common/text_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace quillon::common {
namespace {

using ::testing::ElementsAreArray;

TEST(SplitTextLines, EveryLineEndConvention) {
    struct Case {
        std::string text;
        std::vector<std::string_view> lines;
    };
    for (const Case& c : {Case{"a\nb\nc", {"a", "b", "c"}}, Case{"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
                          Case{"a\rb\rc\r", {"a", "b", "c"}}, Case{"a\r\r\nb\n\nc", {"a", "", "b", "", "c"}},
                          Case{"", {}}, Case{"\n", {""}}, Case{"only", {"only"}}})
        EXPECT_THAT(split_text_lines(c.text), ElementsAreArray(c.lines)) << c.text;
}

TEST(ReadTextLine, ALineOverTheCapIsReportedNotGrown) {
    std::istringstream in(std::string(20, 'x') + "\rshort\r\n");
    std::string line;
    EXPECT_EQ(read_text_line(in, line, 10), LineRead::TooLong);
    EXPECT_EQ(line.size(), 10u);
}

}  // namespace
}  // namespace quillon::common
