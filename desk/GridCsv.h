#pragma once
// The rows of a grid as CSV (UTF-8): a first line with the field names of the visible columns in
// display order, then one line per row with the texts the grid shows. A value holding a comma, a
// quote, a line break or a leading or trailing blank is quoted, its quotes doubled; lines end
// with "\n".
#include <QString>
#include <ostream>

class TDBGridEh;

// One value as a CSV field.
QString CsvField(const QString& value);

// Writes the grid; an empty grid (closed or without rows) gives the header line alone.
void WriteGridCsv(TDBGridEh* grid, std::ostream& out);
