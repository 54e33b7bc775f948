
#include "platform/data/ClientDataSet.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridFooter.h"
#include "platform/ui/grid/GridHeader.h"
#include "platform/ui/grid/GridModel.h"
#include "platform/ui/grid/GridView.h"
#include "tests/support/Values.h"

#include <QApplication>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The order matters: QTY is field 1 and WEIGHT field 2, and the tests of the sum passes compare
// against these indexes.
std::vector<TFieldDef> Fields() {
    return {{"CODE", TFieldType::ftString, 10},
            {"QTY", TFieldType::ftInteger, 0},
            {"WEIGHT", TFieldType::ftFloat, 0}};
}

// Counts the rows the grid reads, to show it reads on demand.
class CountingDataSet : public TClientDataSet {
public:
    // Adds one to the count per value read, not per row, then hands on the base class's reference,
    // so the data itself is unchanged.
    const TValue& RowValue(int row, int fieldIndex) const override {
        ++reads;
        return TClientDataSet::RowValue(row, fieldIndex);
    }
    // Mutable because RowValue is const and still has to count.
    mutable long reads = 0;
};

// Gives each test a fresh grid of three columns over four rows, already shown, with multi-line
// titles, two footer rows, active sums, local sorting and multiple selection. The helpers click
// where a user would and read back what the dataset or the columns then hold.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds_ = std::make_unique<TClientDataSet>();
        // The values serve several tests: QTY has ties (2, 1, 2, 1) to show that sorting is
        // stable, and D has a null weight to show that sums skip it.
        ds_->SetPacket({Fields(),
                        {{S("A"), I(2), F(1.5)},
                         {S("B"), I(1), F(2.25)},
                         {S("C"), I(2), F(0)},
                         {S("D"), I(1), TValue()}}});
        source_ = std::make_unique<TDataSource>();
        source_->SetDataSet(ds_.get());
        grid_ = std::make_unique<TDBGridEh>();
        grid_->SetUseMultiTitle(true);
        grid_->SetFooterRowCount(2);
        grid_->SumList()->SetActive(true);
        grid_->SetSortLocal(true);
        grid_->SetOptions(grid_->Options() | dgMultiSelect);
        grid_->SetOptionsEh(grid_->OptionsEh() | dghAutoSortMarking | dghMultiSortMarking);
        // The bar splits a caption into title lines, so CODE and QTY stand under one shared
        // "Goods" heading.
        AddColumn("CODE", "Goods|Code");
        AddColumn("QTY", "Goods|Qty");
        AddColumn("WEIGHT", "Weight");
        grid_->SetDataSource(source_.get());
        grid_->Widget()->resize(500, 300);
        // The grid must be shown and its pending events handled before a test clicks: section
        // positions and row rectangles are only settled then.
        grid_->Widget()->show();
        QApplication::processEvents();
    }

    // Appends a column at the end with its title button on, so that a click on the title sorts by
    // it. It returns the column for further settings.
    TColumnEh* AddColumn(const char* field, const char* caption) {
        TColumnEh* c = grid_->Columns()->Add();
        c->SetFieldName(field);
        c->Title()->SetCaption(caption);
        c->Title()->SetTitleButton(true);
        return c;
    }

    // Reads by row number in the dataset's present order, so it shows the effect of a sort without
    // moving the cursor.
    std::vector<std::string> Values(const char* field) const {
        std::vector<std::string> out;
        const int f = ds_->FieldByName(field)->Index();
        for (int r = 0; r < ds_->RecordCount(); ++r) {
            out.push_back(ValueToText(ds_->RowValue(r, f), ds_->Fields(f)->DataType()));
        }
        return out;
    }

    // Lists the field name of each column in column order, hidden ones included, so a test can see
    // how columns were moved.
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (int i = 0; i < grid_->Columns()->Count(); ++i) {
            out.push_back(grid_->Columns()->Items(i)->FieldName());
        }
        return out;
    }

    // A click on a column's own title cell (the bottom line), as the user makes it.
    void ClickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        TGridHeaderView* h = grid_->HeaderView();
        // The middle of the section keeps clear of its edges, where a press would start a resize,
        // and four pixels above the bottom is below any shared heading.
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                       h->height() - 4);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, modifiers, p);
    }

    // Clicks the middle of the row's first cell, so CODE also becomes the current column. The row
    // must be in sight, as the point comes from its rectangle in the viewport.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        TGridView* v = grid_->View();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, modifiers,
                          v->visualRect(v->model()->index(row, 0)).center());
    }

    // Gives the codes of the marked rows in the order of the selection list. It has to move the
    // cursor to each bookmark to read the code, so it notes the place first and returns to it;
    // otherwise later checks of RecNo would see the move.
    std::vector<std::string> SelectedCodes() {
        std::vector<std::string> out;
        const TBookmark here = ds_->GetBookmark();
        for (int i = 0; i < grid_->SelectedRows()->Count(); ++i) {
            ds_->GotoBookmark(grid_->SelectedRows()->Items(i));
            out.push_back(ds_->FieldByName("CODE")->AsString());
        }
        ds_->GotoBookmark(here);
        return out;
    }

    std::unique_ptr<TClientDataSet> ds_;
    std::unique_ptr<TDataSource> source_;
    std::unique_ptr<TDBGridEh> grid_;
};

