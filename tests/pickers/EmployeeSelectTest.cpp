// The employee picker: its query through a scripted connection (and once on SQLite), the tree it
// builds from the rows, the pre-selection by code, and the two result lists.
#include "PickerFixture.h"

#include "datamodules/udm_BasicData.h"
#include "pickers/ufrm_EmployeeSelect.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/db/Database.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "schema/demo/DemoNetwork.h"

#include <QTemporaryDir>
#include <algorithm>

namespace {

// SetUp registers the scripted connection under this id and gives the same id to the data module.
// A test can therefore swap the data source by registering another connection under it, as the
// SQLite test does.
constexpr std::int32_t kConnection = 23;

// Answers every query with the rows it holds, or fails with its message; notes each statement.
class TScriptedConnection : public IConnection {
public:
    // The statement is noted before the failure check, so a failing query is recorded too. The
    // rows come back whatever the SQL says; filtering is therefore tested only against SQLite.
    TDataPacket Query(const std::string& sql) override {
        Statements.push_back(sql);
        if (!Failure.empty()) {
            throw Exception(Failure);
        }
        return Rows;
    }
    // Loading and choosing employees only reads, so both write calls throw: a picker that tried to
    // write would raise an error instead of going unnoticed.
    std::int64_t Execute(const std::string&) override { throw Exception("not here"); }
    void ApplyUpdates(const std::string&, const std::vector<TFieldDef>&,
                      const std::vector<TUpdateRecord>&) override {
        throw Exception("not here");
    }
    TDateTime ServerDateTime() override { return 0; }

    TDataPacket Rows;
    // Empty lets queries succeed. Once set, each later Query throws this text until it is emptied
    // again.
    std::string Failure;
    std::vector<std::string> Statements;
};

struct TEmployeeRow {
    std::string Site, Code, Name;
};

// Builds the packet the connection hands out: the field definitions first, with an empty row list
// that the loop then fills.
TDataPacket EmployeeRows(const std::vector<TEmployeeRow>& rows) {
    TDataPacket packet{{{"EMPLOYEE_CODE", TFieldType::ftString, 4000},
                        {"EMPLOYEE_NAME", TFieldType::ftString, 4000},
                        {"OWNER_SITE", TFieldType::ftString, 50}},
                       {}};
    for (const TEmployeeRow& r : rows) {
        // Values go by position, so they must follow the field order code, name, site, which
        // differs from the member order of TEmployeeRow.
        packet.Rows.push_back({r.Code, r.Name, r.Site});
    }
    return packet;
}

// A text of that many bytes, in two-byte characters as far as it goes.
std::string TextOfBytes(std::size_t bytes, const char* pair = "甲") {
    std::string text;
    // An odd length leaves one byte for the "1" below: 3999 gives 1999 pairs, 3998 bytes, and then
    // the single digit. The count holds only while pair takes two bytes in the encoding of the
    // compiled literals.
    for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
        text += pair;
    }
    if (bytes % 2 != 0) {
        text += "1";
    }
    return text;
}

// Adds a data module and a scripted connection to the modal host, so that the dialog's query can
// be steered and read back.
class EmployeeSelectTest : public PickerTest {
protected:
    // The base runs first because the site field is added to the host's main form, which it
    // creates.
    void SetUp() override {
        PickerTest::SetUp();
        connection = std::make_shared<TScriptedConnection>();
        ConnectionRegistry::Register(kConnection, connection);
        dm_BasicData = Create<Tdm_BasicData>(nullptr);
        dm_BasicData->SetHostConnection(kConnection);
        site = host->Main->AddValue("Site", "甲站");
        // Both global lists start non-empty, so a test that expects "" proves that the picker
        // cleared them and not merely that nobody wrote to them.
        SelectedEmployeeCodes = "left over";
        SelectedEmployeeNames = "left over";
    }
    // The base drops the host and runs deferred deletes while the data module and the connection
    // still exist; these go afterwards. The global pointer is reset so that it does not dangle
    // between tests.
    void TearDown() override {
        PickerTest::TearDown();
        dm_BasicData->Free();
        dm_BasicData = nullptr;
        ConnectionRegistry::Unregister(kConnection);
    }

    // A dialog as the group window makes it on first use: created, then loaded.
    Tfrm_EmployeeSelect* NewDialog(const std::vector<TEmployeeRow>& rows) {
        // Must precede the load, which is when the rows are fetched. A later call replaces the
        // rows for the next load.
        connection->Rows = EmployeeRows(rows);
        auto* dialog = Create<Tfrm_EmployeeSelect>(host->App);
        dialog->LoadEmployeeTree();
        return dialog;
    }

