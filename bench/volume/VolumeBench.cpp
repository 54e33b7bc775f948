// The volume report's cross table for 200 x 200 centres: 40,000 cells over 40,000 pair sums. The
// report's fill (index the pair sums, one lookup per cell, rows into the table) against the plain
// way of doing the same with a hash map keyed by the two names into a vector of cells. The fill
// should stay within twice the plain one; the ratio is printed after the runs.
#include "bench/support/BenchRandom.h"
#include "platform/data/ClientDataSet.h"
#include "reports/TotalReceiveFill.h"
#include "reports/TotalReceiveSql.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCenters = 200;

constexpr std::uint64_t kSeed = 20240301;

// Centre names as the network has them: a few GB2312 characters and "中心" (D6 D0 D0 C4).
std::vector<std::string> centerNames() {
    TBenchRandom rng(kSeed);
    std::vector<std::string> names;
    for (int i = 0; i < kCenters; ++i) {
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
    std::vector<std::string> Centers = centerNames();
    std::vector<TPairRow> Pairs = pairRows(Centers);
    TClientDataSet PairSums; // as the pair statement returns them
    TClientDataSet Table;    // the skeleton's columns, no rows

    TFixture() {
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
        for (int n = 1; n <= kCenters; ++n) {
            skeleton.Fields.push_back({WeightFieldName(n), TFieldType::ftFloat, 0});
            skeleton.Fields.push_back({PieceFieldName(n), TFieldType::ftFloat, 0});
        }
        Table.SetPacket(std::move(skeleton));
    }
};

TFixture& fixture() {
    static TFixture f;
    return f;
}

void BM_CrossTableFill(benchmark::State& state) {
    TFixture& f = fixture();
    for (auto _ : state) {
        FillCrossTable(f.Table, f.Centers, f.Centers, TPairSums(f.PairSums));
        benchmark::DoNotOptimize(f.Table.RecordCount());
    }
    if (f.Table.RecordCount() != kCenters) {
        state.SkipWithError("the table does not have a row per centre");
    }
}
BENCHMARK(BM_CrossTableFill)->Unit(benchmark::kMillisecond);

void BM_PlainHashMapFill(benchmark::State& state) {
    TFixture& f = fixture();
    for (auto _ : state) {
        std::unordered_map<std::string, std::pair<double, double>> sums;
        sums.reserve(f.Pairs.size());
        for (const TPairRow& p : f.Pairs) {
            sums.emplace(p.Send + '\x01' + p.Dispatch, std::make_pair(p.Weight, p.Pieces));
        }
        std::vector<double> cells(static_cast<std::size_t>(kCenters) * kCenters * 2, 0.0);
        std::size_t i = 0;
        for (const std::string& row : f.Centers) {
            for (const std::string& column : f.Centers) {
                const auto it = sums.find(column + '\x01' + row);
                if (it != sums.end()) {
                    cells[i] = it->second.first;
                    cells[i + 1] = it->second.second;
                }
                i += 2;
            }
        }
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_PlainHashMapFill)->Unit(benchmark::kMillisecond);

// The console report, and each benchmark's time per iteration kept for the ratio (in the unit
// shown, milliseconds): the best of the repetitions, or their median when only that is reported.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const double t = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration) {
                const auto [it, added] = best.try_emplace(name, t);
                if (!added) {
                    it->second = std::min(it->second, t);
                }
            } else if (run.aggregate_name == "median") {
                median[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best, median;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto* times : {&reporter.best, &reporter.median}) {
        const auto fill = times->find("BM_CrossTableFill");
        const auto plain = times->find("BM_PlainHashMapFill");
        if (fill != times->end() && plain != times->end() && plain->second > 0) {
            std::printf("cross-table fill / plain hash-map fill: %.1f / %.1f ms = %.2fx (target: "
                        "at most 2x)\n",
                        fill->second, plain->second, fill->second / plain->second);
            break;
        }
    }
    return 0;
}