TEST_F(GridTest, NeighboursShareTheirHeadingAmongShownColumns) {
    const auto heading = [this](int pos) {
        return grid_->HeaderView()->Layout().CellAt(pos, 0)->Text.toStdString();
    };
    const TGridTitleLayout& layout = grid_->HeaderView()->Layout();
    ASSERT_EQ(layout.Levels, 2);
    // CellAt gives a pointer, so equality here means one and the same cell over both columns, not
    // just two cells with equal text.
    EXPECT_EQ(layout.CellAt(0, 0), layout.CellAt(1, 0));
    EXPECT_EQ(heading(0), "Goods");
    EXPECT_EQ(heading(2), "Weight");

    // A hidden column between them does not part them.
    TColumnEh* hidden = AddColumn("WEIGHT", "Other|X");
    hidden->SetVisible(false);
    // The order is now CODE, the hidden column, QTY, WEIGHT. Header sections count the hidden
    // column, which is section 1, while title layout positions count shown columns only, so
    // position 1 is QTY.
    hidden->SetIndex(1);
    EXPECT_TRUE(grid_->HeaderView()->isSectionHidden(1));
    EXPECT_EQ(grid_->HeaderView()->Layout().CellAt(0, 0),
              grid_->HeaderView()->Layout().CellAt(1, 0));

    // Moving Weight between them gives Goods twice.
    grid_->Columns()->Items(3)->SetIndex(1);
    EXPECT_EQ(heading(0), "Goods");
    // WEIGHT had become column 3 through the hidden one. Moved to index 1 it stands between CODE
    // and QTY among the shown columns, which splits the heading.
    EXPECT_EQ(heading(1), "Weight");
    EXPECT_EQ(heading(2), "Goods");
    EXPECT_NE(grid_->HeaderView()->Layout().CellAt(0, 0),
              grid_->HeaderView()->Layout().CellAt(2, 0));

    // Captions are GBK and show as Chinese.
    grid_->Columns()->Items(0)->Title()->SetCaption("发件确认|件数");
    EXPECT_EQ(grid_->HeaderView()->Layout().CellAt(0, 0)->Text, QString::fromUtf8(u8"发件确认"));
    EXPECT_EQ(grid_->HeaderView()->Layout().LeafOf(0)->Text, QString::fromUtf8(u8"件数"));
}

// Follows the footer figures through an edit, an append and a delete, each checked right after the
// post or delete, with no repaint asked for.
TEST_F(GridTest, FootersFollowEditsAppendsAndDeletes) {
    TColumnEh* code = grid_->Columns()->Items(0);
    TColumnEh* qty = grid_->Columns()->Items(1);
    TColumnEh* weight = grid_->Columns()->Items(2);
    TColumnFooterEh* f = code->Footers()->Add();
    f->SetValueType(fvtStaticText);
    f->SetValue("记录数");
    f->SetAlignment(taCenter);
    // The second footer added to a column belongs to the second footer row, so the count appears
    // in row 1 below the text in row 0.
    code->Footers()->Add()->SetValueType(fvtCount);
    qty->Footers()->Add(); // an empty first row
    qty->Footers()->Add()->SetValueType(fvtSum);
    weight->Footer()->SetValueType(fvtSum); // the single footer shows in the first row

    // Collects both footer rows of column 0, then of column 1, then of column 2, so the expected
    // lists read column by column.
    const auto footers = [this] {
        return std::vector<std::string>{grid_->FooterText(0, 0), grid_->FooterText(0, 1),
                                        grid_->FooterText(1, 0), grid_->FooterText(1, 1),
                                        grid_->FooterText(2, 0), grid_->FooterText(2, 1)};
    };
    using V = std::vector<std::string>;
    // Four records; 2 + 1 + 2 + 1 = 6 pieces; 1.5 + 2.25 + 0 = 3.75, with the null weight of D
    // adding nothing.
    EXPECT_EQ(footers(), (V{"记录数", "4", "", "6", "3.75", ""}));

    ds_->First();
    ds_->Edit();
    ds_->FieldByName("QTY")->SetAsInteger(10);
    ds_->Post();
    // A goes from 2 to 10, so the sum rises by 8, from 6 to 14.
    EXPECT_EQ(grid_->FooterText(1, 1), "14");

    ds_->Append();
    ds_->FieldByName("CODE")->SetAsString("E");
    ds_->FieldByName("QTY")->SetAsInteger(5);
    ds_->FieldByName("WEIGHT")->SetAsFloat(0.5);
    ds_->Post();
    // The new row adds one record, 5 pieces and 0.5 of weight: 14 + 5 = 19 and 3.75 + 0.5 = 4.25.
    EXPECT_EQ(footers(), (V{"记录数", "5", "", "19", "4.25", ""}));

    ds_->First();
    ds_->Delete();
    // The first row is A with its edited quantity: 19 - 10 = 9 and 4.25 - 1.5 = 2.75.
    EXPECT_EQ(footers(), (V{"记录数", "4", "", "9", "2.75", ""}));

    // Without the sum list the figures go, the texts stay.
    grid_->SumList()->SetActive(false);
    EXPECT_EQ(footers(), (V{"记录数", "", "", "", "", ""}));
}