    // Shared with the registry, so a test can still change Rows and Failure or read Statements
    // after registration.
    std::shared_ptr<TScriptedConnection> connection;
    TEdit* site = nullptr;
};

// Clears every mark as the group window does before a showing, then ticks the named nodes.
void TickOnly(TfcTreeView* tree, const std::vector<std::string>& texts) {
    // Items are walked as one flat list, sites and employees alike. Clearing comes before ticking
    // because a change to a site's mark reaches its employees and could undo a tick made earlier.
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        tree->Items()->Item(i)->SetChecked(false);
    }
    for (const std::string& text : texts) {
        NodeNamed(tree, text)->SetChecked(true);
    }
}

// The quote in the site name shows the escaping: 奥'站 must appear as '奥''站' in both places where
// the query uses it.
TEST_F(EmployeeSelectTest, QueriesTheLoginSiteAndItsDirectSubordinatesOnTheHostConnection) {
    site->SetText("奥'站");
    Tfrm_EmployeeSelect* dialog = NewDialog({});
    EXPECT_EQ(dialog->cdsdata->ConnectionValue(), kConnection);
    EXPECT_EQ(SelectedEmployeeCodes, "");
    // One statement for creating and loading together: creating the dialog must not query by
    // itself.
    ASSERT_EQ(connection->Statements.size(), 1u);
    // Compared character by character, hints and spacing included, so a reworded query needs a
    // change here as well.
    EXPECT_EQ(connection->Statements[0],
              "Select /*+index (t,TAB_EMPLOYEE_P)*/ * from TAB_EMPLOYEE t where "
              "t.OWNER_SITE='奥''站' or exists (select /*+index (a, TAB_SITE_I) */ 1 from "
              "tab_Site a where a.SUPERIOR_SITE='奥''站' and a.SITE_NAME=t.OWNER_SITE)");
}

// Runs the real query text on SQLite, which takes the Oracle index hints for plain comments.
TEST_F(EmployeeSelectTest, TheQueryRunsOnTheDatabase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto database = db::OpenSqlite(gbk::fromQString(dir.filePath("employees.db")));
    database->ExecuteScript(demo::SchemaScript("sqlite"));
    // The sites form a chain: 乙站 is below 甲站 and 丙站 below 乙站, while 丁站 hangs below a site that has
    // no row. For the login site 甲站 the query must return 甲站 and 乙站, and leave out 丙站, which is
    // two levels down.
    database->ExecuteBatch(
        "insert into TAB_SITE (SITE_CODE, SITE_NAME, SITE_TYPE, SUPERIOR_SITE) "
        "values (?, ?, ?, ?)",
        {{std::string("1"), std::string("甲站"), std::string("中心"), TValue()},
         {std::string("2"), std::string("乙站"), std::string("网点"), std::string("甲站")},
         {std::string("3"), std::string("丙站"), std::string("网点"), std::string("乙站")},
         {std::string("4"), std::string("丁站"), std::string("网点"), std::string("戊站")}});
    // One employee for each site and a second one for 甲站, inserted last so that the rows of that
    // site are not adjacent in the table.
    database->ExecuteBatch(
        "insert into TAB_EMPLOYEE (EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE) values (?, ?, ?)",
        {{std::string("1001"), std::string("张三"), std::string("甲站")},
         {std::string("2001"), std::string("李四"), std::string("乙站")},
         {std::string("3001"), std::string("王五"), std::string("丙站")},
         {std::string("4001"), std::string("赵六"), std::string("丁站")},
         {std::string("1002"), std::string("孙七"), std::string("甲站")}});
    // Takes over the id of the scripted connection, so the data module needs no new setting.
    // TearDown removes it by the same id.
    ConnectionRegistry::Register(kConnection, database);

    auto* dialog = Create<Tfrm_EmployeeSelect>(host->App);
    dialog->LoadEmployeeTree();
    std::vector<std::string> employees;
    TfcTreeNodes* nodes = dialog->fcTreeView1->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
        // A node with a parent is an employee; top-level nodes are sites. The site is put in front
        // so that an employee under the wrong site shows up.
        if (const TfcTreeNode* n = nodes->Item(i); n->Parent()) {
            employees.push_back(n->Parent()->Text() + "/" + n->Text());
        }
    }
    std::vector<std::string> expected = {"甲站/张三(1001)", "甲站/孙七(1002)", "乙站/李四(2001)"};
    // The query has no ORDER BY, so the row order is open. Sorting both lists also makes it
    // irrelevant whether 甲站 got one top-level node or two.
    std::sort(employees.begin(), employees.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(employees, expected);
}

