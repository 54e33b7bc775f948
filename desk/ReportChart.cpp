/*
 * Turns the rows of a grid sheet into one of two chart models and paints it, on the panel or into
 * a PNG. ReadChart tries the cross table first and the group bars second; an empty variant means
 * that the grid fits neither. Summing, sorting and folding of small groups happen while reading,
 * so the painters only scale and lay out. PaintChart returns the rectangles it drew with their
 * hover texts, which keeps picture and tooltips on one layout. The panel holds the model between
 * paints and replaces the hit list at every paint.
 */
#include "desk/ReportChart.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The cell's own number wins; otherwise its text is parsed in the C locale, so the result does not
// depend on the user's regional settings. Text that is empty or no number counts as 0 and adds
// nothing to a sum.
double valueOf(const TSheetCell& cell) {
    if (cell.Number) {
        return *cell.Number;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(cell.Text.trimmed(), &ok);
    return ok ? value : 0.0;
}

// Weights and pieces: at most two decimals, no trailing zeros.
QString number(double value) {
    // Format 'f' with 2 leaves a point and two digits, so the loop stops at the point at the
    // latest and cannot eat zeros of the whole part: 100 goes from "100.00" over "100." to "100",
    // and 12.5 from "12.50" to "12.5".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text;
}

// The bar, or the slice of a bar, that stands for the smaller groups or members together.
const QString kOthers = QStringLiteral("其他");

// Indexed modulo its size, so a thirteenth member gets the first colour again. Grey is not among
// the colours because paintBars keeps it for 其他.
const QColor kPalette[] = {{66, 133, 244}, {219, 68, 55},  {244, 180, 0},  {15, 157, 88},
                           {171, 71, 188}, {0, 172, 193},  {255, 112, 67}, {158, 157, 36},
                           {92, 107, 192}, {240, 98, 146}, {0, 121, 107},  {194, 24, 91}};

// White to dark red.
QColor heat(double share) {
    // The clamp keeps every channel within 0 to 255 and shows a negative weight like an empty
    // cell. A share of 0.5 gives 210, 131, 128.
    share = std::clamp(share, 0.0, 1.0);
    const auto mix = [&](int from, int to) { return static_cast<int>(from + (to - from) * share); };
    return QColor(mix(255, 165), mix(247, 15), mix(236, 21));
}

// Takes the 32 pixels of the title off the caller's rectangle, and leaves the painter with the
// plain 12 pixel font. Both painters must call it before they take font metrics, or they would
// measure another font than the one they draw with.
void drawTitle(QPainter& painter, QRectF& rect, const QString& title) {
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), 28), Qt::AlignCenter, title);
    rect.setTop(rect.top() + 32);
    font.setBold(false);
    font.setPixelSize(12);
    painter.setFont(font);
}

