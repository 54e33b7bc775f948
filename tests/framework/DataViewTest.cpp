/*
 * Tests how a data view restores, changes and saves its grid layout in an ini file, and how it
 * sets up footers, title buttons, the editing lock and sorting. The fixture builds a window
 * holding a view, a three-row dataset and the designed columns. Most tests write the settings file
 * first, then call HandleNeeded or show the window, which applies the layout. DestroyHandle or
 * freeing the window writes it back. The saved bytes are then parsed by a small reader written
 * here, so the format is checked independently of the code that produced it.
 */
#include "FrameworkTest.h"

#include "framework/frame_DataView.h"
#include "platform/text/Gbk.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridHeader.h"
#include "platform/ui/grid/GridView.h"
#include "shell/Library.h"

#include <QDir>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One column as the window's designer left it, before any saved layout is applied. An empty field
// stands for a column bound to no data, and an empty caption is allowed too.
struct ColumnDesign {
    std::string field;
    std::string caption;
    // An expected width of 64 in the tests below therefore means that neither the design nor the
    // settings file gave another one.
    int width = 64;
    bool visible = true;
};

// A data view on its own window, showing three rows of the fields its columns name.
class DataViewTest : public FrameworkTest {
protected:
    // Builds everything but does not ask for the handle, so a test can still add footers or change
    // the settings before HandleNeeded applies the layout. The form owns the view and the dataset,
    // so freeing the form ends them all.
    TDataView* NewView(const std::string& windowName, const std::vector<ColumnDesign>& columns) {
        auto* form = new TForm(app.get());
        // The window name and the view name form the section name in the settings file: frm_Test
        // and dtvw1 give [frm_Test.dtvw1.DataViewGrid.]. Two views built with the same window name
        // share one section, which is how the reopening tests work.
        form->SetName(windowName);
        form->SetFormStyle(fsMDIChild);
        auto* view = new TDataView(form);
        view->SetName("dtvw1");
        view->SetParent(form);

        auto* data = new TClientDataSet(form);
        data->SetName("cdsData");
        TDataPacket packet;
        for (const ColumnDesign& c : columns) {
            // A column without a field adds nothing to the packet, so packet field numbers can
            // differ from column numbers.
            if (!c.field.empty()) {
                packet.Fields.push_back(TextField(c.field));
            }
        }
        // Each row repeats one letter in all its fields. The order b, c, a is deliberately
        // unsorted, so a sort on any column visibly changes the first row.
        for (const char* v : {"b", "c", "a"}) {
            packet.Rows.emplace_back(packet.Fields.size(), TValue(std::string(v)));
        }
        // With no fields there is nothing to load; the dataset is still attached below, but stays
        // without a packet.
        if (!packet.Fields.empty()) {
            data->SetPacket(std::move(packet));
        }
        view->DS->SetDataSet(data);

        // Columns are added in design order, so until a layout is applied column i is entry i of
        // the design.
        for (const ColumnDesign& c : columns) {
            TColumnEh* column = view->DataViewGrid->Columns()->Add();
            column->SetFieldName(c.field);
            column->Title()->SetCaption(c.caption);
            column->SetWidth(c.width);
            column->SetVisible(c.visible);
        }
        return view;
    }

    // The unchecked cast holds because NewView makes the form the view's owner.
    static TForm* WindowOf(TDataView* view) { return static_cast<TForm*>(view->Owner()); }
    static TClientDataSet* DataOf(TDataView* view) {
        return static_cast<TClientDataSet*>(view->DS->DataSet());
    }

    // Reads the column collection rather than the header on screen. Columns without a field appear
    // as empty strings.
    static std::vector<std::string> Order(TDataView* view) {
        std::vector<std::string> names;
        TDBGridColumnsEh* columns = view->DataViewGrid->Columns();
        for (int i = 0; i < columns->Count(); ++i) {
            names.push_back(columns->Items(i)->FieldName());
        }
        return names;
    }

    // Goes through the columns in the same sequence as Order, so entry i of both results describes
    // the same column.
    static std::vector<int> Widths(TDataView* view) {
        std::vector<int> widths;
        TDBGridColumnsEh* columns = view->DataViewGrid->Columns();
        for (int i = 0; i < columns->Count(); ++i) {
            widths.push_back(columns->Items(i)->Width());
        }
        return widths;
    }

