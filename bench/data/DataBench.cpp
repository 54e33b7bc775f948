// Client datasets at the sizes of the reports: loading, sorting, locating, summing and copying
// rows like a group report's result (two short codes, a name, prices and counts), each against
// the plainest code that does the same, and the bytes a row takes against the bytes of its values.
#include "bench/support/BenchRandom.h"
#include "bench/support/BenchRatio.h"
#include "platform/data/ClientDataSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Every allocation of the program is counted by its usable size, so a dataset's memory is what it
// allocated and kept, not a guess from the process's pages.
namespace {
// Constant-initialised, so operator new can count into it even from static initialisers that run
// before main. Relaxed updates are enough because only the total matters; it orders no other data.
std::atomic<std::int64_t> gLiveBytes{0};

void* countedNew(std::size_t n) {
    // malloc(0) may return null, which the next test would take for exhausted memory, so an empty
    // request asks for one byte.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) {
        throw std::bad_alloc();
    }
    // Counts the usable size rather than n, because countedDelete can ask malloc for that same
    // figure but is not told n; each block thus adds and later subtracts the same amount.
    gLiveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)),
                         std::memory_order_relaxed);
    return p;
}

void countedDelete(void* p) noexcept {
    if (p) {
        // Must come before the free: a freed block can no longer be asked its size.
        gLiveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)),
                             std::memory_order_relaxed);
        std::free(p);
    }
}
} // namespace

void* operator new(std::size_t n) {
    return countedNew(n);
}
void* operator new[](std::size_t n) {
    return countedNew(n);
}
void operator delete(void* p) noexcept {
    countedDelete(p);
}
void operator delete[](void* p) noexcept {
    countedDelete(p);
}
// The size the compiler passes is ignored, since the count is kept in usable sizes, which can
// exceed the requested ones.
void operator delete(void* p, std::size_t) noexcept {
    countedDelete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedDelete(p);
}

namespace {

constexpr std::uint64_t kSeed = 20240201;

// The order of the fields is relied on by position: reportPacket fills rows in it, the sort
// baseline reads columns 1 and 4, and the locate case reads columns 2 and 0.
std::vector<TFieldDef> reportFields() {
    return {{"GROUP_CODE", TFieldType::ftString, 10}, {"GROUP_NAME", TFieldType::ftString, 40},
            {"SCAN_MAN", TFieldType::ftString, 20},   {"send_money", TFieldType::ftFloat, 0},
            {"send_count", TFieldType::ftInteger, 0}, {"Send_piece", TFieldType::ftInteger, 0},
            {"send_Total", TFieldType::ftFloat, 0}};
}

// The generator restarts from the same seed on each call, so runs are measured on repeatable rows.
TDataPacket reportPacket(int rows) {
    TBenchRandom rng(kSeed);
    std::vector<std::string> groups;
    for (int g = 0; g < 1000; ++g) {
        // The trailing number keeps the 1000 names distinct even where the random characters
        // repeat.
        groups.push_back(BenchHanzi(rng, 2) + "\xC9\xA8\xC3\xE8\xD7\xE9" +
                         std::to_string(g)); // scan group
    }
    TDataPacket p{reportFields(), {}};
    p.Rows.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        // One draw picks both code and name, so a code goes with a single name: 7 gives "G10007"
        // and groups[7]. Starting at 10000 keeps each code at six characters, within the field's
        // 10.
        int g = rng.Below(1000);
        double money = 0.05 * (1 + rng.Below(20));
        std::int64_t count = 1 + rng.Below(5000);
        // A braced list is evaluated left to right, so the draws inside it happen in a fixed
        // order; reordering them changes all later rows. A price of 0.5 and a count of 200 give a
        // total of 100.
        p.Rows.push_back({TValue("G" + std::to_string(10000 + g)),
                          TValue(groups[static_cast<std::size_t>(g)]),
                          TValue(BenchHanzi(rng, 2 + rng.Below(2)) + std::to_string(i % 97)),
                          TValue(money), TValue(count), TValue(count + rng.Below(100)),
                          TValue(money * static_cast<double>(count))});
    }
    return p;
}

