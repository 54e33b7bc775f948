#pragma once
// Printing a grid as shown: the window's caption and the query's criteria at the head of every
// page, the titles repeated on every page, the footers after the last row, "第 n 页 / 共 m 页" at
// the foot. Columns that do not fit the page width continue on the following page; the page
// turns to landscape when that keeps all columns on one page width.
#include "desk/GridSheet.h"

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QWidget;
class TDBGridEh;
class TForm;

struct TGridPrintSettings {
    QMarginsF Margins{2.0, 2.0, 2.0, 2.0}; // millimetres
    QString FontName = QStringLiteral("宋体");
    int BodyPixels = 12;   // font heights at 96 dpi
    int HeaderPixels = 14; // page header (caption, criteria)
    bool HeaderBold = true;
    int HeaderLines = 1; // rule lines under the page header: 0, 1 or 2
    int FooterPixels = 14;
    bool FooterBold = false;
    int FooterLines = 1; // rule lines above the page number
    QColor FooterColor{221, 221, 255};
};

// The settings of the grid's print component in the window, where it has one; defaults else.
TGridPrintSettings PrintSettingsOf(TForm* window, TDBGridEh* grid);

// Portrait, unless the columns are wider than a portrait page and fit a landscape one.
QPageLayout::Orientation ChooseOrientation(const TGridSheet& sheet,
                                           const TGridPrintSettings& settings,
                                           const QPageSize& pageSize = QPageSize(QPageSize::A4));

// Paints the sheet onto the device (a printer or a PDF writer) from its current page on, with
// the device's page layout; returns the number of pages.
int PrintGridSheet(const TGridSheet& sheet, const TGridPrintSettings& settings,
                   QPagedPaintDevice* device);

// A PDF file of A4 pages; Exception (GBK) when it cannot be written.
void WriteGridPdf(const TGridSheet& sheet, const TGridPrintSettings& settings, const QString& path);

// The print preview dialog, and the print dialog then the print (modal).
void ShowPrintPreview(const TGridSheet& sheet, const TGridPrintSettings& settings, QWidget* parent);
void PrintWithDialog(const TGridSheet& sheet, const TGridPrintSettings& settings, QWidget* parent);
