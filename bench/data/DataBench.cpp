// Client datasets at the sizes of the reports: loading, sorting, locating and copying rows like a
// group report's result (two short codes, a name, prices and counts).
#include "bench/support/BenchRandom.h"
#include "platform/data/ClientDataSet.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 20240201;

std::vector<TFieldDef> reportFields() {
    return {{"GROUP_CODE", TFieldType::ftString, 10}, {"GROUP_NAME", TFieldType::ftString, 40},
            {"SCAN_MAN", TFieldType::ftString, 20},   {"send_money", TFieldType::ftFloat, 0},
            {"send_count", TFieldType::ftInteger, 0}, {"Send_piece", TFieldType::ftInteger, 0},
            {"send_Total", TFieldType::ftFloat, 0}};
}

TDataPacket reportPacket(int rows) {
    TBenchRandom rng(kSeed);
    std::vector<std::string> groups;
    for (int g = 0; g < 1000; ++g) {
        groups.push_back(BenchHanzi(rng, 2) + "\xC9\xA8\xC3\xE8\xD7\xE9" +
                         std::to_string(g)); // scan group
    }
    TDataPacket p{reportFields(), {}};
    p.Rows.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        int g = rng.Below(1000);
        double money = 0.05 * (1 + rng.Below(20));
        std::int64_t count = 1 + rng.Below(5000);
        p.Rows.push_back({TValue("G" + std::to_string(10000 + g)),
                          TValue(groups[static_cast<std::size_t>(g)]),
                          TValue(BenchHanzi(rng, 2 + rng.Below(2)) + std::to_string(i % 97)),
                          TValue(money), TValue(count), TValue(count + rng.Below(100)),
                          TValue(money * static_cast<double>(count))});
    }
    return p;
}

const std::string& packetBytes(int rows) {
    static std::string million = EncodePacket(reportPacket(1'000'000));
    static std::string hundredK = EncodePacket(reportPacket(100'000));
    static std::string tenK = EncodePacket(reportPacket(10'000));
    return rows == 1'000'000 ? million : rows == 100'000 ? hundredK : tenK;
}

void BM_LoadMillionRowPacket(benchmark::State& state) {
    const std::string& bytes = packetBytes(1'000'000);
    for (auto _ : state) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetData(bytes);
        benchmark::DoNotOptimize(ds->RecordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadMillionRowPacket)->Unit(benchmark::kMillisecond);

void BM_SortMillionRowsOnTwoFields(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(packetBytes(1'000'000));
    ds.SetRecNo(500'000);
    for (auto _ : state) {
        state.PauseTiming();
        ds.SetSort({});
        state.ResumeTiming();
        ds.SetSort({{"GROUP_NAME", false}, {"send_count", true}});
        benchmark::DoNotOptimize(ds.RecNo());
    }
}
BENCHMARK(BM_SortMillionRowsOnTwoFields)->Unit(benchmark::kMillisecond);

void BM_LocateTwoFieldsIn100kRows(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(packetBytes(100'000));
    TBenchRandom rng(kSeed);
    std::vector<std::vector<std::string>> keys;
    for (int i = 0; i < 64; ++i) {
        int row = rng.Below(ds.RecordCount());
        keys.push_back({std::get<std::string>(ds.RowValue(row, 2)),
                        std::get<std::string>(ds.RowValue(row, 0))});
    }
    std::size_t k = 0;
    for (auto _ : state) {
        bool found = ds.Locate("SCAN_MAN;GROUP_CODE", keys[k++ % keys.size()]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateTwoFieldsIn100kRows)->Unit(benchmark::kMicrosecond);

void BM_CopyTenThousandRowPacket(benchmark::State& state) {
    TClientDataSet src;
    src.SetData(packetBytes(10'000));
    TClientDataSet dst;
    for (auto _ : state) {
        dst.SetData(src.Data());
        benchmark::DoNotOptimize(dst.RecordCount());
    }
}
BENCHMARK(BM_CopyTenThousandRowPacket)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
