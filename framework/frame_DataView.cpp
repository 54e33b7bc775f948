#include "framework/frame_DataView.h"

#include "datamodules/ModuleSettings.h"
#include "framework/pas_FuncCommon.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridPrint.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace {

// A TColor holds blue in its high byte and red in its low one, so this is blue 255, green 221, red
// 221.
constexpr TColor kFooterColor = 16768477; // 0xFFDDDD: a light blue
// This key shares its section with the width entries, which are named after the fields, so no
// saved column may have a field of this name.
const char* const kFieldIndex = "FieldIndex";

// The file names of the module are spelled the Windows way, in GBK.
bool fileExists(const std::string& fileName) {
    // The slashes are replaced after the conversion, not before: the second byte of a GBK
    // character can be 0x5C, and a replacement on the bytes would break that character.
    QString path = gbk::toQString(fileName);
    path.replace('\\', '/');
    return QFileInfo(path).isFile();
}

// The first visible column whose field name is name, in any letter case; nullptr.
TColumnEh* findVisibleColumn(TDBGridColumnsEh* columns, const std::string& name) {
    // Where two visible columns show the same field, the leftmost one is found.
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        if (column->Visible() && gbk::equalsIgnoreAsciiCase(column->FieldName(), name)) {
            return column;
        }
    }
    return nullptr;
}

// Columns failing this are left out of the saved list, so loading neither resizes nor moves them.
bool isSaved(const TColumnEh* column) {
    return column->Visible() && !column->FieldName().empty() && !column->Title()->Caption().empty();
}

// Without a storage manager the name is empty, which turns off both loading and saving.
std::string settingsFileName() {
    return IniStorageManager ? IniStorageManager->IniFileName : std::string();
}

// The frame's window comes and goes inside the window system's handling: an error is shown by
// the application's error display and goes no further.
void reportErrors(const std::function<void()>& fn) noexcept {
    // The function is noexcept, so an exception that got past RunGuarded would end the program.
    RunGuarded(fn, "表格布局：未知错误");
}

void setSimSun(TGridFont* font) {
    font->SetName("宋体");
    font->SetHeight(-12);
    font->SetColor(clWindowText);
}

} // namespace

TDataView::TDataView(TComponent* owner)
    : TFrame(owner), DataViewGrid(new TDBGridEh(this)), DataViewPrint(new TPrintDBGridEh(this)),
      DS(new TDataSource(this)), Panel1(new TPanel(this)) {
    // The names set here form the section name of the settings file. In an unowned frame it is
    // "DataView.DataViewGrid."; a named owner's name goes in front. Renaming a component would
    // orphan the layouts already saved.
    SetName("DataView");
    SetAlign(alClient);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    DataViewGrid->SetName("DataViewGrid");
    DataViewPrint->SetName("DataViewPrint");
    DS->SetName("DS");
    Panel1->SetName("Panel1");

    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(16);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetAlignment(taLeftJustify);
    Panel1->SetCaption("在这里描述您下面的表的意义");
    Panel1->Font()->SetName("宋体");
    Panel1->Font()->SetHeight(-12);
    Panel1->Font()->SetColor(clBlack);
    Panel1->SetVisible(false);

    DataViewGrid->SetParent(this);
    DataViewGrid->SetAlign(alClient);
    DataViewGrid->SetTabStop(false);
    // DS has no dataset until the window sets one.
    DataViewGrid->SetDataSource(DS);
    // The empty set permits no change of the rows, even though dgEditing is among the options
    // below.
    DataViewGrid->SetAllowedOperations(TGridAllowedOperations());
    DataViewGrid->SetOptions(TGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize,
                                          dgColLines, dgRowLines, dgTabs, dgConfirmDelete,
                                          dgMultiSelect});
    DataViewGrid->SetOptionsEh(TGridOptionsEh{dghFixed3D, dghHighlightFocus, dghClearSelection,
                                              dghAutoSortMarking, dghMultiSortMarking,
                                              dghEnterAsTab, dghTraceColSizing, dghIncSearch,
                                              dghPreferIncSearch, dghRowHighlight, dghDialogFind});
    DataViewGrid->SetSortLocal(true);
    DataViewGrid->SumList()->SetActive(true);
    DataViewGrid->SumList()->SetVirtualRecords(true);
    DataViewGrid->SetUseMultiTitle(true);
    // Two rows, because AddSumColumn and AddRecordCountFooter each give a column two footers: a
    // text and the value under it.
    DataViewGrid->SetFooterRowCount(2);
    DataViewGrid->SetFooterColor(kFooterColor);
    setSimSun(DataViewGrid->FooterFont());
    setSimSun(DataViewGrid->TitleFont());
    DataViewGrid->SetFlat(true);
    DataViewGrid->SetShowHint(true);
    DataViewGrid->OnTitleBtnClick = [this](TObject* Sender, int ACol, TColumnEh* Column) {
        DataViewGridTitleBtnClick(Sender, ACol, Column);
    };

    DataViewPrint->SetDBGridEh(DataViewGrid);
    DataViewPrint->Options = 0;
    DataViewPrint->Units = puMillimeters;
    DataViewPrint->Page = TPageParamsEh{2.0, 2.0, 2.0, 2.0};
    DataViewPrint->PageHeader.Font = TPrintFontEh{"宋体", -14, true};
    DataViewPrint->PageHeader.LineType = pcltSingleLine;
    DataViewPrint->PageFooter.Font = TPrintFontEh{"宋体", -14, false};
    DataViewPrint->PageFooter.LineType = pcltSingleLine;

    DS->OnStateChange = [this](TDataSource* Sender) { DSStateChange(Sender); };
}

