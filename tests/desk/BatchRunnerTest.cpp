// The batch actions on a window of controls: typing goes in as a user's would (the data-aware
// edit starts editing its row and stores the text when it is left), check boxes and buttons
// react as to the mouse, the first failing action ends the run, and the end of the run reports
// changes that were never saved.
#include "desk/BatchRunner.h"
#include "DeskTestSupport.h"
#include "contracts/Host.h"
#include "desk/DeskMainForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

TDeskAction Act(TDeskAction::Kind kind, const char* name = "", const char* text = "") {
    return {kind, name, text, std::string(text) == "1"};
}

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
        remark_->OnExit = [this](TObject*) { ++remarkExits_; };
        check_ = new TCheckBox(window_);
        check_->SetName("chkAll");
        check_->SetParent(window_);
        button_ = new TButton(window_);
        button_->SetName("btnGo");
        button_->SetParent(window_);
        button_->OnClick = [this](TObject*) { ++clicks_; };
        auto* grid = new TDBGridEh(window_);
        grid->SetParent(window_);
        grid->SetDataSource(source);
        window_->Show();
        QApplication::processEvents();
        TakeDeskLog();
        runner_ = std::make_unique<TBatchRunner>(DeskApp(), *main_, [](const TModuleText&) {});
    }
    void TearDown() override {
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
    ASSERT_TRUE(runner_->Run({Act(Kind::Set, "edtName", "新名"), Act(Kind::Set, "EDTREMARK", "")}))
        << TakeDeskLog();
    EXPECT_EQ(data_->State(), TDataSetState::dsEdit) << "typing starts editing the row";
    EXPECT_EQ(data_->FieldByName("NAME")->AsString(), G("新名")) << "stored when left";
    EXPECT_EQ(remark_->Text(), "");
    EXPECT_EQ(remarkExits_, 1);
    EXPECT_NE(Screen->ActiveControl(), remark_);
}

TEST_F(BatchRunnerTest, CheckAndClickActAsTheMouseDoes) {
    using Kind = TDeskAction::Kind;
    int boxClicks = 0;
    check_->OnClick = [&](TObject*) { ++boxClicks; };
    ASSERT_TRUE(runner_->Run({Act(Kind::Check, "chkAll", "1"), Act(Kind::Click, "btnGo")}));
    EXPECT_TRUE(check_->Checked());
    EXPECT_EQ(boxClicks, 1);
    EXPECT_EQ(clicks_, 1);
}

TEST_F(BatchRunnerTest, TheFirstFailingActionEndsTheRun) {
    using Kind = TDeskAction::Kind;
    button_->SetEnabled(false);
    EXPECT_FALSE(runner_->Run({Act(Kind::Click, "btnGo"), Act(Kind::Check, "chkAll", "1")}));
    EXPECT_EQ(clicks_, 0);
    EXPECT_FALSE(check_->Checked()) << "the action after the failure did not run";
    EXPECT_EQ(TakeDeskLog(), "error: \"btnGo\" is disabled and cannot be clicked.\n");

    EXPECT_FALSE(runner_->Run({Act(Kind::Check, "btnGo", "1")}));
    EXPECT_EQ(TakeDeskLog(), "error: \"btnGo\" is no check box.\n");

    // Typing into a read-only edit would change nothing, which a script must hear of.
    name_->SetReadOnly(true);
    EXPECT_FALSE(runner_->Run({Act(Kind::Set, "edtName", "新名")}));
    EXPECT_EQ(TakeDeskLog(), "error: \"edtName\" is read-only now; start editing the row first "
                             "(--edit or --new).\n");
    EXPECT_EQ(data_->State(), TDataSetState::dsBrowse);
}

TEST_F(BatchRunnerTest, ExportWritesTheWindowsGrid) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("rows.csv").toStdString();
    ASSERT_TRUE(runner_->Run({Act(TDeskAction::Kind::Export, path.c_str())})) << TakeDeskLog();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "NAME\n旧名\n");

    EXPECT_FALSE(runner_->Run({Act(TDeskAction::Kind::Export, "/nonexistent/dir/rows.csv")}));
    EXPECT_NE(TakeDeskLog().find("error: Cannot write /nonexistent/dir/rows.csv"),
              std::string::npos);
}

TEST_F(BatchRunnerTest, ChangesLeftUnsavedAtTheEndAreAnError) {
    data_->Edit();
    data_->FieldByName("NAME")->SetAsString("z");
    data_->Post();
    SendMessage(main_, host::WM_CHILD_CREATED, reinterpret_cast<std::intptr_t>(window_), 0);
    const int errors = DeskApp().ErrorCount();
    runner_->Finish();
    EXPECT_EQ(DeskApp().ErrorCount(), errors + 1);
    EXPECT_EQ(TakeDeskLog(), "error: The window \"测试窗口\" still had 1 unsaved change(s) when "
                             "the run ended; they are discarded (use --save).\n");
}

} // namespace
