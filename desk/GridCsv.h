#pragma once
// The rows of a grid as CSV in UTF-8, one line per row with the texts the grid shows, the footers
// left out. The header line names the visible columns in display order: by their titles (a
// multi-level title joined by "|"), after a byte-order mark, so that a spreadsheet program opened
// on the file reads it as UTF-8; or, for scripts, by their field names without a mark. A value
// holding a comma, a quote, a line break or a leading or trailing blank is quoted, its quotes
// doubled; lines end with "\n".
#include <QString>
#include <ostream>

class TDBGridEh;

enum class TCsvHeader { Titles, Fields };

// One value as a CSV field.
QString CsvField(const QString& value);

// Writes the grid; an empty grid (closed or without rows) gives the header line alone.
void WriteGridCsv(TDBGridEh* grid, std::ostream& out, TCsvHeader header = TCsvHeader::Titles);
