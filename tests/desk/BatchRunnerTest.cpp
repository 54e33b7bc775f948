// The batch actions on a window of controls: typing goes in as a user's would (the data-aware
// edit starts editing its row and stores the text when it is left), check boxes and buttons
// react as to the mouse, the first failing action ends the run, and the end of the run reports
// changes that were never saved.
#include "desk/BatchRunner.h"
#include "DeskTestSupport.h"
#include "contracts/Host.h"
#include "desk/DeskMainForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The last member is derived from the text: exactly "1" gives true, and "0" or the default ""
// gives false. So Act(Kind::Check, "chkAll", "1") asks for a checked box. An export carries its
// target path in the name argument.
TDeskAction Act(TDeskAction::Kind kind, const char* name = "", const char* text = "") {
    return {kind, name, text, std::string(text) == "1"};
}

// Builds a new main form, window and runner for each test. The controls are created with window_
// as owner and TearDown frees only the two forms, so the control pointers here are borrowed and
// end with the window.
class BatchRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDeskSession session;
        session.Connection = DemoDatabase();
        session.Site = TModuleText::FromUtf8("广州天河");
        main_ = new TDeskMainForm(&DeskApp(), session);
        DeskApp().SetMainForm(main_);
        main_->Show();

        window_ = new TForm(&DeskApp());
        window_->SetFormStyle(fsMDIChild);
        window_->SetCaption(G("测试窗口"));
        data_ = new TClientDataSet(window_);
        // One string field of width 20 and one row. The export test expects exactly this header
        // and row, so a change here changes that file.
        data_->SetPacket({{{"NAME", TFieldType::ftString, 20}}, {{G("旧名")}}});
        auto* source = new TDataSource(window_);
        source->SetDataSet(data_);
        name_ = new TDBEdit(window_);
        name_->SetName("edtName");
        name_->SetParent(window_);
        name_->SetDataSource(source);
        name_->SetDataField("NAME");
        remark_ = new TEdit(window_);
        remark_->SetName("edtRemark");
        remark_->SetParent(window_);
        remark_->SetText("x");
        // Counts how often the edit is left. A test that assigns its own OnExit replaces this
        // handler, and remarkExits_ then stays at 0.
        remark_->OnExit = [this](TObject*) { ++remarkExits_; };
        check_ = new TCheckBox(window_);
        check_->SetName("chkAll");
        check_->SetParent(window_);
        button_ = new TButton(window_);
        button_->SetName("btnGo");
        button_->SetParent(window_);
        button_->OnClick = [this](TObject*) { ++clicks_; };
        // The grid gets no name here; a test that must address it by name finds it by type and
        // names it first.
        auto* grid = new TDBGridEh(window_);
        grid->SetParent(window_);
        grid->SetDataSource(source);
        window_->Show();
        // Delivers the events that showing the forms has queued, so they do not arrive in the
        // middle of a test.
        QApplication::processEvents();
        // Drops what the setup logged. The tests compare the whole log text, so an earlier line
        // left in it would fail them.
        TakeDeskLog();
        // Made last, as it takes the finished main form by reference. The callback ignores the
        // text it is given; the tests read the desk log instead.
        runner_ = std::make_unique<TBatchRunner>(DeskApp(), *main_, [](const TModuleText&) {});
    }
    void TearDown() override {
        // Takes down in reverse: the runner refers to the main form, so it goes first, and the
        // application is told to forget the main form before that is freed.
        runner_.reset();
        window_->Free();
        DeskApp().SetMainForm(nullptr);
        main_->Free();
    }

    TDeskMainForm* main_ = nullptr;
    TForm* window_ = nullptr;
    TClientDataSet* data_ = nullptr;
    TDBEdit* name_ = nullptr;
    TEdit* remark_ = nullptr;
    TCheckBox* check_ = nullptr;
    TButton* button_ = nullptr;
    int remarkExits_ = 0;
    int clicks_ = 0;
    std::unique_ptr<TBatchRunner> runner_;
};