TEST_F(GridTest, FooterRowsShowInTheFooterColour) {
    grid_->SetFooterColor(0xFFDDDD); // red 221, green 221, blue 255
    TGridFooterView* footer = grid_->FooterView();
    QApplication::processEvents();
    ASSERT_TRUE(footer->isVisible());
    // Two rows high, as the fixture sets, plus one pixel.
    EXPECT_EQ(footer->height(), 2 * footer->RowHeight() + 1);
    // The sample point lies just inside the left edge of the data area, past the indicator, and
    // near the top of the first footer row, clear of any text.
    const int x = grid_->View()->viewport()->geometry().x() + 2;
    EXPECT_EQ(footer->grab().toImage().pixelColor(x, 2), QColor(221, 221, 255));

    grid_->SetFooterRowCount(0);
    QApplication::processEvents();
    EXPECT_FALSE(footer->isVisible());
}

// Repainting the footer must use the sums already worked out, and only a change of data may bring
// a new pass over the rows.
TEST_F(GridTest, SumsAreComputedOncePerChangeNotPerPaint) {
    auto counting = std::make_unique<CountingDataSet>();
    std::vector<TRow> rows;
    for (int i = 0; i < 1000; ++i) {
        rows.push_back({S("X"), I(i), F(1)});
    }
    counting->SetPacket({Fields(), std::move(rows)});
    source_->SetDataSet(counting.get());
    grid_->Columns()->Items(1)->Footer()->SetValueType(fvtSum);
    grid_->FooterView()->repaint();
    // 0 + 1 + ... + 999 = 999 * 1000 / 2 = 499500.
    EXPECT_EQ(grid_->FooterText(1, 0), "499500");
    // Reading starts from here: a fresh sum of one column would take 1000 reads, ten times the
    // limit checked below.
    const long afterFirst = counting->reads;
    grid_->FooterView()->repaint();
    grid_->FooterView()->repaint();
    EXPECT_LT(counting->reads - afterFirst, 100); // only what the data area repaints, if anything

    counting->Edit();
    // The cursor is on the first row, so its 0 becomes 1000 and the sum grows by exactly that
    // much.
    counting->FieldByName("QTY")->SetAsInteger(1000); // was 0
    counting->Post();
    EXPECT_EQ(grid_->FooterText(1, 0), "500500");
    // The fixture's data source outlives this test's dataset, so it is pointed back at the
    // fixture's own before the local one is destroyed.
    source_->SetDataSet(ds_.get());
}

// Records each SumFields call, to show how often the footers walk the rows.
class SummingDataSet : public TClientDataSet {
public:
    // Notes which fields were asked for in one call, then lets the base class do the sum. One
    // entry is one pass, however many fields it covers.
    std::vector<double> SumFields(const std::vector<int>& fieldIndexes) const override {
        calls.push_back(fieldIndexes);
        return TClientDataSet::SumFields(fieldIndexes);
    }
    mutable std::vector<std::vector<int>> calls;
};

