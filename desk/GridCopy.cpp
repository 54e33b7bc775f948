/*
 * Turns the selected rows of a grid into tab-separated text. RowsToCopy picks the row numbers,
 * GridCopyText has ReadGridSheet read those rows, and CopyGrid puts the joined text on the
 * clipboard. SelectAllRows only marks rows by bookmark; a later copy reads those marks back
 * through RowsToCopy.
 */
#include "desk/GridCopy.h"

#include "desk/GridSheet.h"
#include "platform/data/DataSet.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"
#include "platform/ui/grid/GridView.h"

#include <QApplication>
#include <QClipboard>

namespace {

// A tab or line break inside a cell would split it when pasted.
QString pasteCell(const QString& text) {
    QString cell = text;
    // The pair goes first so that one line break gives one blank; replaced singly, "a\r\nb" would
    // get two.
    cell.replace(QLatin1String("\r\n"), QLatin1String(" "));
    cell.replace('\r', ' ').replace('\n', ' ').replace('\t', ' ');
    return cell;
}

} // namespace

std::vector<int> RowsToCopy(TDBGridEh* grid) {
    std::vector<int> rows;
    TDataSet* dataSet = grid->DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) {
        return rows;
    }
    TBMListEh* selected = grid->SelectedRows();
    if (selected->Count() > 0) {
        // Walking the dataset instead of the selection gives display order: rows picked as 5, then
        // 2, come out as 2, 5.
        for (int row = 0; row < dataSet->RecordCount(); ++row) {
            if (selected->Contains(dataSet->RowBookmark(row))) {
                rows.push_back(row);
            }
        }
    }
    // Also reached when rows are selected but none of their bookmarks matches a row of the
    // dataset.
    if (rows.empty() && dataSet->CurrentRow() >= 0) {
        rows.push_back(dataSet->CurrentRow());
    }
    return rows;
}

QString GridCopyText(TDBGridEh* grid) {
    const std::vector<int> rows = RowsToCopy(grid);
    if (rows.empty()) {
        return {};
    }
    const TGridSheet sheet = ReadGridSheet(grid, &rows);
    QStringList titles;
    for (const TSheetColumn& column : sheet.Columns) {
        titles << pasteCell(column.Caption);
    }
    QString text = titles.join('\t') + '\n';
    for (const std::vector<TSheetCell>& cells : sheet.Rows) {
        QStringList line;
        for (const TSheetCell& cell : cells) {
            line << pasteCell(cell.Text);
        }
        text += line.join('\t') + '\n';
    }
    return text;
}

bool CopyGrid(TDBGridEh* grid) {
    const QString text = GridCopyText(grid);
    // The title line ends in a line break even without captions, so empty text can only mean no
    // rows; the clipboard then keeps its content.
    if (text.isEmpty()) {
        return false;
    }
    QApplication::clipboard()->setText(text);
    return true;
}

void SelectAllRows(TDBGridEh* grid) {
    TDataSet* dataSet = grid->DataSet();
    if (!dataSet || !dataSet->Active()) {
        return;
    }
    for (int row = 0; row < dataSet->RecordCount(); ++row) {
        grid->SelectedRows()->Select(dataSet->RowBookmark(row), true);
    }
    if (grid->View()) {
        grid->View()->viewport()->update();
    }
}
