// The desk's main window as the module sees it: the globals it publishes, ResetSearch and the
// search box, the notifications behind the window menu, and the row commands with the save.
#include "DeskTestSupport.h"
#include "contracts/Host.h"
#include "desk/DeskMainForm.h"
#include "desk/RowCommands.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/TypInfo.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The number under which the database is registered. CommandWindow binds its dataset to it too, so
// such a window can be opened only between SetUp and TearDown.
constexpr std::int32_t kConnection = 7;

// The property holds the list's address as an ordinal, the form in which the module receives it.
// The cast is right only for properties that publish a TList.
TList* ListOf(QObject* main, const char* property) {
    return reinterpret_cast<TList*>(GetOrdProp(main, property));
}

std::vector<std::string> NamesIn(const TList* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i) {
        // The list holds bare pointers, so the cast must name the type they were stored as. Going
        // on to a derived class takes a second cast from TComponent, as the tests below do.
        names.push_back(static_cast<TComponent*>(list->Items(i))->Name());
    }
    return names;
}

// Gives each test a published but unshown main window. The connection is registered before the
// window is made and unregistered after it is gone, since the window's datasets depend on it.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConnectionRegistry::Register(kConnection, DemoDatabase());
        main_ = Make({});
        // Empties the log, so a test that reads it finds only what its own steps wrote.
        TakeDeskLog();
    }
    void TearDown() override {
        main_.reset();
        ConnectionRegistry::Unregister(kConnection);
    }

    // Makes a window without an owner, so the returned pointer alone frees it. An empty
    // `serverTime` leaves the time to the database.
    static std::unique_ptr<TDeskMainForm> Make(std::optional<double> serverTime) {
        TDeskSession session;
        session.Connection = DemoDatabase();
        session.ConnectionValue = kConnection;
        session.Site = TModuleText::FromUtf8("广州天河");
        session.DatabaseName = "demo";
        session.ServerTime = serverTime;
        auto main = std::make_unique<TDeskMainForm>(nullptr, session);
        main->Publish();
        return main;
    }

    std::unique_ptr<TDeskMainForm> main_;
};

TEST_F(MainFormTest, PublishesTheThreeDataSetsReadFromTheDatabase) {
    TList* list = ListOf(main_.get(), host::kGlobalCdsAddr);
    ASSERT_EQ(NamesIn(list),
              (std::vector<std::string>{"AllSite", "site", "loginSiteEmployeeOwner"}));
    // The field names are written in mixed case on purpose: FindField has to find them whichever
    // case the database returned.
    const std::pair<const char*, std::vector<const char*>> expected[] = {
        {"AllSite", {"site_name", "same_site", "SUPERIOR_FINANCE_CENTER"}},
        {"site", {"SITE_CODE", "SITE_NAME"}},
        {"loginSiteEmployeeOwner", {"EMPLOYEE_CODE", "EMPLOYEE_NAME", "OWNER_SITE", "DEPT_NAME"}},
    };
    for (int i = 0; i < 3; ++i) {
        auto* dataSet = qobject_cast<TClientDataSetEx*>(static_cast<TComponent*>(list->Items(i)));
        ASSERT_TRUE(dataSet) << "a TClientDataSetEx";
        ASSERT_TRUE(dataSet->Active());
        EXPECT_GT(dataSet->RecordCount(), 0);
        for (const char* field : expected[i].second) {
            EXPECT_TRUE(dataSet->FindField(field)) << expected[i].first << "." << field;
        }
    }
    const TDataPacket sites = DemoDatabase()->Query("select count(*) from TAB_SITE");
    // The dataset holds the whole table, not just the login site. std::get throws if the count
    // does not arrive as a 64-bit integer.
    EXPECT_EQ(main_->HostDataSet("site")->RecordCount(), std::get<std::int64_t>(sites.Rows[0][0]));

    TClientDataSetEx* employees = main_->HostDataSet("loginSiteEmployeeOwner");
    // The record count was checked above, so this loop cannot pass merely by finding no rows.
    for (employees->First(); !employees->Eof(); employees->Next()) {
        EXPECT_EQ(employees->FieldByName("OWNER_SITE")->AsString(), G("广州天河"));
    }
    TClientDataSetEx* allSite = main_->HostDataSet("AllSite");
    // One site with partners and one without: the first lists three names, the second only its
    // own, both ready to stand after an SQL "in".
    ASSERT_TRUE(allSite->Locate("site_name", {G("广州天河")}));
    EXPECT_EQ(allSite->FieldByName("same_site")->AsString(),
              G("('广州天河','广州越秀','广州海珠')"));
    ASSERT_TRUE(allSite->Locate("site_name", {G("广州白云")}));
    EXPECT_EQ(allSite->FieldByName("same_site")->AsString(), G("('广州白云')"));
}