// The number of recorded calls shows when the kept sums are reused and when they are worked out
// again, and the contents show that both columns are always summed together.
TEST_F(GridTest, OnePassSumsEveryFooterAndASortKeepsTheSums) {
    auto ds = std::make_unique<SummingDataSet>();
    ds->SetPacket(
        {Fields(), {{S("A"), I(2), F(1.5)}, {S("B"), I(1), F(2.25)}, {S("C"), I(3), F(0.25)}}});
    source_->SetDataSet(ds.get());
    grid_->Columns()->Items(1)->Footer()->SetValueType(fvtSum);
    grid_->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    using Calls = std::vector<std::vector<int>>;
    const auto sums = [this] {
        return std::vector<std::string>{grid_->FooterText(1, 0), grid_->FooterText(2, 0)};
    };
    using V = std::vector<std::string>;

    // 2 + 1 + 3 = 6 and 1.5 + 2.25 + 0.25 = 4.
    EXPECT_EQ(sums(), (V{"6", "4"}));
    // Asking for the first footer summed fields 1 and 2 together, and the second was answered from
    // the same pass.
    EXPECT_EQ(ds->calls, (Calls{{1, 2}}));

    // Sorting by title click, by code and by a filter that happens to keep every row: the sums
    // stand for a reorder; a filter is a change of rows to the grid, so it sums again.
    ClickTitle(1);
    ds->SetSort({{"WEIGHT", true}});
    grid_->Widget()->repaint();
    EXPECT_EQ(sums(), (V{"6", "4"}));
    // Neither the title click nor the sort by code added a pass: the same rows in another order
    // have the same sums.
    EXPECT_EQ(ds->calls.size(), 1u);
    ds->SetFilter("QTY > 0");
    ds->SetFiltered(true);
    EXPECT_EQ(sums(), (V{"6", "4"}));
    // Setting the filter text and switching it on cost one pass between them, as the sums are
    // worked out when they are next asked for.
    EXPECT_EQ(ds->calls.size(), 2u);

    // Edits, appends and deletes after a sort still count.
    ds->First(); // WEIGHT descending: B first
    ds->Edit();
    // B goes from 1 to 11, so the sum rises from 6 to 16 before the post.
    ds->FieldByName("QTY")->SetAsInteger(11);
    EXPECT_EQ(sums(), (V{"16", "4"})); // the value being typed already counts
    ds->Post();
    EXPECT_EQ(sums(), (V{"16", "4"}));
    ds->Append();
    ds->FieldByName("QTY")->SetAsInteger(4);
    ds->FieldByName("WEIGHT")->SetAsFloat(1);
    ds->Post();
    // The appended row adds 4 and 1: 16 + 4 = 20 and 4 + 1 = 5.
    EXPECT_EQ(sums(), (V{"20", "5"}));
    // B is still first with the greatest weight, 2.25, so deleting it leaves 20 - 11 = 9 and 5 -
    // 2.25 = 2.75.
    ds->First();
    ds->Delete();
    EXPECT_EQ(sums(), (V{"9", "2.75"}));
    for (const std::vector<int>& call : ds->calls) {
        EXPECT_EQ(call, (std::vector<int>{1, 2})); // never one field at a time
    }
    source_->SetDataSet(ds_.get());
}

TEST(GridOnDemand, OpeningAMillionRowsReadsOnlyWhatShows) {
    auto ds = std::make_unique<CountingDataSet>();
    std::vector<TRow> rows(1000000, TRow{S("X"), I(1), F(2)});
    ds->SetPacket({Fields(), std::move(rows)});
    // Source and grid are declared after the dataset, so they are destroyed before it and never
    // point at a dataset that is gone.
    TDataSource source;
    source.SetDataSet(ds.get());
    TDBGridEh grid;
    grid.SetDataSource(&source);
    grid.Widget()->resize(600, 400);
    grid.Widget()->show();
    QApplication::processEvents();
    grid.View()->repaint();
    EXPECT_EQ(grid.View()->model()->rowCount(), 1000000);
    // Some reads prove that the grid really painted. The upper limit proves that it does not walk
    // the data: a pass over a single column would already take a million.
    EXPECT_GT(ds->reads, 0);
    EXPECT_LT(ds->reads, 3000);

    // The dataset's cursor and the view's current row follow each other.
    ds->SetRecNo(500000);
    // RecNo counts from 1 and view rows from 0, so record 500000 is row 499999.
    EXPECT_EQ(grid.View()->currentIndex().row(), 499999);
}

// Rows stand where their number puts them: the current row is scrolled into sight, a point maps
// back to its row, and the page, end and indicator gestures move the dataset's cursor.
TEST(GridOnDemand, RowsScrollAndMoveByTheirNumber) {
    auto ds = std::make_unique<TClientDataSet>();
    std::vector<TRow> rows;
    for (int i = 0; i < 100000; ++i) {
        // Each code holds its own row number, so all rows differ.
        rows.push_back({TValue("R" + std::to_string(i)), I(i), F(0)});
    }
    ds->SetPacket({Fields(), std::move(rows)});
    TDataSource source;
    source.SetDataSet(ds.get());
    TDBGridEh grid;
    grid.SetDataSource(&source);
    grid.Widget()->resize(400, 300);
    grid.Widget()->show();
    QApplication::processEvents();
    TGridView* view = grid.View();
    const QRect area = view->viewport()->rect();
    // A row counts as shown when both its left corners are inside the viewport, so a row cut off
    // at the bottom does not, and when the point at its middle maps back to the same row.
    const auto shown = [&](int row) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        return area.contains(r.topLeft()) && area.contains(r.bottomLeft()) &&
               view->indexAt(r.center()).row() == row;
    };
    // The steps below need room: the indicator click goes to the third row in sight, which must
    // exist.
    ASSERT_GT(view->VisibleRows(), 3);

    ds->SetRecNo(60001);
    EXPECT_TRUE(shown(60000));
    EXPECT_FALSE(shown(0));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown);
    // A page is as many records as the view has visible rows.
    EXPECT_EQ(ds->RecNo(), 60001 + view->VisibleRows());
    EXPECT_TRUE(shown(ds->RecNo() - 1));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds->RecNo(), 100000);
    EXPECT_TRUE(shown(99999));
    // The last page is full: the greatest top row is the row count less the visible rows.
    EXPECT_EQ(view->TopRow(), 100000 - view->VisibleRows()); // no empty space below the last
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(view->TopRow(), 0);

    // The wheel scrolls the rows, not the cursor; a click on the indicator takes that row.
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A delta of -120 is one notch of a usual wheel towards the user, which scrolls down. The
    // event is sent straight to the viewport, so no real pointer is needed.
    QApplication::sendEvent(view->viewport(), &wheel);
    const int top = view->TopRow();
    EXPECT_GT(top, 0);
    EXPECT_EQ(ds->RecNo(), 1);
    QWidget* indicator = nullptr;
    for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The indicator is a direct child of the view, and is found by its place: visible and
        // wholly to the left of the viewport.
        if (w->isVisible() && w->geometry().right() < view->viewport()->geometry().left()) {
            indicator = w;
        }
    }
    ASSERT_NE(indicator, nullptr);
    // Two row heights and two pixels down falls in the third row in sight, which is view row top +
    // 2 and so record top + 3.
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::NoModifier,
                      QPoint(3, view->RowHeight() * 2 + 2));
    EXPECT_EQ(ds->RecNo(), top + 3);
}