// The first call builds all three packets, whichever is asked for, so callers fetch theirs before
// the timed loop. The reference stays valid until the program ends, and a count other than the two
// larger ones gets the 10,000-row packet.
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
        // Freeing a million rows is kept off the clock, so that only construction and loading are
        // measured.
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
        // Drops the previous iteration's sort off the clock; otherwise later iterations would
        // start from rows already in the requested order.
        ds.SetSort({});
        state.ResumeTiming();
        // Has to stay in step with the comparator in BM_SortBaselineRankedKeys, because main
        // divides one time by the other.
        ds.SetSort({{"GROUP_NAME", false}, {"send_count", true}});
        benchmark::DoNotOptimize(ds.RecNo());
    }
}
BENCHMARK(BM_SortMillionRowsOnTwoFields)->Unit(benchmark::kMillisecond);

// Baseline: the same method written plainly, from the rows as the dataset holds them (each
// distinct name stored once, a row holding its name's number): the distinct names ranked once,
// then std::stable_sort of the rows' integer-coded keys (name rank ascending, count descending).
void BM_SortBaselineRankedKeys(benchmark::State& state) {
    const TDataPacket packet = DecodePacket(packetBytes(1'000'000));
    std::vector<std::string> names; // distinct, in order of first appearance
    std::vector<std::uint32_t> nameOf;
    std::vector<std::int64_t> counts;
    {
        std::unordered_map<std::string, std::uint32_t> ids;
        for (const TRow& row : packet.Rows) {
            const std::string& name = std::get<std::string>(row[1]);
            // The number offered is the size of names before the push below, so a new name's
            // number is its index there. Names B, A, B give names {B, A} and nameOf {0, 1, 0}.
            const auto [it, added] =
                ids.try_emplace(name, static_cast<std::uint32_t>(names.size()));
            if (added) {
                names.push_back(name);
            }
            nameOf.push_back(it->second);
            counts.push_back(std::get<std::int64_t>(row[4]));
        }
    }
    struct TKeys {
        std::int64_t count;
        std::uint32_t rank;
        int index;
    };
    std::vector<std::uint32_t> order(names.size()), rank(names.size());
    std::vector<TKeys> keys(nameOf.size());
    for (auto _ : state) {
        // Order is reset each time, so the sort of the names never starts from its own earlier
        // result.
        std::iota(order.begin(), order.end(), 0U);
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
        // Turns order inside out: it lists name numbers by rank, while rank is looked up by name
        // number. For names {B, A}, order is {1, 0}, so rank[1] = 0 and rank[0] = 1.
        for (std::uint32_t r = 0; r < order.size(); ++r) {
            rank[order[r]] = r;
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i] = {counts[i], rank[nameOf[i]], static_cast<int>(i)};
        }
        // The names are distinct, so equal ranks mean equal names and no text is compared here.
        // Rows equal in both keys keep their original order.
        std::stable_sort(keys.begin(), keys.end(), [](const TKeys& a, const TKeys& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.count > b.count;
        });
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_SortBaselineRankedKeys)->Unit(benchmark::kMillisecond);

