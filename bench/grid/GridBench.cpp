// The grid over 1,000,000 rows: making the rows (reported on its own), opening the grid (binding
// and showing it, footers with sums included) and sorting it by one and by two columns through
// title clicks.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <random>

namespace {
constexpr int kRows = 1000000;

TDataPacket MakeRows(int count) {
    static const char* const names[] = {"Zhang", "Wang", "Li", "Liu", "Chen", "Yang", "Zhao"};
    TDataPacket p;
    p.Fields = {
        {"GROUP_CODE", TFieldType::ftString, 10}, {"EMPLOYEE_NAME", TFieldType::ftString, 20},
        {"SEND_PIECE", TFieldType::ftInteger, 0}, {"SEND_WEIGHT", TFieldType::ftFloat, 0},
        {"COME_PIECE", TFieldType::ftInteger, 0}, {"COME_WEIGHT", TFieldType::ftFloat, 0}};
    p.Rows.reserve(static_cast<std::size_t>(count));
    std::mt19937 random(20240501);
    const auto next = [&random](int range) {
        return std::uniform_int_distribution<int>(0, range - 1)(random);
    };
    for (int i = 0; i < count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "G%03d", next(200));
        p.Rows.push_back({std::string(code), std::string(names[next(7)]),
                          static_cast<std::int64_t>(next(50)), next(100000) / 100.0,
                          static_cast<std::int64_t>(next(40)), next(80000) / 100.0});
    }
    return p;
}

TClientDataSet& Rows() {
    static TClientDataSet* cds = [] {
        auto* ds = new TClientDataSet;
        ds->SetPacket(MakeRows(kRows));
        return ds;
    }();
    return *cds;
}

TDataSource& Source() {
    static TDataSource* source = [] {
        auto* s = new TDataSource;
        s->SetDataSet(&Rows());
        return s;
    }();
    return *source;
}

// A grid set up as the windows set theirs: two-level titles, two footer rows with a record
// count and four sums, local sorting.
std::unique_ptr<TDBGridEh> MakeGrid() {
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
        c->SetFieldName(Rows().Fields(i)->FieldName());
        c->Title()->SetCaption(captions[i]);
        c->Title()->SetTitleButton(true);
        c->SetWidth(90);
        TColumnFooterEh* label = c->Footers()->Add();
        label->SetValueType(fvtStaticText);
        label->SetValue(i == 0 ? "Rows" : "Total");
        c->Footers()->Add()->SetValueType(i == 0 ? fvtCount : (i == 1 ? fvtNon : fvtSum));
    }
    return grid;
}

void ShowAndPaint(TDBGridEh& grid) {
    grid.Widget()->show();
    QApplication::processEvents();
    grid.Widget()->repaint();
}

void BM_MakeMillionRows(benchmark::State& state) {
    for (auto _ : state) {
        TClientDataSet ds;
        ds.SetPacket(MakeRows(kRows));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_MakeMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenGrid(benchmark::State& state) {
    Source();
    for (auto _ : state) {
        state.PauseTiming();
        Rows().SetSort({});
        std::unique_ptr<TDBGridEh> grid = MakeGrid();
        grid->Widget()->resize(1000, 600);
        state.ResumeTiming();
        grid->SetDataSource(&Source());
        ShowAndPaint(*grid);
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMillisecond);

// Title click on the employee column (a text with many equal values), repainted.
void BM_SortByOneColumn(benchmark::State& state) {
    std::unique_ptr<TDBGridEh> grid = MakeGrid();
    grid->Widget()->resize(1000, 600);
    grid->SetDataSource(&Source());
    ShowAndPaint(*grid);
    for (auto _ : state) {
        grid->TitleClick(1, TShiftState());
        grid->Widget()->repaint();
    }
    Rows().SetSort({});
}
BENCHMARK(BM_SortByOneColumn)->Unit(benchmark::kMillisecond);

// Ctrl-click on the send weight after a click on the employee: two keys, repainted.
void BM_SortByTwoColumns(benchmark::State& state) {
    std::unique_ptr<TDBGridEh> grid = MakeGrid();
    grid->Widget()->resize(1000, 600);
    grid->SetDataSource(&Source());
    ShowAndPaint(*grid);
    for (auto _ : state) {
        state.PauseTiming();
        grid->TitleClick(1, TShiftState());
        state.ResumeTiming();
        grid->TitleClick(3, TShiftState(ssCtrl));
        grid->Widget()->repaint();
    }
    Rows().SetSort({});
}
BENCHMARK(BM_SortByTwoColumns)->Unit(benchmark::kMillisecond);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