// Follows the sort keys through plain and Ctrl clicks, checking the row order, the title markers
// and the event each time.
TEST_F(GridTest, TitleClicksSortInMemory) {
    std::vector<int> clicked;
    grid_->OnTitleBtnClick = [&](TObject* sender, int col, TColumnEh* column) {
        EXPECT_EQ(sender, grid_.get());
        EXPECT_EQ(column, grid_->Columns()->Items(col));
        // The rows are sorted before the handler runs.
        const std::vector<TSortKey>& keys = ds_->Sort();
        // SortIndex counts from 1 in order of the keys, so the title's key is at rank - 1 in the
        // dataset's list.
        const int rank = column->Title()->SortIndex();
        // A failed ASSERT only leaves the handler, not the test. The click is then not recorded,
        // so the list of clicks checked later would come out short.
        ASSERT_GE(rank, 1);
        ASSERT_LE(rank, static_cast<int>(keys.size()));
        EXPECT_EQ(keys[static_cast<std::size_t>(rank - 1)].FieldName, column->FieldName());
        EXPECT_EQ(keys[static_cast<std::size_t>(rank - 1)].Descending,
                  column->Title()->SortMarker() == smUpEh);
        clicked.push_back(col);
        grid_->SelectedRows()->Clear(); // as the data view does
    };
    TColumnTitleEh* code = grid_->Columns()->Items(0)->Title();
    TColumnTitleEh* qty = grid_->Columns()->Items(1)->Title();
    using V = std::vector<std::string>;

    // The cursor starts on the last row, so that finding it on record 1 afterwards is the work of
    // the sort.
    ds_->Last();
    ClickTitle(1);
    EXPECT_EQ(Values("QTY"), (V{"1", "1", "2", "2"}));
    EXPECT_EQ(Values("CODE"), (V{"B", "D", "A", "C"})); // ties keep their order
    // The markers read this way: smDownEh stands for ascending and smUpEh for descending.
    EXPECT_EQ(qty->SortMarker(), smDownEh);
    EXPECT_EQ(ds_->RecNo(), 1); // the sort moves to the first row

    ClickTitle(1);
    EXPECT_EQ(Values("QTY"), (V{"2", "2", "1", "1"}));
    EXPECT_EQ(qty->SortMarker(), smUpEh);

    // Ctrl adds a key; a second Ctrl-click turns it round.
    ClickTitle(0, Qt::ControlModifier);
    // QTY stays the first key, descending, so A and C (2) come before B and D (1), and CODE orders
    // the rows only within each pair.
    EXPECT_EQ(Values("CODE"), (V{"A", "C", "B", "D"}));
    EXPECT_EQ(code->SortIndex(), 2);
    ClickTitle(0, Qt::ControlModifier);
    // Only CODE turned round: each pair is reversed, while the pairs stay where they were.
    EXPECT_EQ(Values("CODE"), (V{"C", "A", "D", "B"}));
    EXPECT_EQ(qty->SortMarker(), smUpEh);

    // A plain click leaves that column the only key.
    ClickTitle(0);
    EXPECT_EQ(ds_->Sort().size(), 1u);
    EXPECT_EQ(qty->SortMarker(), smNoneEh);
    EXPECT_EQ(Values("CODE"), (V{"A", "B", "C", "D"})); // was descending: now ascending
    // One event per click with the column's index, Ctrl clicks included.
    EXPECT_EQ(clicked, (std::vector<int>{1, 1, 0, 0, 0}));

    // No title button, no sort and no event; the heading shared by two columns is no button.
    grid_->Columns()->Items(1)->Title()->SetTitleButton(false);
    ClickTitle(1);
    TGridHeaderView* h = grid_->HeaderView();
    // Three pixels below the top edge lies in the heading line, above the columns' own titles.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(1) + 5, 3));
    EXPECT_EQ(clicked.size(), 5u);
    EXPECT_EQ(ds_->Sort().size(), 1u);
}

