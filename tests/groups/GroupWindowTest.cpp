// The group window as the host opens it: rows of a small SQLite database of its own, the host's
// globals from the shell tests' host, boxes and dialogs answered by the test application. The
// host's row commands are the dataset's own calls here (Append, Edit, Post, ApplyUpdates).
#include "../shell/TestHost.h"
#include "contracts/Host.h"
#include "framework/frame_DataView.h"
#include "groups/ufrm_GroupMgrEx.h"
#include "pickers/ufrm_EmployeeSelect.h"
#include "pickers/ufrm_SiteSelect.h"
#include "platform/data/Connection.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/grid/DBGridEh.h"
#include "schema/demo/DemoNetwork.h"
#include "shell/Library.h"
#include "shell/WindowDispatch.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr std::int32_t kConnection = 11;

// Gives string literals the value type, so that they can stand beside numbers and nulls in one row
// of a batch.
TValue S(const std::string& text) {
    return text;
}
// A default-constructed value, bound wherever a column of the test rows is to hold no value.
const TValue kNull;

// A code list of n items "1001;", "1002;", ... in the stored form (CR LF at the end).
std::string Codes(int first, int count) {
    // Four-digit codes take five bytes each with their semicolon, so Codes(1000, 799) runs from
    // "1000;" to "1798;" and is 3995 bytes long. The result ends with the last semicolon; a caller
    // that counts stored bytes adds the two for CR LF.
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += std::to_string(first + i) + ";";
    }
    return list;
}

TFieldDef Text(const char* name) {
    return {name, TFieldType::ftString, 40};
}

class GroupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with a half-built fixture.
        ASSERT_TRUE(dir.isValid());
        database = db::OpenSqlite(gbk::fromQString(dir.filePath("groups.db")));
        database->ExecuteScript(demo::SchemaScript("sqlite"));
        // 甲一部 is subordinate to 甲站, while 乙站 stands beside it. The picker tests need a nested site
        // as well as a second top-level one.
        database->ExecuteBatch(
            "insert into TAB_SITE (SITE_CODE, SITE_NAME, SITE_TYPE, SUPERIOR_SITE) values (?, ?, "
            "?, ?)",
            {{S("001"), S("甲站"), S("网点"), S("广东中心")},
             {S("011"), S("甲一部"), S("网点"), S("甲站")},
             {S("002"), S("乙站"), S("网点"), S("广东中心")}});
        // Four employees over three sites. The host's own list in LoadAs has just the two of 甲站,
        // so 赵六 exists in the database and is still refused as a driver there.
        database->ExecuteBatch(
            "insert into TAB_EMPLOYEE (EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE) values (?, ?, ?)",
            {{S("1001"), S("张三"), S("甲站")},
             {S("1002"), S("李四"), S("甲站")},
             {S("1101"), S("王五"), S("甲一部")},
             {S("2001"), S("赵六"), S("乙站")}});
        // G01's code list runs past 4000 bytes: 1002 is in its second column only. P01's site
        // list likewise, 乙站 in the second column.
        const std::string longCodes = std::string(3995, 'x') + ";1001;1002;\r\n";
        // 3998 filler bytes and the semicolon make 3999, so the cut at 4000 falls after the first
        // byte of 甲. The two columns must be joined as bytes before the text is read; converting
        // each on its own would spoil that character.
        const std::string longSites = std::string(3998, 'y') + ";甲一部;乙站;\r\n";
        // G01 and P01 belong to 甲站 and B01 to 乙站, so a window opened for 甲站 must show two rows.
        // For G01 the 3995 filler bytes, a semicolon and "1001" fill the first column exactly, and
        // the second starts with ";1002;".
        database->ExecuteBatch(
            "insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, OWNER_SITE, "
            "SEND_CONFIRM_MONEY, CLASS_TYPE, EMPLOYEE_NAME, PERSONNEL, PERSONNEL1, SITE_NAMES, "
            "SITE_NAMES1) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {{S("G01"), S("扫描一组"), S("扫描组"), S("甲站"), TValue(0.5), S("全部"),
              S("张三;李四;\r\n"), S(longCodes.substr(0, 4000)), S(longCodes.substr(4000)), kNull,
              kNull},
             {S("P01"), S("站台午班组"), S("站台组"), S("甲站"), TValue(0.25), S("午班"), kNull,
              kNull, kNull, S(longSites.substr(0, 4000)), S(longSites.substr(4000))},
             {S("B01"), S("扫描组"), S("扫描组"), S("乙站"), TValue(1.0), S("全部"), kNull, kNull,
              kNull, kNull, kNull}});
        ConnectionRegistry::Register(kConnection, database);
        host = std::make_unique<TTestHost>();
    }

    void TearDown() override {
        // The flag is set once LoadModule has returned, so a test that stopped earlier does not
        // unload a module it never loaded. The module goes before the host whose data and windows
        // it uses, and the connection is unregistered last.
        if (loaded_) {
            UnloadModule();
        }
        host.reset();
        ConnectionRegistry::Unregister(kConnection);
    }

    // The host's data for the login site, the site tree, and the module loaded.
    void LoadAs(const std::string& site) {
        // Only the login site value follows the parameter; the data sets and the tree stay the
        // same for every site.
        TTestMainForm& main = *host->Main;
        main.AddDataSet(host::kAllSite,
                        {{Text("site_name"), Text("same_site"), Text("SUPERIOR_FINANCE_CENTER")},
                         {{S("甲站"), kNull, S("广东中心")}}});
        main.AddDataSet(host::kSite, {{Text("SITE_CODE"), Text("SITE_NAME")},
                                      {{S("001"), S("甲站")}, {S("002"), S("乙站")}}});
        // The list a typed driver is checked against: names and codes of 甲站 alone.
        main.AddDataSet(
            host::kLoginSiteEmployeeOwner,
            {{Text("EMPLOYEE_CODE"), Text("EMPLOYEE_NAME"), Text("OWNER_SITE"), Text("DEPT_NAME")},
             {{S("1001"), S("张三"), S("甲站"), S("扫描部")},
              {S("1002"), S("李四"), S("甲站"), S("车队")}}});
        main.AddValue(host::kSiteValue, site);
        // Builds 广东 with 甲站 and 乙站 below it. The province node gets no checkbox, so it cannot be
        // ticked as a site.
        TfcTreeView* tree = main.AddTree(host::kAllSiteTree);
        TfcTreeNode* province = tree->Items()->AddChild(nullptr, "广东");
        province->StringData = "省份";
        for (const char* name : {"甲站", "乙站"}) {
            TfcTreeNode* node = tree->Items()->AddChild(province, name);
            node->StringData = "站点";
            node->SetCheckboxType(tvctCheckbox);
        }
        // Item 1 is 甲站 at this point, as item 0 is the province. The tree order becomes 广东, 甲站,
        // 甲一部, 乙站, and the site picker's expected results depend on it.
        TfcTreeNode* outlet = tree->Items()->AddChild(tree->Items()->Item(1), "甲一部");
        outlet->StringData = "站点";
        outlet->SetCheckboxType(tvctCheckbox);
        LoadModule();
        loaded_ = true;
        // Settings go into the fixture's temporary directory, so no test starts from column widths
        // or other properties kept by an earlier one.
        IniStorageManager->IniFileName = gbk::fromQString(dir.filePath("Velmora.ini"));
    }

    Tfrm_GroupMgrEx* Open(const std::string& site = "甲站") {
        LoadAs(site);
        ExecWindow(host->App, host->Scr, &kConnection, 0, "frm_GroupMgrEx000");
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list. The same holds for the other checks of this form.
        EXPECT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
        auto* window = dynamic_cast<Tfrm_GroupMgrEx*>(WindowInstance("frm_GroupMgrEx"));
        // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
        // value. The result may be null, so callers assert it before they use it.
        EXPECT_NE(window, nullptr);
        // Focus checks and key clicks need an active window; without this wait they would depend
        // on how quickly the desktop activates it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host->Main->Widget()));
        return window;
    }

