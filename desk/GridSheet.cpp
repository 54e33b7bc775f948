/*
 * Reads a grid into a plain TGridSheet that no longer depends on the grid. ReadGridSheet takes the
 * visible columns, the cells and the footers, keeping for each cell the text shown and, where
 * there is one, the number behind that text. ReadWindowSheet adds the window's caption and, if the
 * window has a query button, a criteria line. QueryCriteria builds that line by walking the
 * window's controls and pairing each filled input with its label. Columns, row cells and footer
 * cells share the same positions, which leave out hidden columns.
 */
#include "desk/GridSheet.h"
#include "desk/RowCommands.h"

#include "platform/data/DataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <variant>

namespace {

// Empty for anything but an integer or a floating value, so texts and nulls give no number.
std::optional<double> numberOf(const TValue& value, TFieldType type) {
    if (type == TFieldType::ftDateTime) {
        return std::nullopt; // a day count, shown as a date
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    return std::nullopt;
}

// A column object decides by its own setting, even for numbers; the field's type matters only
// where the grid has no column object.
Qt::Alignment alignmentOf(const TColumnEh* column, bool numeric) {
    if (!column) {
        return numeric ? Qt::AlignRight : Qt::AlignLeft;
    }
    switch (column->Alignment()) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

// Shown on screen: the control and every parent up to the window are visible.
bool shown(const TControl* control, const TForm* window) {
    // Stops before the window itself, whose own visibility is not asked.
    for (const TControl* c = control; c && c != window; c = c->Parent()) {
        if (!c->Visible()) {
            return false;
        }
    }
    return true;
}

// A control counts as inside itself.
bool inside(const TControl* control, const TControl* container) {
    for (const TControl* o = control; o; o = o->Parent()) {
        if (o == container) {
            return true;
        }
    }
    return false;
}

QString labelText(const TLabel* label) {
    return gbk::toQString(label->Caption()).simplified().remove(' ').remove(QChar(0x3000));
}

// The label naming a control: the one whose FocusControl it is, else the nearest label on the
// same parent that ends left of it on the same line.
const TLabel* labelOf(const TControl* control, const std::vector<const TLabel*>& labels) {
    // A FocusControl match returns at once, even if a nearer label was seen before. Otherwise the
    // smallest gap wins, and the first label on a tie.
    const TLabel* best = nullptr;
    int bestGap = 1 << 30;
    const int middle = control->Top() + control->Height() / 2;
    for (const TLabel* label : labels) {
        if (label->FocusControl == control) {
            return label;
        }
        if (label->Parent() != control->Parent()) {
            continue;
        }
        // A label at 10 with width 50 and a control at 70 have a gap of 10. Down to -4 is
        // accepted, so a label may overlap its control slightly; a label to the right gives a
        // larger negative gap and is refused. The vertical centres may differ by up to 12 pixels.
        const int gap = control->Left() - (label->Left() + label->Width());
        const int drift = std::abs(label->Top() + label->Height() / 2 - middle);
        if (gap >= -4 && drift <= 12 && gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    return best;
}

// Depth first, each control before its children and in the parent's order. Hidden controls are
// visited too, so the visitor has to filter them.
template <class Visit> void walkControls(const TWinControl* parent, const Visit& visit) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        visit(c);
        if (auto* w = qobject_cast<TWinControl*>(c)) {
            walkControls(w, visit);
        }
    }
}

} // namespace

// The result is a position in Columns, not a column number of the grid's model; the two differ
// once a column is hidden.
int TGridSheet::ColumnIndex(const QString& fieldName) const {
    for (int i = 0; i < static_cast<int>(Columns.size()); ++i) {
        if (Columns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Only the end of the title counts, so "总金额" is covered by "金额".
bool IsMoneyTitle(const QString& leaf) {
    const QString t = leaf.trimmed();
    return t.endsWith(QStringLiteral("单价")) || t.endsWith(QStringLiteral("金额"));
}

// Pads as well as rounds: 12.5 gives "12.50".
QString MoneyText(double value) {
    return QString::fromStdString(FormatFloat("0.00", value));
}

TGridSheet ReadGridSheet(TDBGridEh* grid, const std::vector<int>* rows) {
    TGridSheet sheet;
    TGridModel* model = grid->Model();
    // Null while the model is inactive; the sheet then has texts but no numbers in its rows.
    TDataSet* dataSet = model->Active() ? model->DataSet() : nullptr;
    // Maps sheet positions to model columns. With model column 1 of three hidden it is {0, 2}, so
    // sheet column 1 reads model column 2. Rows and footers both loop over it, which keeps them in
    // line with sheet.Columns.
    std::vector<int> cols;
    std::vector<QString> captions;
    for (int col = 0; col < model->columnCount(); ++col) {
        if (!model->Visible(col)) {
            continue;
        }
        cols.push_back(col);
        const TColumnEh* column = model->Column(col);
        TSheetColumn c;
        if (column) {
            c.FieldName = gbk::toQString(column->FieldName());
        } else if (dataSet && model->FieldIndex(col) >= 0) {
            c.FieldName = gbk::toQString(dataSet->Fields(model->FieldIndex(col))->FieldName());
        }
        c.Caption = model->Caption(col);
        // The part after the last bar; a caption without a bar is its own leaf.
        c.Leaf = c.Caption.section('|', -1);
        c.Width = model->Width(col);
        c.Money = IsMoneyTitle(grid->UseMultiTitle() ? c.Leaf : c.Caption);
        const int f = model->FieldIndex(col);
        const bool numeric = dataSet && f >= 0 &&
                             (dataSet->Fields(f)->DataType() == TFieldType::ftInteger ||
                              dataSet->Fields(f)->DataType() == TFieldType::ftFloat);
        c.Align = alignmentOf(column, numeric);
        sheet.Columns.push_back(c);
        captions.push_back(c.Caption);
    }
    sheet.Titles = BuildTitleLayout(captions, grid->UseMultiTitle());

    std::vector<int> all;
    // Without a selection, rows is pointed at a local list of all model rows, so one loop serves
    // both cases. A given list is followed in its order, and duplicates are repeated.
    if (!rows) {
        all.resize(static_cast<std::size_t>(model->rowCount()));
        for (int r = 0; r < model->rowCount(); ++r) {
            all[static_cast<std::size_t>(r)] = r;
        }
        rows = &all;
    }
    for (const int row : *rows) {
        std::vector<TSheetCell> cells;
        cells.reserve(cols.size());
        for (const int col : cols) {
            TSheetCell cell{model->CellText(row, col), std::nullopt};
            const int f = model->FieldIndex(col);
            // A row beyond the dataset's records keeps its text only; asking the dataset for its
            // value would run out of range.
            if (dataSet && f >= 0 && row < dataSet->RecordCount()) {
                cell.Number = numberOf(dataSet->RowValue(row, f), dataSet->Fields(f)->DataType());
                // The number as the cell shows it (money in cents, a weight without the noise
                // of a sum such as 9.619999999999999), not the float behind it.
                const TColumnEh* column = model->Column(col);
                // A display format takes precedence. Without one, a floating value is read back
                // from the cell's text, and stays as stored if that text does not parse. Integers
                // without a format need no such step.
                if (cell.Number && column && !column->DisplayFormat().empty()) {
                    cell.Number = ShownValue(column->DisplayFormat(), *cell.Number);
                } else if (cell.Number && dataSet->Fields(f)->DataType() == TFieldType::ftFloat) {
                    bool ok = false;
                    const double shown = QLocale::c().toDouble(cell.Text, &ok);
                    if (ok) {
                        cell.Number = shown;
                    }
                }
            }
            cells.push_back(cell);
        }
        sheet.Rows.push_back(std::move(cells));
    }

    bool anyFooter = false;
    std::vector<std::vector<TSheetCell>> footers;
    for (int line = 0; line < grid->FooterRowCount(); ++line) {
        std::vector<TSheetCell> cells;
        for (const int col : cols) {
            TSheetCell cell{gbk::toQString(grid->FooterText(col, line)), std::nullopt};
            const TColumnEh* column = model->Column(col);
            const TColumnFooterEh* footer = column ? column->FooterForRow(line) : nullptr;
            // Only sums and counts become numbers; a fixed footer text that happens to look like
            // one stays text.
            if (footer && (footer->ValueType() == fvtSum || footer->ValueType() == fvtCount)) {
                // The figure as the footer shows it: a sum of the amounts as shown.
                bool ok = false;
                // Group separators go first: "1,234.50" is read as 1234.5.
                const double value = QLocale::c().toDouble(QString(cell.Text).remove(','), &ok);
                if (ok) {
                    cell.Number = value;
                }
            }
            anyFooter = anyFooter || !cell.Text.isEmpty();
            cells.push_back(cell);
        }
        footers.push_back(std::move(cells));
    }
    // If all footer cells are blank, Footers stays empty and no blank lines are printed. One text
    // is enough to keep all lines, so that their order stays as in the grid.
    if (anyFooter) {
        sheet.Footers = std::move(footers);
    }
    return sheet;
}

QString QueryCriteria(TForm* window, TDBGridEh* grid) {
    // The grid's frame holds nothing the user chose.
    const TControl* gridFrame =
        grid->Parent() ? static_cast<const TControl*>(grid->Parent()) : grid;
    // Labels and inputs are collected first and paired afterwards, because a label may come after
    // its control in the walk.
    std::vector<const TLabel*> labels;
    std::vector<TControl*> inputs;
    walkControls(window, [&](TControl* c) {
        if (!shown(c, window) || inside(c, gridFrame)) {
            return;
        }
        if (auto* label = qobject_cast<TLabel*>(c)) {
            labels.push_back(label);
        } else if (qobject_cast<TEdit*>(c) || qobject_cast<TComboBox*>(c) ||
                   qobject_cast<TDBLookupComboboxEh*>(c) || qobject_cast<TDBDateTimeEditEh*>(c) ||
                   qobject_cast<TCheckBox*>(c)) {
            inputs.push_back(c);
        }
    });
    QStringList parts;
    for (TControl* c : inputs) {
        // A check box carries its own caption, so it needs no label; an unticked one adds nothing.
        if (auto* box = qobject_cast<TCheckBox*>(c)) {
            if (box->Checked()) {
                parts << gbk::toQString(box->Caption()).simplified();
            }
            continue;
        }
        const QString text = gbk::toQString(c->Text()).simplified();
        if (text.isEmpty()) {
            continue;
        }
        const TLabel* label = labelOf(c, labels);
        // An input without a matching label still appears, with its bare text.
        parts << (label ? labelText(label) + QStringLiteral("：") + text : text);
    }
    // Two spaces separate the parts, since simplified() leaves no more than single ones within a
    // value.
    return parts.join(QStringLiteral("  "));
}

TGridSheet ReadWindowSheet(TForm* window, TDBGridEh* grid) {
    // Without a window, caption and criteria stay empty.
    TGridSheet sheet = ReadGridSheet(grid);
    if (window) {
        sheet.Caption = gbk::toQString(window->Caption());
        // A window without a query (the group window) has no criteria: its edits show the
        // current row.
        if (desk::QueryButtonOf(window)) {
            sheet.Criteria = QueryCriteria(window, grid);
        }
    }
    return sheet;
}