// Covers marking rows by Ctrl, Shift, plain click and arrow keys, then checks that the marks stay
// with their records when the rows are sorted.
TEST_F(GridTest, SelectedRowsAreBookmarksThatATitleClickClears) {
    grid_->OnTitleBtnClick = [this](TObject*, int, TColumnEh*) { grid_->SelectedRows()->Clear(); };
    ClickRow(0, Qt::ControlModifier);
    ClickRow(2, Qt::ControlModifier);
    EXPECT_EQ(SelectedCodes(), (std::vector<std::string>{"A", "C"}));
    // A Ctrl click also moves the cursor to the clicked row.
    EXPECT_EQ(ds_->RecNo(), 3);
    ClickRow(2, Qt::ControlModifier); // toggles off
    ClickRow(3, Qt::ShiftModifier);   // from the last Ctrl-click on
    // The Ctrl click that took C off still made it the starting point, so the Shift click marks C
    // and D again and adds them to A.
    EXPECT_EQ(SelectedCodes(), (std::vector<std::string>{"A", "C", "D"}));
    ClickRow(1);
    EXPECT_EQ(grid_->SelectedRows()->Count(), 0); // a plain click clears
    QTest::keyClick(grid_->View(), Qt::Key_Down, Qt::ShiftModifier);
    // The plain click on B set the start, and Shift with Down extends from there by one row.
    EXPECT_EQ(SelectedCodes(), (std::vector<std::string>{"B", "C"}));
    QTest::keyClick(grid_->View(), Qt::Key_Down);
    EXPECT_EQ(grid_->SelectedRows()->Count(), 0);

    ClickRow(0, Qt::ControlModifier);
    ClickRow(3, Qt::ControlModifier);
    // Sorting by code keeps the marks on their rows, shown where the rows now stand.
    grid_->SetOptionsEh(grid_->OptionsEh() & ~TGridOptionsEh(dghAutoSortMarking));
    ds_->SetSort({{"CODE", true}});
    // The list still gives A before D, although D now stands first in the grid.
    EXPECT_EQ(SelectedCodes(), (std::vector<std::string>{"A", "D"}));
    EXPECT_TRUE(grid_->View()->IsRowSelected(0)); // D
    EXPECT_TRUE(grid_->View()->IsRowSelected(3)); // A
    EXPECT_FALSE(grid_->View()->IsRowSelected(1));

    grid_->SetOptionsEh(grid_->OptionsEh() | dghAutoSortMarking);
    ClickTitle(1);
    // The click sorts and then calls the handler set at the start of the test, which clears the
    // marks.
    EXPECT_EQ(grid_->SelectedRows()->Count(), 0);
}

// Checks both directions: what the user drags in the header shows in the columns, and what code
// sets on the columns shows in the header.
TEST_F(GridTest, ColumnsReadBackTheUsersMovesAndWidths) {
    TGridHeaderView* h = grid_->HeaderView();
    using V = std::vector<std::string>;

    // The user drags the first column's title past the last.
    const QPoint from(h->sectionViewportPosition(0) + 10, h->height() - 4);
    const QPoint to(h->sectionViewportPosition(2) + h->sectionSize(2) - 5, h->height() - 4);
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // A short first move starts the drag before the pointer goes on to its target.
    QTest::mouseMove(h->viewport(), from + QPoint(20, 0));
    QTest::mouseMove(h->viewport(), to);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(Captions(), (V{"QTY", "WEIGHT", "CODE"}));
    EXPECT_EQ(h->visualIndex(2), 2); // the header stays in the columns' order
    EXPECT_EQ(grid_->Model()->CellText(0, 2), "A");
    EXPECT_TRUE(ds_->Sort().empty()); // a drag is no click

    // The user drags the right edge of the first column.
    const int edge = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
    // The press is on the last pixel of the section, where it takes hold of the edge and resizes
    // instead of moving or sorting.
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, 5));
    QTest::mouseMove(h->viewport(), QPoint(edge + 20, 5));
    QTest::mouseMove(h->viewport(), QPoint(edge + 40, 5));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 40, 5));
    // The width grows by the whole distance from the press, 40, not by the sum of both moves.
    EXPECT_EQ(grid_->Columns()->Items(0)->Width(), kDefaultColumnWidth + 40);

    // And code sets them the other way.
    grid_->Columns()->Items(2)->SetWidth(90);
    EXPECT_EQ(h->sectionSize(2), 90);
    grid_->Columns()->Items(2)->SetIndex(0);
    EXPECT_EQ(Captions(), (V{"CODE", "QTY", "WEIGHT"}));
    // The width of 90 belongs to the column and moves with it from place 2 to place 0.
    EXPECT_EQ(h->sectionSize(0), 90);
    EXPECT_EQ(h->sectionSize(1), kDefaultColumnWidth + 40);
    grid_->Columns()->Items(1)->SetVisible(false);
    EXPECT_TRUE(h->isSectionHidden(1));
    // Qt gives a hidden section the size 0, yet the column still reports the width it had.
    EXPECT_EQ(grid_->Columns()->Items(1)->Width(), kDefaultColumnWidth + 40);
}

