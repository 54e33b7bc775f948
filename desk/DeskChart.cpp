/*
 * Turns the active grid into a chart in a panel on the right edge. Build must run before
 * SetVisible, while Visible and Clear also work earlier. Refresh reads the grid into a sheet and
 * hands it to the chart panel with GroupSite as the lookup for sites.
 */
#include "desk/DeskChart.h"

#include "desk/EdgePanel.h"

#include "desk/GridSheet.h"
#include "desk/ReportChart.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QVBoxLayout>
#include <utility>

TDeskChart::TDeskChart(std::shared_ptr<IConnection> connection)
    : connection_(std::move(connection)) {}

void TDeskChart::Build(TForm* main) {
    const auto [side, layout] = NewEdgePanel(main, alRight, 2);
    side_ = side;
    side_->SetWidth(460);
    panel_ = new TReportChartPanel(side_->Widget());
    layout->addWidget(panel_);
    side_->SetVisible(false);
}

bool TDeskChart::Visible() const {
    return side_ && side_->Visible();
}

void TDeskChart::SetVisible(bool on) {
    side_->SetVisible(on);
}

void TDeskChart::Refresh(TForm* window, TDBGridEh* grid) {
    // A hidden chart skips reading the grid, and SetVisible draws nothing itself, so showing the
    // chart needs a Refresh afterwards.
    if (!Visible()) {
        return;
    }
    if (!grid) {
        panel_->Clear();
        return;
    }
    panel_->SetSheet(ReadWindowSheet(window, grid),
                     [this](const QString& code) { return GroupSite(code); });
}

void TDeskChart::Clear() {
    if (panel_) {
        panel_->Clear();
    }
}

QString TDeskChart::GroupSite(const QString& code) {
    if (!groupSites_) {
        // Created before the query, so a failed read leaves an empty map and later calls return ""
        // without querying again.
        groupSites_.emplace();
        // Only for the labels: a database without the table draws the chart without sites.
        try {
            const TDataPacket rows =
                connection_->Query("select GROUP_CODE, OWNER_SITE from TAB_EMPLOYEE_GROUP");
            for (const TRow& row : rows.Rows) {
                // Trimmed, so a stored "A1  " is found as "A1"; for a repeated code emplace keeps
                // the first row.
                groupSites_->emplace(
                    gbk::toQString(ValueToText(row.at(0), TFieldType::ftString)).trimmed(),
                    gbk::toQString(ValueToText(row.at(1), TFieldType::ftString)).trimmed());
            }
        } catch (const Exception&) {
        }
    }
    const auto it = groupSites_->find(code);
    return it == groupSites_->end() ? QString() : it->second;
}
