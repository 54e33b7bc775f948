#pragma once
// The desk's search box: the next row of a grid in which any visible cell shows the text.
#include <QString>

class TDBGridEh;

// The first row from `from` on (wrapping around to the rows before it) whose visible cells show
// the text, letter case ignored; -1 when none does or the text is empty.
int FindGridRow(TDBGridEh* grid, const QString& text, int from);

// Moves the grid's dataset to that row (a row of the grid's order).
void GoToGridRow(TDBGridEh* grid, int row);