// The rows run X, Y, X and give three top-level nodes, not two: a site that returns after another
// one is not merged with its earlier node. Grouping thus depends on the row order.
TEST_F(EmployeeSelectTest, EveryRunOfASiteInTheRowsStartsATopLevelNode) {
    Tfrm_EmployeeSelect* dialog =
        NewDialog({{"X站", "1001", "甲"}, {"Y站", "2001", "乙"}, {"X站", "1002", "丙"}});
    TfcTreeNodes* nodes = dialog->fcTreeView1->Items();
    // Fatal, since the loop below indexes three top-level nodes.
    ASSERT_EQ(nodes->TopCount(), 3);
    const char* const sites[] = {"X站", "Y站", "X站"};
    const char* const employees[] = {"甲(1001)", "乙(2001)", "丙(1002)"};
    for (int i = 0; i < 3; ++i) {
        const TfcTreeNode* top = nodes->TopItem(i);
        EXPECT_EQ(top->Text(), sites[i]);
        EXPECT_EQ(top->CheckboxType(), tvctNone);
        ASSERT_EQ(top->Count(), 1);
        EXPECT_EQ(top->Item(0)->Text(), employees[i]);
        EXPECT_EQ(top->Item(0)->CheckboxType(), tvctCheckbox);
    }
}

TEST_F(EmployeeSelectTest, AFailedQueryRaisesAndLeavesTheTreeEmpty) {
    Tfrm_EmployeeSelect* dialog = NewDialog({{"X站", "1001", "甲"}});
    // One site and one employee. The tree must hold something here, or the zero count after the
    // failed reload would prove nothing.
    ASSERT_EQ(dialog->fcTreeView1->Items()->Count(), 2);
    connection->Failure = "ORA-12541: TNS:no listener";
    try {
        dialog->LoadEmployeeTree();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // Looks for a part of the message only, so text put around it by the layers between does
        // not matter.
        EXPECT_NE(e.Message.find("ORA-12541"), std::string::npos);
    }
    EXPECT_EQ(dialog->fcTreeView1->Items()->Count(), 0);
    // An update left open when the exception passed through would show here as a count above zero.
    EXPECT_EQ(dialog->fcTreeView1->Items()->UpdateCount(), 0);
}

// The site is named 100 like one of the codes, and 1001 begins with 100, so neither a site's name
// nor a prefix may match.
TEST_F(EmployeeSelectTest, PreselectionMatchesWholeCodesOfEmployeesOnly) {
    Tfrm_EmployeeSelect* dialog = NewDialog({{"100", "1001", "甲"},
                                             {"100", "100", "丁"},
                                             {"100", "1003", "丙(小)"},
                                             {"200", "2001", "戊"}});
    TfcTreeView* tree = dialog->fcTreeView1;
    struct Case {
        const char* code;
        const char* found; // "" for none
    };
    // The code is what stands in the last parentheses: 丙(小)(1003) is found by 1003 and not by 小.
    // An empty code finds nothing.
    const Case cases[] = {
        {"100", "丁(100)"}, {"1001", "甲(1001)"}, {"1003", "丙(小)(1003)"}, {"10", ""}, {"小", ""},
        {"", ""},           {"200", ""}, // a site's name is no code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TfcTreeNode* node = dialog->FindNodeContaining(tree, c.code);
        EXPECT_EQ(gbk::toUtf8(node ? node->Text() : ""), gbk::toUtf8(c.found));
    }
    // The unknown 999 and the empty entry are passed over without stopping the rest. The ticks do
    // not climb to the sites.
    dialog->CheckEmployees(TStringList({"100", "999", "", "2001"}), tree);
    EXPECT_EQ(TickedTexts(tree), "丁(100);戊(2001);");
}