public:
    // A new row filled as the user would, through its fields (the bound controls follow them).
    struct TRowInput {
        std::string Code = "T01", Name = "测试组", Type = "扫描组", Send = "0.5";
        std::string Driver, Car, Arrive, Shift = "全部", Sites;
    };
    // The row must already be open for insert or edit. Setting a field writes to the dataset at
    // once, but nothing is checked until the caller posts.
    static void Fill(Tfrm_GroupMgrEx* w, const TRowInput& in) {
        auto set = [w](const char* field, const std::string& value) {
            w->cdsData->FieldByName(field)->SetAsString(value);
        };
        set("GROUP_CODE", in.Code);
        set("GROUP_NAME", in.Name);
        set("GROUP_TYPE", in.Type);
        set("SEND_CONFIRM_MONEY", in.Send);
        set("DRIVER", in.Driver);
        set("CAR_NUMBER", in.Car);
        set("ARRIVE_MONEY", in.Arrive);
        set("CLASS_TYPE", in.Shift);
        // The site list goes into its memo and not into a field, since the window spreads a memo's
        // text over its columns when the row is posted.
        w->Memo3->SetText(in.Sites);
    }

protected:
    std::string Stored(const std::string& code, const char* column) {
        // The code is put into the SQL text as it is, so test codes must not contain a quote.
        const TDataPacket rows =
            database->Query("select " + std::string(column) +
                            " from TAB_EMPLOYEE_GROUP where GROUP_CODE = '" + code + "'");
        EXPECT_EQ(rows.Rows.size(), 1u) << code;
        // A null column and an empty string both come back as an empty string, so a check against
        // "" does not tell them apart.
        if (rows.Rows.size() != 1 || !std::holds_alternative<std::string>(rows.Rows[0][0])) {
            return {};
        }
        return std::get<std::string>(rows.Rows[0][0]);
    }

    // The controls that turn read-only while browsing and writable while a row is open. The driver
    // and car number are left out on purpose: they stay writable in both states.
    static std::vector<TControl*> SwitchedControls(Tfrm_GroupMgrEx* w) {
        return {w->edtGroupCode,   w->edtGroupName,  w->cboGroupType, w->edtSendMoney,
                w->edtArriveMoeny, w->DBComboBoxEh5, w->Memo1,        w->Memo2,
                w->Memo3,          w->edtRemark};
    }

    // Declared before the database so that it is destroyed after it: the file has to be closed
    // before its directory can be removed.
    QTemporaryDir dir;
    std::shared_ptr<db::Database> database;
    std::unique_ptr<TTestHost> host;

private:
    bool loaded_ = false;
};

// ReadOnly is reached through each control's own class, so the cast is chosen by comparing
// pointers. Whatever matches no branch is taken for a memo; a control of another class added to
// SwitchedControls needs its own branch here, or the last cast is undefined behaviour.
bool ReadOnlyOf(Tfrm_GroupMgrEx* w, TControl* c) {
    if (c == w->edtGroupCode || c == w->edtCarNumber) {
        return static_cast<TDBEdit*>(c)->ReadOnly();
    }
    if (c == w->edtGroupName || c == w->edtRemark) {
        return static_cast<TDBEditEh*>(c)->ReadOnly();
    }
    if (c == w->edtSendMoney || c == w->edtArriveMoeny) {
        return static_cast<TDBNumberEditEh*>(c)->ReadOnly();
    }
    if (c == w->cboGroupType || c == w->DBComboBoxEh5) {
        return static_cast<TDBComboBoxEh*>(c)->ReadOnly();
    }
    if (c == w->edtDriver) {
        return w->edtDriver->ReadOnly();
    }
    return static_cast<TMemo*>(c)->ReadOnly();
}