    // Callers use the result without a null check, so the field must be one the design names.
    static TColumnEh* Column(TDataView* view, const std::string& field) {
        return view->DataViewGrid->Columns()->FindColumnByFieldName(field);
    }
};

// The file as a Windows profile reader sees it: lines ended by CR LF, "[section]" headers, and
// "key=value" entries, sections and keys without regard to case.
using Profile = std::map<std::string, std::map<std::string, std::string>>;

// Changes its own copy, so the caller's text keeps its letter case.
std::string lower(std::string s) {
    for (char& c : s) {
        c = gbk::toLowerAscii(c);
    }
    return s;
}

// Stricter than the reader under test: it trims no blanks, so "B = 1" would give the key "b " and
// the value " 1". Looking up "fieldindex" thus also proves that the saved key has no blanks around
// it. Entries before the first header land in the section with the empty name.
Profile ReadWindowsProfile(const std::string& bytes) {
    Profile profile;
    std::string section;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Only the pair CR LF ends a line. A file with bare LF ends would come out as one long
        // line, and the lookups in the tests would fail.
        std::size_t end = bytes.find("\r\n", pos);
        // A last line without a line end runs to the end of the file; pos then passes the size and
        // the loop stops.
        if (end == std::string::npos) {
            end = bytes.size();
        }
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 2;
        // The empty test must come first, because the character tests here and below need at least
        // one character.
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = lower(line.substr(1, line.size() - 2));
            // Creates the section even when no entry follows, so the profile's size counts headers
            // as well as filled sections.
            profile[section];
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. A line with none
        // is dropped.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            // When a key occurs twice in a section, the later value replaces the earlier one.
            profile[section][lower(line.substr(0, eq))] = line.substr(eq + 1);
        }
    }
    return profile;
}

// ---- the grid's fixed settings -------------------------------------------------------------

TEST_F(DataViewTest, TheGridHasTheFixedSettingsOfEveryWindow) {
    // There is no HandleNeeded here: these settings must already be in place once the view is
    // built, before any layout is read.
    TDataView* view = NewView("frm_Test", {{"A", "甲"}});
    TDBGridEh* grid = view->DataViewGrid;
    EXPECT_EQ(view->Align(), alClient);
    EXPECT_EQ(grid->DataSource(), view->DS);
    EXPECT_FALSE(grid->TabStop());
    EXPECT_EQ(grid->AllowedOperations(), TGridAllowedOperations());
    // The whole set is compared, so an additional option fails the test as well as a missing one.
    // For OptionsEh only the three named flags are required.
    EXPECT_EQ(grid->Options(),
              (TGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                            dgRowLines, dgTabs, dgConfirmDelete, dgMultiSelect}));
    EXPECT_TRUE(grid->OptionsEh().testFlag(dghAutoSortMarking));
    EXPECT_TRUE(grid->OptionsEh().testFlag(dghMultiSortMarking));
    EXPECT_TRUE(grid->OptionsEh().testFlag(dghIncSearch));
    EXPECT_TRUE(grid->SortLocal());
    EXPECT_TRUE(grid->SumList()->Active());
    EXPECT_TRUE(grid->UseMultiTitle());
    EXPECT_EQ(grid->FooterRowCount(), 2);
    EXPECT_EQ(grid->FooterColor(), 16768477u);
    EXPECT_FALSE(view->Panel1->Visible());
    EXPECT_TRUE(view->DS->AutoEdit);
}

// ---- restoring the layout ------------------------------------------------------------------

struct RestoreCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores.
    const char* name;
    const char* ini; // nullptr: no settings file at all
    std::vector<ColumnDesign> design;
    // Order and widths run in parallel after the restore: widths[i] belongs to the column
    // order[i], not to design[i].
    std::vector<std::string> order;
    std::vector<int> widths;
};

