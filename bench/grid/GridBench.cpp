// The grid over 100,000, 1,000,000 and 4,000,000 rows, each case against the leanest plain program
// doing the same job:
// - opening the grid as the windows set theirs up (bind, show, first paint with a record count and
//   four footer sums), and the same grid without the sums, against a plain view that paints only
//   the rows in sight (with the sums: after one plain pass over the same columns);
// - the footer sums themselves (TDataSet::SumFields over the four number fields) against one exact
//   pass over plain column vectors (integers as int64, floats compensated);
// - the repaint after a title-click sort (the sort is not timed) against the same grid repainting
//   its cells (and the titles that show the sort) with no sort before;
// - sorting by one and by two columns through title clicks, repainted, against std::stable_sort
//   of the same keys held beside their row numbers in one vector.
// The rows are built once per count and kept for the whole run. After the runs one line per case
// gives its ratio to its baseline (medians, with the spread over --benchmark_repetitions=N).
#include "bench/support/BenchRandom.h"
#include "bench/support/BenchRatio.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridView.h"
#include "platform/ui/grid/VectorState.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 20240501;
constexpr int kSumFields[] = {2, 3, 4, 5}; // the number fields, as the footers sum them

// The rows of one count, as a dataset and as plain columns for the baselines.
struct TBenchRows {
    TClientDataSet DataSet;
    TDataSource Source;
    std::vector<std::string> Names;                   // EMPLOYEE_NAME
    std::vector<double> Weights;                      // SEND_WEIGHT
    std::vector<std::int64_t> SendPieces, ComePieces; // the number fields, as plain columns
    std::vector<double> SendWeights, ComeWeights;
};

TBenchRows& Rows(int count) {
    static std::map<int, std::unique_ptr<TBenchRows>> cache;
    std::unique_ptr<TBenchRows>& rows = cache[count];
    if (rows) {
        return *rows;
    }
    static const char* const names[] = {"Zhang", "Wang", "Li", "Liu", "Chen", "Yang", "Zhao"};
    rows = std::make_unique<TBenchRows>();
    TDataPacket p;
    p.Fields = {
        {"GROUP_CODE", TFieldType::ftString, 10}, {"EMPLOYEE_NAME", TFieldType::ftString, 20},
        {"SEND_PIECE", TFieldType::ftInteger, 0}, {"SEND_WEIGHT", TFieldType::ftFloat, 0},
        {"COME_PIECE", TFieldType::ftInteger, 0}, {"COME_WEIGHT", TFieldType::ftFloat, 0}};
    p.Rows.reserve(static_cast<std::size_t>(count));
    rows->Names.reserve(static_cast<std::size_t>(count));
    rows->Weights.reserve(static_cast<std::size_t>(count));
    TBenchRandom random(kSeed);
    for (int i = 0; i < count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "G%03d", random.Below(200));
        const std::string name = names[random.Below(7)];
        const auto sendPiece = static_cast<std::int64_t>(random.Below(50));
        const double sendWeight = random.Below(100000) / 100.0;
        const auto comePiece = static_cast<std::int64_t>(random.Below(40));
        const double comeWeight = random.Below(80000) / 100.0;
        p.Rows.push_back({std::string(code), name, sendPiece, sendWeight, comePiece, comeWeight});
        rows->Names.push_back(name);
        rows->Weights.push_back(sendWeight);
        rows->SendPieces.push_back(sendPiece);
        rows->SendWeights.push_back(sendWeight);
        rows->ComePieces.push_back(comePiece);
        rows->ComeWeights.push_back(comeWeight);
    }
    rows->DataSet.SetPacket(std::move(p));
    rows->Source.SetDataSet(&rows->DataSet);
    return *rows;
}