std::vector<TChartHit> paintCross(QPainter& painter, QRectF rect, const TCrossTable& table,
                                  const QString& caption) {
    std::vector<TChartHit> hits;
    drawTitle(painter, rect,
              caption.isEmpty() ? QStringLiteral("重量热图") : caption + QStringLiteral("：重量"));
    const QFontMetricsF metrics(painter.font());
    double labelWidth = 40;
    for (const QString& name : table.Dispatchers) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(name) + 10);
    }
    // Long centre names may take a quarter of the width at most; beyond that they are elided when
    // drawn.
    labelWidth = std::min(labelWidth, rect.width() / 4);
    const double legendHeight = 30;
    const auto cols = static_cast<int>(table.Senders.size());
    const auto rows = static_cast<int>(table.Dispatchers.size());
    const double areaWidth = rect.width() - labelWidth - 4;
    // The column width given here must equal cw below, as the label layout decides by it whether
    // the names fit. The test for no columns avoids a division by zero, since the empty table is
    // only turned away further down.
    const TCrossLabels labels =
        LayOutCrossLabels(metrics, table.Senders, cols > 0 ? areaWidth / cols : areaWidth,
                          std::max(40.0, rect.height() / 4));
    const double headHeight = labels.Height;
    // The 16 pixels above the label band hold the direction text 寄件中心 →, and the legend's height
    // is kept free below.
    const QRectF area(rect.left() + labelWidth, rect.top() + headHeight + 16, areaWidth,
                      rect.height() - headHeight - 16 - legendHeight - 4);
    painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), 16), Qt::AlignCenter,
                     QStringLiteral("寄件中心 →"));
    // Must come before cw and ch, which divide by the counts. It also catches a panel too small to
    // leave any room for cells.
    if (cols == 0 || rows == 0 || area.width() <= 0 || area.height() <= 0) {
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("没有数据"));
        return hits;
    }
    double maxWeight = 0;
    for (const auto& line : table.Weight) {
        for (const double w : line) {
            maxWeight = std::max(maxWeight, w);
        }
    }
    const double cw = area.width() / cols;
    // Few rows are not stretched beyond 40 pixels: 5 rows in a height of 500 take 200, not 500.
    // The legend is therefore placed below the last row and not at the bottom of the area.
    const double ch = std::min(area.height() / rows, 40.0);
    painter.setPen(Qt::black);
    for (int c = 0; c < cols; c += labels.Step) {
        // An upright name may run along the height of the band. Names side by side have a step of
        // 1, so there the limit is one column less 2 pixels.
        const QString name =
            metrics.elidedText(table.Senders[c], Qt::ElideRight,
                               labels.Upright ? headHeight - 4 : cw * labels.Step - 2);
        if (!labels.Upright) {
            painter.drawText(QRectF(area.left() + c * cw, area.top() - headHeight, cw, headHeight),
                             Qt::AlignCenter, name);
            continue;
        }
        // Upright, read from the bottom up, standing on the cell's column.
        painter.save();
        // After the turn by -90 degrees the x axis points up the page, so the text's width grows
        // away from the cells and half the font height centres it on the column. The save and
        // restore around it let the next label start from the unturned page.
        painter.translate(area.left() + (c + 0.5) * cw, area.top() - 2);
        painter.rotate(-90);
        painter.drawText(QRectF(0, -metrics.height() / 2, headHeight - 4, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.restore();
    }
    // Many rows: the names of every step-th row, so that they never overlap.
    const int rowStep = std::max(1, static_cast<int>(std::ceil(metrics.height() / ch)));
    for (int r = 0; r < rows; ++r) {
        const QRectF label(rect.left(), area.top() + r * ch, labelWidth - 6, ch);
        painter.setPen(Qt::black);
        // With a font height of 15 and rows 6 high, the step is 3 and rows 0, 3, 6 get names. The
        // rectangle grows by one text height above and below, which keeps its centre but leaves a
        // low row room for its whole name.
        if (r % rowStep == 0) {
            painter.drawText(
                label.adjusted(0, -metrics.height(), 0, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter,
                metrics.elidedText(table.Dispatchers[r], Qt::ElideRight, labelWidth - 6));
        }
        for (int c = 0; c < cols; ++c) {
            // Both tables hold one value per sender in every row, as ReadCrossTable fills them, so
            // the same indexes serve both.
            const double w = table.Weight[r][static_cast<std::size_t>(c)];
            const double p = table.Pieces[r][static_cast<std::size_t>(c)];
            const QRectF cell(area.left() + c * cw, area.top() + r * ch, cw, ch);
            // Relative to the heaviest cell of the table; when there is no weight above 0, all
            // cells take the palest colour instead of dividing by zero.
            const double share = maxWeight > 0 ? w / maxWeight : 0;
            painter.fillRect(cell, heat(share));
            painter.setPen(QColor(255, 255, 255));
            painter.drawRect(cell);
            painter.setPen(share > 0.55 ? Qt::white : Qt::black);
            // A number that does not fit its cell is left out; the hover text below still gives
            // it.
            if (metrics.horizontalAdvance(number(w)) < cw - 4 && ch >= metrics.height()) {
                painter.drawText(cell, Qt::AlignCenter, number(w));
            }
            // All four texts go into one arg call, so a percent sign in a centre's name is not
            // taken for a placeholder.
            hits.push_back(
                {cell, QStringLiteral("寄件中心 %1 → 派件中心 %2\n重量 %3，票数 %4")
                           .arg(table.Senders[c], table.Dispatchers[r], number(w), number(p))});
        }
    }
    // Legend: the colour scale from 0 to the largest weight.
    const QRectF legend(area.left(), area.top() + rows * ch + 10, std::min(area.width(), 240.0),
                        12);
    // Neighbouring strips overlap by one pixel, so that no seams show between them. Dividing by 47
    // makes the last strip the full colour.
    for (int i = 0; i < 48; ++i) {
        painter.fillRect(QRectF(legend.left() + legend.width() * i / 48, legend.top(),
                                legend.width() / 48 + 1, legend.height()),
                         heat(i / 47.0));
    }
    painter.setPen(Qt::black);
    painter.drawText(QPointF(legend.left(), legend.bottom() + 14), QStringLiteral("0"));
    painter.drawText(QRectF(legend.left(), legend.bottom() + 2, legend.width(), 16), Qt::AlignRight,
                     number(maxWeight));
    painter.drawText(QRectF(legend.right() + 8, legend.top() - 2, 160, 16), Qt::AlignLeft,
                     QStringLiteral("重量（派件中心 ↓）"));
    return hits;
}

std::vector<TChartHit> paintBars(QPainter& painter, QRectF rect, const TGroupBars& bars,
                                 const QString& caption) {
    std::vector<TChartHit> hits;
    drawTitle(painter, rect,
              (caption.isEmpty() ? QString() : caption + QStringLiteral("：")) + bars.AmountTitle +
                  QStringLiteral("（按") + bars.PartTitle + QStringLiteral("分段）"));
    if (bars.Bars.empty()) {
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("没有数据"));
        return hits;
    }
    const QFontMetricsF metrics(painter.font());
    // One colour per member or shift, in the order they first appear.
    std::map<QString, int> colours;
    QStringList parts;
    for (const TGroupBar& bar : bars.Bars) {
        for (const auto& part : bar.Parts) {
            // emplace succeeds only for a new name, so the number given is also the name's
            // position in the legend: 甲, 乙, 甲 give 0 and 1. What is drawn in grey gets no number
            // and no legend entry.
            if (bar.Rest == 0 && part.first != kOthers &&
                colours.emplace(part.first, static_cast<int>(colours.size())).second) {
                parts << part.first;
            }
        }
    }
    // Above 16 names the legend is dropped and its height goes to the bars. Six entries share a
    // line, rounded up: 7 names need two lines, 46 pixels.
    const bool legend = parts.size() <= 16;
    const double legendHeight = legend ? 20.0 * ((parts.size() + 5) / 6) + 6 : 0;
    double labelWidth = 40;
    double maxAmount = 0;
    for (const TGroupBar& bar : bars.Bars) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(bar.Group) + 10);
        maxAmount = std::max(maxAmount, bar.Amount);
    }
    labelWidth = std::min(labelWidth, rect.width() / 3);
    // Room to the right of the longest bar for its amount, which is written behind the last slice.
    const double valueWidth = metrics.horizontalAdvance(MoneyText(maxAmount)) + 12;
    const QRectF area(rect.left() + labelWidth, rect.top(), rect.width() - labelWidth - valueWidth,
                      rect.height() - legendHeight);
    const auto count = static_cast<double>(bars.Bars.size());
    const double step = std::min(area.height() / count, 34.0);
    for (std::size_t i = 0; i < bars.Bars.size(); ++i) {
        const TGroupBar& bar = bars.Bars[i];
        const double top = area.top() + static_cast<double>(i) * step;
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), top, labelWidth - 6, step),
                         Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(bar.Group, Qt::ElideRight, labelWidth - 6));
        double x = area.left();
        for (const auto& [name, amount] : bar.Parts) {
            // All bars share the scale of the largest amount: with a maximum of 2000 and 500
            // pixels, a part of 300 is 75 wide. A negative part gets no width, so x never moves
            // back.
            const double w = maxAmount > 0 ? std::max(0.0, amount) / maxAmount * area.width() : 0;
            const QRectF segment(x, top + step * 0.15, w, step * 0.7);
            // Every name that reaches the palette was numbered in the loop above, under the
            // opposite condition; the two conditions must stay in step, or the lookup would add a
            // name with colour 0.
            const QColor colour = bar.Rest > 0 || name == kOthers
                                      ? QColor(158, 158, 158)
                                      : kPalette[colours[name] % std::size(kPalette)];
            painter.fillRect(segment, colour);
            if (w > 6) { // a border on a thin slice would hide its colour
                painter.setPen(QPen(Qt::white, 1));
                painter.drawRect(segment);
            }
            // The name is written with the white pen set for the border: a name wider than 2
            // pixels fits only where that branch has run.
            if (metrics.horizontalAdvance(name) < w - 4) {
                painter.drawText(segment, Qt::AlignCenter, name);
            }
            hits.push_back({segment, bar.Rest > 0 ? QStringLiteral("其他 %1 个组：%2 %3")
                                                        .arg(bar.Rest)
                                                        .arg(bars.AmountTitle, MoneyText(amount))
                                                  : QStringLiteral("%1\n%2 %3：%4 %5")
                                                        .arg(bar.Group, bars.PartTitle, name,
                                                             bars.AmountTitle, MoneyText(amount))});
            x += w;
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x + 4, top, valueWidth, step), Qt::AlignLeft | Qt::AlignVCenter,
                         MoneyText(bar.Amount));
    }
    if (legend) {
        double lx = area.left();
        double ly = rect.bottom() - legendHeight + 6;
        const double slot = std::max(80.0, area.width() / 6);
        for (int i = 0; i < parts.size(); ++i) {
            // The break after six entries must match the division by 6 in the legend's height.
            if (i > 0 && i % 6 == 0) {
                lx = area.left();
                ly += 20;
            }
            painter.fillRect(QRectF(lx, ly + 3, 12, 12),
                             kPalette[colours[parts[i]] % std::size(kPalette)]);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(lx + 16, ly, slot - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(parts[i], Qt::ElideRight, slot - 20));
            lx += slot;
        }
    }
    return hits;
}

