#pragma once
// The chart beside the module's windows, along the main window's right edge and shown by its
// 图表 button: the picture of the active window's grid (desk/ReportChart.h), and the sites of the
// groups its labels name.
#include "platform/data/Connection.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>

class TDBGridEh;
class TForm;
class TPanel;
class TReportChartPanel;

class TDeskChart {
public:
    // The connection the group sites are read from.
    explicit TDeskChart(std::shared_ptr<IConnection> connection);

    // Once, hidden.
    void Build(TForm* main);
    TReportChartPanel* Panel() const { return panel_; } // nullptr until built
    bool Visible() const;
    void SetVisible(bool on);
    // Draws the chart of the window's grid while the chart is shown; none for no grid.
    void Refresh(TForm* window, TDBGridEh* grid);
    void Clear();

    // The site of a group by its code, for the labels; "" when unknown.
    QString GroupSite(const QString& code);

private:
    std::shared_ptr<IConnection> connection_;
    TPanel* side_ = nullptr;
    TReportChartPanel* panel_ = nullptr;
    std::optional<std::map<QString, QString>> groupSites_; // code: site, read when first wanted
};