int Count(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

// A grid set up as the windows set theirs: two-level titles, two footer rows with a record
// count and (with sums) four sums, local sorting.
std::unique_ptr<TDBGridEh> MakeGrid(TClientDataSet& ds, bool sums = true) {
    auto grid = std::make_unique<TDBGridEh>();
    grid->SetOptions(grid->Options() | dgMultiSelect);
    grid->SetOptionsEh(grid->OptionsEh() | dghAutoSortMarking | dghMultiSortMarking |
                       dghRowHighlight);
    grid->SetSortLocal(true);
    grid->SumList()->SetActive(true);
    grid->SetUseMultiTitle(true);
    grid->SetFooterRowCount(2);
    const char* captions[] = {"Group",       "Employee",    "Send|Pieces",
                              "Send|Weight", "Come|Pieces", "Come|Weight"};
    for (int i = 0; i < 6; ++i) {
        TColumnEh* c = grid->Columns()->Add();
        c->SetFieldName(ds.Fields(i)->FieldName());
        c->Title()->SetCaption(captions[i]);
        c->Title()->SetTitleButton(true);
        c->SetWidth(90);
        TColumnFooterEh* label = c->Footers()->Add();
        label->SetValueType(fvtStaticText);
        label->SetValue(i == 0 ? "Rows" : "Total");
        TColumnFooterEh* figure = c->Footers()->Add();
        if (i == 0) {
            figure->SetValueType(fvtCount);
        } else if (i > 1 && sums) {
            figure->SetValueType(fvtSum);
        }
    }
    grid->Widget()->resize(1000, 600);
    return grid;
}

void ShowAndPaint(QWidget* widget) {
    widget->show();
    QApplication::processEvents();
    widget->repaint();
}

// One paint of the whole widget, then whatever else the events still ask (a second paint there
// would be a fault).
void RepaintNow(QWidget* widget) {
    widget->repaint();
    QApplication::processEvents();
}

// A grid bound to the rows, shown and painted once: where the cases that are not the open start.
std::unique_ptr<TDBGridEh> ShownGrid(TBenchRows& rows) {
    std::unique_ptr<TDBGridEh> grid = MakeGrid(rows.DataSet);
    grid->SetDataSource(&rows.Source);
    ShowAndPaint(grid->Widget());
    return grid;
}

// Grid open: bind, show, first paint; building and freeing the grid is not timed.
void OpenGrid(benchmark::State& state, bool sums) {
    TBenchRows& rows = Rows(Count(state));
    for (auto _ : state) {
        state.PauseTiming();
        rows.DataSet.SetSort({});
        std::unique_ptr<TDBGridEh> grid = MakeGrid(rows.DataSet, sums);
        state.ResumeTiming();
        grid->SetDataSource(&rows.Source);
        ShowAndPaint(grid->Widget());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}

void BM_OpenGrid(benchmark::State& state) {
    OpenGrid(state, true);
}

void BM_OpenGridWithoutSums(benchmark::State& state) {
    OpenGrid(state, false);
}

// The four footer sums in one exact pass over plain columns: the integers as int64, the floats
// compensated as Neumaier does. Qt's item views leave the vector registers in a state that slows
// such a pass; like the grid before its sums, the pass clears it first.
// One compensated step (Neumaier) on a sum and its lost part, both kept in registers.
inline void AddCompensated(double& sum, double& lost, double x) {
    const double t = sum + x;
    lost += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
}

std::array<double, 4> PlainSums(const TBenchRows& rows) {
    ClearUpperVectorState();
    std::int64_t sendPieces = 0, comePieces = 0;
    double sendWeight = 0, sendLost = 0, comeWeight = 0, comeLost = 0;
    const std::size_t n = rows.SendPieces.size();
    for (std::size_t i = 0; i < n; ++i) {
        sendPieces += rows.SendPieces[i];
        AddCompensated(sendWeight, sendLost, rows.SendWeights[i]);
        comePieces += rows.ComePieces[i];
        AddCompensated(comeWeight, comeLost, rows.ComeWeights[i]);
    }
    return {static_cast<double>(sendPieces), sendWeight + sendLost, static_cast<double>(comePieces),
            comeWeight + comeLost};
}

// The baseline of the open: a plain scroll area over the same dataset that draws the texts of the
// rows in sight (each cell's value made text as the grid makes it), with a title row and, when
// given, a footer row of sums; nothing is kept per row.
class TPlainRowsView : public QAbstractScrollArea {
public:
    TPlainRowsView(const TDataSet* ds, const std::array<double, 4>* sums) : ds_(ds), sums_(sums) {
        rowHeight_ = fontMetrics().height() + 4;
        verticalScrollBar()->setRange(0, std::max(0, ds_->RecordCount() - 1));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        const int width = 90;
        const int fields = ds_->FieldCount();
        int y = 0;
        for (int f = 0; f < fields; ++f) {
            painter.drawText(QRect(f * width, y, width, rowHeight_), Qt::AlignCenter,
                             gbk::toQString(ds_->Fields(f)->FieldName()));
        }
        const int footer = sums_ ? rowHeight_ : 0;
        const int last =
            std::min(ds_->RecordCount(), verticalScrollBar()->value() +
                                             (viewport()->height() - footer) / rowHeight_ - 1);
        for (int row = verticalScrollBar()->value(); row < last; ++row) {
            y += rowHeight_;
            for (int f = 0; f < fields; ++f) {
                painter.drawText(
                    QRect(f * width, y, width, rowHeight_), Qt::AlignLeft,
                    gbk::toQString(ValueToText(ds_->RowValue(row, f), ds_->Fields(f)->DataType())));
            }
        }
        if (sums_) {
            y = viewport()->height() - footer;
            for (std::size_t k = 0; k < sums_->size(); ++k) {
                painter.drawText(QRect(kSumFields[k] * width, y, width, rowHeight_), Qt::AlignRight,
                                 QString::number((*sums_)[k], 'f', 2));
            }
        }
    }

private:
    const TDataSet* ds_;
    const std::array<double, 4>* sums_;
    int rowHeight_;
};

// Baseline: a plain view painting only the rows in sight (with the sums, after one plain pass).
void PlainViewOpen(benchmark::State& state, bool sums) {
    TBenchRows& rows = Rows(Count(state));
    for (auto _ : state) {
        state.PauseTiming();
        rows.DataSet.SetSort({});
        std::array<double, 4> totals{};
        state.ResumeTiming();
        if (sums) {
            totals = PlainSums(rows);
        }
        auto view = std::make_unique<TPlainRowsView>(&rows.DataSet, sums ? &totals : nullptr);
        view->resize(1000, 600);
        ShowAndPaint(view.get());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_PlainViewOpen(benchmark::State& state) {
    PlainViewOpen(state, false);
}

void BM_PlainViewOpenWithSums(benchmark::State& state) {
    PlainViewOpen(state, true);
}

// What the footers ask of the dataset: the four sums in one call.
void BM_SumFields(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    const std::vector<int> fields(std::begin(kSumFields), std::end(kSumFields));
    for (auto _ : state) {
        ClearUpperVectorState(); // as the grid does before it asks
        benchmark::DoNotOptimize(rows.DataSet.SumFields(fields));
    }
}

// Baseline: one exact pass over the same columns as plain vectors.
void BM_PlainColumnSums(benchmark::State& state) {
    const TBenchRows& rows = Rows(Count(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainSums(rows));
    }
}

// The repaint after a title click on the employee column; the click (and its sort) is not timed.
void BM_RepaintAfterSort(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    std::unique_ptr<TDBGridEh> grid = ShownGrid(rows);
    for (auto _ : state) {
        state.PauseTiming();
        grid->TitleClick(1, TShiftState());
        state.ResumeTiming();
        RepaintNow(grid->Widget());
    }
    rows.DataSet.SetSort({});
}

// Baseline: the same grid repainting what a sort repaints (its cells, and the titles that mark the
// sort), with no sort before.
void BM_RepaintCells(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    std::unique_ptr<TDBGridEh> grid = ShownGrid(rows);
    for (auto _ : state) {
        grid->View()->viewport()->update();
        grid->View()->TitleHeader()->viewport()->update();
        RepaintNow(grid->Widget());
    }
}

// Title click on the employee column (a text with many equal values), repainted.
void BM_SortByOneColumn(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    std::unique_ptr<TDBGridEh> grid = ShownGrid(rows);
    for (auto _ : state) {
        grid->TitleClick(1, TShiftState());
        RepaintNow(grid->Widget());
    }
    rows.DataSet.SetSort({});
}

// Ctrl-click on the send weight after a click on the employee: two keys, repainted.
void BM_SortByTwoColumns(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    std::unique_ptr<TDBGridEh> grid = ShownGrid(rows);
    for (auto _ : state) {
        state.PauseTiming();
        grid->TitleClick(1, TShiftState());
        state.ResumeTiming();
        grid->TitleClick(3, TShiftState(ssCtrl));
        RepaintNow(grid->Widget());
    }
    rows.DataSet.SetSort({});
}

// The baselines of the sorts: the keys and row numbers side by side in one vector, stably sorted.
void BM_PlainSortByOne(benchmark::State& state) {
    const TBenchRows& rows = Rows(Count(state));
    struct TItem {
        std::string_view Name;
        int Row;
    };
    for (auto _ : state) {
        std::vector<TItem> items;
        items.reserve(rows.Names.size());
        for (std::size_t i = 0; i < rows.Names.size(); ++i) {
            items.push_back({rows.Names[i], static_cast<int>(i)});
        }
        std::stable_sort(items.begin(), items.end(),
                         [](const TItem& a, const TItem& b) { return a.Name < b.Name; });
        benchmark::DoNotOptimize(items.data());
    }
}

void BM_PlainSortByTwo(benchmark::State& state) {
    const TBenchRows& rows = Rows(Count(state));
    struct TItem {
        std::string_view Name;
        double Weight;
        int Row;
    };
    for (auto _ : state) {
        std::vector<TItem> items;
        items.reserve(rows.Names.size());
        for (std::size_t i = 0; i < rows.Names.size(); ++i) {
            items.push_back({rows.Names[i], rows.Weights[i], static_cast<int>(i)});
        }
        std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) {
            if (const int c = a.Name.compare(b.Name); c != 0) {
                return c < 0;
            }
            return a.Weight > b.Weight; // the second key descending
        });
        benchmark::DoNotOptimize(items.data());
    }
}

void Counts(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenGrid)->Apply(Counts);
BENCHMARK(BM_OpenGridWithoutSums)->Apply(Counts);
BENCHMARK(BM_PlainViewOpen)->Apply(Counts);
BENCHMARK(BM_PlainViewOpenWithSums)->Apply(Counts);
BENCHMARK(BM_SumFields)->Apply(Counts);
BENCHMARK(BM_PlainColumnSums)->Apply(Counts);
// Each iteration sorts (untimed) before it repaints: a few iterations are enough.
BENCHMARK(BM_RepaintAfterSort)->Apply(Counts)->Iterations(16);
BENCHMARK(BM_RepaintCells)->Apply(Counts);
BENCHMARK(BM_SortByOneColumn)->Apply(Counts)->Iterations(3);
BENCHMARK(BM_SortByTwoColumns)->Apply(Counts)->Iterations(3);
BENCHMARK(BM_PlainSortByOne)->Apply(Counts)->Iterations(3);
BENCHMARK(BM_PlainSortByTwo)->Apply(Counts)->Iterations(3);

// Which case is measured against which.
struct TBaseline {
    const char* Case;
    const char* Baseline;
    double Target;
};
constexpr TBaseline kBaselines[] = {
    {"BM_OpenGrid", "BM_PlainViewOpenWithSums", 1.3},
    {"BM_OpenGridWithoutSums", "BM_PlainViewOpen", 1.3},
    {"BM_SumFields", "BM_PlainColumnSums", 1.2},
    {"BM_RepaintAfterSort", "BM_RepaintCells", 1.3},
    {"BM_SortByOneColumn", "BM_PlainSortByOne", 1.3},
    {"BM_SortByTwoColumns", "BM_PlainSortByTwo", 1.3},
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [name, baseline, target] : kBaselines) {
        for (const char* count : {"/100000", "/1000000", "/4000000"}) {
            reporter.PrintRatio(std::string(name) + count + " / " + baseline,
                                std::string(name) + count, std::string(baseline) + count, target,
                                "ms");
        }
    }
    return 0;
}