// The order of the names is the order of preference: a sheet with both GROUP_NAME and GROUP_CODE
// is labelled by the name. Returns -1 when it has none of them.
int firstColumn(const TGridSheet& sheet, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const int i = sheet.ColumnIndex(QString::fromLatin1(name)); i >= 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Recognises the sheet by its first column and by at least one usable pair caption; otherwise it
// returns nothing and ReadChart goes on to the group bars.
std::optional<TCrossTable> ReadCrossTable(const TGridSheet& sheet) {
    if (sheet.Columns.empty() || sheet.Columns[0].FieldName.compare(QLatin1String("CENTER_NAME"),
                                                                    Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    TCrossTable table;
    struct TSlot {
        int Sender;
        bool Weight;
    };
    // For each sheet column, the sender it belongs to and which of the two tables it fills; empty
    // for columns that are skipped. Captions 上海|重量 and 上海|票数 in columns 1 and 2 give sender 0 for
    // both, with Weight true and then false.
    std::vector<std::optional<TSlot>> pairOf(sheet.Columns.size());
    for (std::size_t c = 1; c < sheet.Columns.size(); ++c) {
        const QStringList parts = sheet.Columns[c].Caption.split('|');
        if (parts.size() != 2) {
            continue;
        }
        const QString kind = parts[1].trimmed();
        const bool weight = kind == QStringLiteral("重量");
        if (!weight && kind != QStringLiteral("票数") && kind != QStringLiteral("件数")) {
            continue;
        }
        const QString centre = parts[0].trimmed();
        // Looked up by name, so the two columns of a centre need not stand side by side. Senders
        // keep the order in which they first appear.
        int sender = static_cast<int>(table.Senders.indexOf(centre));
        if (sender < 0) {
            sender = static_cast<int>(table.Senders.size());
            table.Senders << centre;
        }
        pairOf[c] = TSlot{sender, weight};
    }
    if (table.Senders.isEmpty()) {
        return std::nullopt;
    }
    for (const std::vector<TSheetCell>& row : sheet.Rows) {
        table.Dispatchers << row[0].Text.trimmed();
        std::vector<double> weight(static_cast<std::size_t>(table.Senders.size()), 0.0);
        std::vector<double> pieces(weight.size(), 0.0);
        // Cells that a short row lacks stay 0. Values are assigned, not added: if two columns have
        // the same centre and kind, the later one counts.
        for (std::size_t c = 1; c < row.size() && c < pairOf.size(); ++c) {
            if (pairOf[c]) {
                (pairOf[c]->Weight ? weight : pieces)[static_cast<std::size_t>(pairOf[c]->Sender)] =
                    valueOf(row[c]);
            }
        }
        table.Weight.push_back(std::move(weight));
        table.Pieces.push_back(std::move(pieces));
    }
    return table;
}

// Finds the columns, sums the rows into bars by group and member, sorts, folds the small ones, and
// labels last. Folding relies on the sorting, and labelling after folding asks siteOf only about
// bars that are shown.
std::optional<TGroupBars> ReadGroupBars(const TGridSheet& sheet, const TGroupSiteOf& siteOf) {
    const int group = firstColumn(sheet, {"GROUP_NAME", "GROUP_CODE"});
    const int code = sheet.ColumnIndex(QStringLiteral("GROUP_CODE"));
    const int part = firstColumn(sheet, {"SCAN_MAN", "EMPLOYEE_NAME", "CLASSTYPE", "CLASS_TYPE"});
    // The amount: the columns titled 总金额 together (the follow-car report has one for sends
    // and one for arrivals), else the last money column that is no price.
    std::vector<int> amounts;
    for (int c = 0; c < static_cast<int>(sheet.Columns.size()); ++c) {
        if (sheet.Columns[static_cast<std::size_t>(c)].Leaf.trimmed().endsWith(
                QStringLiteral("总金额"))) {
            amounts.push_back(c);
        }
    }
    // Runs only when no 总金额 column was found, and ends with the first hit from the right, so it
    // adds one column at most.
    for (int c = static_cast<int>(sheet.Columns.size()) - 1; amounts.empty() && c >= 0; --c) {
        const TSheetColumn& column = sheet.Columns[static_cast<std::size_t>(c)];
        if (column.Money && !column.Leaf.trimmed().endsWith(QStringLiteral("单价"))) {
            amounts.push_back(c);
        }
    }
    if (group < 0 || part < 0 || amounts.empty()) {
        return std::nullopt;
    }
    TGroupBars bars;
    bars.PartTitle = sheet.Columns[static_cast<std::size_t>(part)].Leaf;
    bars.AmountTitle = sheet.Columns[static_cast<std::size_t>(amounts.front())].Leaf;
    // Several amounts in one bar are named in the title: captions 发件|总金额 and 到件|总金额 with the leaf
    // 总金额 give 总金额（发件＋到件）.
    if (amounts.size() > 1) {
        QStringList heads;
        for (const int c : amounts) {
            heads << sheet.Columns[static_cast<std::size_t>(c)].Caption.section('|', 0, 0);
        }
        bars.AmountTitle +=
            QStringLiteral("（") + heads.join(QStringLiteral("＋")) + QStringLiteral("）");
    }
    std::map<QString, std::size_t> index; // group code and name: bar
    for (const std::vector<TSheetCell>& row : sheet.Rows) {
        const QString name = row[static_cast<std::size_t>(group)].Text.trimmed();
        // The code keeps groups of the same name at different sites apart, and the line break
        // keeps code and name from running together. Without a code column, the name alone
        // decides.
        const QString key =
            (code >= 0 ? row[static_cast<std::size_t>(code)].Text : QString()) + QChar('\n') + name;
        auto [it, added] = index.emplace(key, bars.Bars.size());
        // The map stores positions, not pointers, because adding a bar can move the others in
        // memory. The sort further down makes the positions stale, so the map must not be used
        // after this loop.
        if (added) {
            bars.Bars.push_back(
                {name, 0, {}, code >= 0 ? row[static_cast<std::size_t>(code)].Text.trimmed() : ""});
        }
        TGroupBar& bar = bars.Bars[it->second];
        const QString member = row[static_cast<std::size_t>(part)].Text.trimmed();
        double value = 0;
        for (const int c : amounts) {
            value += valueOf(row[static_cast<std::size_t>(c)]);
        }
        bar.Amount += value;
        auto same = std::find_if(bar.Parts.begin(), bar.Parts.end(),
                                 [&](const auto& p) { return p.first == member; });
        if (same == bar.Parts.end()) {
            bar.Parts.emplace_back(member, value);
        } else {
            same->second += value;
        }
    }
    for (TGroupBar& bar : bars.Bars) {
        // Stable, so members with equal amounts keep the order of the sheet.
        std::stable_sort(bar.Parts.begin(), bar.Parts.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        // A central site's group has hundreds of members: the largest, then the rest as one.
        if (bar.Parts.size() > kShownGroupBars + 1) {
            // Folding starts at 22 members: 21 would only trade the last one for 其他. With 22, the
            // first 20 stay and 其他 sums two, so the slices still add up to the bar's amount.
            double rest = 0;
            for (std::size_t i = kShownGroupBars; i < bar.Parts.size(); ++i) {
                rest += bar.Parts[i].second;
            }
            bar.Parts.resize(kShownGroupBars);
            bar.Parts.emplace_back(kOthers, rest);
        }
    }
    std::stable_sort(bars.Bars.begin(), bars.Bars.end(),
                     [](const TGroupBar& a, const TGroupBar& b) { return a.Amount > b.Amount; });
    // A whole network's groups would be bars too thin to read: the largest, and the rest as one.
    if (bars.Bars.size() > kShownGroupBars + 1) {
        // Rest above 0 marks this bar, not its label, since a real group may have the same name.
        // Of 30 groups, 20 stay and Rest is 10, the number the hover text shows.
        TGroupBar rest{QStringLiteral("其他"),
                       0,
                       {},
                       {},
                       static_cast<int>(bars.Bars.size() - kShownGroupBars)};
        for (std::size_t i = kShownGroupBars; i < bars.Bars.size(); ++i) {
            rest.Amount += bars.Bars[i].Amount;
        }
        rest.Parts = {{kOthers, rest.Amount}};
        bars.Bars.resize(kShownGroupBars);
        bars.Bars.push_back(std::move(rest));
    }
    // The same name at several sites (every site has its 扫描一组): the site tells them apart.
    std::map<QString, int> names;
    // Counted before any label is changed, so that every bar of a repeated name gets its site, not
    // just some of them.
    for (const TGroupBar& bar : bars.Bars) {
        ++names[bar.Group];
    }
    for (TGroupBar& bar : bars.Bars) {
        if (bar.Rest == 0 && names[bar.Group] > 1) {
            // The site is asked for only if a lookup was given, as calling an empty std::function
            // throws. Failing a site the code is used, and with neither the label stays as it is.
            QString site = siteOf ? siteOf(bar.Code) : QString();
            if (site.isEmpty()) {
                site = bar.Code;
            }
            if (!site.isEmpty()) {
                bar.Group += QStringLiteral("（") + site + QStringLiteral("）");
            }
        }
    }
    return bars;
}

TCrossLabels LayOutCrossLabels(const QFontMetricsF& metrics, const QStringList& senders,
                               double columnWidth, double maxLength) {
    TCrossLabels labels;
    double longest = 0;
    for (const QString& name : senders) {
        longest = std::max(longest, metrics.horizontalAdvance(name));
    }
    // Side by side only if the longest name fits its column with 2 pixels to spare; Upright and
    // Step then keep their defaults.
    if (longest <= columnWidth - 2) {
        labels.Height = metrics.height() + 6;
        return labels;
    }
    labels.Upright = true;
    // Upright names need the font height across: 15 high over columns 6 wide gives every third
    // sender. At least 1, as paintCross advances its loop by this step.
    labels.Step = std::max(1, static_cast<int>(std::ceil(metrics.height() / columnWidth)));
    labels.Height = std::min(longest, maxLength) + 6;
    return labels;
}

// The order matters only for a sheet that fits both models: the cross table then wins.
TChartData ReadChart(const TGridSheet& sheet, const TGroupSiteOf& siteOf) {
    if (auto table = ReadCrossTable(sheet)) {
        return *table;
    }
    if (auto bars = ReadGroupBars(sheet, siteOf)) {
        return *bars;
    }
    return {};
}

std::vector<TChartHit> PaintChart(QPainter& painter, const QRectF& rect, const TChartData& chart,
                                  const QString& caption) {
    // Fills the whole rectangle first: the panel promises Qt an opaque paint, and the PNG's image
    // starts with undefined pixels.
    painter.fillRect(rect, Qt::white);
    const QRectF inner = rect.adjusted(10, 8, -10, -8);
    if (const auto* table = std::get_if<TCrossTable>(&chart)) {
        return paintCross(painter, inner, *table, caption);
    }
    if (const auto* bars = std::get_if<TGroupBars>(&chart)) {
        return paintBars(painter, inner, *bars, caption);
    }
    painter.setPen(Qt::darkGray);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("当前窗口的表格没有图表：图表用于班组统计和收派件票量统计"));
    return {};
}

void WriteChartPng(const TGridSheet& sheet, const QString& path, QSize size,
                   const TGroupSiteOf& siteOf) {
    // Read and checked before anything is painted, so a grid without a chart leaves no file
    // behind.
    const TChartData chart = ReadChart(sheet, siteOf);
    if (std::holds_alternative<std::monostate>(chart)) {
        throw Exception(gbk::fromQString(
            QStringLiteral("当前窗口的表格没有图表：请打开一个班组统计或收派件票量统计窗口。")));
    }
    QImage image(size, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved; painting must be finished by
        // then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), chart, sheet.Caption);
    }
    if (!image.save(path, "PNG")) {
        throw Exception(gbk::fromQString(
            QStringLiteral("无法写入图片 %1：请检查文件夹是否存在、是否可写。").arg(path)));
    }
}

TReportChartPanel::TReportChartPanel(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events come only while a button is held, and the hover texts would
    // not show.
    setMouseTracking(true);
    setMinimumWidth(320);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps its own model and caption, so a repaint needs neither the sheet nor siteOf again. The hit
// list changes only with the repaint that update schedules.
void TReportChartPanel::SetSheet(const TGridSheet& sheet, const TGroupSiteOf& siteOf) {
    chart_ = ReadChart(sheet, siteOf);
    caption_ = sheet.Caption;
    update();
}

void TReportChartPanel::Clear() {
    chart_ = {};
    caption_.clear();
    update();
}

void TReportChartPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted over the widget's own rectangle, so the hits are in the same coordinates as the
    // mouse position. An empty chart returns no hits, which also drops the old ones after Clear.
    hits_ = PaintChart(painter, QRectF(rect()), chart_, caption_);
}

void TReportChartPanel::mouseMoveEvent(QMouseEvent* event) {
    // The first match wins, so on an edge shared by two cells the one painted earlier is told.
    for (const TChartHit& hit : hits_) {
        if (hit.Rect.contains(event->position())) {
            QToolTip::showText(event->globalPosition().toPoint(), hit.Text, this);
            return;
        }
    }
    QToolTip::hideText();
}
