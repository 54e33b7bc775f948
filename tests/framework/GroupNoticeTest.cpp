/*
 * Checks how a memo's list is cut into three text columns and put together again. The fixture
 * hangs a memo and a three-column dataset on a group window; Store sends the memo through
 * CheckNotice into a new row, and Show reads the current row back through GetNotice. Parameterized
 * cases pin the exact bytes of each part, and the other tests cover refusals, round trips and
 * missing data. Limits count GBK bytes after line ends become CR LF, not characters.
 */
#include "FrameworkTest.h"

#include "groups/ufrm_GroupMgrEx.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"

#include <QPlainTextEdit>
#include <array>

namespace {

constexpr int kMax = 12000;
constexpr int kChunk = 4000;

class GroupNoticeTest : public FrameworkTest {
protected:
    void SetUp() override {
        // Must come first: app is null until the base SetUp has run, and the form takes it as its
        // owner.
        FrameworkTest::SetUp();
        form = new Tfrm_GroupMgrEx(app.get());
        memo = new TMemo(form);
        memo->SetParent(form);
        rows = new TClientDataSet(form);
        // Each column holds a full chunk of 4000 bytes; TextField's default size of 40 would not.
        rows->SetPacket({{TextField("PERSONNEL", kChunk), TextField("PERSONNEL1", kChunk),
                          TextField("PERSONNEL2", kChunk)},
                         {}});
    }

    // Stores the memo's list into the three columns of a new row, as the group window does.
    std::array<std::string, 3> Store() {
        // The "stale" texts show that CheckNotice overwrites all three parts, also those the list
        // does not reach.
        std::array<std::string, 3> parts{"stale", "stale", "stale"};
        EXPECT_TRUE(form->CheckNotice(memo, parts[0], parts[1], parts[2], kMax, kChunk));
        rows->Append();
        rows->FieldByName("PERSONNEL")->SetAsString(parts[0]);
        rows->FieldByName("PERSONNEL1")->SetAsString(parts[1]);
        rows->FieldByName("PERSONNEL2")->SetAsString(parts[2]);
        rows->Post();
        return parts;
    }

    void Show() { form->GetNotice(memo, rows, "PERSONNEL", "PERSONNEL1", "PERSONNEL2"); }

    Tfrm_GroupMgrEx* form = nullptr;
    TMemo* memo = nullptr;
    TClientDataSet* rows = nullptr;
};

struct NoticeCase {
    const char* name;
    std::string memo;
    std::array<std::string, 3> parts;
};

// WithParamInterface rather than TestWithParam, as the fixture already derives from testing::Test.
class CheckNoticeTest : public GroupNoticeTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(CheckNoticeTest, EndsEveryLineWithCrLfAndCutsAtTheByte) {
    const NoticeCase& c = GetParam();
    memo->SetText(c.memo);
    std::array<std::string, 3> parts{"stale", "stale", "stale"};
    EXPECT_TRUE(form->CheckNotice(memo, parts[0], parts[1], parts[2], kMax, kChunk));
    EXPECT_EQ(parts, c.parts);
    EXPECT_TRUE(app->Boxes.empty());
}

const std::string kCrLf = "\r\n";
const std::string k3999 = std::string(3999, '1');

// A final CR LF counts towards the limit: 11998 + 2 bytes fill 12000 exactly, and 3999 + 2 put CR
// in the first part and LF in the second. The cut ignores character borders too, so after 3999
// digits the first byte of a Chinese character ends part one and its second byte starts part two.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckNoticeTest,
    ::testing::Values(
        NoticeCase{"OneLine", "a;b;", {"a;b;\r\n", "", ""}}, NoticeCase{"Empty", "", {"", "", ""}},
        NoticeCase{"OneCharacter", "x", {"x\r\n", "", ""}},
        NoticeCase{"BlankLinesCountTheirCrLf", "a;\r\n\r\nb;", {"a;\r\n\r\nb;\r\n", "", ""}},
        NoticeCase{"LoneCrAndLf", "a;\nb;\rc;", {"a;\r\nb;\r\nc;\r\n", "", ""}},
        NoticeCase{
            "Exactly12000",
            std::string(11998, 'x'),
            {std::string(4000, 'x'), std::string(4000, 'x'), std::string(3998, 'x') + kCrLf}},
        NoticeCase{"4001Bytes", std::string(3999, 'x'), {std::string(3999, 'x') + "\r", "\n", ""}},
        NoticeCase{"CutInsideAChineseCharacter",
                   k3999 + "中文;",
                   {k3999 + "中文"[0], std::string("中文").substr(1) + ";" + kCrLf, ""}}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return info.param.name; });