TEST_F(BatchRunnerTest, SetTypesTheTextAndLeavesTheControl) {
    using Kind = TDeskAction::Kind;
    // The second name is in capitals and still has to find edtRemark, so the lookup must ignore
    // case. An empty text is a valid value too: it replaces the "x" from SetUp.
    ASSERT_TRUE(runner_->Run({Act(Kind::Set, "edtName", "新名"), Act(Kind::Set, "EDTREMARK", "")}))
        << TakeDeskLog();
    // Leaving the edit stores the text in the field but does not post the row, so the data set is
    // still in edit state after the run.
    EXPECT_EQ(data_->State(), TDataSetState::dsEdit) << "typing starts editing the row";
    EXPECT_EQ(data_->FieldByName("NAME")->AsString(), G("新名")) << "stored when left";
    EXPECT_EQ(remark_->Text(), "");
    EXPECT_EQ(remarkExits_, 1);
    // The control is left even when its action is the last one, so no typed text waits for a later
    // focus change.
    EXPECT_NE(Screen->ActiveControl(), remark_);
}

TEST_F(BatchRunnerTest, CheckAndClickActAsTheMouseDoes) {
    using Kind = TDeskAction::Kind;
    int boxClicks = 0;
    check_->OnClick = [&](TObject*) { ++boxClicks; };
    ASSERT_TRUE(runner_->Run({Act(Kind::Check, "chkAll", "1"), Act(Kind::Click, "btnGo")}));
    EXPECT_TRUE(check_->Checked());
    // Going from unchecked to checked must raise the click event once, not once for the state and
    // again for the mouse.
    EXPECT_EQ(boxClicks, 1);
    EXPECT_EQ(clicks_, 1);
}

TEST_F(BatchRunnerTest, TheFirstFailingActionEndsTheRun) {
    using Kind = TDeskAction::Kind;
    button_->SetEnabled(false);
    EXPECT_FALSE(runner_->Run({Act(Kind::Click, "btnGo"), Act(Kind::Check, "chkAll", "1")}));
    EXPECT_EQ(clicks_, 0);
    EXPECT_FALSE(check_->Checked()) << "the action after the failure did not run";
    EXPECT_EQ(TakeDeskLog(), "error: --click：控件“btnGo”已隐藏或不可用，用户无法操作它；"
                             "请先让窗口显示并启用它。\n");

    // btnGo is still disabled from above, yet the message is about its kind: for a check, the
    // wrong type of control is reported before its being out of reach.
    EXPECT_FALSE(runner_->Run({Act(Kind::Check, "btnGo", "1")}));
    EXPECT_EQ(TakeDeskLog(), "error: --check：控件“btnGo”不是勾选框或单选按钮。\n");

    // Typing into a read-only edit would change nothing, which a script must hear of.
    name_->SetReadOnly(true);
    EXPECT_FALSE(runner_->Run({Act(Kind::Set, "edtName", "新名")}));
    EXPECT_EQ(TakeDeskLog(),
              "error: --set：控件“edtName”当前只读；请先用 --edit 或 --new 开始编辑记录。\n");
    // The refused text must not have started an edit on the way, so the row is still only being
    // browsed.
    EXPECT_EQ(data_->State(), TDataSetState::dsBrowse);
}

TEST_F(BatchRunnerTest, ExportWritesTheWindowsGrid) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("rows.csv").toStdString();
    ASSERT_TRUE(runner_->Run({Act(TDeskAction::Kind::Export, path.c_str())})) << TakeDeskLog();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "\xEF\xBB\xBFNAME\n旧名\n") << "marked as UTF-8";
    file.close();
    runner_->SetCsvHeader(TCsvHeader::Fields);
    ASSERT_TRUE(runner_->Run({Act(TDeskAction::Kind::Export, path.c_str())})) << TakeDeskLog();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "NAME\n旧名\n") << "for scripts: no mark";

    EXPECT_FALSE(runner_->Run({Act(TDeskAction::Kind::Export, "/nonexistent/dir/rows.csv")}));
    EXPECT_NE(TakeDeskLog().find("error: --export：无法写入 /nonexistent/dir/rows.csv"),
              std::string::npos);
}