// Joins the view-building helpers to the case parameter, so GetParam and NewView are both at hand
// in one test body.
class RestoreLayoutTest : public DataViewTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreLayoutTest, AppliesTheSavedWidthsAndOrder) {
    const RestoreCase& c = GetParam();
    // The file has to exist before HandleNeeded below, which is when the layout is read.
    if (c.ini) {
        WriteFileBytes(SettingsFile(), c.ini);
    }
    TDataView* view = NewView("frm_Test", c.design);
    view->HandleNeeded();
    EXPECT_EQ(Order(view), c.order);
    EXPECT_EQ(Widths(view), c.widths);
    // Bad entries, such as a width that is no number, are passed over without an error being
    // reported.
    EXPECT_TRUE(app->Errors.empty());
}

// Shared by many tests, which copy or read it. All three columns are visible, captioned and 64
// wide, so none is excluded from restoring or saving.
const std::vector<ColumnDesign> kABC = {{"A", "甲"}, {"B", "乙"}, {"C", "丙"}};

// Listed names take positions 0, 1, 2 and so on; the remaining columns follow in design order. A
// name that matches no visible column, or was already placed, uses up no position: "X;C;" puts C
// at 0, and "B;ID;A;" with ID hidden puts A at 1 and leaves ID's width at 30. Each name must end
// with a semicolon: in "C;A" only C counts, so A=99 is ignored too and A stays 64. A width of 0 or
// "wide" keeps the designed one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreLayoutTest,
    ::testing::Values(
        RestoreCase{"SavedColumnsFirst",
                    "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=B;A;\r\nB=100\r\nA=80\r\n",
                    kABC,
                    {"B", "A", "C"},
                    {100, 80, 64}},
        RestoreCase{"AnyLetterCase",
                    "[FRM_TEST.DTVW1.DATAVIEWGRID.]\r\nfieldindex=GROUP_CODE;\r\nGROUP_CODE=90\r\n",
                    {{"group_name", "组名称"}, {"group_code", "组编号"}},
                    {"group_code", "group_name"},
                    {90, 64}},
        RestoreCase{"ZeroMissingOrBadWidthsLeftAlone",
                    "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=A;B;C;\r\nA=0\r\nC=wide\r\n",
                    {{"A", "甲", 50}, {"B", "乙", 60}, {"C", "丙", 70}},
                    {"A", "B", "C"},
                    {50, 60, 70}},
        RestoreCase{"UnknownNamesTakeNoPosition",
                    "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=X;C;\r\nX=10\r\nC=33\r\n",
                    kABC,
                    {"C", "A", "B"},
                    {33, 64, 64}},
        RestoreCase{"TextAfterTheLastDelimiterDropped",
                    "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=C;A\r\nC=20\r\nA=99\r\n",
                    kABC,
                    {"C", "A", "B"},
                    {20, 64, 64}},
        RestoreCase{"HiddenColumnsAreNotMatched",
                    "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=B;ID;A;\r\nID=5\r\nB=10\r\n",
                    {{"ID", "编号", 30, false}, {"A", "甲"}, {"B", "乙"}},
                    {"B", "A", "ID"},
                    {10, 64, 30}},
        RestoreCase{"ANameListedTwicePlacesOnce",
                    "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=B;B;\r\n",
                    kABC,
                    {"B", "A", "C"},
                    {64, 64, 64}},
        RestoreCase{"AnotherWindowsSectionIsNotOurs",
                    "[frm_Other.dtvw1.DataViewGrid.]\r\nFieldIndex=C;\r\nC=5\r\n",
                    kABC,
                    {"A", "B", "C"},
                    {64, 64, 64}},
        RestoreCase{"NoSettingsFile", nullptr, kABC, {"A", "B", "C"}, {64, 64, 64}}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return info.param.name; });