TEST_F(GroupWindowTest, BrowsesTheSiteGroupsReadOnlyWithTheWholeListsInTheMemos) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), "员工班组维护");
    // G01 and P01; B01 belongs to 乙站 and must not be loaded.
    EXPECT_EQ(w->cdsData->RecordCount(), 2) << "the login site's groups only";

    struct TColumnCase {
        const char* Field;
        const char* Title;
        int Width;
    };
    // The expected columns in display order. A width of -1 means that the width is not checked.
    const TColumnCase columns[] = {
        {"GROUP_CODE", "组编号", 60},           {"GROUP_NAME", "组名称", 80},
        {"GROUP_TYPE", "组类型", 60},           {"DRIVER", "司机", -1},
        {"CAR_NUMBER", "车牌号", 60},           {"CLASS_TYPE", "班次", 80},
        {"SEND_CONFIRM_MONEY", "发件单价", 60}, {"ARRIVE_MONEY", "到件单价", 55},
        {"PERSONNEL", "组员编号", 200},         {"EMPLOYEE_NAME", "组员名称", 200},
        {"SITE_NAMES", "负责网点", 200},        {"REMARK", "备注", 100},
    };
    TDBGridColumnsEh* gridColumns = w->dtvw1->DataViewGrid->Columns();
    // Fatal, because the loop below indexes twelve columns and would run past the end of a shorter
    // grid.
    ASSERT_EQ(gridColumns->Count(), 12);
    for (int i = 0; i < 12; ++i) {
        TColumnEh* column = gridColumns->Items(i);
        EXPECT_EQ(column->FieldName(), columns[i].Field);
        EXPECT_EQ(column->Title()->Caption(), columns[i].Title) << columns[i].Field;
        if (columns[i].Width > 0) {
            EXPECT_EQ(column->Width(), columns[i].Width) << columns[i].Field;
        }
    }

    for (TControl* c : SwitchedControls(w)) {
        EXPECT_TRUE(ReadOnlyOf(w, c)) << c->Name();
    }
    EXPECT_FALSE(w->edtDriver->ReadOnly()) << "outside the switch";
    EXPECT_FALSE(w->edtCarNumber->ReadOnly()) << "outside the switch";

    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
    EXPECT_EQ(w->Memo1->Text(), "张三;李四;\r\n");
    EXPECT_EQ(w->Memo2->Text(), std::string(3995, 'x') + ";1001;1002;\r\n") << "both columns";
    EXPECT_EQ(w->Memo3->Text(), "");
    // Moving to another row must replace all the memos: P01 has sites and no codes, the reverse of
    // G01, so text left over from the previous row would show.
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"P01"}));
    EXPECT_EQ(w->Memo3->Text(), std::string(3998, 'y') + ";甲一部;乙站;\r\n");
    EXPECT_EQ(w->Memo2->Text(), "");
}

TEST_F(GroupWindowTest, ASiteWithoutGroupsShowsAnEmptyGridAndEmptyMemos) {
    // No row has 丙站 as its owner, so the window opens on an empty result, which must not count as
    // an error.
    Tfrm_GroupMgrEx* w = Open("丙站");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->cdsData->IsEmpty());
    EXPECT_EQ(w->Memo1->Text() + w->Memo2->Text() + w->Memo3->Text(), "");
}

TEST_F(GroupWindowTest, ANewRowBelongsToTheSiteStartsEmptyAndOnlyThenArePickersLive) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    // The first row has to have names, or the empty memos after Append would prove nothing.
    ASSERT_FALSE(w->Memo1->Text().empty());
    // Browsing: the buttons do nothing at all.
    w->btnEmployee->Click();
    w->btnSite->Click();
    EXPECT_TRUE(host->App->Modals.empty());
    EXPECT_EQ(frm_EmployeeSelect, nullptr);
    EXPECT_TRUE(host->App->Errors.empty());

    w->cdsData->Append();
    EXPECT_EQ(w->Memo1->Text() + w->Memo2->Text() + w->Memo3->Text(), "");
    // The owner comes from the host's login site value and not from anything typed.
    EXPECT_EQ(w->cdsData->FieldByName("OWNER_SITE")->AsString(), "甲站");
    EXPECT_TRUE(w->edtGroupCode->Focused());
    for (TControl* c : SwitchedControls(w)) {
        EXPECT_FALSE(ReadOnlyOf(w, c)) << c->Name();
    }
    EXPECT_FALSE(w->dtvw1->DataViewGrid->Enabled()) << "the grid is locked while editing";
    // Cancel leaves insert mode, and the controls must follow the state back to read-only.
    w->cdsData->Cancel();
    for (TControl* c : SwitchedControls(w)) {
        EXPECT_TRUE(ReadOnlyOf(w, c)) << c->Name();
    }
}

// One refused row: Change spoils the valid defaults, Message is the full text of the expected box
// and Focus is the component name that FindComponent looks up.
struct TCheckCase {
    const char* Label;
    std::function<void(GroupWindowTest::TRowInput&)> Change;
    const char* Message;
    const char* Focus;
};

// Joins the fixture with the parameter, so that each case gets its own database, host and window.
class RowCheckTest : public GroupWindowTest, public ::testing::WithParamInterface<TCheckCase> {
public:
    using GroupWindowTest::TRowInput;
};

TEST_P(RowCheckTest, TheFirstFailingCheckWarnsFocusesItsControlAndStopsThePost) {
    const TCheckCase& c = GetParam();
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    w->cdsData->Append();
    TRowInput in;
    c.Change(in);
    Fill(w, in);
    // Drops what was recorded while the row was filled, so the single box counted below comes from
    // the post.
    host->App->ClearRecords();
    // EAbort stops the post silently: the user has already seen the message in the box, so no
    // second error may be shown.
    EXPECT_THROW(w->cdsData->Post(), EAbort);
    ASSERT_EQ(host->App->Boxes.size(), 1u);
    EXPECT_EQ(host->App->Boxes[0].Text, c.Message);
    EXPECT_EQ(host->App->Boxes[0].Caption, "员工班组维护");
    // The mask keeps the icon bits of the message box flags and leaves the buttons and the default
    // button out of the comparison.
    EXPECT_EQ(host->App->Boxes[0].Flags & 0xF0, MB_ICONWARNING);
    TControl* focus = dynamic_cast<TControl*>(w->FindComponent(c.Focus));
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->Focused()) << c.Focus;
    EXPECT_EQ(w->cdsData->State(), TDataSetState::dsInsert) << "the row is still being inserted";
    // A refused row must not enter the change log, or a later ApplyUpdates would write it.
    EXPECT_EQ(w->cdsData->ChangeCount(), 0);
}

