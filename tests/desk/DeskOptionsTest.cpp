#include "desk/DeskOptions.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

namespace {

using Kind = TDeskAction::Kind;

TEST(DeskOptions, BatchLineKeepsItsActionsInOrder) {
    const TDeskOptions o = ParseDeskOptions({"--batch",
                                             "--db",
                                             "sqlite:/tmp/x.db",
                                             "--site",
                                             "广东中心",
                                             "--server-time",
                                             "2024-03-05 08:07:09",
                                             "--open",
                                             "frm_GroupMgrEx000",
                                             "--set",
                                             "edtGroupCode=A=1",
                                             "--check",
                                             "chkAll=1",
                                             "--click",
                                             "btnSite",
                                             "--query",
                                             "--new",
                                             "--edit",
                                             "--post",
                                             "--save",
                                             "--cancel",
                                             "--export",
                                             "-",
                                             "--screenshot",
                                             "shot.png",
                                             "--wait",
                                             "--close",
                                             "--close-save",
                                             "--close-discard"});
    EXPECT_TRUE(o.Batch);
    EXPECT_EQ(o.DatabaseUrl, "sqlite:/tmp/x.db");
    EXPECT_EQ(o.Site, "广东中心");
    ASSERT_TRUE(o.ServerTime);
    EXPECT_DOUBLE_EQ(*o.ServerTime, EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 9));
    EXPECT_FALSE(o.CsvFieldNames) << "titles unless told";
    EXPECT_TRUE(
        ParseDeskOptions({"--batch", "--site", "S", "--csv-header", "fields"}).CsvFieldNames);
    const std::vector<TDeskAction> expected = {
        {Kind::Open, "frm_GroupMgrEx000", "", false},
        {Kind::Set, "edtGroupCode", "A=1", false}, // the name ends at the first "="
        {Kind::Check, "chkAll", "1", true},
        {Kind::Click, "btnSite", "", false},
        {Kind::Query, "", "", false},
        {Kind::New, "", "", false},
        {Kind::Edit, "", "", false},
        {Kind::Post, "", "", false},
        {Kind::Save, "", "", false},
        {Kind::Cancel, "", "", false},
        {Kind::Export, "-", "", false},
        {Kind::Screenshot, "shot.png", "", false},
        {Kind::Wait, "", "", false},
        {Kind::Close, "", "", false},
        {Kind::CloseSave, "", "", false},
        {Kind::CloseDiscard, "", "", false},
    };
    EXPECT_EQ(o.Actions, expected);
}

TEST(DeskOptions, EmptyValuesThatMeanSomething) {
    // An empty text clears a control; an empty window name is exec's to answer.
    const TDeskOptions o =
        ParseDeskOptions({"--batch", "--site", "S", "--set", "edtRemark=", "--open", ""});
    // This has to stop the test on failure, because the next lines index the vector without a
    // bounds check.
    ASSERT_EQ(o.Actions.size(), 2u);
    EXPECT_EQ(o.Actions[0].Text, "");
    EXPECT_EQ(o.Actions[1].Name, "");
}

TEST(DeskOptions, InteractiveLineNeedsNothing) {
    const TDeskOptions o = ParseDeskOptions({});
    EXPECT_FALSE(o.Batch);
    EXPECT_TRUE(o.DatabaseUrl.empty());
    EXPECT_TRUE(o.Site.empty());
    EXPECT_FALSE(o.ServerTime);
    // Without --help the same --open would be refused for lack of --batch, as the table below
    // shows; asking for help lifts that demand.
    EXPECT_TRUE(ParseDeskOptions({"--help", "--open", "x"}).Help);
}

struct BadLine {
    std::vector<std::string> Args;
    const char* Complaint;
};

class DeskOptionsRejects : public ::testing::TestWithParam<BadLine> {};

// Only EUsage is caught here; an exception of another type escapes and googletest reports it as a
// failure.
TEST_P(DeskOptionsRejects, WithAMessageThatSaysWhy) {
    try {
        ParseDeskOptions(GetParam().Args);
        FAIL() << "accepted";
    } catch (const EUsage& e) {
        // A substring is enough, so the wording around the fragment may change without touching
        // the table.
        EXPECT_NE(std::string(e.what()).find(GetParam().Complaint), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DeskOptionsRejects,
    ::testing::Values(BadLine{{"--bogus"}, "未知的选项“--bogus”"},
                      BadLine{{"--db"}, "--db 后面缺少值"},
                      BadLine{{"--site", ""}, "--site 需要网点名称"},
                      BadLine{{"--open", "frm_BasicBoot000"}, "请加上 --batch"},
                      BadLine{{"--batch", "--open", "frm_BasicBoot000"}, "--batch 需要 --site"},
                      BadLine{{"--batch", "--site", "S", "--set", "=x"}, "CONTROL=VALUE"},
                      BadLine{{"--batch", "--site", "S", "--set", "edt"}, "CONTROL=VALUE"},
                      BadLine{{"--batch", "--site", "S", "--check", "chk=2"}, "CONTROL=0 or"},
                      BadLine{{"--batch", "--site", "S", "--export", ""}, "--export 后面缺少值"},
                      BadLine{{"--server-time", "2024-02-30 00:00:00"}, "--server-time"},
                      BadLine{{"--server-time", "2024-3-5 8:07:09"}, "--server-time"},
                      BadLine{{"--server-time", "2024-03-05"}, "--server-time"},
                      BadLine{{"--server-time", "0999-12-31 00:00:00"}, "1000 到 9998"},
                      BadLine{{"--rebuild-demo", "--db", "sqlite:x.db"}, "不能与 --db 同用"},
                      BadLine{{"--batch", "--site", "S", "--csv-header", "names"},
                              "--csv-header 需要 titles 或 fields"},
                      BadLine{{"--csv-header", "fields"}, "只用于批处理模式"}));

} // namespace
