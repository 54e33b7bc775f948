/*
 * Lays a grid sheet out on pages and paints it, either into a PDF file or onto the device that a
 * dialog of the print library passes to a callback. planPages cuts the columns into bands that fit
 * the page width and the rows into chunks that fit its height, and PrintGridSheet calls paintPage
 * for each pair of chunk and band. Sizes start as pixels at 96 dpi and are multiplied by one scale
 * for the device. planPages and paintPage must add up the same heights, because the plan reserves
 * the room that the painting uses.
 */
#include "desk/GridPrint.h"
#include "desk/ModuleLibrary.h"
#include "desk/PdfTextLayer.h"
#include "desk/PrintDialogs.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridPrint.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLibrary>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kScreenDpi = 96.0;
const QColor kTitleFill(236, 236, 236);

// Each rule takes 3 screen pixels of height in planPages and paintPage, so this count feeds both
// the plan and the drawing.
int lineCount(TPageColontitleLineType type) {
    switch (type) {
    case pcltSingleLine:
        return 1;
    case pcltDoubleLine:
        return 2;
    case pcltNon:
        break;
    }
    return 0;
}

// The lowest byte is red and the third is blue, the reverse of the usual RGB notation: 0xFFDDDD
// gives (221, 221, 255), a light blue. Higher bits are dropped.
QColor colorOf(TColor color) {
    const auto value = static_cast<unsigned>(color);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// What the pages hold: bands of columns side by side, chunks of rows one below the other.
struct TPagePlan {
    double Scale = 1; // device pixels per screen pixel
    double Width = 0; // the printable area, device pixels
    double Height = 0;
    double RowHeight = 0;
    double HeaderHeight = 0; // caption, criteria and rules
    double FooterHeight = 0; // rules and page number
    // Already scaled and cut to the page width; indexed by the position in sheet.Columns, not by
    // the position within a band.
    std::vector<double> ColumnWidths;
    // Both ends are inclusive. The pair (0, -1) is an empty band: the column loops do not run, but
    // the page is still painted.
    std::vector<std::pair<int, int>> Bands;  // first and last column position
    std::vector<std::pair<int, int>> Chunks; // first row and row count
    bool FootersOnLast = false;

    int PageCount() const { return static_cast<int>(Bands.size() * Chunks.size()); }
};

// The size is set in pixels because the scale already holds the device's resolution; a point size
// would apply it twice. At 300 dpi 12 pixels become 12 * 3.125 = 37.5, rounded to 38. The lower
// limit of 1 is there because Qt rejects a pixel size of zero or less.
QFont makeFont(const TGridPrintSettings& settings, int pixels, bool bold, double scale) {
    QFont font;
    font.setFamilies({settings.FontName, QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * scale))));
    font.setBold(bold);
    return font;
}