TEST_F(EmployeeSelectTest, AcceptListsTheTickedEmployeesCodesAndNames) {
    // One dialog through several showings, as the group window keeps it.
    Tfrm_EmployeeSelect* dialog = NewDialog({{"甲站", "1001", "甲"},
                                             {"甲站", "1002", "乙"},
                                             {"甲站", "1003", "丙(小)"},
                                             {"广州(白云)", "2001", "丁"}});
    TfcTreeView* tree = dialog->fcTreeView1;
    struct Case {
        std::vector<std::string> ticked;
        bool tickAll;
        const char* codes;
        const char* names;
    };
    // The order matters because the dialog is reused: the second case ticks less than the first,
    // and the last ticks nothing after everything was ticked, so a leftover mark or result would
    // show.
    const Case cases[] = {
        {{"甲(1001)", "乙(1002)"}, false, "1001;1002;", "甲;乙;"},
        {{"甲(1001)"}, false, "1001;", "甲;"},
        {{"丙(小)(1003)"}, false, "1003;", "丙(小);"},
        {{}, true, "1001;1002;1003;2001;", "甲;乙;丙(小);丁;"}, // sites ticked, never listed
        {{}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes);
        const TModalResult result = ShowModal(dialog, [&] {
            TickOnly(tree, c.ticked);
            if (c.tickAll) {
                dialog->Button4->Click();
                // This site's text has the same form as an employee's, name and parentheses. It is
                // ticked and still must stay out of both lists.
                EXPECT_TRUE(NodeNamed(tree, "广州(白云)")->Checked());
            }
            dialog->Button1->Click();
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(SelectedEmployeeCodes, c.codes);
        EXPECT_EQ(gbk::toUtf8(SelectedEmployeeNames), gbk::toUtf8(c.names));
    }
}

TEST_F(EmployeeSelectTest, EachListIsLimitedTo4000Bytes) {
    struct Case {
        std::size_t codeBytes, nameBytes;
        bool accepted;
    };
    // The limit includes 4000 and holds for each list by itself: the refused cases exceed it in
    // one list while the other has just 10 bytes. A code of 3999 digits plus ";" makes 4000.
    const Case cases[] = {
        {4000, 4000, true},
        {4001, 10, false},
        {10, 4001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codeBytes) + " / " + std::to_string(c.nameBytes));
        // Drops the boxes of the previous case, so that the counts below concern this one only.
        host->App->ClearRecords();
        // One employee: each list holds its code or name and the ";".
        Tfrm_EmployeeSelect* dialog =
            NewDialog({{"甲站", std::string(c.codeBytes - 1, '7'), TextOfBytes(c.nameBytes - 1)}});
        const TModalResult result = ShowModal(dialog, [&] {
            dialog->Button4->Click();
            dialog->Button1->Click();
            // Read inside the action, because the lists are filled even when the selection is
            // refused and are emptied once the dialog closes.
            EXPECT_EQ(SelectedEmployeeCodes.size(), c.codeBytes);
            EXPECT_EQ(SelectedEmployeeNames.size(), c.nameBytes);
            EXPECT_EQ(dialog->ModalResult(), c.accepted ? mrOk : mrNone); // refused: still open
        });
        // A refused dialog is closed by the helper with its fallback mrCancel; an accepted one has
        // already ended with mrOk.
        if (c.accepted) {
            EXPECT_EQ(result, mrOk);
            EXPECT_TRUE(host->App->Boxes.empty());
        } else {
            // Closed after the refusal: neither list survives.
            EXPECT_EQ(result, mrCancel);
            EXPECT_EQ(SelectedEmployeeCodes, "");
            EXPECT_EQ(SelectedEmployeeNames, "");
            ASSERT_EQ(host->App->Boxes.size(), 1u);
            EXPECT_EQ(host->App->Boxes[0].Text, "详细：您的选择超过了最大限制(4000个字符)！");
            EXPECT_EQ(host->App->Boxes[0].Caption, "员工选择");
            EXPECT_EQ(host->App->Boxes[0].Flags, MB_OK | MB_ICONWARNING);
        }
        dialog->Free();
    }
}

TEST_F(EmployeeSelectTest, ASiteMarkCascadesAlwaysAndInvertDoesNot) {
    Tfrm_EmployeeSelect* dialog =
        NewDialog({{"X站", "1001", "甲"}, {"X站", "1002", "乙"}, {"Y站", "2001", "丙"}});
    TfcTreeView* tree = dialog->fcTreeView1;
    NodeNamed(tree, "X站")->SetChecked(true);
    EXPECT_EQ(TickedTexts(tree), "X站;甲(1001);乙(1002);");
    EXPECT_EQ(ExpandedTexts(tree), "X站;");
    // Each node must be turned exactly once. With the cascade running, ticking Y站 would tick
    // 丙(2001) too, and that node's own turn would then clear it again.
    dialog->Button3->Click();
    EXPECT_EQ(TickedTexts(tree), "Y站;丙(2001);");
    EXPECT_EQ(ExpandedTexts(tree), "X站;");
    // The tag is non-zero only while the cascade is held off, so it must be back at 0 after the
    // invert.
    EXPECT_EQ(tree->Tag, 0);
}

TEST_F(EmployeeSelectTest, EscCloseBoxAndClearCancel) {
    for (const TWayOut& c : WaysOutButAccept()) {
        SCOPED_TRACE(c.Way);
        Tfrm_EmployeeSelect* dialog = NewDialog({{"甲站", "1001", TextOfBytes(4000)}});
        const TModalResult result = ShowModal(
            dialog,
            [&] {
                dialog->Button4->Click();
                dialog->Button1->Click(); // refused: the names are too long
                c.Leave(dialog);
            },
            mrOk);
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(SelectedEmployeeCodes, "");
        EXPECT_EQ(SelectedEmployeeNames, "");
        dialog->Free();
    }
}

} // namespace