TEST_F(GridTest, ColumnsRebuiltAtRunTime) {
    grid_->Columns()->Clear();
    EXPECT_EQ(grid_->Columns()->Count(), 0);
    TColumnEh* c = grid_->Columns()->Add();
    c->SetFieldName("code"); // field names match without regard to case
    c->Title()->SetCaption("Centre");
    c->SetWidth(80);
    c->Footers()->Add()->SetValueType(fvtStaticText);
    c->Footers()->Items(0)->SetValue("Total");
    c->Footers()->Add()->SetValueType(fvtCount);
    AddColumn("WEIGHT", "North|Weight")->SetWidth(40);
    AddColumn("QTY", "North|Pieces")->SetWidth(40);
    EXPECT_EQ(grid_->Model()->columnCount(), 3);
    EXPECT_EQ(grid_->Model()->CellText(1, 0), "B");
    EXPECT_EQ(grid_->HeaderView()->sectionSize(0), 80);
    EXPECT_EQ(grid_->FooterText(0, 0), "Total");
    EXPECT_EQ(grid_->FooterText(0, 1), "4");
    // The cell above shown column 2 begins at column 1: "North" covers both columns.
    EXPECT_EQ(grid_->HeaderView()->Layout().CellAt(2, 0)->First, 1);
    // Valid indexes end at count - 1, so 3 of three columns and 2 of two footers must throw.
    EXPECT_THROW(grid_->Columns()->Items(3), Exception);
    EXPECT_THROW(c->Footers()->Items(2), Exception);
}

TEST_F(GridTest, CursorFollowsClicksOnlyWhileEnabled) {
    ds_->SetRecNo(2);
    EXPECT_EQ(grid_->View()->currentIndex().row(), 1);
    ClickRow(3);
    EXPECT_EQ(ds_->RecNo(), 4);

    grid_->SetEnabled(false);
    EXPECT_FALSE(grid_->View()->isEnabled());
    // A disabled widget gets no mouse input from Qt, so the cursor has to stay on record 4.
    ClickRow(0);
    EXPECT_EQ(ds_->RecNo(), 4);

    grid_->SetEnabled(true);
    ClickRow(0);
    EXPECT_EQ(ds_->RecNo(), 1);
    QTest::keyClick(grid_->View(), Qt::Key_Down);
    EXPECT_EQ(ds_->RecNo(), 2);
}

TEST_F(GridTest, TypingFindsTheRowByTheCurrentColumn) {
    grid_->SetOptionsEh(grid_->OptionsEh() | dghIncSearch);
    // The new rows come through the data source already linked, so the grid needs no other step to
    // show them.
    ds_->SetPacket(
        {Fields(), {{S("AB"), I(1), F(0)}, {S("BA"), I(2), F(0)}, {S("BC"), I(3), F(0)}}});
    ClickRow(0);
    // The letters add up to one search text: "b" would stop at BA, "bc" goes on to BC. Case makes
    // no difference.
    QTest::keyClicks(grid_->View(), "bc");
    EXPECT_EQ(ds_->FieldByName("CODE")->AsString(), "BC");
    QTest::keyClicks(grid_->View(), "x"); // no row starts so: the cursor stays
    EXPECT_EQ(ds_->RecNo(), 3);
    ClickRow(0); // a move starts a new search
    // Had the earlier letters been kept, the search would be for "bcxb" and find nothing.
    QTest::keyClicks(grid_->View(), "b");
    EXPECT_EQ(ds_->FieldByName("CODE")->AsString(), "BA");
}

