#pragma once
// Pictures of a report's rows: the volume cross table as a heat map (sending centres across,
// dispatch centres down, colour by weight) and the group reports as bars of the amount per group,
// each bar split by member or shift, the largest first. The panel beside the grid shows the one
// that fits the active window's grid and tells the value under the mouse.
#include "desk/GridSheet.h"

#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// A grid whose first column is CENTER_NAME and whose other columns come in pairs titled
// "centre|重量" and "centre|票数" (or "centre|件数").
struct TCrossTable {
    QStringList Senders;                     // across
    QStringList Dispatchers;                 // down
    std::vector<std::vector<double>> Weight; // [dispatcher][sender]
    std::vector<std::vector<double>> Pieces;
};
std::optional<TCrossTable> ReadCrossTable(const TGridSheet& sheet);

struct TGroupBar {
    QString Group; // the label: the name, with the site (or code) where names repeat
    double Amount = 0;
    std::vector<std::pair<QString, double>> Parts; // by member or shift, the largest first
    QString Code;
    int Rest = 0; // the bar 其他: how many groups it stands for
};
// The site of a group by its code; "" when not known.
using TGroupSiteOf = std::function<QString(const QString& code)>;
// Bars shown at most; the smaller groups share one more bar, 其他.
constexpr std::size_t kShownGroupBars = 20;
// A grid with the group's name, a member or shift column and amounts: the columns titled
// 总金额 summed, else the last money column that is no price.
struct TGroupBars {
    QString PartTitle;           // 扫描员, 班次, ...
    QString AmountTitle;         // the amount column's title
    std::vector<TGroupBar> Bars; // by amount, the largest first
};
std::optional<TGroupBars> ReadGroupBars(const TGridSheet& sheet, const TGroupSiteOf& siteOf = {});

using TChartData = std::variant<std::monostate, TCrossTable, TGroupBars>;
TChartData ReadChart(const TGridSheet& sheet, const TGroupSiteOf& siteOf = {});

// The heat map's labels across: every step-th sender gets its name, turned upright when the
// names do not fit side by side; each is at most maxLength wide (elided only beyond it).
struct TCrossLabels {
    bool Upright = false;
    int Step = 1;
    double Height = 0; // of the label band
};
TCrossLabels LayOutCrossLabels(const QFontMetricsF& metrics, const QStringList& senders,
                               double columnWidth, double maxLength);

// Paints the chart into the rectangle; the hit regions with their texts for the hover.
struct TChartHit {
    QRectF Rect;
    QString Text;
};
std::vector<TChartHit> PaintChart(QPainter& painter, const QRectF& rect, const TChartData& chart,
                                  const QString& caption);

// The chart of the sheet as a PNG; Exception (GBK) when the grid has no chart or the file
// cannot be written.
void WriteChartPng(const TGridSheet& sheet, const QString& path, QSize size = QSize(1000, 700),
                   const TGroupSiteOf& siteOf = {});

class TReportChartPanel : public QWidget {
    Q_OBJECT
public:
    explicit TReportChartPanel(QWidget* parent = nullptr);
    void SetSheet(const TGridSheet& sheet, const TGroupSiteOf& siteOf = {});
    void Clear();
    const TChartData& Chart() const { return chart_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TChartData chart_;
    QString caption_;
    std::vector<TChartHit> hits_;
};