// The cases follow the order of the checks, and several leave more than one value missing to show
// which is reported first. Code and name come first, then the type and the sending price; what
// follows depends on the type. Blanks alone count as an empty code, but a type with a trailing
// blank is no match for a listed one.
const TCheckCase kChecks[] = {
    {"CodeOfBlanks", [](auto& in) { in.Code = " \t "; }, "详细：组编号不能为空！", "edtGroupCode"},
    {"NoName", [](auto& in) { in.Name = ""; }, "详细：组名称不能为空！", "edtGroupName"},
    {"NoType", [](auto& in) { in.Type = ""; }, "详细：组类型不能为空！", "cboGroupType"},
    {"OtherType", [](auto& in) { in.Type = "其他组"; },
     "详细：组类型只能是扫描组、站台组或跟车组：请从下拉列表中选择！", "cboGroupType"},
    {"TypeWithABlank", [](auto& in) { in.Type = "扫描组 "; },
     "详细：组类型只能是扫描组、站台组或跟车组：请从下拉列表中选择！", "cboGroupType"},
    {"NoSendPrice", [](auto& in) { in.Send = ""; }, "详细：发件单价不能为空。", "edtSendMoney"},
    {"FollowCarSendPriceBeforeDriver",
     [](auto& in) {
         // The driver is missing too, so this shows that the price common to all types is checked
         // before the follow-car fields.
         in.Type = "跟车组";
         in.Send = "";
     },
     "详细：发件单价不能为空。", "edtSendMoney"},
    {"FollowCarDriver", [](auto& in) { in.Type = "跟车组"; }, "详细：司机不能为空", "edtDriver"},
    {"DriverNotOfTheSite",
     [](auto& in) {
         // 赵六 is in the employee table but not in the host's list for 甲站, so a name merely known
         // to the database is not enough.
         in.Type = "跟车组";
         in.Driver = "赵六"; // of another site
     },
     "详细：司机“赵六”不是本网点的员工：请从下拉列表中选择，或输入员工编号！", "edtDriver"},
    {"FollowCarCar",
     [](auto& in) {
         // The code 1001 passes the driver check as 张三, and the message is therefore about the
         // next missing value, the car.
         in.Type = "跟车组";
         in.Driver = "1001"; // a code is taken as its name
     },
     "详细：车牌号不能为空", "edtCarNumber"},
    {"FollowCarArrivePrice",
     [](auto& in) {
         // Driver and car are given, which leaves the arrival price as the last follow-car value
         // to be asked for.
         in.Type = "跟车组";
         in.Driver = "张三";
         in.Car = "粤A12345";
     },
     "详细：到件单价不能为空。", "edtArriveMoeny"},
    {"PlatformSitesBeforeShift",
     [](auto& in) {
         // Sites and shift are both missing; the sites are reported first.
         in.Type = "站台组";
         in.Shift = "";
     },
     "详细：负责网点不能为空。", "Memo3"},
    {"PlatformShift",
     [](auto& in) {
         in.Type = "站台组";
         in.Shift = "";
         in.Sites = "乙站;";
     },
     "详细：班次不能为空。", "DBComboBoxEh5"},
    {"ScanShift", [](auto& in) { in.Shift = ""; }, "详细：班次不能为空。", "DBComboBoxEh5"},
};

// The label becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(InOrder, RowCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(GroupWindowTest, EachKindPostsWithOnlyWhatItNeeds) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    struct TKindCase {
        const char* Code;
        TRowInput In;
    };
    // All three start as the default scan group; the lines below change just what the other two
    // types need.
    TKindCase cases[3];
    cases[0].Code = "S9"; // a scan group needs no sites, driver, car or arrival price
    cases[1].Code = "P9";
    cases[1].In.Type = "站台组";
    cases[1].In.Sites = "乙站;";
    cases[2].Code = "F9"; // a follow-car group needs no shift and no sites
    cases[2].In.Type = "跟车组";
    cases[2].In.Shift = "";
    cases[2].In.Driver = "李四";
    cases[2].In.Car = "粤A12345";
    cases[2].In.Arrive = "0.3";
    for (TKindCase& c : cases) {
        // Replaces the default code, so that the three rows can be told apart in the table.
        c.In.Code = c.Code;
        w->cdsData->Append();
        Fill(w, c.In);
        EXPECT_NO_THROW(w->cdsData->Post()) << c.Code;
    }
    EXPECT_TRUE(host->App->Boxes.empty());
    // The posts above filled the change log alone; this one call writes all three rows, and before
    // it Stored would find none of them.
    w->cdsData->ApplyUpdates(0);
    // The memo was given "乙站;" without a line end; the window adds it when it posts.
    EXPECT_EQ(Stored("P9", "SITE_NAMES"), "乙站;\r\n") << "stored with its CR LF";
    EXPECT_EQ(Stored("F9", "DRIVER"), "李四");
    EXPECT_EQ(Stored("F9", "OWNER_SITE"), "甲站");
}