TEST_F(MainFormTest, PublishesTheSiteAsTheTextOfAControlNamedSite) {
    TList* list = ListOf(main_.get(), host::kGlobalValueAddr);
    ASSERT_EQ(NamesIn(list), std::vector<std::string>{"Site"});
    // The cast goes through TComponent first, the type the list's pointers stand for, and only
    // then to the control.
    EXPECT_EQ(static_cast<TControl*>(static_cast<TComponent*>(list->Items(0)))->Text(),
              G("广州天河"));
    EXPECT_EQ(main_->Caption(), G("广州天河") + " - Velmora");
}

TEST_F(MainFormTest, WritingTheTreeNamePreparesTheSiteTree) {
    TList* list = ListOf(main_.get(), host::kGlobalTreeAddr);
    // Nothing is prepared until the name is written, so the list starts empty.
    EXPECT_EQ(list->Count(), 0);
    SetStrProp(main_.get(), host::kGlobalTree, "allsitetree");
    // The name is matched without regard to case, so this second write must not add another tree.
    // Reading it back gives the tree's own spelling, whichever was written.
    SetStrProp(main_.get(), host::kGlobalTree, "AllSiteTree"); // prepared once
    ASSERT_EQ(NamesIn(list), std::vector<std::string>{"AllSiteTree"});
    EXPECT_EQ(GetStrProp(main_.get(), host::kGlobalTree), "AllSiteTree");

    TfcTreeNodes* nodes = main_->SiteTree()->Items();
    ASSERT_GT(nodes->TopCount(), 0);
    for (int i = 0; i < nodes->TopCount(); ++i) {
        EXPECT_EQ(nodes->TopItem(i)->StringData, G("省份"));
    }
    TfcTreeNode* site = nullptr;
    int sites = 0;
    for (int i = 0; i < nodes->Count(); ++i) {
        TfcTreeNode* n = nodes->Item(i);
        // Level 0 holds the provinces, so each deeper node is a site. Comparing their number with
        // the site dataset shows a lost or doubled one.
        if (n->Level() > 0) {
            EXPECT_EQ(n->StringData, G("站点"));
            ++sites;
        }
        if (n->Text() == G("广州天河")) {
            site = n;
        }
    }
    EXPECT_EQ(sites, main_->HostDataSet("site")->RecordCount()) << "every site once";
    ASSERT_TRUE(site);
    EXPECT_EQ(site->Parent()->Text(), G("广东"));
    std::vector<std::string> outlets;
    for (int i = 0; i < site->Count(); ++i) {
        outlets.push_back(site->Item(i)->Text());
    }
    // The outlets hang below their site in this fixed order, not beside it under the province.
    EXPECT_EQ(outlets, (std::vector<std::string>{G("天河棠下"), G("天河车陂"), G("天河石牌")}));

    // An unknown name is ignored without an error, and the tree already prepared stays in the
    // list.
    SetStrProp(main_.get(), host::kGlobalTree, "OtherTree");
    EXPECT_EQ(list->Count(), 1) << "no tree of another name";
}

