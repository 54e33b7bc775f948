#include "platform/ui/grid/GridTitles.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// "line: text[first-last]" per cell, a leaf reaching further down marked with "+n" lines.
std::string Describe(const TGridTitleLayout& layout) {
    std::string out;
    for (const TGridTitleCell& c : layout.Cells) {
        out += std::to_string(c.Level) + ":" + c.Text.toStdString() + "[" +
               std::to_string(c.First) + "-" + std::to_string(c.Last) + "]";
        if (c.LevelSpan > 1) {
            out += "+" + std::to_string(c.LevelSpan - 1);
        }
        out += " ";
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<QString> captions;
    bool multi;
    int levels;
    std::string cells;
};

class TitleLayoutTest : public ::testing::TestWithParam<Case> {};

TEST_P(TitleLayoutTest, Layout) {
    const Case& c = GetParam();
    const TGridTitleLayout layout = BuildTitleLayout(c.captions, c.multi);
    EXPECT_EQ(layout.Levels, c.levels);
    EXPECT_EQ(Describe(layout), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, TitleLayoutTest,
    ::testing::Values(
        // Neighbours with the same heading share one cell; a single-part caption fills the height.
        Case{"SharedHeading",
             {"A|B", "A|C", "D"},
             true,
             2,
             "0:A[0-1] 0:D[2-2]+1 1:B[0-0] 1:C[1-1] "},
        // The same heading on columns that are not neighbours gives two cells.
        Case{"SeparatedHeadings",
             {"A|B", "D", "A|C"},
             true,
             2,
             "0:A[0-0] 0:D[1-1]+1 0:A[2-2] 1:B[0-0] 1:C[2-2] "},
        // A column whose own caption equals a neighbour's heading does not join it.
        Case{"LeafBesideHeading", {"A|B", "A"}, true, 2, "0:A[0-0] 0:A[1-1]+1 1:B[0-0] "},
        // Three levels: the heading below the top is shared only where the top one is too.
        Case{"ThreeLevels",
             {"X|Y|1", "X|Y|2", "X|Z", "W|Y|3"},
             true,
             3,
             "0:X[0-2] 0:W[3-3] 1:Y[0-1] 1:Z[2-2]+1 1:Y[3-3] 2:1[0-0] 2:2[1-1] 2:3[3-3] "},
        // Equal full captions: the heading is shared, the columns keep their own cells.
        Case{"EqualCaptions", {"P|Q", "P|Q"}, true, 2, "0:P[0-1] 1:Q[0-0] 1:Q[1-1] "},
        Case{"MultiTitleOff", {"A|B", "A|C"}, false, 1, "0:A|B[0-0] 0:A|C[1-1] "},
        Case{"NoColumns", {}, true, 1, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TitleLayout, CellLookup) {
    const TGridTitleLayout layout = BuildTitleLayout({"A|B", "A|C", "D"}, true);
    EXPECT_EQ(layout.CellAt(1, 0)->Text, "A");
    EXPECT_EQ(layout.CellAt(2, 1)->Text, "D"); // the leaf reaches down
    EXPECT_EQ(layout.LeafOf(1)->Text, "C");
    EXPECT_EQ(layout.CellAt(3, 0), nullptr);
}
} // namespace