// Measures in device pixels and draws nothing. An empty sheet still gets one band and one chunk,
// so it prints one page with caption and page number.
TPagePlan planPages(const TGridSheet& sheet, const TGridPrintSettings& settings, double scale,
                    double width, double height) {
    TPagePlan plan;
    plan.Scale = scale;
    plan.Width = width;
    plan.Height = height;
    plan.RowHeight = settings.BodyPixels * scale * 1.75;
    // Must equal what paintPage adds to y before the titles: caption line, criteria line if there
    // is one, 3 pixels a rule and a gap of 4. With the default settings, a criteria line and a
    // scale of 3.125 that is 70 + 65.625 + 9.375 + 12.5 = 157.5.
    plan.HeaderHeight = settings.HeaderPixels * scale * 1.6 +
                        (sheet.Criteria.isEmpty() ? 0 : plan.RowHeight) +
                        settings.HeaderLines * 3 * scale + 4 * scale;
    plan.FooterHeight = settings.FooterPixels * scale * 1.6 + settings.FooterLines * 3 * scale;

    double used = 0;
    int first = 0;
    for (int i = 0; i < static_cast<int>(sheet.Columns.size()); ++i) {
        // A column wider than the page is cut to the page width.
        const double w = std::min(sheet.Columns[static_cast<std::size_t>(i)].Width * scale, width);
        // Closes the band before the column that would overflow. With a page width of 800, columns
        // of 400, 300 and 500 give the bands (0, 1) and (2, 2), since 700 + 500 is more than 800.
        if (i > first && used + w > width) {
            plan.Bands.emplace_back(first, i - 1);
            first = i;
            used = 0;
        }
        plan.ColumnWidths.push_back(w);
        used += w;
    }
    if (!sheet.Columns.empty()) {
        plan.Bands.emplace_back(first, static_cast<int>(sheet.Columns.size()) - 1);
    }
    if (plan.Bands.empty()) {
        plan.Bands.emplace_back(0, -1);
    }

    const double titleHeight = sheet.Titles.Levels * plan.RowHeight;
    const double body = height - plan.HeaderHeight - plan.FooterHeight - titleHeight;
    // At least one row a page, even when header, titles and footer leave no room; with 0 the loop
    // below would never advance.
    const int perPage = std::max(1, static_cast<int>(std::floor(body / plan.RowHeight)));
    const int rows = static_cast<int>(sheet.Rows.size());
    const int footers = static_cast<int>(sheet.Footers.size());
    for (int row = 0; row < rows; row += perPage) {
        plan.Chunks.emplace_back(row, std::min(perPage, rows - row));
    }
    // With 10 rows a page, 25 rows give (0, 10), (10, 10) and (20, 5). Five footer lines still fit
    // on the last chunk; six make 11, so (25, 0) is added. A sheet without rows gets (0, 0) here,
    // which keeps the page count above zero.
    if (plan.Chunks.empty() || (footers > 0 && plan.Chunks.back().second + footers > perPage)) {
        plan.Chunks.emplace_back(rows, 0); // the footers on a page of their own
    }
    plan.FootersOnLast = footers > 0;
    return plan;
}

QString pageNumberText(int page, int pages) {
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages);
}

// Measures and draws with the painter's current font and pen, so the caller sets both first. An
// invalid fill colour means no background. The fill comes before the outline, which would
// otherwise be partly covered.
void drawCell(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment align,
              const QColor& fill, double pad) {
    if (fill.isValid()) {
        painter.fillRect(rect, fill);
    }
    painter.drawRect(rect);
    const QRectF inner = rect.adjusted(pad, 0, -pad, 0);
    // Text that is too long ends in "…" instead of running into the next cell; drawnTexts lists
    // that character for this reason.
    const QString shown =
        painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(inner.width()));
    painter.drawText(inner, static_cast<int>(align | Qt::AlignVCenter), shown);
}