// Blanks around names and values, a comment line, an empty line and mixed letter case must all be
// accepted on reading. The foreign sections before and after the view's own are there to be
// checked after the save.
TEST_F(DataViewTest, AFileWrittenByHandTheWindowsWayIsRead) {
    const std::string ini = "; grid layouts\r\n"
                            "[其他设置]\r\n"
                            "名称=值\r\n"
                            "\r\n"
                            "[Frm_Test.Dtvw1.DataViewGrid.]\r\n"
                            "  FieldIndex = B;A; \r\n"
                            "B = 111\r\n"
                            "a=77\r\n"
                            "[last]\r\n"
                            "k=v\r\n";
    WriteFileBytes(SettingsFile(), ini);
    TDataView* view = NewView("frm_Test", kABC);
    view->HandleNeeded();
    EXPECT_EQ(Order(view), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(Widths(view), (std::vector<int>{111, 77, 64}));

    // Saving keeps what is not ours.
    view->DestroyHandle();
    const Profile profile = ReadWindowsProfile(ReadFileBytes(SettingsFile()));
    EXPECT_EQ(profile.at("其他设置").at("名称"), "值");
    EXPECT_EQ(profile.at("last").at("k"), "v");
    // The file listed only B and A; saving writes the grid's present columns, so C, which followed
    // them, is now listed as well.
    EXPECT_EQ(profile.at("frm_test.dtvw1.dataviewgrid.").at("fieldindex"), "B;A;C;");
}

// ---- footer and title buttons --------------------------------------------------------------

TEST_F(DataViewTest, TheRecordCountGoesUnderTheFirstVisibleColumnWithAField) {
    // Column 0 is hidden and column 1 is visible but has no field, so both are passed over and the
    // count belongs under column 2.
    TDataView* view = NewView(
        "frm_Test",
        {{"", "", 10, false}, {"", "序号"}, {"group_code", "组编号"}, {"group_name", "组名称"}});
    view->HandleNeeded();
    TDBGridEh* grid = view->DataViewGrid;
    TDBGridColumnsEh* columns = grid->Columns();
    EXPECT_EQ(columns->Items(2)->Footers()->Count(), 2);
    // FooterText takes the column first, then the footer row: row 0 holds the label, row 1 the
    // number.
    EXPECT_EQ(grid->FooterText(2, 0), "记录数");
    EXPECT_EQ(grid->FooterText(2, 1), "3");
    EXPECT_EQ(columns->Items(2)->Footers()->Items(0)->Alignment(), taCenter);
    EXPECT_EQ(columns->Items(2)->Footers()->Items(1)->Alignment(), taCenter);
    EXPECT_EQ(columns->Items(1)->Footers()->Count(), 0);
    EXPECT_EQ(columns->Items(3)->Footers()->Count(), 0);

    EXPECT_FALSE(columns->Items(0)->Title()->TitleButton()); // hidden
    // Every visible column gets a title button, even column 1, which has no field.
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(columns->Items(i)->Title()->TitleButton()) << i;
    }

    // The footer must follow the data without the test refreshing the grid: three rows from
    // NewView plus this one make 4.
    DataOf(view)->Append();
    DataOf(view)->FieldByName("group_code")->SetAsString("d");
    DataOf(view)->Post();
    EXPECT_EQ(grid->FooterText(2, 1), "4");
}

TEST_F(DataViewTest, TheRecordCountFollowsTheRestoredOrder) {
    // Moves B to the front. The layout therefore has to be applied before the column for the count
    // is chosen; the other way round, A would get it.
    WriteFileBytes(SettingsFile(), "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=B;\r\n");
    TDataView* view = NewView("frm_Test", kABC);
    view->HandleNeeded();
    EXPECT_EQ(Column(view, "B")->Footers()->Count(), 2);
    EXPECT_EQ(Column(view, "A")->Footers()->Count(), 0);
}

// A column with totals of its own that the user moved to the front keeps them; the count goes
// to the next visible column with a field.
TEST_F(DataViewTest, TheRecordCountLeavesAColumnWithFootersOfItsOwn) {
    WriteFileBytes(SettingsFile(), "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=B;A;\r\n");
    TDataView* view = NewView("frm_Test", kABC);
    // Added before HandleNeeded, since that is when the view decides which column takes the count.
    TColumnFooterEh* total = Column(view, "B")->Footers()->Add();
    total->SetValueType(fvtStaticText);
    total->SetValue("总件数");
    Column(view, "B")->Footers()->Add()->SetValueType(fvtCount);
    view->HandleNeeded();
    EXPECT_EQ(Order(view).front(), "B");
    // B having two footers proves little by itself, because the record count also adds two; the
    // text of the first one tells them apart.
    ASSERT_EQ(Column(view, "B")->Footers()->Count(), 2);
    EXPECT_EQ(Column(view, "B")->Footers()->Items(0)->Value(), "总件数");
    ASSERT_EQ(Column(view, "A")->Footers()->Count(), 2);
    EXPECT_EQ(Column(view, "A")->Footers()->Items(0)->Value(), "记录数");
    EXPECT_EQ(Column(view, "A")->Footers()->Items(1)->ValueType(), fvtCount);
}