TEST_F(GroupWindowTest, ADriverTypedByCodeIsStoredByNameAndAStoredOneStays) {
    // G01's driver is stored from before and is no employee of the list.
    database->ExecuteBatch("update TAB_EMPLOYEE_GROUP set DRIVER = ? where GROUP_CODE = ?",
                           {{S("赵六"), S("G01")}});
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
    w->cdsData->Edit();
    w->cdsData->FieldByName("REMARK")->SetAsString("改");
    EXPECT_NO_THROW(w->cdsData->Post()) << "a stored driver does not stop another change";

    w->cdsData->Append();
    TRowInput in;
    in.Code = "F8";
    in.Type = "跟车组";
    in.Car = "粤A1";
    in.Arrive = "0.3";
    Fill(w, in);
    // Typed and left, as a user does: the code becomes the name at once.
    w->edtDriver->SetFocus();
    // The keys go to the widget that has the focus, since the control wraps a Qt editor. Fill left
    // the driver empty, so the text is exactly "1002".
    QTest::keyClicks(QApplication::focusWidget(), "1002");
    // Moving the focus away is what triggers the change from code to name; the check on the next
    // line comes before any post.
    w->edtCarNumber->SetFocus();
    EXPECT_EQ(w->edtDriver->Text(), "李四");
    ASSERT_NO_THROW(w->cdsData->Post());
    EXPECT_EQ(w->cdsData->FieldByName("DRIVER")->AsString(), "李四");
    EXPECT_TRUE(host->App->Boxes.empty());
}

TEST_F(GroupWindowTest, ACodeListOf4001BytesIsStoredOverTwoColumnsAndShownWhole) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    w->cdsData->Append();
    TRowInput in;
    in.Code = "L1";
    Fill(w, in);
    const std::string codes = Codes(1000, 799) + "abc;"; // 3999 bytes, 4001 with its CR LF
    ASSERT_EQ(codes.size(), 3999u);
    // 3999 bytes and CR LF make 4001, the smallest list that needs the second column. The first
    // gets the codes and the CR, the second the LF alone, so the split may fall even inside a line
    // end.
    w->Memo2->SetText(codes);
    w->cdsData->Post();
    EXPECT_EQ(w->Memo2->Text(), codes + "\r\n") << "refreshed from the columns after the post";
    EXPECT_EQ(w->cdsData->FieldByName("PERSONNEL")->AsString().size(), 4000u)
        << "the grid's column: the first 4000 bytes";
    w->cdsData->ApplyUpdates(0);
    EXPECT_EQ(Stored("L1", "PERSONNEL"), (codes + "\r").substr(0, 4000));
    EXPECT_EQ(Stored("L1", "PERSONNEL1"), "\n");
    EXPECT_EQ(Stored("L1", "EMPLOYEE_NAME"), "") << "an empty memo, no column";
}

TEST_F(GroupWindowTest, AListOver12000BytesIsRefusedInItsMemoBeforeAnyRowCheck) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    w->cdsData->Append();
    TRowInput in;
    in.Code = ""; // would fail the first row check
    Fill(w, in);
    // 12001 bytes become 12003 with CR LF, which is the number in the message. The codes at
    // exactly 12000 pass, so the limit itself is still allowed.
    w->Memo3->SetText(std::string(12001, 's'));
    w->Memo2->SetText(std::string(11998, 'c'));
    host->App->ClearRecords();
    EXPECT_THROW(w->cdsData->Post(), EAbort);
    // One box and no more: the length check ends the post, and the missing code is not reported as
    // well.
    ASSERT_EQ(host->App->Boxes.size(), 1u);
    EXPECT_EQ(host->App->Boxes[0].Text, "详细：消息内容长度为\"12003\"超过\"12000\"的最大限制！")
        << "the codes fit (12000 with CR LF), the sites do not";
    EXPECT_TRUE(w->Memo3->Focused());
}

// A site keeps a rare character of a name in a user-defined code (AAA1 here); the memo keeps it
// through typing. A character code page 936 has no code for is refused where it is typed.
TEST_F(GroupWindowTest, ANamesUserDefinedCharacterSurvivesTypingAndOneOutsideTheCodePageIsRefused) {
    // The escapes put two raw bytes into the name. The semicolon after them ends the second
    // escape; a hexadecimal digit in its place would be read as part of it.
    database->Execute("update TAB_EMPLOYEE_GROUP set EMPLOYEE_NAME = '张\xAA\xA1;李四;' || "
                      "char(13) || char(10) where GROUP_CODE = 'G01'");
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
    w->cdsData->Edit();
    w->Memo1->SetFocus();
    // The stored text ends with CR LF, so the end of the memo is an empty second line and "x;" is
    // typed there. That is why the expected value below has a line end before x as well as after
    // it.
    QTest::keyClick(w->Memo1->TextEdit(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->Memo1->TextEdit(), "x;");

    w->edtGroupName->SetFocus();
    // Text from an input method arrives as a committed string and not as key presses, so the
    // refusal has to work on this path too.
    QInputMethodEvent input;
    input.setCommitString(QString::fromUtf16(u"䶮"));
    QApplication::sendEvent(w->edtGroupName->LineEdit(), &input);
    ASSERT_EQ(host->App->Errors.size(), 1u);
    EXPECT_EQ(host->App->Errors[0], "详细：“组名称”不能输入字符 U+4DAE：它不在 GBK 字符集中，数据库"
                                    "无法保存它。请改用其他字符，例如同音字或拼音。");
    // The refused character leaves the field as it was, and the row can still be posted.
    EXPECT_EQ(w->edtGroupName->Text(), "扫描一组");

    w->cdsData->Post();
    w->cdsData->ApplyUpdates(0);
    EXPECT_EQ(Stored("G01", "EMPLOYEE_NAME"), "张\xAA\xA1;李四;\r\nx;\r\n");
    EXPECT_EQ(Stored("G01", "GROUP_NAME"), "扫描一组");
}

TEST_F(GroupWindowTest, CancellingAnEditShowsTheStoredListsAgain) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
    w->cdsData->Edit();
    w->Memo1->SetText("改过;");
    // A field change during editing must not reload the memos from the columns, or the text typed
    // into them would be lost.
    w->cdsData->FieldByName("REMARK")->SetAsString("x");
    EXPECT_EQ(w->Memo1->Text(), "改过;") << "not refreshed while editing";
    w->cdsData->Cancel();
    EXPECT_EQ(w->Memo1->Text(), "张三;李四;\r\n");
}