// What the loaded dataset keeps (allocated and not freed) for each row, against the bytes of the
// row's values: 8 for a number, a text's length, 1 for a null.
void BM_MemoryMillionRowPacket(benchmark::State& state) {
    const std::string& bytes = packetBytes(1'000'000);
    double raw = 0;
    for (const TRow& row : DecodePacket(bytes).Rows) {
        for (const TValue& v : row) {
            const auto* s = std::get_if<std::string>(&v);
            // Texts of 6, 13 and 5 bytes beside four numbers make 24 + 32 = 56 bytes.
            raw += s ? static_cast<double>(s->size()) : IsNullValue(v) ? 1 : 8;
        }
    }
    double kept = 0;
    for (auto _ : state) {
        // Read after the packet bytes exist and just before the dataset is made, so the difference
        // covers the dataset object and what it holds, while temporaries already freed cancel out.
        const std::int64_t before = gLiveBytes.load();
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetData(bytes);
        kept = static_cast<double>(gLiveBytes.load() - before);
        benchmark::DoNotOptimize(ds->RecordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
    // The divisor is the packet's row count and must change with it.
    state.counters["bytes_per_row"] = kept / 1e6;
    state.counters["raw_per_row"] = raw / 1e6;
    state.counters["ratio"] = kept / raw;
    std::printf("dataset memory / raw value bytes: %.1f / %.1f bytes a row = %.2fx (target: at "
                "most 2x)\n",
                kept / 1e6, raw / 1e6, kept / raw);
}
// A fixed single iteration stops the library from rerunning the function to settle on a count,
// which would decode the packet and print the line again.
BENCHMARK(BM_MemoryMillionRowPacket)->Unit(benchmark::kMillisecond)->Iterations(1);

// The footer of a grid over four million rows: four number fields summed in one pass.
void BM_SumFourFieldsOf4MRows(benchmark::State& state) {
    TClientDataSet ds;
    {
        TBenchRandom rng(kSeed);
        TDataPacket p{{{"send_money", TFieldType::ftFloat, 0},
                       {"send_count", TFieldType::ftInteger, 0},
                       {"Send_piece", TFieldType::ftInteger, 0},
                       {"send_Total", TFieldType::ftFloat, 0}},
                      {}};
        p.Rows.reserve(4'000'000);
        for (int i = 0; i < 4'000'000; ++i) {
            const double money = 0.05 * (1 + rng.Below(20));
            const std::int64_t count = 1 + rng.Below(5000);
            p.Rows.push_back({TValue(money), TValue(count), TValue(count + rng.Below(100)),
                              TValue(money * static_cast<double>(count))});
        }
        // Moved in rather than copied, which spares a second set of four million rows during
        // setup.
        ds.SetPacket(std::move(p));
    }
    for (auto _ : state) {
        // These indexes refer to the four-field list above, not to reportFields.
        benchmark::DoNotOptimize(ds.SumFields({0, 1, 2, 3}).data());
    }
}
BENCHMARK(BM_SumFourFieldsOf4MRows)->Unit(benchmark::kMillisecond);

void BM_LocateTwoFieldsIn100kRows(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(packetBytes(100'000));
    TBenchRandom rng(kSeed);
    std::vector<std::vector<std::string>> keys;
    for (int i = 0; i < 64; ++i) {
        int row = rng.Below(ds.RecordCount());
        // The values follow the field order of the Locate call, SCAN_MAN before GROUP_CODE. They
        // are taken from existing rows, so each search has a match.
        keys.push_back({std::get<std::string>(ds.RowValue(row, 2)),
                        std::get<std::string>(ds.RowValue(row, 0))});
    }
    std::size_t k = 0;
    for (auto _ : state) {
        // Cycles through the 64 prepared keys, so the time averages over matches at different
        // places instead of one lucky row.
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
        // Taking the data out of src is timed along with loading it. From the second iteration on,
        // dst already holds the previous copy.
        dst.SetData(src.Data());
        benchmark::DoNotOptimize(dst.RecordCount());
    }
}
BENCHMARK(BM_CopyTenThousandRowPacket)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever remains is a mistyped one and ends
    // the program before the long runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Printed after the runs, when the reporter has seen both cases. The names repeat those
    // registered above, so a renamed benchmark must be renamed here too.
    reporter.PrintRatio("dataset sort / ranked-keys std::stable_sort",
                        "BM_SortMillionRowsOnTwoFields", "BM_SortBaselineRankedKeys", 1.1, "ms");
    return 0;
}
