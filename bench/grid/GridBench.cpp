// The grid over 100,000, 1,000,000 and 4,000,000 rows, each case against a plain baseline:
// - opening the grid as the windows set theirs up (bind, show, first paint with a record count and
//   four footer sums), and the same grid without the sums, against a bare QTableView over a bare
//   model reading the same cells;
// - the footer sums themselves (TDataSet::SumFields over the four number fields) against the same
//   compensated sums in a loop over four plain column vectors;
// - the repaint after a title-click sort (the sort is not timed) against a repaint after nothing;
// - sorting by one and by two columns through title clicks, repainted, against std::stable_sort
//   of the same keys held beside their row numbers in one vector.
// The rows are built once per count and kept for the whole run. After the runs one line per case
// gives its ratio to its baseline (best of the repetitions with --benchmark_repetitions=N).
#include "bench/support/BenchRandom.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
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
    std::vector<std::string> Names;           // EMPLOYEE_NAME
    std::vector<double> Weights;              // SEND_WEIGHT
    std::vector<std::vector<double>> Numbers; // the four number fields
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
    rows->Numbers.assign(4, std::vector<double>());
    for (std::vector<double>& column : rows->Numbers) {
        column.reserve(static_cast<std::size_t>(count));
    }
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
        rows->Numbers[0].push_back(static_cast<double>(sendPiece));
        rows->Numbers[1].push_back(sendWeight);
        rows->Numbers[2].push_back(static_cast<double>(comePiece));
        rows->Numbers[3].push_back(comeWeight);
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

// The baseline of the open: a bare model that reads the same cells from the same dataset, in a
// bare table view of the same size.
class TPlainModel : public QAbstractTableModel {
public:
    explicit TPlainModel(const TDataSet* ds) : ds_(ds) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ds_->RecordCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ds_->FieldCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        const int f = index.column();
        return gbk::toQString(
            ValueToText(ds_->RowValue(index.row(), f), ds_->Fields(f)->DataType()));
    }

private:
    const TDataSet* ds_;
};

void BM_PlainTableOpen(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    for (auto _ : state) {
        state.PauseTiming();
        rows.DataSet.SetSort({});
        auto view = std::make_unique<QTableView>();
        view->resize(1000, 600);
        TPlainModel model(&rows.DataSet);
        state.ResumeTiming();
        view->setModel(&model);
        ShowAndPaint(view.get());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

// What the footers ask of the dataset: the four sums in one call.
void BM_SumFields(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    const std::vector<int> fields(std::begin(kSumFields), std::end(kSumFields));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rows.DataSet.SumFields(fields));
    }
}

// The same compensated sums in a loop over plain columns.
void BM_PlainColumnSums(benchmark::State& state) {
    const TBenchRows& rows = Rows(Count(state));
    for (auto _ : state) {
        std::vector<double> sums;
        for (const std::vector<double>& column : rows.Numbers) {
            double sum = 0;
            double lost = 0;
            for (const double x : column) {
                const double t = sum + x;
                lost += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
                sum = t;
            }
            sums.push_back(sum + lost);
        }
        benchmark::DoNotOptimize(sums.data());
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

// The baseline: the same repaint with nothing before it.
void BM_Repaint(benchmark::State& state) {
    TBenchRows& rows = Rows(Count(state));
    std::unique_ptr<TDBGridEh> grid = ShownGrid(rows);
    for (auto _ : state) {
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
BENCHMARK(BM_PlainTableOpen)->Apply(Counts);
BENCHMARK(BM_SumFields)->Apply(Counts);
BENCHMARK(BM_PlainColumnSums)->Apply(Counts);
// Each iteration sorts (untimed) before it repaints: a few iterations are enough.
BENCHMARK(BM_RepaintAfterSort)->Apply(Counts)->Iterations(16);
BENCHMARK(BM_Repaint)->Apply(Counts);
BENCHMARK(BM_SortByOneColumn)->Apply(Counts)->Iterations(3);
BENCHMARK(BM_SortByTwoColumns)->Apply(Counts)->Iterations(3);
BENCHMARK(BM_PlainSortByOne)->Apply(Counts)->Iterations(3);
BENCHMARK(BM_PlainSortByTwo)->Apply(Counts)->Iterations(3);

// Which case is measured against which.
constexpr std::pair<const char*, const char*> kBaselines[] = {
    {"BM_OpenGrid", "BM_PlainTableOpen"},        {"BM_OpenGridWithoutSums", "BM_PlainTableOpen"},
    {"BM_SumFields", "BM_PlainColumnSums"},      {"BM_RepaintAfterSort", "BM_Repaint"},
    {"BM_SortByOneColumn", "BM_PlainSortByOne"}, {"BM_SortByTwoColumns", "BM_PlainSortByTwo"},
};

// The console report, and each case's best time per iteration (milliseconds) by name and count.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const auto key = std::make_pair(run.run_name.function_name, run.run_name.args);
            const double t = run.GetAdjustedRealTime();
            const auto [it, added] = best.try_emplace(key, t);
            if (!added) {
                it->second = std::min(it->second, t);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::pair<std::string, std::string>, double> best;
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [name, baseline] : kBaselines) {
        for (const char* count : {"100000", "1000000", "4000000"}) {
            const auto it = reporter.best.find({name, count});
            const auto base = reporter.best.find({baseline, count});
            if (it != reporter.best.end() && base != reporter.best.end() && base->second > 0) {
                std::printf("%s/%s / %s: %.2f / %.2f ms = %.2fx\n", name, count, baseline,
                            it->second, base->second, it->second / base->second);
            }
        }
    }
    return 0;
}
