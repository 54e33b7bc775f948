/*
 * Searches the texts of a grid's visible columns row by row and moves the dataset to a row found.
 */
#include "desk/GridSearch.h"

#include "platform/data/DataSet.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"

#include <vector>

int FindGridRow(TDBGridEh* grid, const QString& text, int from) {
    TGridModel* model = grid->Model();
    const int rows = model->rowCount();
    if (text.isEmpty() || rows == 0) {
        return -1;
    }
    std::vector<int> columns;
    for (int col = 0; col < model->columnCount(); ++col) {
        if (model->Visible(col)) {
            columns.push_back(col);
        }
    }
    // A start just past the last row means the first row.
    const int start = from < 0 || from >= rows ? 0 : from;
    for (int i = 0; i < rows; ++i) {
        // The start row is tested too: with 5 rows and start 3 the order is 3, 4, 0, 1, 2.
        const int row = (start + i) % rows;
        for (const int col : columns) {
            if (model->CellText(row, col).contains(text, Qt::CaseInsensitive)) {
                return row;
            }
        }
    }
    return -1;
}

void GoToGridRow(TDBGridEh* grid, int row) {
    if (TDataSet* dataSet = grid->DataSet(); dataSet && row >= 0) {
        // Grid rows count from 0, record numbers from 1.
        dataSet->SetRecNo(row + 1);
    }
}