TEST_F(DataViewTest, AGridWithoutColumnsGetsNoFooterAndSavesTheColumnsBuiltLater) {
    // Names a column that does not exist yet when the handle is made, so there is nothing to place
    // or resize.
    WriteFileBytes(SettingsFile(), "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=B;\r\nB=5\r\n");
    TDataView* view = NewView("frm_Test", {});
    view->HandleNeeded();
    EXPECT_EQ(view->DataViewGrid->Columns()->Count(), 0);
    EXPECT_TRUE(app->Errors.empty());

    // These columns arrive after the layout was applied, so the saved B=5 and the saved order do
    // not touch them. The save below must write their own widths, 40 and 50, over the old entry.
    for (const char* name : {"A", "B"}) {
        TColumnEh* column = view->DataViewGrid->Columns()->Add();
        column->SetFieldName(name);
        column->Title()->SetCaption(std::string("列") + name);
        column->SetWidth(std::string(name) == "A" ? 40 : 50);
    }
    view->DestroyHandle();
    const auto section =
        ReadWindowsProfile(ReadFileBytes(SettingsFile())).at("frm_test.dtvw1.dataviewgrid.");
    EXPECT_EQ(section.at("fieldindex"), "A;B;");
    EXPECT_EQ(section.at("a"), "40");
    EXPECT_EQ(section.at("b"), "50");
}

// ---- saving --------------------------------------------------------------------------------