// Paints one page from the top down, with y as the running position; the page footer is placed
// from the bottom edge instead. Pen and fonts are set anew on each call, so nothing depends on the
// page before.
void paintPage(QPainter& painter, const TGridSheet& sheet, const TGridPrintSettings& settings,
               const TPagePlan& plan, std::pair<int, int> band, std::pair<int, int> chunk,
               bool lastChunk, int page) {
    const double s = plan.Scale;
    const double pad = 3 * s;
    QPen pen(Qt::black);
    // At least one device pixel wide, so that the lines do not get too thin on a device of low
    // resolution.
    pen.setWidthF(std::max(1.0, 0.6 * s));
    painter.setPen(pen);

    // Page header.
    double y = 0;
    const QFont headerFont = makeFont(settings, settings.HeaderPixels, settings.HeaderBold, s);
    const QFont bodyFont = makeFont(settings, settings.BodyPixels, false, s);
    painter.setFont(headerFont);
    const double headerLine = settings.HeaderPixels * s * 1.6;
    painter.drawText(QRectF(0, y, plan.Width, headerLine), Qt::AlignCenter, sheet.Caption);
    y += headerLine;
    // Stays in force for the criteria, titles, rows and grid footers, until the page footer sets
    // its own font.
    painter.setFont(bodyFont);
    if (!sheet.Criteria.isEmpty()) {
        painter.drawText(QRectF(0, y, plan.Width, plan.RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(sheet.Criteria, Qt::ElideRight,
                                                          static_cast<int>(plan.Width)));
        y += plan.RowHeight;
    }
    for (int i = 0; i < settings.HeaderLines; ++i) {
        y += 1.5 * s;
        painter.drawLine(QPointF(0, y), QPointF(plan.Width, y));
        y += 1.5 * s;
    }
    y += 4 * s;

    // Column positions of the band.
    std::vector<double> left(sheet.Columns.size() + 1, 0);
    double x = 0;
    // left[c] is the left edge of column c and left[c + 1] its right edge, both counted from the
    // start of this band. Entries outside the band stay 0 and must not be used, which is why the
    // title loop clamps its range first.
    for (int c = band.first; c <= band.second; ++c) {
        left[static_cast<std::size_t>(c)] = x;
        x += plan.ColumnWidths[static_cast<std::size_t>(c)];
        left[static_cast<std::size_t>(c) + 1] = x;
    }

    // Titles, repeated on every page; a heading that spans into another band is cut at its edge.
    for (const TGridTitleCell& cell : sheet.Titles.Cells) {
        // A heading over columns 0 to 3 is drawn over 2 to 3 in the band (2, 5), with its full
        // text again. A heading wholly outside the band gets from > to and is skipped.
        const int from = std::max(cell.First, band.first);
        const int to = std::min(cell.Last, band.second);
        if (from > to) {
            continue;
        }
        const QRectF rect(left[static_cast<std::size_t>(from)], y + cell.Level * plan.RowHeight,
                          left[static_cast<std::size_t>(to) + 1] -
                              left[static_cast<std::size_t>(from)],
                          cell.LevelSpan * plan.RowHeight);
        drawCell(painter, rect, cell.Text, Qt::AlignHCenter, kTitleFill, pad);
    }
    y += sheet.Titles.Levels * plan.RowHeight;

    // Draws one line of cells at y and moves y, captured by reference, down by a row. A line with
    // fewer cells than columns is filled up with empty ones.
    const auto drawLine = [&](const std::vector<TSheetCell>& cells, const QColor& fill,
                              bool footer) {
        for (int c = band.first; c <= band.second; ++c) {
            const auto i = static_cast<std::size_t>(c);
            const TSheetColumn& column = sheet.Columns[i];
            const QRectF rect(left[i], y, plan.ColumnWidths[i], plan.RowHeight);
            const QString text = i < cells.size() ? cells[i].Text : QString();
            drawCell(painter, rect, text, footer ? Qt::AlignHCenter : column.Align, fill, pad);
        }
        y += plan.RowHeight;
    };
    for (int r = chunk.first; r < chunk.first + chunk.second; ++r) {
        drawLine(sheet.Rows[static_cast<std::size_t>(r)], QColor(), false);
    }
    // True for each band of the last chunk, so every band shows the footers of its own columns.
    if (lastChunk && plan.FootersOnLast) {
        for (const std::vector<TSheetCell>& cells : sheet.Footers) {
            drawLine(cells, settings.FooterColor, true);
        }
    }

    // Page footer.
    double fy = plan.Height - plan.FooterHeight;
    for (int i = 0; i < settings.FooterLines; ++i) {
        fy += 1.5 * s;
        painter.drawLine(QPointF(0, fy), QPointF(plan.Width, fy));
        fy += 1.5 * s;
    }
    painter.setFont(makeFont(settings, settings.FooterPixels, settings.FooterBold, s));
    painter.drawText(QRectF(0, fy, plan.Width, plan.Height - fy), Qt::AlignCenter,
                     pageNumberText(page, plan.PageCount()));
}

// Every text the pages draw, for the PDF's text layer.
QStringList drawnTexts(const TGridSheet& sheet) {
    // The page number text with zeros supplies its fixed characters; the string of digits covers
    // the real numbers, and the "…" what elidedText may add.
    QStringList texts{sheet.Caption, sheet.Criteria, pageNumberText(0, 0),
                      QStringLiteral("0123456789…")};
    for (const TGridTitleCell& cell : sheet.Titles.Cells) {
        texts << cell.Text;
    }
    for (const auto* lines : {&sheet.Rows, &sheet.Footers}) {
        for (const std::vector<TSheetCell>& cells : *lines) {
            for (const TSheetCell& cell : cells) {
                texts << cell.Text;
            }
        }
    }
    return texts;
}

// Unscaled screen pixels to millimetres: 960 pixels are 10 inches, or 254 mm.
double columnsWidthMm(const TGridSheet& sheet) {
    double px = 0;
    for (const TSheetColumn& column : sheet.Columns) {
        px += column.Width;
    }
    return px / kScreenDpi * 25.4;
}

struct TPrintDialogs {
    desk::TPrintDialogFunction Preview = nullptr;
    desk::TPrintDialogFunction Print = nullptr;
};

// Shared by PDF, preview and print, so the orientation is chosen by the same rule for all three.
QPageLayout layoutFor(const TGridSheet& sheet, const TGridPrintSettings& settings) {
    const QPageSize size(QPageSize::A4);
    return QPageLayout(size, ChooseOrientation(sheet, settings, size), settings.Margins,
                       QPageLayout::Millimeter);
}

// Finds the library, loads it and resolves both entry points, or throws an Exception with GBK text
// for the user. The list of searched places, filled in by FindLibraryIn, goes into the message.
TPrintDialogs loadPrintDialogs() {
    const std::string fileName = desk::LibraryFileName(desk::kPrintLibraryName);
    std::string searched;
    const QString file = desk::FindLibraryIn(
        desk::ModuleSearchDirs(QCoreApplication::applicationDirPath().toStdString()), fileName,
        searched);
    if (file.isEmpty()) {
        throw Exception(gbk::fromUtf8("找不到打印组件 " + fileName + "（已查找：" + searched +
                                      "），无法打印。请重新安装本程序，或把 VELMORA_MODULE_DIR "
                                      "设为模块所在的文件夹。"));
    }
    QLibrary library(file);
    if (!library.load()) {
        throw Exception(
            gbk::fromQString(QStringLiteral("无法加载打印组件 %1：%2。请安装 Qt 打印支持（软件包 "
                                            "libqt6printsupport6）后重试，或把这条信息告诉管理员。")
                                 .arg(file, library.errorString())));
    }
    // Both symbols must resolve before a result is returned, so callers never get a null function
    // pointer.
    const auto resolve = [&](const char* symbol) {
        auto function = reinterpret_cast<desk::TPrintDialogFunction>(library.resolve(symbol));
        if (!function) {
            throw Exception(
                gbk::fromQString(QStringLiteral("打印组件 %1 不完整（%2）。请重新安装本程序。")
                                     .arg(file, library.errorString())));
        }
        return function;
    };
    // The library stays loaded until the process ends: QLibrary's destructor does not unload.
    return {resolve(desk::kPrintPreviewSymbol), resolve(desk::kPrintWithDialogSymbol)};
}

// The dialogs, loading the library on the first call; a throwing load leaves them unset, so the
// next print tries again.
const TPrintDialogs& PrintDialogs() {
    static const TPrintDialogs dialogs = loadPrintDialogs();
    return dialogs;
}

} // namespace

