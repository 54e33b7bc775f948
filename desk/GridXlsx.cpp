/*
 * Writes a sheet from top to bottom with one running row counter: the banner lines, the heading
 * block, the data rows and the footers each start where the block before stopped. The library
 * gathers the content in the open workbook, and closing it produces the file, so a write error
 * surfaces at the close at the end. Until then a unique_ptr owns the workbook and closes it if an
 * exception leaves the function.
 */
#include "desk/GridXlsx.h"
#include "desk/XlsxWriterCalls.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <memory>

namespace {

// Changes the display alone: 1234.5 is stored as it is and shown as 1,234.50.
constexpr const char* kMoneyFormat = "#,##0.00";

// Covers the early exits, where the result of the close is dropped; the normal path releases the
// book first and checks the result itself.
struct TWorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// A sheet name holds at most 31 characters and none of []:*?/\.
QString sheetName(const QString& caption) {
    // The bad characters go before the trim and the cut, so they use up none of the 31 places:
    // "收件/派件" becomes "收件派件". A caption made of bad characters alone, such as "[?]", ends empty
    // and falls back to Sheet1.
    QString name = caption;
    for (const QChar bad : {'[', ']', ':', '*', '?', '/', '\\'}) {
        name.remove(bad);
    }
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// Each call adds a new format that the workbook owns, so callers keep the pointer but never free
// it. Left alignment is not set, which leaves Excel's default: texts to the left, numbers to the
// right.
lxw_format* alignedFormat(lxw_workbook* workbook, Qt::Alignment align, bool money, bool bold,
                          bool border) {
    lxw_format* format = workbook_add_format(workbook);
    if (align & Qt::AlignRight) {
        format_set_align(format, LXW_ALIGN_RIGHT);
    } else if (align & Qt::AlignHCenter) {
        format_set_align(format, LXW_ALIGN_CENTER);
    }
    if (money) {
        format_set_num_format(format, kMoneyFormat);
    }
    if (bold) {
        format_set_bold(format);
    }
    if (border) {
        format_set_border(format, LXW_BORDER_THIN);
    }
    return format;
}

} // namespace

void WriteGridXlsx(const TGridSheet& sheet, const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    std::unique_ptr<lxw_workbook, TWorkbookCloser> book(workbook_new(file.constData()));
    if (!book) {
        throw Exception(gbk::fromQString(
            QStringLiteral("无法创建工作簿 %1：请检查文件夹是否存在、是否可写。").arg(path)));
    }
    lxw_workbook* workbook = book.get();
    const QByteArray name = sheetName(sheet.Caption).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(workbook, name.constData());

    // The column type is unsigned, so a sheet without columns needs the guard: 0 - 1 would wrap to
    // a huge last column. Five columns give lastCol 4.
    const auto columns = static_cast<lxw_col_t>(sheet.Columns.size());
    const lxw_col_t lastCol = columns > 0 ? columns - 1 : 0;
    lxw_row_t row = 0;
    // Stretches a text over the full table width and moves row on. The library refuses to merge a
    // single cell, hence the plain write for a table of one column.
    const auto banner = [&](const QString& text, lxw_format* format) {
        const QByteArray utf8 = text.toUtf8();
        if (lastCol > 0) {
            worksheet_merge_range(ws, row, 0, row, lastCol, utf8.constData(), format);
        } else {
            worksheet_write_string(ws, row, 0, utf8.constData(), format);
        }
        ++row;
    };
    if (!sheet.Caption.isEmpty()) {
        lxw_format* title = workbook_add_format(workbook);
        format_set_bold(title);
        format_set_font_size(title, 14);
        banner(sheet.Caption, title);
    }
    if (!sheet.Criteria.isEmpty()) {
        banner(sheet.Criteria, workbook_add_format(workbook));
    }

    // Headings: a cell spanning several columns or lines is merged.
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_bg_color(heading, 0xEEEEEE);
    // The titles start below whatever banners were written: row 0 without any, row 2 after both
    // caption and criteria.
    const lxw_row_t titleTop = row;
    if (columns > 0) {
        for (const TGridTitleCell& cell : sheet.Titles.Cells) {
            const QByteArray text = cell.Text.toUtf8();
            // Levels and positions become zero-based sheet cells. With titleTop 2, a cell of level
            // 0 spanning 2 levels over column 0 covers rows 2 to 3; one spanning 1 level over
            // columns 1 to 2 stays on row 2.
            const auto r1 = static_cast<lxw_row_t>(titleTop + cell.Level);
            const auto r2 = static_cast<lxw_row_t>(r1 + cell.LevelSpan - 1);
            const auto c1 = static_cast<lxw_col_t>(cell.First);
            const auto c2 = static_cast<lxw_col_t>(cell.Last);
            if (r1 == r2 && c1 == c2) {
                worksheet_write_string(ws, r1, c1, text.constData(), heading);
            } else {
                worksheet_merge_range(ws, r1, c1, r2, c2, text.constData(), heading);
            }
        }
        // Data begins below the deepest title level, and the freeze keeps the lines above it in
        // view while scrolling.
        row = static_cast<lxw_row_t>(titleTop + sheet.Titles.Levels);
        worksheet_freeze_panes(ws, row, 0);
    }

    std::vector<lxw_format*> cellFormats;
    std::vector<lxw_format*> footerFormats;
    // Formats are made once per column and shared by its cells. For the width, 70 pixels give 10
    // characters, while 7 pixels give 1 and are raised to the minimum of 2.
    for (lxw_col_t c = 0; c < columns; ++c) {
        const TSheetColumn& column = sheet.Columns[c];
        cellFormats.push_back(alignedFormat(workbook, column.Align, column.Money, false, false));
        footerFormats.push_back(
            alignedFormat(workbook, Qt::AlignHCenter, column.Money, true, true));
        // Excel measures widths in characters of about 7 pixels.
        worksheet_set_column(ws, c, c, std::max(2.0, column.Width / 7.0), nullptr);
    }
    // A line shorter than the columns leaves the rest untouched, and surplus cells are ignored,
    // which keeps the index into formats valid.
    const auto writeLine = [&](const std::vector<TSheetCell>& cells,
                               const std::vector<lxw_format*>& formats) {
        for (lxw_col_t c = 0; c < columns && c < cells.size(); ++c) {
            const TSheetCell& cell = cells[c];
            // The number wins over the text, so Excel can calculate with the cell. An empty data
            // cell is skipped, but an empty footer cell is written blank to carry its border. The
            // footer is recognised by the address of its format list, so a copy of that list would
            // lose those borders.
            if (cell.Number) {
                worksheet_write_number(ws, row, c, *cell.Number, formats[c]);
            } else if (!cell.Text.isEmpty()) {
                worksheet_write_string(ws, row, c, cell.Text.toUtf8().constData(), formats[c]);
            } else if (&formats == &footerFormats) {
                worksheet_write_blank(ws, row, c, formats[c]);
            }
        }
        ++row;
    };
    for (const std::vector<TSheetCell>& cells : sheet.Rows) {
        writeLine(cells, cellFormats);
    }
    for (const std::vector<TSheetCell>& cells : sheet.Footers) {
        writeLine(cells, footerFormats);
    }

    // Closing frees the workbook even when it fails, so ownership is given up first; otherwise the
    // deleter would close it a second time.
    const lxw_error result = workbook_close(book.release());
    if (result != LXW_NO_ERROR) {
        throw Exception(gbk::fromQString(
            QStringLiteral("无法写入工作簿 "
                           "%1（%2）：请检查文件夹是否存在、是否可写，文件是否正被别的程序打开。")
                .arg(path, QString::fromUtf8(lxw_strerror(result)))));
    }
}