TEST_F(BatchRunnerTest, ChangesLeftUnsavedAtTheEndAreAnError) {
    data_->Edit();
    data_->FieldByName("NAME")->SetAsString("z");
    data_->Post();
    // A row still in edit with a set value counts as well.
    data_->Edit();
    data_->FieldByName("NAME")->SetAsString("y");
    SendMessage(main_, host::WM_CHILD_CREATED, reinterpret_cast<std::intptr_t>(window_), 0);
    const int errors = DeskApp().ErrorCount();
    runner_->Finish();
    EXPECT_EQ(DeskApp().ErrorCount(), errors + 1);
    EXPECT_EQ(TakeDeskLog(), "error: 窗口“测试窗口”在运行结束时还有 2 处改动未保存，已放弃；"
                             "要保存请在关闭前加 --save。\n");
}

// Hidden and disabled controls are out of a user's reach, for every action, parents included.
TEST_F(BatchRunnerTest, HiddenOrDisabledControlsTakeNoAction) {
    using Kind = TDeskAction::Kind;
    auto* panel = new TPanel(window_);
    panel->SetName("pnlHidden");
    panel->SetParent(window_);
    auto* same = new TCheckBox(window_);
    same->SetName("chkSame");
    same->SetParent(panel);
    // chkSame itself stays visible and enabled; it is out of reach only through its parent.
    panel->SetVisible(false);
    remark_->SetVisible(false);
    const struct {
        TDeskAction action;
        const char* log;
    } cases[] = {
        {Act(Kind::Check, "chkSame", "1"), "error: --check：控件“chkSame”已隐藏或不可用"},
        {Act(Kind::Click, "chkSame"), "error: --click：控件“chkSame”已隐藏或不可用"},
        {Act(Kind::Set, "edtRemark", "y"), "error: --set：控件“edtRemark”已隐藏或不可用"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_FALSE(runner_->Run({c.action}));
        // rfind from position 0 can match only at the start, so this tests that the log begins
        // with the expected text and leaves the rest open.
        EXPECT_EQ(TakeDeskLog().rfind(c.log, 0), 0u);
    }
    EXPECT_FALSE(same->Checked());
    EXPECT_EQ(remark_->Text(), "x");
}

// The text is read back after the control was left: what it refused or changed is an error that
// says what was given and what was kept; a control without text is refused outright.
TEST_F(BatchRunnerTest, SetReportsTextTheControlDidNotKeep) {
    using Kind = TDeskAction::Kind;
    auto* date = new TDBDateTimeEditEh(window_);
    date->SetName("dtpBegin");
    date->SetParent(window_);
    date->SetKind(dtkDateTime);
    date->SetValue(EncodeDate(2024, 3, 1));
    remark_->OnExit = [this](TObject*) { remark_->SetText(""); }; // a lookup clearing the unknown
    QApplication::processEvents();

    auto* day = new TDBDateTimeEditEh(window_);
    day->SetName("dtpDay");
    day->SetParent(window_);
    day->SetEditFormat("YYYY/MM/DD ");
    QApplication::processEvents();

    // Typed as a user types: "/" for "-", a date alone into a date-and-time edit, a day without
    // the edit's trailing blank; a day that does not exist is kept for the period check to refuse.
    const struct {
        TDBDateTimeEditEh* edit;
        const char* text;
        const char* kept;
    } taken[] = {
        {date, "2024/03/05 08:30:00", "2024-03-05 08:30:00"},
        {date, "2024-03-05", "2024-03-05 00:00:00"},
        {day, "2024/02/05", "2024-02-05 "},
        {day, "2024-02-30", "2024-02-30 "},
        {date, "2024-02-30", "2024-02-30 __:__:__"},
        {date, "2024-02-29 00:00:00", "2024-02-29 00:00:00"},
    };
    for (const auto& c : taken) {
        ASSERT_TRUE(runner_->Run({Act(Kind::Set, c.edit->Name().c_str(), c.text)}))
            << TakeDeskLog();
        EXPECT_EQ(c.edit->Text(), c.kept);
    }
    EXPECT_TRUE(IsNullValue(day->Value()));

    const struct {
        const char* control;
        const char* text;
        const char* log;
    } cases[] = {
        {"dtpBegin", "garbage",
         "error: "
         "--set：控件“dtpBegin”没有接受给定的文字“garbage”，保留的是“”；请给出日期时间，写成 "
         "YYYY-MM-DD HH:MM:SS，或只写日期 YYYY-MM-DD（即当天 00:00:00；也可用“/”分隔）。"},
        {"dtpDay", "2024-2-5",
         "error: --set：控件“dtpDay”没有接受给定的文字“2024-2-5”，保留的是“2024-2_-5_ "
         "”；请给出日期，"
         "写成 YYYY-MM-DD（也可用“/”分隔）。"},
        {"edtRemark", "火星站",
         "error: --set：控件“edtRemark”没有接受给定的文字“火星站”，保留的是“”"},
        {"edtRemark", "第一行\n第二行",
         "error: --set：控件“edtRemark”只有一行，文字里不能有换行；请去掉换行后再给出。"},
        {"edtRemark", "回车\r", "error: --set：控件“edtRemark”只有一行，文字里不能有换行"},
        {"DataViewGrid", "x", "error: --set：控件“DataViewGrid”不接受文字输入"},
        {"pnlCriteria", "x", "error: --set：控件“pnlCriteria”不接受文字输入"},
    };
    for (int i = 0; i < window_->ComponentCount(); ++i) {
        if (qobject_cast<TDBGridEh*>(window_->Components(i))) {
            window_->Components(i)->SetName("DataViewGrid");
        }
    }
    auto* panel = new TPanel(window_);
    panel->SetName("pnlCriteria");
    panel->SetParent(window_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_FALSE(runner_->Run({Act(Kind::Set, c.control, c.text)}));
        EXPECT_EQ(TakeDeskLog().rfind(c.log, 0), 0u);
    }
}

// What the window shows while an action runs ends the run: an error (a failed query) and a
// warning (a refused period) alike; the warning is told apart by the count the exit status reads.
TEST_F(BatchRunnerTest, AnErrorOrWarningShownDuringAnActionEndsTheRun) {
    using Kind = TDeskAction::Kind;
    int shown = 0;
    button_->OnClick = [&](TObject*) {
        ++shown;
        Application->MessageBox(G("详细：时间跨度不能超过31天！"), G("日期时间错误"),
                                MB_OK | MB_ICONWARNING);
    };
    const int warnings = DeskApp().WarningCount();
    const int errors = DeskApp().ErrorCount();
    EXPECT_FALSE(runner_->Run({Act(Kind::Click, "btnGo"), Act(Kind::Click, "btnGo")}));
    // Both actions click the same button, so a count of one shows that the second never ran.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(DeskApp().WarningCount(), warnings + 1);
    EXPECT_EQ(DeskApp().ErrorCount(), errors);
    EXPECT_EQ(TakeDeskLog(), "[日期时间错误] 详细：时间跨度不能超过31天！\n");

    button_->OnClick = [&](TObject*) {
        ++shown;
        Application->HandleException(Exception(G("查询失败：no such table: tab_scan_send")));
    };
    // The counter goes on from 1; reaching 2 and not 3 shows again that the second click was
    // skipped.
    EXPECT_FALSE(runner_->Run({Act(Kind::Click, "btnGo"), Act(Kind::Click, "btnGo")}));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(DeskApp().ErrorCount(), errors + 1);
    // The wording is not compared here; the call only empties the log.
    TakeDeskLog();
}

} // namespace