TEST_F(MainFormTest, ServerTimeFromTheDatabaseOrAsGiven) {
    const double server = GetFloatProp(main_.get(), host::kServerDateTime);
    // The time counts in days, so 1.0 / 24 / 60 is one minute. The two readings are taken one
    // after the other and cannot be expected to agree exactly.
    EXPECT_NEAR(server, DemoDatabase()->ServerDateTime(), 1.0 / 24 / 60);
    const double given = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 0);
    // A given time comes back unchanged. The temporary window lives until the end of the whole
    // expression, long enough for its property to be read.
    EXPECT_DOUBLE_EQ(GetFloatProp(Make(given).get(), host::kServerDateTime), given);
}

// A grid over three rows, on a window of its own.
struct GridWindow {
    // The parts are made with `form` as their owner and are not deleted here. Rows 1 and 3 start
    // with 张 and row 2 does not, which the search test counts on.
    GridWindow() {
        data = new TClientDataSet(&form);
        data->SetPacket(
            {{{"NAME", TFieldType::ftString, 20}}, {{G("张三")}, {G("李四")}, {G("张五")}}});
        source = new TDataSource(&form);
        source->SetDataSet(data);
        grid = new TDBGridEh(&form);
        grid->SetDataSource(source);
        form.SetCaption(G("测试窗口"));
    }
    TForm form;
    TClientDataSet* data;
    TDataSource* source;
    TDBGridEh* grid;
};

// 文件 > 退出 closes the shown main window from inside the event loop, which must then end.
TEST_F(MainFormTest, ClosingTheShownMainWindowEndsTheEventLoop) {
    main_->Show();
    QApplication::processEvents();
    // Close has to come from within the running loop: a quit asked for before exec() starts would
    // have no effect.
    QTimer::singleShot(0, [this] { main_->Close(); });
    // Stopped with the test, so that it cannot end a later test's loop.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Exit code 99 tells the watchdog's end from a normal one, which gives 0.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(3000);
    EXPECT_EQ(QApplication::exec(), 0) << "the loop only ended through the watchdog";
    EXPECT_FALSE(main_->Visible());
}

TEST_F(MainFormTest, ResetSearchPointsTheSearchBoxAtTheGrid) {
    GridWindow window;
    EXPECT_FALSE(main_->SearchBox()->isEnabled());
    // Looked up by its published name, the way the module reaches it, instead of calling the
    // method directly.
    const TMethod resetSearch = MethodAddress(main_.get(), host::kResetSearch);
    ASSERT_TRUE(resetSearch.Assigned());
    resetSearch(window.grid);
    EXPECT_TRUE(main_->SearchBox()->isEnabled());

    // Typing searches from the current row on; Enter goes on to the next match.
    EXPECT_TRUE(main_->Search(QString::fromUtf8("张"), false));
    EXPECT_EQ(window.data->RecNo(), 1);
    EXPECT_TRUE(main_->Search(QString::fromUtf8("张"), true));
    EXPECT_EQ(window.data->RecNo(), 3);
    EXPECT_TRUE(main_->Search(QString::fromUtf8("张"), true));
    EXPECT_EQ(window.data->RecNo(), 1) << "wraps around";
    // A search without a match must leave the cursor where it was.
    EXPECT_FALSE(main_->Search(QString::fromUtf8("王"), false));
    EXPECT_EQ(window.data->RecNo(), 1);

    resetSearch(nullptr);
    EXPECT_FALSE(main_->SearchBox()->isEnabled());
    EXPECT_FALSE(main_->Search(QString::fromUtf8("张"), false));
    // An object of another class counts as no grid, just like null.
    resetSearch(window.data); // no grid
    EXPECT_FALSE(main_->SearchBox()->isEnabled());
}

QStringList WindowEntries(QMenu* menu) {
    QStringList entries;
    for (QAction* a : menu->actions()) {
        // The windows are the checkable entries, so anything else in the menu is skipped. A star
        // marks the checked one.
        if (a->isCheckable()) {
            entries << (a->isChecked() ? "*" : "") + a->text();
        }
    }
    return entries;
}