TEST_F(GridTest, AGridWithoutColumnsShowsEveryField) {
    TDBGridEh plain;
    plain.SetDataSource(source_.get());
    ASSERT_EQ(plain.Model()->columnCount(), 3);
    EXPECT_EQ(plain.Model()->Caption(1), "QTY");
    EXPECT_EQ(plain.Model()->CellText(1, 2), "2.25");
    EXPECT_EQ(plain.Columns()->Count(), 0);
    ds_->Close();
    EXPECT_EQ(plain.Model()->columnCount(), 0);
    EXPECT_EQ(grid_->Model()->rowCount(), 0);
}
// A double click on a title's right border fits the column to its widest text: cells, title and
// footers; a cell whose text is cut tells it whole in a tip.
TEST_F(GridTest, ADoubleClickOnTheBorderFitsTheColumnAndCutTextsShowInATip) {
    ds_->Edit();
    ds_->FieldByName("CODE")->SetAsString("WWWWWWWWWW");
    ds_->Post();
    TColumnFooterEh* footer = grid_->Columns()->Items(1)->Footers()->Add();
    footer->SetValueType(fvtStaticText);
    footer->SetValue("a footer longer than its column");
    TGridHeaderView* h = grid_->HeaderView();
    const QFontMetrics cells = grid_->View()->fontMetrics();
    const QFontMetrics footers = grid_->FooterView()->fontMetrics();
    const QFontMetrics titles = h->fontMetrics();

    const int edge = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(edge, h->height() - 4));
    const int fitted = grid_->Columns()->Items(0)->Width();
    EXPECT_GE(fitted, cells.horizontalAdvance("WWWWWWWWWW") + 2 * grid_->View()->CellTextMargin());
    EXPECT_LE(fitted, cells.horizontalAdvance("WWWWWWWWWW") + 12) << "fits, no more";
    EXPECT_EQ(h->sectionSize(0), fitted);
    EXPECT_GE(grid_->FitWidth(1), footers.horizontalAdvance("a footer longer than its column") + 6);
    grid_->Columns()->Items(2)->Title()->SetCaption("A title wider than any weight");
    EXPECT_GE(grid_->FitWidth(2), titles.horizontalAdvance("A title wider than any weight") + 6);

    const auto tipAt = [&](int column) {
        QToolTip::hideText();
        QApplication::processEvents();
        TGridView* v = grid_->View();
        const QPoint at = v->visualRect(v->model()->index(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), QString()) << "the fitted text shows whole";
    grid_->Columns()->Items(0)->SetWidth(30);
    EXPECT_EQ(tipAt(0), QString("WWWWWWWWWW"));
}

// The grid draws plain cells' texts itself; they look as Qt's item painting draws them: a view
// whose style goes by another name sends every cell through that painting, and shows the same
// pixels (left, right and centred texts, one cut to fit, Chinese, empty, several lines; the current
// and the selected rows; enabled and disabled).
TEST_F(GridTest, PlainCellsLookAsTheStylesItemPaintingDrawsThem) {
    ds_->SetPacket({Fields(),
                    {{S("A text far wider than its column"), I(-12), F(1234567.125)},
                     {S("张三丰"), I(7), F(0.5)},
                     {S(""), I(1), TValue()},
                     {S("两行\n文字"), I(22), F(3)},
                     {S("Li"), I(0), F(-2.75)}}});
    grid_->Columns()->Items(0)->SetWidth(70);
    grid_->Columns()->Items(1)->SetAlignment(taCenter);
    grid_->Columns()->Items(2)->SetDisplayFormat("#,##0.00");
    grid_->SelectedRows()->Select(ds_->RowBookmark(3), true);
    ds_->SetRecNo(2);
    TGridView* view = grid_->View();
    const auto shot = [view] {
        QApplication::processEvents();
        return view->grab().toImage();
    };
    const QImage lean = shot();
    grid_->Widget()->setEnabled(false);
    const QImage leanDisabled = shot();
    grid_->Widget()->setEnabled(true);

    auto* reference = new QProxyStyle(QStyleFactory::create("fusion"));
    reference->setParent(view);
    view->setStyle(reference);
    EXPECT_EQ(shot(), lean);
    grid_->Widget()->setEnabled(false);
    EXPECT_EQ(shot(), leanDisabled);
    EXPECT_NE(lean, leanDisabled) << "the disabled colours show";
}

// The designs give their widths for the 9-point 宋体: a six-digit money total, an eight-digit
// group code and a five-digit weight fit them.
TEST(GridFont, TheDesignsNumbersFitTheirWidths) {
    TClientDataSet data;
    data.SetPacket({{{"MONEY", TFieldType::ftString, 12},
                     {"CODE", TFieldType::ftString, 12},
                     {"WEIGHT", TFieldType::ftString, 12}},
                    {{S("198397.00"), S("10200101"), S("12345")}}});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGridEh grid;
    grid.Font()->SetName("\xcb\xce\xcc\xe5"); // 宋体
    grid.Font()->SetHeight(-12);
    for (const char* field : {"MONEY", "CODE", "WEIGHT"}) {
        TColumnEh* column = grid.Columns()->Add();
        column->SetFieldName(field);
        column->Title()->SetCaption("x");
    }
    grid.SetDataSource(&source);
    const struct {
        int Column;
        int DesignWidth;
    } cases[] = {{0, 70}, {1, 80}, {2, 40}};
    for (const auto& c : cases) {
        EXPECT_LE(grid.FitWidth(c.Column), c.DesignWidth) << c.Column;
    }
}

} // namespace