TEST_F(DataViewTest, SavesTheQualifyingColumnsForAnyWindowsReader) {
    // Only a visible column with both a field and a caption is saved. A and B qualify; C lacks a
    // caption, D is hidden and the last has no field.
    TDataView* view = NewView("frm_Test", {{"A", "甲", 50},
                                           {"B", "乙", 60},
                                           {"C", "", 70},
                                           {"D", "丁", 80, false},
                                           {"", "无字段", 90}});
    view->HandleNeeded();
    Column(view, "B")->SetWidth(120);
    // Index 4 is the last of five places, so B now comes before A, and the saved list reads
    // "B;A;".
    Column(view, "A")->SetIndex(4);
    view->DestroyHandle();

    const std::string bytes = ReadFileBytes(SettingsFile());
    // Also fails when the file has no line end at all: the left side is then npos, while npos + 1
    // wraps round to 0.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1); // CR LF line ends
    for (std::size_t at = bytes.find('\n'); at != std::string::npos;
         at = bytes.find('\n', at + 1)) {
        ASSERT_EQ(bytes[at - 1], '\r') << at;
    }
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // begins with the header.
    EXPECT_EQ(bytes.rfind("[frm_Test.dtvw1.DataViewGrid.]\r\n", 0), 0u) << bytes;
    const Profile profile = ReadWindowsProfile(bytes);
    ASSERT_EQ(profile.size(), 1u);
    const auto& section = profile.at("frm_test.dtvw1.dataviewgrid.");
    // Comparing the whole map shows that no entry was written for C, D or the column without a
    // field.
    EXPECT_EQ(section, (std::map<std::string, std::string>{
                           {"fieldindex", "B;A;"}, {"a", "50"}, {"b", "120"}}));

    // The next opening: the saved columns first, the uncaptioned one behind them as designed.
    TDataView* again = NewView("frm_Test", {{"A", "甲", 50}, {"B", "乙", 60}, {"C", "", 70}});
    again->HandleNeeded();
    EXPECT_EQ(Order(again), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(Widths(again), (std::vector<int>{120, 50, 70}));
}

// Works through the header and frees the window, as a user's dragging and closing would, instead
// of setting the columns and calling DestroyHandle.
TEST_F(DataViewTest, AWindowKeepsWhatTheUserDidAcrossClosingAndReopening) {
    const std::vector<ColumnDesign> design = {{"GROUP_CODE", "组编号", 60},
                                              {"GROUP_NAME", "组名称", 80},
                                              {"GROUP_TYPE", "组类型", 60},
                                              {"DRIVER", "司机"},
                                              {"REMARK", "备注", 100}};
    TDataView* view = NewView("frm_GroupMgrEx", design);
    ShowAndActivate(WindowOf(view));
    // As the user drags them: GROUP_TYPE to the front, REMARK wider.
    TGridHeaderView* header = view->DataViewGrid->HeaderView();
    // resizeSection takes a logical index; 4 is REMARK by the design, as nothing has been moved
    // yet.
    header->resizeSection(4, 150);
    // moveSection takes visual positions, so logical section 2, GROUP_TYPE, is first translated
    // into the place it has now.
    header->moveSection(header->visualIndex(2), 0);
    EXPECT_EQ(Order(view), (std::vector<std::string>{"GROUP_TYPE", "GROUP_CODE", "GROUP_NAME",
                                                     "DRIVER", "REMARK"}));
    // Freeing the window saves the layout and destroys the view and its header, so neither pointer
    // may be used until header is set again below.
    WindowOf(view)->Free();

    const auto section =
        ReadWindowsProfile(ReadFileBytes(SettingsFile())).at("frm_groupmgrex.dtvw1.dataviewgrid.");
    // The final semicolon matters: the restore drops text after the last delimiter, so without it
    // REMARK would lose its place and width.
    EXPECT_EQ(section.at("fieldindex"), "GROUP_TYPE;GROUP_CODE;GROUP_NAME;DRIVER;REMARK;");

    TDataView* reopened = NewView("frm_GroupMgrEx", design);
    ShowAndActivate(WindowOf(reopened));
    EXPECT_EQ(Order(reopened), (std::vector<std::string>{"GROUP_TYPE", "GROUP_CODE", "GROUP_NAME",
                                                         "DRIVER", "REMARK"}));
    EXPECT_EQ(Widths(reopened), (std::vector<int>{60, 60, 80, 64, 150}));
    // What the user sees, not only what the columns say.
    header = reopened->DataViewGrid->HeaderView();
    // logicalIndex(4) asks which section stands at the last visual place; that is REMARK, with the
    // width given before closing.
    EXPECT_EQ(header->sectionSize(header->logicalIndex(4)), 150);
    EXPECT_TRUE(app->Errors.empty());
}

TEST_F(DataViewTest, ASettingsFileThatCannotBeWrittenIsReportedWhenTheWindowGoes) {
    // Points into a subfolder that this test does not create, so the save on closing has nowhere
    // to write.
    IniStorageManager->IniFileName =
        gbk::fromQString(QDir(dir.path()).filePath("WindowsIni/Velmora.ini"));
    TDataView* view = NewView("frm_Test", kABC);
    ShowAndActivate(WindowOf(view));
    // The failed save must not throw out of Free; it has to reach the application's error list,
    // once and with the file's name.
    EXPECT_NO_THROW(WindowOf(view)->Free());
    ASSERT_EQ(app->Errors.size(), 1u);
    EXPECT_NE(app->Errors[0].find("Velmora.ini"), std::string::npos) << app->Errors[0];
}

// A settings file that is no file to read (a FIFO would hold the desk, a 3 GB one exhaust its
// memory): the window opens at once with its designed layout, the file is set aside with a note
// in the host's status bar (a box where the host has no status bar), and the close saves a new
// file.
TEST_F(DataViewTest, AnUnfitSettingsFileIsSetAsideAndTheWindowOpensAsDesigned) {
    const std::string path = SettingsFile();
    // Each maker puts one kind of unfit file at the path. They run anew in every round, because
    // each round ends by deleting the file and its renamed copy.
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
        [&] {
            // Starts with a valid layout in reverse order, so the A, B, C expected below shows
            // that its contents were not applied.
            WriteFileBytes(path, "[frm_Test.dtvw1.DataViewGrid.]\r\nFieldIndex=C;B;A;\r\n");
            // Extends the file to 3 × 2^30 = 3221225472 bytes, the added part reading as zeros.
            // The cast to off_t comes before the shift, because the result does not fit a 32-bit
            // int.
            ASSERT_EQ(::truncate(path.c_str(), off_t{3} << 30), 0);
        },
    };
    ::alarm(60); // a read that waits on the FIFO ends the test rather than hanging it
    // Two hosts times two makers give four rounds.
    for (const bool hostHasStatusBar : {true, false}) {
        for (const auto& make : makers) {
            make();
            // Without a main form there is no status bar to write to, so the note has to come as a
            // box. The form is set back right after the opening, before the layout is saved.
            app->SetMainForm(hostHasStatusBar ? main : nullptr);
            TDataView* view = NewView("frm_Test", kABC);
            view->HandleNeeded();
            app->SetMainForm(main);
            EXPECT_EQ(Order(view), (std::vector<std::string>{"A", "B", "C"}));
            const std::string note =
                hostHasStatusBar ? (main->Notes.empty() ? "" : gbk::fromQString(main->Notes.back()))
                                 : (app->Boxes.empty() ? "" : app->Boxes.back().Text);
            EXPECT_EQ(note.rfind("窗口按设计的布局打开：设置文件 " + path, 0), 0u)
                << gbk::toUtf8(note);
            EXPECT_NE(note.find("已改名为 " + path + ".unusable 放在一旁"), std::string::npos)
                << gbk::toUtf8(note);
            // Saves to the original path, which the renaming has left free, so the read below
            // finds an ordinary file.
            view->DestroyHandle();
            EXPECT_EQ(ReadWindowsProfile(ReadFileBytes(path))
                          .at("frm_test.dtvw1.dataviewgrid.")
                          .at("fieldindex"),
                      "A;B;C;");
            EXPECT_TRUE(app->Errors.empty()) << (app->Errors.empty() ? "" : app->Errors[0]);
            ::unlink(path.c_str());
            ::unlink((path + ".unusable").c_str());
        }
    }
    ::alarm(0);
    // Two of the four rounds ran with each kind of host, so these totals show one message per
    // round and none in the other place.
    EXPECT_EQ(main->Notes.size(), 2u);
    EXPECT_EQ(app->Boxes.size(), 2u);
}

