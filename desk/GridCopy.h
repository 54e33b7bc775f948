#pragma once
// Copying from a grid: the selected rows (or the current row) as tab-separated text with the
// column titles on the first line, so that a spreadsheet pastes them as columns.
#include <QString>
#include <vector>

class TDBGridEh;

// The model rows to copy, in display order: the selected ones, else the current one; none when
// the grid has no rows.
std::vector<int> RowsToCopy(TDBGridEh* grid);
// The titles and the rows to copy, cells as the grid shows them; empty when there is no row.
QString GridCopyText(TDBGridEh* grid);
// Puts GridCopyText on the clipboard; false when there was nothing to copy.
bool CopyGrid(TDBGridEh* grid);
// Selects every row (Ctrl+A).
void SelectAllRows(TDBGridEh* grid);