TEST_F(MainFormTest, TheWindowMenuFollowsTheNotifications) {
    GridWindow first;
    GridWindow second;
    second.form.SetCaption(G("第二个"));
    const auto tell = [&](unsigned msg, TForm& window) {
        // The window travels as its address in the first parameter, and the second is unused.
        SendMessage(main_.get(), msg, reinterpret_cast<std::intptr_t>(&window), 0);
    };
    tell(host::WM_CHILD_CREATED, first.form);
    tell(host::WM_CHILD_CREATED, second.form);
    tell(host::WM_CHILD_ACTIVATED, second.form);
    // Entries are numbered in the order the windows were created, with the number as the access
    // key. Only the activated window is checked.
    EXPECT_EQ(WindowEntries(main_->WindowMenu()),
              (QStringList{QString::fromUtf8("&1 测试窗口"), QString::fromUtf8("*&2 第二个")}));
    EXPECT_EQ(main_->LastActivated(), &second.form);

    // The search box is pointed at the window about to close, so the closing has a grid to let go
    // of.
    main_->ResetSearch(second.grid);
    tell(host::WM_CHILD_CLOSED, second.form);
    EXPECT_EQ(WindowEntries(main_->WindowMenu()), QStringList{QString::fromUtf8("&1 测试窗口")});
    // The first window is still open, yet it does not take over as the last activated one: that
    // needs a notification of its own.
    EXPECT_EQ(main_->LastActivated(), nullptr);
    EXPECT_FALSE(main_->SearchBox()->isEnabled()) << "the closed window's grid is let go";
    EXPECT_EQ(main_->ModuleWindows(), std::vector<TForm*>{&first.form});
}

// A module window as the host sees it: its main dataset and query button are published.
class CommandWindow : public TForm {
    Q_OBJECT
    Q_PROPERTY(QObject* MainDataSet READ MainDataSet)
    Q_PROPERTY(QObject* QueryButton READ QueryButton)
public:
    CommandWindow() {
        SetCaption(G("员工班组维护"));
        data = new TClientDataSetEx(this);
        data->SetName("cdsData");
        // The connection is found by number, so it must be registered before Open. The query's
        // fixed order makes the first row the same on each opening.
        data->BindConnection(kConnection);
        data->CommandText = G("select * from TAB_EMPLOYEE_GROUP t where t.OWNER_SITE = '广州天河'"
                              " order by t.GROUP_CODE");
        data->Open();
        button = new TButton(this);
        // Counting the clicks lets a test tell a query run through the button from rows simply
        // read again.
        button->OnClick = [this](TObject*) { ++queries; };
    }
    QObject* MainDataSet() const { return data; }
    // A null button is how the window says that it has no query of its own.
    QObject* QueryButton() const { return hasQuery ? button : nullptr; }

    TClientDataSetEx* data;
    TButton* button;
    bool hasQuery = true;
    int queries = 0;
};

// Reads the remark from the database and not from a dataset, so it shows what was really stored.
// The code goes into the statement as it stands and must hold no quote. A missing row gives
// "(none)".
std::string StoredRemark(const std::string& groupCode) {
    const TDataPacket rows = DemoDatabase()->Query(G("select REMARK from TAB_EMPLOYEE_GROUP where "
                                                     "OWNER_SITE = '广州天河' and GROUP_CODE = '") +
                                                   groupCode + "'");
    return rows.Rows.empty() ? "(none)" : ValueToText(rows.Rows[0][0], TFieldType::ftString);
}