// Starts from the defaults and overrides them from the window's print component for this very
// grid. The footer colour comes from the grid itself, so it applies even without a window or
// component. BodyPixels keeps its default.
TGridPrintSettings PrintSettingsOf(TForm* window, TDBGridEh* grid) {
    TGridPrintSettings settings;
    settings.FooterColor = colorOf(grid->FooterColor());
    if (!window) {
        return settings;
    }
    TPrintDBGridEh* print = nullptr;
    WalkOwnedComponents(window, [&](TComponent* c) {
        auto* p = qobject_cast<TPrintDBGridEh*>(c);
        if (p && p->DBGridEh() == grid) {
            print = p;
        }
        return print != nullptr;
    });
    if (!print) {
        return settings;
    }
    // Margins are kept in millimetres: 0.5 inch becomes 12.7.
    const double toMm = print->Units == puInches ? 25.4 : 1.0;
    settings.Margins = QMarginsF(print->Page.LeftMargin * toMm, print->Page.TopMargin * toMm,
                                 print->Page.RightMargin * toMm, print->Page.BottomMargin * toMm);
    settings.FontName = gbk::toQString(print->PageHeader.Font.Name);
    // A font height may be negative by the VCL convention; only its size counts here, so -14 and
    // 14 both give 14.
    settings.HeaderPixels = std::abs(print->PageHeader.Font.Height);
    settings.HeaderBold = print->PageHeader.Font.Bold;
    settings.HeaderLines = lineCount(print->PageHeader.LineType);
    settings.FooterPixels = std::abs(print->PageFooter.Font.Height);
    settings.FooterBold = print->PageFooter.Font.Bold;
    settings.FooterLines = lineCount(print->PageFooter.LineType);
    return settings;
}