TEST_F(GroupWindowTest, EnterInTheRemarkAsksTheHostToSaveEnterElsewhereOnlyMoves) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    // Stands in for the host's save command and has no slot: the spy counts the requests and the
    // row stays open. The application-wide context lets the shortcut reach it from the group
    // window.
    auto* save = new QAction(host->Main->Widget());
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::ApplicationShortcut);
    host->Main->Widget()->addAction(save);
    QSignalSpy saves(save, &QAction::triggered);

    w->cdsData->Edit();
    w->edtGroupName->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(w->cboGroupType->Focused()) << "the base form moved on";
    // Enter with and without Shift must each ask for a save, one request per key press.
    for (const Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        w->edtRemark->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, mods);
    }
    EXPECT_EQ(saves.count(), 2);
    EXPECT_TRUE(host->App->Errors.empty());
}

// The ticked texts of a picker's tree, in tree order.
std::vector<std::string> Ticked(TfcTreeView* tree) {
    std::vector<std::string> texts;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        if (tree->Items()->Item(i)->Checked()) {
            texts.push_back(tree->Items()->Item(i)->Text());
        }
    }
    return texts;
}

TEST_F(GroupWindowTest, TheEmployeePickerStartsFromTheWholeStoredListAndCancelKeepsTheMemos) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
    w->cdsData->Edit();
    w->Memo2->SetText("1101;"); // a hand edit: the picker still starts from the stored codes
    const std::string names = w->Memo1->Text();
    std::vector<std::string> seen;
    // Neither a cursor nor crDefault, so the check below also fails if the dialog was never shown.
    int cursorWhileShown = -1;
    // The function runs while the picker is up, the one moment at which its initial ticks can be
    // read; the queued answer then closes it.
    host->App->AnswerModal(mrCancel, [&](TForm* picker) {
        seen = Ticked(static_cast<Tfrm_EmployeeSelect*>(picker)->fcTreeView1);
        cursorWhileShown = Screen->Cursor();
    });
    w->btnEmployee->Click();
    ASSERT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
    ASSERT_EQ(host->App->Modals.size(), 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"张三(1001)", "李四(1002)"}))
        << "1002 stands in the second column";
    EXPECT_EQ(cursorWhileShown, crDefault);
    EXPECT_EQ(w->Memo2->Text(), "1101;");
    EXPECT_EQ(w->Memo1->Text(), names);
    EXPECT_TRUE(w->Memo3->Focused());
    // A guarded pointer: it turns null if the picker is destroyed, which tells a kept picker from
    // one made anew.
    QPointer<Tfrm_EmployeeSelect> kept = frm_EmployeeSelect;
    ASSERT_TRUE(kept) << "kept for the window's life";

    // Another row's showing starts from its own (empty) list: the earlier marks are gone.
    w->cdsData->Cancel();
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"P01"}));
    w->cdsData->Edit();
    host->App->AnswerModal(mrCancel, [&](TForm* picker) {
        seen = Ticked(static_cast<Tfrm_EmployeeSelect*>(picker)->fcTreeView1);
    });
    w->btnEmployee->Click();
    EXPECT_TRUE(seen.empty()) << "no stored codes, no marks";
    w->cdsData->Cancel();

    // OK replaces both memos.
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
    w->cdsData->Edit();
    // mrNone leaves the closing to the function, which clicks the OK button itself and so runs the
    // picker's own code for it.
    host->App->AnswerModal(mrNone, [&](TForm* picker) {
        auto* p = static_cast<Tfrm_EmployeeSelect*>(picker);
        p->fcTreeView1->Items()->Item(1)->SetChecked(false); // 张三
        p->Button1->Click();
    });
    w->btnEmployee->Click();
    EXPECT_EQ(frm_EmployeeSelect, kept.data()) << "the same picker";
    // Both memos are rebuilt from the ticks: with 张三 unticked, 李四 is left. The filler at the start
    // of the stored codes matches no employee and is dropped.
    EXPECT_EQ(w->Memo2->Text(), "1002;");
    EXPECT_EQ(w->Memo1->Text(), "李四;");
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(GroupWindowTest, TheSitePickerStartsFromTheWholeStoredListAndLivesForOneClick) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"P01"}));
    w->cdsData->Edit();
    int cursorWhileLoading = crDefault;
    // Called when the picker asks the host for its site tree, so the cursor is read in the middle
    // of the loading. It starts as crDefault, and the check fails if the tree was never asked for.
    host->Main->OnTreeWanted = [&](const std::string&) { cursorWhileLoading = Screen->Cursor(); };
    std::vector<std::string> seen;
    host->App->AnswerModal(mrNone, [&](TForm* picker) {
        auto* p = static_cast<Tfrm_SiteSelect*>(picker);
        seen = Ticked(p->fcTreeView1);
        p->Button1->Click();
    });
    w->btnSite->Click();
    ASSERT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
    EXPECT_EQ(seen, (std::vector<std::string>{"甲一部", "乙站"}))
        << "both names stand in the second column";
    // The filler bytes match no node and disappear, and no CR LF is added until the row is posted.
    EXPECT_EQ(w->Memo3->Text(), "甲一部;乙站;") << "OK replaces the memo, in tree order";
    EXPECT_EQ(cursorWhileLoading, host::kBusyCursor);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // Unlike the employee picker, this one is gone as soon as the click has been handled.
    EXPECT_EQ(frm_SiteSelect, nullptr);
    EXPECT_TRUE(w->edtRemark->Focused());
}