// ---- editing lock and title clicks ---------------------------------------------------------

TEST_F(DataViewTest, TheGridIsLockedWhileTheRowIsEdited) {
    // The lock follows the dataset's state; the test needs no handle for it. Both ways out of an
    // edit, Post and Cancel, must release the grid.
    TDataView* view = NewView("frm_Test", kABC);
    TClientDataSet* data = DataOf(view);
    TDBGridEh* grid = view->DataViewGrid;
    EXPECT_TRUE(grid->Enabled());
    data->Edit();
    EXPECT_FALSE(grid->Enabled());
    data->Post();
    EXPECT_TRUE(grid->Enabled());
    data->Insert();
    EXPECT_FALSE(grid->Enabled());
    data->Cancel();
    EXPECT_TRUE(grid->Enabled());

    // Controls left disabled over an edit get one level back when it ends.
    data->DisableControls();
    // Two levels are held before the edit, and ending it gives back one: 2 - 1 = 1. The edit must
    // not clear levels that other code still holds.
    data->DisableControls();
    data->Edit();
    data->Cancel();
    EXPECT_EQ(data->DisableCount(), 1);
}

TEST_F(DataViewTest, ATitleClickSortsInMemoryAndClearsTheSelection) {
    TDataView* view = NewView("frm_Test", kABC);
    view->HandleNeeded();
    TClientDataSet* data = DataOf(view);
    TDBGridEh* grid = view->DataViewGrid;
    grid->SelectedRows()->Select(data->RowBookmark(0), true);
    grid->SelectedRows()->Select(data->RowBookmark(2), true);
    ASSERT_EQ(grid->SelectedRows()->Count(), 2);

    // Column 1 is B, clicked with no modifier key.
    grid->TitleClick(1, TShiftState());
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
    // Moves to the top of the sorted rows before reading: b, c, a sorted upwards puts "a" first,
    // and the marker that goes with this order is smDownEh.
    data->First();
    EXPECT_EQ(data->FieldByName("B")->AsString(), "a");
    EXPECT_EQ(Column(view, "B")->Title()->SortMarker(), smDownEh);
}

} // namespace
