// The volume report's cross table for networks of 200 and 400 centres (n x n cells over n x n pair
// sums): the report's fill (pair sums read from the statement's dataset and indexed, one lookup per
// cell, the rows into the table's dataset) against the leanest plain way to the same cells. Each
// size's ratio to the baseline, and the growth from 200 to 400 centres, are printed after the runs.
#include "bench/support/BenchRandom.h"
#include "bench/support/BenchRatio.h"
#include "platform/data/ClientDataSet.h"
#include "reports/TotalReceiveFill.h"
#include "reports/TotalReceiveSql.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 20240301;
constexpr int kCenterCounts[] = {200, 400};

// Centre names as the network has them: a few GB2312 characters and "中心" (D6 D0 D0 C4).
std::vector<std::string> centerNames(int count) {
    TBenchRandom rng(kSeed);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const std::string name = BenchHanzi(rng, 2 + rng.Below(5));
        names.push_back(name + std::to_string(i) + "\xD6\xD0\xD0\xC4");
    }
    return names;
}

struct TPairRow {
    std::string Send, Dispatch;
    double Weight, Pieces;
};

// Every pair of centres, in the shuffled order a grouped statement may return them.
std::vector<TPairRow> pairRows(const std::vector<std::string>& centers) {
    TBenchRandom rng(kSeed);
    std::vector<TPairRow> rows;
    for (const std::string& s : centers) {
        for (const std::string& d : centers) {
            rows.push_back({s, d, 0.01 * (1 + rng.Below(500000)), 1.0 + rng.Below(5000)});
        }
    }
    for (std::size_t i = rows.size(); i > 1; --i) {
        std::swap(rows[i - 1], rows[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
    }
    return rows;
}

struct TFixture {
    std::vector<std::string> Centers;
    std::vector<TPairRow> Pairs;
    TClientDataSet PairSums; // as the pair statement returns them
    TClientDataSet Table;    // the skeleton's columns, no rows

    explicit TFixture(int centers) : Centers(centerNames(centers)), Pairs(pairRows(Centers)) {
        TDataPacket sums{{{"send_site", TFieldType::ftString, 50},
                          {"dispatch_site", TFieldType::ftString, 50},
                          {"settlement_weight", TFieldType::ftFloat, 0},
                          {"piece_number", TFieldType::ftFloat, 0}},
                         {}};
        for (const TPairRow& p : Pairs) {
            sums.Rows.push_back({p.Send, p.Dispatch, p.Weight, p.Pieces});
        }
        PairSums.SetPacket(std::move(sums));
        TDataPacket skeleton{{{"CENTER_NAME", TFieldType::ftString, 12}}, {}};
        for (int n = 1; n <= centers; ++n) {
            skeleton.Fields.push_back({WeightFieldName(n), TFieldType::ftFloat, 0});
            skeleton.Fields.push_back({PieceFieldName(n), TFieldType::ftFloat, 0});
        }
        Table.SetPacket(std::move(skeleton));
    }
};

TFixture& fixture(int centers) {
    static std::map<int, std::unique_ptr<TFixture>> cache;
    std::unique_ptr<TFixture>& f = cache[centers];
    if (!f) {
        f = std::make_unique<TFixture>(centers);
    }
    return *f;
}

int centers(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_CrossTableFill(benchmark::State& state) {
    TFixture& f = fixture(centers(state));
    for (auto _ : state) {
        FillCrossTable(f.Table, f.Centers, f.Centers, TPairSums(f.PairSums));
        benchmark::DoNotOptimize(f.Table.RecordCount());
    }
    if (f.Table.RecordCount() != centers(state)) {
        state.SkipWithError("the table does not have a row per centre");
    }
}

// Baseline: centre names mapped to ids once, the pair sums into a dense array by id, the table's
// cells filled from it.
std::vector<double> plainDenseFill(const std::vector<std::string>& centers,
                                   const std::vector<TPairRow>& pairs) {
    const std::size_t n = centers.size();
    std::unordered_map<std::string_view, std::size_t> ids;
    ids.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        ids.emplace(centers[i], i);
    }
    std::vector<double> dense(n * n * 2, 0.0); // by dispatch, then sending centre
    for (const TPairRow& p : pairs) {
        const auto s = ids.find(p.Send);
        const auto d = ids.find(p.Dispatch);
        if (s != ids.end() && d != ids.end()) {
            dense[(d->second * n + s->second) * 2] = p.Weight;
            dense[(d->second * n + s->second) * 2 + 1] = p.Pieces;
        }
    }
    // The rows and columns are the same centres here; each one's id is looked up once.
    std::vector<std::size_t> order;
    order.reserve(n);
    for (const std::string& center : centers) {
        order.push_back(ids.find(center)->second);
    }
    std::vector<double> cells(n * n * 2);
    std::size_t i = 0;
    for (const std::size_t r : order) {
        for (const std::size_t c : order) {
            cells[i++] = dense[(r * n + c) * 2];
            cells[i++] = dense[(r * n + c) * 2 + 1];
        }
    }
    return cells;
}

void BM_PlainDenseFill(benchmark::State& state) {
    const TFixture& f = fixture(centers(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainDenseFill(f.Centers, f.Pairs).data());
    }
}

BENCHMARK(BM_CrossTableFill)
    ->Arg(kCenterCounts[0])
    ->Arg(kCenterCounts[1])
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDenseFill)
    ->Arg(kCenterCounts[0])
    ->Arg(kCenterCounts[1])
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const int n : kCenterCounts) {
        fixture(n); // built before the runs, so a profile of a run holds only its iterations
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* size : {"200", "400"}) {
        reporter.PrintRatio(std::string("cross-table fill / plain dense fill, ") + size +
                                " centres",
                            std::string("BM_CrossTableFill/") + size,
                            std::string("BM_PlainDenseFill/") + size, 1.5, "ms");
    }
    reporter.PrintRatio("cross-table fill, 400 / 200 centres", "BM_CrossTableFill/400",
                        "BM_CrossTableFill/200", 4.5, "ms");
    return 0;
}