TEST_F(GroupWindowTest, AFailedEmployeeLoadReleasesThePickerSoTheNextClickTriesAgain) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    // Renaming the table makes the picker's query fail after the window itself has opened
    // normally.
    database->Execute("alter table TAB_EMPLOYEE rename to TAB_EMPLOYEE_AWAY");
    w->cdsData->Edit();
    w->btnEmployee->Click();
    EXPECT_EQ(host->App->Errors.size(), 1u) << "shown by the error display";
    // A picker left half-loaded would be taken as ready by the next click, so it has to be given
    // up together with the error.
    EXPECT_EQ(frm_EmployeeSelect, nullptr);
    EXPECT_TRUE(host->App->Modals.empty());
    EXPECT_EQ(Screen->Cursor(), crDefault);

    database->Execute("alter table TAB_EMPLOYEE_AWAY rename to TAB_EMPLOYEE");
    // Queued only now, since the failed click showed no dialog that could have used it up.
    host->App->AnswerModal(mrCancel);
    w->btnEmployee->Click();
    EXPECT_EQ(host->App->Modals.size(), 1u);
    EXPECT_NE(frm_EmployeeSelect, nullptr);
}

TEST_F(GroupWindowTest, ClosingReleasesThePickersAlsoWhenTheCloseIsRefused) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    w->cdsData->Edit();
    host->App->AnswerModal(mrCancel);
    w->btnEmployee->Click();
    QPointer<Tfrm_EmployeeSelect> picker = frm_EmployeeSelect;
    ASSERT_TRUE(picker);
    w->cdsData->FieldByName("REMARK")->SetAsString("待保存");
    w->cdsData->Post();
    // The posted but unsaved change is what makes Close ask; without it the window would simply
    // go.
    ASSERT_EQ(w->cdsData->ChangeCount(), 1);

    host->App->AnswerBox(IDCANCEL);
    w->Close();
    EXPECT_EQ(WindowInstance("frm_GroupMgrEx"), w) << "the user kept the window";
    EXPECT_EQ(frm_EmployeeSelect, nullptr);
    // The global pointer is cleared during Close, and the object itself is checked after pending
    // events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker.isNull()) << "released";

    // Used again, it is made again.
    w->cdsData->Edit();
    host->App->AnswerModal(mrCancel);
    w->btnEmployee->Click();
    EXPECT_NE(frm_EmployeeSelect, nullptr);
}

} // namespace

namespace {

// What is typed into a control of an unposted row counts as unsaved before it reaches its field.
TEST_F(GroupWindowTest, ClosingWithATypedUnpostedRowAsksFirst) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    const struct {
        const char* label;
        bool insert;
        // Each lambda names its return type because it would otherwise return the control's own
        // class, and then it would not convert to this function pointer.
        TControl* (*control)(Tfrm_GroupMgrEx*);
        const char* field;
    } cases[] = {
        {"edit", false, [](Tfrm_GroupMgrEx* x) -> TControl* { return x->edtGroupName; },
         "GROUP_NAME"},
        {"insert", true, [](Tfrm_GroupMgrEx* x) -> TControl* { return x->edtGroupCode; },
         "GROUP_CODE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        host->App->ClearRecords();
        if (c.insert) {
            w->cdsData->Append();
        } else {
            w->cdsData->Edit();
        }
        TControl* control = c.control(w);
        control->SetFocus();
        // Taken after SetFocus: the keys must go to the inner editor and leave the focus there, as
        // moving it away could already carry the text into the field.
        QWidget* typing = QApplication::focusWidget();
        ASSERT_TRUE(typing);
        // Puts the caret behind the present text, so that the keys add to it even if taking the
        // focus selected it.
        QTest::keyClick(typing, Qt::Key_End);
        QTest::keyClicks(typing, "x9");
        const std::string typed = control->Text();

        host->App->AnswerBox(IDCANCEL);
        w->Close();
        ASSERT_EQ(host->App->Boxes.size(), 1u);
        EXPECT_EQ(host->App->Boxes[0].Text, "详细：您所做的操作并未保存，确定要关闭吗？");
        EXPECT_EQ(WindowInstance("frm_GroupMgrEx"), w);
        EXPECT_EQ(control->Text(), typed) << "the typed text stays";
        // The text reached the field during Close, without a post and without the control losing
        // the focus to another one.
        EXPECT_EQ(w->cdsData->FieldByName(c.field)->AsString(), typed);
        // Closes the open row, so that the next case starts from browsing.
        w->cdsData->Cancel();
    }
    // A row opened for editing with nothing typed closes without a question.
    host->App->ClearRecords();
    w->cdsData->Edit();
    // An open row alone is not a change: what counts is whether something differs.
    w->Close();
    EXPECT_TRUE(host->App->Boxes.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowInstance("frm_GroupMgrEx"), nullptr);
}

} // namespace

namespace {

const std::string kCloseQuestion = "详细：您所做的操作并未保存，确定要关闭吗？";

// The host's save as the desk has it: Ctrl+S applies the change log of the window; an error goes
// to the error display.
QAction* AddHostSave(TTestHost& host, Tfrm_GroupMgrEx*& window) {
    auto* save = new QAction(host.Main->Widget());
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::ApplicationShortcut);
    host.Main->Widget()->addAction(save);
    QObject::connect(save, &QAction::triggered, save,
                     [&window] { RunGuarded([&] { window->cdsData->ApplyUpdates(0); }); });
    return save;
}

int StoredCount(db::Database& database, const std::string& code) {
    const TDataPacket rows =
        database.Query("select count(*) from TAB_EMPLOYEE_GROUP where GROUP_CODE = '" + code + "'");
    // The count comes back as a 64-bit integer; std::get throws if the value holds any other type.
    return static_cast<int>(std::get<std::int64_t>(rows.Rows[0][0]));
}