TEST_F(GroupNoticeTest, AListOverTheLimitIsRefusedWithItsLength) {
    memo->SetText(std::string(11999, 'x')); // 12001 bytes with its CR LF
    std::array<std::string, 3> parts{"stale", "stale", "stale"};
    EXPECT_FALSE(form->CheckNotice(memo, parts[0], parts[1], parts[2], kMax, kChunk));
    // A refusal empties the parts, so no shortened list can be taken from them.
    EXPECT_EQ(parts, (std::array<std::string, 3>{"", "", ""}));
    ASSERT_EQ(app->Boxes.size(), 1u);
    EXPECT_EQ(app->Boxes[0].Text, "详细：消息内容长度为\"12001\"超过\"12000\"的最大限制！");
    EXPECT_EQ(app->Boxes[0].Caption, "员工班组维护");
    EXPECT_EQ(app->Boxes[0].Flags, MB_OK | MB_ICONWARNING);
}

TEST_F(GroupNoticeTest, ALimitThreePartsCannotHoldIsRefusedBeforeAnythingIsLost) {
    std::string a, b, c;
    // Three parts of 4000 hold 12000 bytes, one less than this limit; with a chunk of 0 they hold
    // nothing.
    EXPECT_THROW(form->CheckNotice(memo, a, b, c, 12001, kChunk), Exception);
    EXPECT_THROW(form->CheckNotice(memo, a, b, c, kMax, 0), Exception);
}

TEST_F(GroupNoticeTest, ACharacterSplitAcrossColumnsShowsWholeAgain) {
    const std::string list = k3999 + "中文;";
    memo->SetText(list);
    const auto parts = Store();
    // Proves the premise: without a lead byte at the end of the first column, no character would
    // be split here.
    ASSERT_TRUE(gbk::isLeadByte(static_cast<unsigned char>(parts[0].back())));

    memo->SetText("something else");
    Show();
    EXPECT_EQ(memo->Text(), list + kCrLf);
    // The columns have to be joined before decoding, since half a character cannot be decoded by
    // itself.
    EXPECT_TRUE(memo->TextEdit()->toPlainText().contains(gbk::toQString("中文;")));
    EXPECT_FALSE(memo->TextEdit()->toPlainText().contains(QChar(0xFFFD)));
}

TEST_F(GroupNoticeTest, StoringWhatWasShownGivesTheSameColumns) {
    std::string list;
    // At least 9000 bytes, so the list runs past 8000 into the third column, yet stays below
    // 12000.
    for (int i = 0; list.size() < 9000; ++i) {
        list += "员工" + std::to_string(i) + ";";
        if (i % 50 == 49) {
            list += "\n";
        }
    }
    memo->SetText(list);
    const auto first = Store();
    Show();
    // The shown text already ends with CR LF; a second one added here would make the columns
    // differ.
    const auto second = Store();
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first[2].empty());
}

TEST_F(GroupNoticeTest, NothingIsShownForAClosedOrEmptyDataSet) {
    memo->SetText("left over");
    Show(); // no rows
    EXPECT_EQ(memo->Text(), "");

    memo->SetText("left over");
    rows->Close();
    Show();
    EXPECT_EQ(memo->Text(), "");
}

// PERSONNEL1 and PERSONNEL2 are never set, so they stay null and must add nothing to the text.
TEST_F(GroupNoticeTest, NullColumnsReadAsEmpty) {
    rows->Append();
    rows->FieldByName("PERSONNEL")->SetAsString("1001;1002;\r\n");
    rows->Post();
    Show();
    EXPECT_EQ(memo->Text(), "1001;1002;\r\n");
}

} // namespace