TDataView::~TDataView() = default;

void TDataView::WMCreate(TMessage& message) {
    TFrame::WMCreate(message);
    // A layout that cannot be read leaves the designed one; the footer and buttons come all the
    // same. A settings file that is no file to read (a FIFO, a huge one) is set aside first.
    reportErrors([] { SetAsideUnfitSettingsFile(); });
    reportErrors([this] { LoadGridLayout(settingsFileName()); });
    reportErrors([this] {
        TDBGridColumnsEh* columns = DataViewGrid->Columns();
        if (columns->Count() == 0) {
            return; // a window that builds its columns later
        }
        AddRecordCountFooter();
        for (int i = 0; i < columns->Count(); ++i) {
            TColumnEh* column = columns->Items(i);
            if (column->Visible() && !column->Title()->TitleButton()) {
                column->Title()->SetTitleButton(true);
            }
        }
    });
}

// The layout is saved before the base class handles the message, while the columns are still as
// the user left them.
void TDataView::WMDestroy(TMessage& message) {
    const std::string fileName = settingsFileName();
    // SaveGridLayout does not check for an empty name, so the check is needed here.
    if (!fileName.empty()) {
        reportErrors([&] { SaveGridLayout(fileName); });
    }
    TFrame::WMDestroy(message);
}

// Puts the record count under the first visible column that has a field and no footers. With a
// hidden column, a sum column and a plain one, the plain one gets it. A second call would add
// another count to the next free column, so one call per grid is enough.
void TDataView::AddRecordCountFooter() {
    TDBGridColumnsEh* columns = DataViewGrid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        // A column with footers of its own (totals the user moved to the front) keeps them.
        if (!column->Visible() || column->FieldName().empty() || column->Footers()->Count() > 0) {
            continue;
        }
        TColumnFootersEh* footers = column->Footers();
        footers->Add();
        footers->Add();
        TColumnFooterEh* caption = footers->Items(0);
        caption->SetAlignment(taCenter);
        caption->SetValueType(fvtStaticText);
        caption->SetValue("记录数");
        TColumnFooterEh* count = footers->Items(1);
        count->SetAlignment(taCenter);
        count->SetValueType(fvtCount);
        return;
    }
}