TEST_F(GroupWindowTest, TheCloseQuestionSavesDiscardsOrKeepsTheWindow) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    AddHostSave(*host, w);
    // The three places where an unsaved change can be: posted into the change log, in an existing
    // row still being edited, or in a new row not yet posted.
    enum class Change { Logged, Edited, Inserted };
    const struct {
        Change change;
        int answer;
        bool stored;
        bool stays;
    } cases[] = {
        {Change::Logged, IDSAVE, true, false},     {Change::Logged, IDDISCARD, false, false},
        {Change::Logged, IDCANCEL, false, true},   {Change::Edited, IDSAVE, true, false},
        {Change::Edited, IDDISCARD, false, false}, {Change::Edited, IDCANCEL, false, true},
        {Change::Inserted, IDSAVE, true, false},   {Change::Inserted, IDDISCARD, false, false},
        {Change::Inserted, IDCANCEL, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A different tag for each case, C1 to C9, keeps a value stored by an earlier one from
        // passing for this one: after C1 is saved, discarding C2 leaves C1 in the remark.
        const std::string tag = "C" + std::to_string(++n);
        SCOPED_TRACE(tag);
        // Saving and discarding both end the window, so the next case opens a new one; host and
        // module stay loaded.
        if (!w) {
            ExecWindow(host->App, host->Scr, &kConnection, 0, "frm_GroupMgrEx000");
            w = dynamic_cast<Tfrm_GroupMgrEx*>(WindowInstance("frm_GroupMgrEx"));
            ASSERT_TRUE(w);
        }
        if (c.change == Change::Inserted) {
            w->cdsData->Append();
            TRowInput in;
            in.Code = tag;
            Fill(w, in);
        } else {
            ASSERT_TRUE(w->cdsData->Locate("GROUP_CODE", {"G01"}));
            w->cdsData->Edit();
            w->cdsData->FieldByName("REMARK")->SetAsString(tag);
            if (c.change == Change::Logged) {
                w->cdsData->Post();
            }
        }
        // State and caption are read before Close, as the window may no longer exist when they are
        // compared.
        const TDataSetState state = w->cdsData->State();
        const std::string caption = w->Caption();
        host->App->ClearRecords();
        host->App->AnswerBox(c.answer);
        // Tells whether the window was really destroyed, which the plain pointer w cannot.
        QPointer<Tfrm_GroupMgrEx> window = w;
        w->Close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
        ASSERT_EQ(host->App->Boxes.size(), 1u);
        EXPECT_EQ(host->App->Boxes[0].Text, kCloseQuestion);
        EXPECT_EQ(host->App->Boxes[0].Caption, caption);
        // The third button, 取消, is the default, so a hasty Enter neither saves nor discards
        // anything.
        EXPECT_EQ(host->App->Boxes[0].Flags,
                  MB_SAVEDISCARDCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        // An inserted row is looked up by its code, a changed one by the remark of G01.
        const bool stored = c.change == Change::Inserted ? StoredCount(*database, tag) == 1
                                                         : Stored("G01", "REMARK") == tag;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(!window.isNull(), c.stays);
        if (window) {
            // 取消: nothing else happened; the change is as it was.
            EXPECT_EQ(w->cdsData->State(), state);
            EXPECT_EQ(w->cdsData->ChangeCount(), c.change == Change::Logged ? 1 : 0);
            // Cancel drops the open row and CancelUpdates the logged change. Both are needed,
            // because one of the three kinds leaves its change in the log and the others in the
            // row.
            w->cdsData->Cancel();
            w->cdsData->CancelUpdates();
        } else {
            w = nullptr;
        }
    }
}

TEST_F(GroupWindowTest, ASaveOnCloseThatFailsKeepsTheWindowAndItsChanges) {
    Tfrm_GroupMgrEx* w = Open();
    ASSERT_TRUE(w);
    AddHostSave(*host, w);

    // A row check refuses the row: its message, and the row is still being edited.
    w->cdsData->Append();
    TRowInput in;
    in.Code = "F1";
    in.Name = "";
    Fill(w, in);
    // One answer for the question; the second box is the warning of the row check that the save
    // ran into.
    host->App->AnswerBox(IDSAVE);
    w->Close();
    QCoreApplication::processEvents();
    ASSERT_EQ(host->App->Boxes.size(), 2u);
    EXPECT_EQ(host->App->Boxes[1].Text, "详细：组名称不能为空！");
    EXPECT_EQ(WindowInstance("frm_GroupMgrEx"), w);
    EXPECT_EQ(w->cdsData->State(), TDataSetState::dsInsert);

    // The database refuses the save: the host's error, the window and its change log stay.
    w->cdsData->FieldByName("GROUP_NAME")->SetAsString("失败组");
    // The row itself is now valid, so the post succeeds and the failure comes from writing the
    // change log to the database.
    database->Execute("alter table TAB_EMPLOYEE_GROUP rename to TAB_EMPLOYEE_GROUP_AWAY");
    host->App->ClearRecords();
    host->App->AnswerBox(IDSAVE);
    w->Close();
    QCoreApplication::processEvents();
    // Renamed back before the checks, since StoredCount reads the table under its usual name.
    database->Execute("alter table TAB_EMPLOYEE_GROUP_AWAY rename to TAB_EMPLOYEE_GROUP");
    EXPECT_EQ(host->App->Boxes.size(), 1u);
    EXPECT_EQ(host->App->Errors.size(), 1u) << "the failed save, shown by the host";
    EXPECT_EQ(WindowInstance("frm_GroupMgrEx"), w);
    EXPECT_EQ(w->cdsData->State(), TDataSetState::dsBrowse) << "posted before the save";
    // The failed save must leave the change in the log; the next attempt has nothing else to write
    // from.
    EXPECT_EQ(w->cdsData->ChangeCount(), 1);
    EXPECT_EQ(StoredCount(*database, "F1"), 0);

    // Asked again, 保存 now stores it and the window goes.
    host->App->ClearRecords();
    // The row is no longer open, so this save has just the logged change to apply.
    host->App->AnswerBox(IDSAVE);
    w->Close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->App->Errors.empty());
    EXPECT_EQ(WindowInstance("frm_GroupMgrEx"), nullptr);
    EXPECT_EQ(StoredCount(*database, "F1"), 1);
}

} // namespace
