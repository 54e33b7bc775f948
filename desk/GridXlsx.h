#pragma once
// A grid as an XLSX workbook of one sheet: the window's caption and the query's criteria on the
// first two lines, the titles with their multi-level headings as merged cells, one row per grid
// row with numbers as numbers (money with two decimals) and every column at its grid width, and
// the footers as the last rows.
#include "desk/GridSheet.h"

#include <QString>

// Exception (GBK, for the user) when the file cannot be written.
void WriteGridXlsx(const TGridSheet& sheet, const QString& path);
