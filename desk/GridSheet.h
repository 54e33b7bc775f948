#pragma once
// A grid as shown, read once for the exports, the print, the copy and the charts: the visible
// columns in display order with their titles and widths, the cells as texts (and as numbers where
// the field holds one), the footers, and the window's caption and query criteria.
#include "platform/ui/grid/GridTitles.h"

#include <QString>
#include <optional>
#include <vector>

class TDBGridEh;
class TForm;

struct TSheetCell {
    QString Text;                 // as the grid shows it
    std::optional<double> Number; // the value, when it is a number
};

struct TSheetColumn {
    QString FieldName;
    QString Caption; // the whole caption, "发件|件数" for a two-level title
    QString Leaf;    // its last part, "件数"
    int Width = 0;   // pixels
    Qt::Alignment Align = Qt::AlignLeft;
    bool Money = false; // shown with two decimals in the exports
};

struct TGridSheet {
    QString Caption;  // the window's caption; empty for a bare grid
    QString Criteria; // the query's criteria as one line; empty when there are none
    std::vector<TSheetColumn> Columns;
    TGridTitleLayout Titles; // over the positions of Columns
    std::vector<std::vector<TSheetCell>> Rows;
    std::vector<std::vector<TSheetCell>> Footers; // only when some footer cell has a text

    int ColumnIndex(const QString& fieldName) const; // ASCII case ignored; -1
};

// A title whose last part is 单价, 总金额 or 金额, or ends with one of them, is money.
bool IsMoneyTitle(const QString& leaf);

// The grid alone; rows: only these rows of the model (in this order) when given.
TGridSheet ReadGridSheet(TDBGridEh* grid, const std::vector<int>* rows = nullptr);
// The grid with its window's caption and, for a window with a query, its criteria.
TGridSheet ReadWindowSheet(TForm* window, TDBGridEh* grid);

// The criteria a window shows outside its grid, as "开始：… 结束：… 网点：…": every visible
// edit, combo box and date edit with the label to its left, and every ticked check box.
QString QueryCriteria(TForm* window, TDBGridEh* grid);

// A money text with two decimals; other numbers as the grid shows them.
QString MoneyText(double value);
