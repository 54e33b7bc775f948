#pragma once
// TDataView: the grid frame of every business window. Its grid (DataViewGrid) shows the rows of
// the data source DS, whose dataset the owning window sets; the window designs the columns and
// hands the grid to the host's search through the base form. The frame gives every window the
// same grid: read-only use, multi-level titles, a record-count footer, sorting in memory by title
// click, and the column widths and order kept in the module's settings file from one opening of
// the window to the next.
#include "platform/ui/Forms.h"

#include <memory>
#include <string>

class TDBGridEh;
class TPrintDBGridEh;
class TDataSource;
class TPanel;
class TColumnEh;
class TMemIniFile;

// The display formats of the report columns: money (单价, 金额) with two decimals, counts whole,
// weights with at most the two decimals they are stored with (a sum of floats carries noise
// beyond them: 922.820000000001).
inline constexpr const char* kMoneyFormat = "0.00";
inline constexpr const char* kCountFormat = "0";
inline constexpr const char* kWeightFormat = "0.##";

class TDataView : public TFrame {
    Q_OBJECT
public:
    explicit TDataView(TComponent* owner = nullptr);
    ~TDataView() override;

    TDBGridEh* DataViewGrid;
    TPrintDBGridEh* DataViewPrint;
    TDataSource* DS;
    TPanel* Panel1; // a description strip, hidden in every window

    // The grid's section of the settings file (its component path): the saved columns' widths,
    // and their order under "FieldIndex". A missing file, section or entry leaves the grid as
    // designed; names match the columns' field names in any letter case.
    void LoadGridLayout(const std::string& FileName);
    // Writes the widths and order of the visible columns that have a field name and a caption.
    // The file is created when missing (not its directory); a failed write raises an Exception.
    void SaveGridLayout(const std::string& FileName);

    // A grid column of the field under that title (levels split by "|"); a width of 0 keeps the
    // grid's default.
    TColumnEh* AddColumn(const std::string& fieldName, const std::string& title, int width);
    // A column whose two footer rows show a static text, then the column's sum.
    TColumnEh* AddSumColumn(const std::string& fieldName, const std::string& title, int width,
                            const std::string& footerText, bool centred = false);

    // OnStateChange of DS (a window with its own handler calls this first): the grid is locked
    // while the row is being edited.
    void DSStateChange(TObject* Sender);
    // After the grid has sorted on a title click: the marked rows are cleared.
    void DataViewGridTitleBtnClick(TObject* Sender, int ACol, TColumnEh* Column);

protected:
    // When the window is shown: the saved layout, the record-count footer and the title buttons.
    void WMCreate(TMessage& message) override;
    // When the window goes: the layout is saved. A failure is shown, never thrown, as the window
    // is being destroyed and the desk must go on.
    void WMDestroy(TMessage& message) override;

private:
    void AddRecordCountFooter();

    std::unique_ptr<TMemIniFile> layoutFile_; // as read by LoadGridLayout, until the save
};