void TDataView::LoadGridLayout(const std::string& FileName) {
    if (FileName.empty() || !fileExists(FileName)) {
        return;
    }
    // One read: the file stays in memory until the layout is saved, which then reads it only
    // when someone else has written it meanwhile.
    layoutFile_ = std::make_unique<TMemIniFile>(FileName);
    const TMemIniFile& ini = *layoutFile_;
    std::string section;
    GetComponentPath(DataViewGrid, section);
    TStringList names;
    // SplitString yields only pieces ended by the delimiter: "A;B;" gives A and B, while "A;B"
    // gives just A.
    SplitString(names, ini.ReadString(section, kFieldIndex, ""), ";");

    TDBGridColumnsEh* columns = DataViewGrid->Columns();
    for (const std::string& name : names) {
        if (TColumnEh* column = findVisibleColumn(columns, name)) {
            // A width of 0, one that is no number and a negative one are no widths.
            const int width = ini.ReadInteger(section, name, 0);
            if (width > 0) {
                column->SetWidth(width);
            }
        }
    }
    // A name listed twice (a file edited by hand) places its column once.
    std::vector<const TColumnEh*> placed;
    // The number of columns placed so far is the next target index. With columns A, B, C and the
    // saved list "C;A;", C moves to 0, giving C, A, B, and A then goes to 1. Unlisted columns end
    // up behind the listed ones, so B is last.
    for (const std::string& name : names) {
        TColumnEh* column = findVisibleColumn(columns, name);
        // Columns are compared, not names, as "a" and "A" find the same one.
        if (!column || std::find(placed.begin(), placed.end(), column) != placed.end()) {
            continue;
        }
        column->SetIndex(static_cast<int>(placed.size()));
        placed.push_back(column);
    }
}

void TDataView::SaveGridLayout(const std::string& FileName) {
    // Only the file that was loaded is reused; another name is opened afresh.
    if (layoutFile_ && layoutFile_->FileName() == FileName) {
        layoutFile_->Refresh();
    } else {
        layoutFile_ = std::make_unique<TMemIniFile>(FileName);
    }
    // Taking the file out of the member empties layoutFile_ even if writing fails, so a later save
    // reads the file again.
    const std::unique_ptr<TMemIniFile> file = std::move(layoutFile_);
    TMemIniFile& ini = *file;
    std::string section;
    GetComponentPath(DataViewGrid, section);
    std::string list;
    TDBGridColumnsEh* columns = DataViewGrid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const TColumnEh* column = columns->Items(i);
        if (!isSaved(column)) {
            continue;
        }
        // Each name needs its ";", the last one too, or loading would drop it.
        list += column->FieldName() + ";";
        // Old entries are not erased. The width of a column hidden since then stays in the file,
        // but the list no longer names it, so loading passes over it.
        ini.WriteInteger(section, column->FieldName(), column->Width());
    }
    ini.WriteString(section, kFieldIndex, list);
    ini.UpdateFile(); // one write, none when the layout is as saved
}

TColumnEh* TDataView::AddColumn(const std::string& fieldName, const std::string& title, int width) {
    TColumnEh* column = DataViewGrid->Columns()->Add();
    column->SetFieldName(fieldName);
    column->Title()->SetCaption(title);
    if (width > 0) {
        column->SetWidth(width);
    }
    return column;
}

// The order of the two Add calls decides the footer rows. Having footers also keeps the record
// count away from this column.
TColumnEh* TDataView::AddSumColumn(const std::string& fieldName, const std::string& title,
                                   int width, const std::string& footerText, bool centred) {
    TColumnEh* column = AddColumn(fieldName, title, width);
    TColumnFooterEh* text = column->Footers()->Add();
    text->SetValueType(fvtStaticText);
    text->SetValue(footerText);
    TColumnFooterEh* sum = column->Footers()->Add();
    sum->SetValueType(fvtSum);
    if (centred) {
        text->SetAlignment(taCenter);
        sum->SetAlignment(taCenter);
    }
    return column;
}

void TDataView::DSStateChange(TObject* Sender) {
    (void)Sender;
    // Without a dataset there is no state to follow, and the grid stays as it is.
    TDataSet* dataSet = DS->DataSet();
    if (!dataSet) {
        return;
    }
    const TDataSetState state = dataSet->State();
    const bool editing = state == TDataSetState::dsEdit || state == TDataSetState::dsInsert ||
                         state == TDataSetState::dsSetKey;
    if (editing && DataViewGrid->Enabled()) {
        DataViewGrid->SetEnabled(false);
    } else if (!editing && !DataViewGrid->Enabled()) {
        // Any state other than these three enables the grid again, whoever disabled it.
        DataViewGrid->SetEnabled(true);
    }
    // Controls left disabled by an edit that ended without its EnableControls get one level back.
    if (!editing && dataSet->ControlsDisabled()) {
        dataSet->EnableControls();
    }
}

void TDataView::DataViewGridTitleBtnClick(TObject* Sender, int ACol, TColumnEh* Column) {
    (void)Sender;
    (void)ACol;
    (void)Column;
    DataViewGrid->SelectedRows()->Clear();
}