TEST_F(MainFormTest, SavePostsTheRowThenAppliesTheChangeLog) {
    CommandWindow window;
    ASSERT_FALSE(window.data->IsEmpty());
    const std::string code = window.data->FieldByName("GROUP_CODE")->AsString();
    window.data->Edit();
    window.data->FieldByName("REMARK")->SetAsString("saved by the desk");
    // The row is still being edited here. SaveRows has to post it first, or the change log would
    // be empty and nothing would reach the database.
    const desk::TCommandOutcome outcome = desk::SaveRows(&window);
    EXPECT_TRUE(outcome.Done) << outcome.Note;
    EXPECT_EQ(outcome.Note, "已保存 1 行");
    EXPECT_EQ(window.data->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(window.data->ChangeCount(), 0);
    EXPECT_EQ(StoredRemark(code), "saved by the desk");
}

TEST_F(MainFormTest, AConflictIsReportedAndTheChangeLogKept) {
    CommandWindow window;
    const std::string code = window.data->FieldByName("GROUP_CODE")->AsString();
    // The remark changes after the window has read its row, so the old value the window holds no
    // longer matches the stored one and the update must fail.
    DemoDatabase()->Execute(G("update TAB_EMPLOYEE_GROUP set REMARK = 'changed elsewhere' where "
                              "OWNER_SITE = '广州天河' and GROUP_CODE = '") +
                            code + "'");
    window.data->Edit();
    window.data->FieldByName("REMARK")->SetAsString("mine");
    window.data->Post();
    try {
        desk::SaveRows(&window);
        FAIL() << "a conflict saved";
    } catch (const Exception& e) {
        // rfind with position 0 tests the start of the message: 0 means that it begins with this
        // text.
        EXPECT_EQ(e.Message.rfind(G("保存失败："), 0), 0u) << gbk::toUtf8(e.Message);
        EXPECT_NE(e.Message.find(G("未保存的修改仍然保留")), std::string::npos);
        // The advice follows the kind of the failure: someone else's change wants a reload.
        EXPECT_NE(e.Message.find(G("重新打开窗口以读取最新数据")), std::string::npos)
            << gbk::toUtf8(e.Message);
        // Still a conflict of the database, so the details can show the statement.
        const auto* database = dynamic_cast<const db::DatabaseError*>(&e);
        ASSERT_NE(database, nullptr);
        EXPECT_EQ(database->Kind(), db::DatabaseErrorKind::UpdateConflict);
        EXPECT_FALSE(database->Statement().empty());
    }
    // The failed save takes nothing away: the user's change waits in the log, and the database
    // keeps the other one.
    EXPECT_EQ(window.data->ChangeCount(), 1);
    EXPECT_EQ(StoredRemark(code), "changed elsewhere");
}

TEST_F(MainFormTest, APostTheWindowStopsSavesNothing) {
    CommandWindow window;
    // Stands for a window whose own check refuses the row. Abort ends the post by an exception,
    // which the commands turn into an outcome that is not done.
    window.data->BeforePost = [](TDataSet*) { Abort(); };
    EXPECT_TRUE(desk::NewRow(&window).Done);
    const desk::TCommandOutcome outcome = desk::SaveRows(&window);
    EXPECT_FALSE(outcome.Done);
    // The refused row stays open for the user to correct. Cancelling it goes through here without
    // a question, unlike a change already posted, as the next test shows.
    EXPECT_EQ(window.data->State(), TDataSetState::dsInsert);
    EXPECT_FALSE(desk::PostRow(&window).Done);
    EXPECT_TRUE(desk::CancelRow(&window).Done);
    EXPECT_EQ(window.data->State(), TDataSetState::dsBrowse);
}

TEST_F(MainFormTest, QuestionsAnswerTheirDefaultAndKeepTheData) {
    CommandWindow window;
    const int rows = window.data->RecordCount();
    window.data->Edit();
    window.data->FieldByName("REMARK")->SetAsString("pending");
    // Posting moves the edit into the change log, which is what makes CancelRow ask before it
    // discards.
    window.data->Post();
    EXPECT_FALSE(desk::CancelRow(&window).Done); // "discard?" defaults to Cancel
    EXPECT_EQ(window.data->ChangeCount(), 1);
    EXPECT_FALSE(desk::DeleteRow(&window).Done);
    EXPECT_EQ(window.data->RecordCount(), rows);
    // Nobody answers in a test, so the questions take their default and leave their text in the
    // log.
    const std::string log = TakeDeskLog();
    EXPECT_NE(log.find("[员工班组维护] 详细：放弃尚未保存的 1 处修改吗？"), std::string::npos)
        << log;
    // The delete question names the group by its code and name.
    const std::string group = gbk::toUtf8(window.data->FieldByName("GROUP_CODE")->AsString()) +
                              " " + gbk::toUtf8(window.data->FieldByName("GROUP_NAME")->AsString());
    EXPECT_NE(log.find("[员工班组维护] 删除组 " + group + "？\n"), std::string::npos) << log;
}

// F5 in a window without a query of its own (the group window) reads its rows again, asking
// first when changes would be lost.
TEST_F(MainFormTest, QueryInAWindowWithoutOneReadsTheRowsAgain) {
    CommandWindow window;
    window.hasQuery = false;
    // Moves off the first row, so that keeping the place can be told from starting again at the
    // top.
    window.data->Next();
    const int recNo = window.data->RecNo();
    const std::string code = window.data->FieldByName("GROUP_CODE")->AsString();
    // Changes the row behind the window's back, so that only a real reading from the database can
    // show the new remark.
    DemoDatabase()->Execute(G("update TAB_EMPLOYEE_GROUP set REMARK = 'read again' where "
                              "OWNER_SITE = '广州天河' and GROUP_CODE = '") +
                            code + "'");
    window.data->Edit();
    window.data->FieldByName("REMARK")->SetAsString("pending");
    // An edit not yet posted counts as a change to lose: the question speaks of one, and declining
    // it leaves the row in edit.
    EXPECT_FALSE(desk::RunQuery(&window).Done); // the question defaults to Cancel
    EXPECT_EQ(window.data->State(), TDataSetState::dsEdit);
    EXPECT_NE(
        TakeDeskLog().find("[员工班组维护] 详细：重新读取将放弃尚未保存的 1 处修改，确定吗？"),
        std::string::npos);
    // Drops the edit, so the second run has nothing to ask about.
    window.data->Cancel();

    EXPECT_TRUE(desk::RunQuery(&window).Done);
    EXPECT_EQ(window.queries, 0);
    EXPECT_EQ(window.data->RecNo(), recNo) << "the cursor stays on its row";
    EXPECT_EQ(window.data->FieldByName("REMARK")->AsString(), "read again");
    // The log was emptied when it was read above, so a question here could only come from the
    // second run.
    EXPECT_EQ(TakeDeskLog(), "") << "nothing to lose, nothing asked";
}

TEST_F(MainFormTest, CommandsOnAWindowWithoutDataOrQuery) {
    TForm bare;
    // The commands share one signature, so a list of function pointers covers them. A plain TForm
    // publishes neither a dataset nor a button, and each command must answer "not done" instead of
    // failing.
    for (auto command : {desk::NewRow, desk::EditRow, desk::DeleteRow, desk::CancelRow,
                         desk::PostRow, desk::SaveRows, desk::RunQuery}) {
        EXPECT_FALSE(command(&bare).Done);
    }
    CommandWindow window;
    // A window with a query button has it clicked, once per command.
    EXPECT_TRUE(desk::RunQuery(&window).Done);
    EXPECT_EQ(window.queries, 1);
}

// A report's rows only show: the row commands say so instead of raising the dataset's error.
TEST_F(MainFormTest, RowCommandsOnAReadOnlyDataSetAreNotDone) {
    CommandWindow window;
    window.data->ReadOnly = true;
    const int rows = window.data->RecordCount();
    // Just the commands that would start a change. The refusal must come before the delete
    // question, which the empty log below confirms.
    for (auto command : {desk::NewRow, desk::EditRow, desk::DeleteRow}) {
        const desk::TCommandOutcome outcome = command(&window);
        EXPECT_FALSE(outcome.Done);
        EXPECT_EQ(outcome.Note, "当前窗口的数据只能查看，不能修改");
    }
    EXPECT_EQ(window.data->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(window.data->RecordCount(), rows);
    EXPECT_EQ(TakeDeskLog(), "") << "no question and no error box";
}

} // namespace

#include "MainFormTest.moc"