QPageLayout::Orientation ChooseOrientation(const TGridSheet& sheet,
                                           const TGridPrintSettings& settings,
                                           const QPageSize& pageSize) {
    const QSizeF page = pageSize.size(QPageSize::Millimeter);
    // The shorter side is the portrait width, however the page size is given. A4 with margins of 2
    // mm leaves 206 mm: columns of 778 pixels (205.8 mm) stay portrait, 779 (206.1 mm) turn the
    // page.
    const double portrait =
        std::min(page.width(), page.height()) - settings.Margins.left() - settings.Margins.right();
    return columnsWidthMm(sheet) > portrait ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The device needs its resolution and page layout before the call, because scale and page area are
// read from it once, up front.
int PrintGridSheet(const TGridSheet& sheet, const TGridPrintSettings& settings,
                   QPagedPaintDevice* device) {
    const double scale = device->logicalDpiX() / kScreenDpi;
    const TPagePlan plan = planPages(sheet, settings, scale, device->width(), device->height());
    QPainter painter;
    if (!painter.begin(device)) {
        throw Exception(
            gbk::fromQString(QStringLiteral("无法开始打印：请检查打印机或输出文件是否可用。")));
    }
    int page = 0;
    for (std::size_t k = 0; k < plan.Chunks.size(); ++k) {
        for (const auto& band : plan.Bands) {
            // The painter starts on the device's first page, so a new page is asked for only
            // before the second and later ones; otherwise a blank page would come out.
            if (page > 0) {
                device->newPage();
            }
            ++page;
            paintPage(painter, sheet, settings, plan, band, plan.Chunks[k],
                      k + 1 == plan.Chunks.size(), page);
        }
    }
    painter.end();
    return page;
}

void WriteGridPdf(const TGridSheet& sheet, const TGridPrintSettings& settings,
                  const QString& path) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setTitle(sheet.Caption);
        writer.setCreator(QStringLiteral("velmora-desk"));
        writer.setPageLayout(layoutFor(sheet, settings));
        PrintGridSheet(sheet, settings, &writer);
    }
    // The same three fonts that paintPage uses, here at scale 1, so that GlyphAliases looks at the
    // fonts the texts were drawn in.
    const std::vector<QFont> fonts{
        makeFont(settings, settings.HeaderPixels, settings.HeaderBold, 1),
        makeFont(settings, settings.BodyPixels, false, 1),
        makeFont(settings, settings.FooterPixels, settings.FooterBold, 1)};
    const QByteArray mended = MendToUnicodeMaps(pdf.data(), GlyphAliases(drawnTexts(sheet), fonts));
    QSaveFile file(path);
    // The conditions run in this order and stop at the first failure. QSaveFile replaces the
    // target only in commit(), so a failed write leaves an existing file as it was.
    if (mended.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(mended) != mended.size() || !file.commit()) {
        throw Exception(gbk::fromQString(
            QStringLiteral("无法写入 PDF 文件 %1：请检查文件夹是否存在、是否可写。").arg(path)));
    }
}

// The callback holds sheet and settings by reference, so both must live until the dialog returns.
// It may run more than once, and each run plans the pages again for the device it is given.
void ShowPrintPreview(const TGridSheet& sheet, const TGridPrintSettings& settings,
                      QWidget* parent) {
    PrintDialogs().Preview(layoutFor(sheet, settings), sheet.Caption, parent,
                           [&](QPagedPaintDevice* printer) {
                               RunGuarded([&] { PrintGridSheet(sheet, settings, printer); });
                           });
}

// Painting is not wrapped in RunGuarded here, so an Exception from PrintGridSheet leaves through
// the callback.
void PrintWithDialog(const TGridSheet& sheet, const TGridPrintSettings& settings, QWidget* parent) {
    PrintDialogs().Print(
        layoutFor(sheet, settings), sheet.Caption, parent,
        [&](QPagedPaintDevice* printer) { PrintGridSheet(sheet, settings, printer); });
}
