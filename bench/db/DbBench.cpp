// Database benchmarks on a scaled demo network (two million send scans in February 2024): opening
// a 100,000-row result through TClientDataSetEx against a lean sqlite3 step loop, and the report
// statements over that month, on SQLite and, when VELMORA_PG_URL is set, on PostgreSQL.
// The SQLite database is built once into the build tree's cache folder; the PostgreSQL one into
// the schema velmora_bench of that server. Compiled with GBK literals.
#include "bench/support/BenchRatio.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Sqlite.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "reports/FollowCarSql.h"
#include "reports/TotalReceiveSql.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/schema/ReportShapes.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string_view>

namespace {

// OpenSqliteCache reuses its file whenever it exists and OpenPostgresCache reuses tables it finds,
// so a changed count, seed or reference date has no effect until those are removed. The SQLite
// file's name also spells out the two million.
constexpr std::int64_t kScansPerMonth = 2000000;
// RegisterReports steps back one month from this date, so 5 March 2024 gives February 2024. The
// volume statement there writes its two dates out by hand and has to be changed along with this.
const demo::DemoDate kReference{2024, 3, 5};
constexpr std::int32_t kConnectionValue = 8866;
// Gives exactly 100,000 rows only while rowids 1 to 100,000 all exist. Both open benchmarks run
// this same text and check the row count.
const char* const kHundredThousandRows = "select * from TAB_SCAN_SEND where rowid <= 100000";
const char* const kBenchSchema = "velmora_bench";

demo::DemoOptions BenchOptions() {
    demo::DemoOptions o;
    o.Seed = 1;
    o.ReferenceDate = kReference;
    o.ScansPerMonth = kScansPerMonth;
    o.OnProgress = [](int percent, const std::string& note) {
        // Keeps the last note between calls, so a line appears when the note changes or the
        // percentage is a multiple of ten: 11% under an unchanged note stays silent, 20% prints.
        static std::string last;
        if (note != last || percent % 10 == 0) {
            last = note;
            std::fprintf(stderr, "  %d%% %s\n", percent, gbk::toUtf8(note).c_str());
        }
    };
    return o;
}

// Built into a side file and renamed, so an interrupted build never passes for a cache.
std::shared_ptr<db::Database> OpenSqliteCache() {
    namespace fs = std::filesystem;
    const fs::path dir = VELMORA_BENCH_CACHE_DIR;
    const fs::path file = dir / "demo-2m.sqlite";
    // Existence is the only test; the contents are not compared with BenchOptions.
    if (!fs::exists(file)) {
        fs::create_directories(dir);
        const fs::path part = dir / "demo-2m.sqlite.part";
        // Clears what an interrupted build left, so the new build starts from an empty file; a
        // missing file is no error here.
        fs::remove(part);
        std::fprintf(stderr, "building %s (once)\n", file.c_str());
        {
            // The inner block lets go of this connection before the file is renamed.
            auto database = db::OpenDatabase("sqlite:" + part.string());
            demo::BuildDemoNetwork(*database, BenchOptions());
        }
        // Reached only if the build did not throw. Both names lie in the same folder, so the move
        // stays within one file system.
        fs::rename(part, file);
    }
    return db::OpenDatabase("sqlite:" + file.string());
}

std::shared_ptr<db::Database> OpenPostgresCache(const std::string& url) {
    auto database = db::OpenDatabase(url);
    database->Execute(std::string("create schema if not exists ") + kBenchSchema);
    // The old path is read first and kept behind the bench schema: "public" becomes
    // "velmora_bench, public". New unqualified tables then go to the bench schema, while names
    // outside it still resolve. This has to come before the build.
    const TDataPacket path = database->Query("select current_setting('search_path')");
    database->Execute(std::string("set search_path to ") + kBenchSchema + ", " +
                      std::get<std::string>(path.Rows.at(0).at(0)));
    if (!demo::HasDemoTables(*database)) {
        std::fprintf(stderr, "building the schema %s on %s (once)\n", kBenchSchema,
                     database->Url().c_str());
        demo::BuildDemoNetwork(*database, BenchOptions());
    }
    return database;
}

void OpenThroughClientDataSet(benchmark::State& state) {
    TClientDataSetEx ds;
    ds.BindConnection(kConnectionValue);
    ds.CommandText = kHundredThousandRows;
    for (auto _ : state) {
        // Open and Close are both timed, just as the lean loop's iteration includes freeing its
        // vectors.
        ds.Open();
        if (ds.RecordCount() != 100000) {
            state.SkipWithError("the statement did not give 100,000 rows");
        }
        ds.Close();
    }
    // Counts rows as items, so the report's items per second are rows per second.
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The floor of any dataset that keeps its rows: step through the same statement on the same
// connection, each column typed once by its declared type (NUMBER(p) whole numbers, NUMBER(p,s)
// numbers, anything else text), each value read with one sqlite3_column_* call into plain vectors
// (a column's texts end to end in one buffer, a text's length by strlen: GBK text holds no NUL
// byte). Nulls are not told apart and dates stay text, which a dataset must do better.
void LeanSqliteStepLoop(benchmark::State& state, sqlite3* handle) {
    enum class Kind { Integer, Float, Text };
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Preparing inside the loop makes each iteration pay for compiling the statement. On
        // failure there is no statement to finalize, so returning here leaks nothing.
        if (sqlite3_prepare_v2(handle, kHundredThousandRows, -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(handle));
            return;
        }
        const int columns = sqlite3_column_count(stmt);
        const auto n = static_cast<std::size_t>(columns);
        std::vector<Kind> kinds;
        for (int c = 0; c < columns; ++c) {
            // SQLite gives null for a column with no declared type, such as an expression; the
            // empty text then falls through to Text.
            const char* declared = sqlite3_column_decltype(stmt, c);
            const std::string_view type = declared ? declared : "";
            // NUMBER(10) becomes Integer, NUMBER(10,2) Float because of the comma, and
            // VARCHAR2(20) Text.
            kinds.push_back(!type.starts_with("NUMBER")                ? Kind::Text
                            : type.find(',') != std::string_view::npos ? Kind::Float
                                                                       : Kind::Integer);
        }
        // All four are indexed by column number, and a column fills only those of its own kind.
        // They are created anew each iteration, so their growth is timed too.
        std::vector<std::vector<std::int64_t>> ints(n);
        std::vector<std::vector<double>> floats(n);
        std::vector<std::string> texts(n);
        std::vector<std::vector<std::uint32_t>> ends(n);
        std::size_t rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const auto k = static_cast<std::size_t>(c);
                switch (kinds[k]) {
                case Kind::Integer:
                    ints[k].push_back(sqlite3_column_int64(stmt, c));
                    break;
                case Kind::Float:
                    floats[k].push_back(sqlite3_column_double(stmt, c));
                    break;
                case Kind::Text:
                    // A null appends nothing but still records an end, keeping one entry per row:
                    // "AB", null, "CDE" give the buffer "ABCDE" with ends 2, 2, 5. Each text
                    // starts where the previous one ended.
                    if (const auto* text =
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))) {
                        texts[k].append(text);
                    }
                    ends[k].push_back(static_cast<std::uint32_t>(texts[k].size()));
                    break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (rows != 100000) {
            state.SkipWithError("the statement did not give 100,000 rows");
        }
        // Keeps the optimizer from dropping the stored values, which nothing reads afterwards.
        benchmark::DoNotOptimize(texts.data());
        benchmark::DoNotOptimize(ints.data());
        benchmark::DoNotOptimize(floats.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// Times the query together with building its packet. The row count is kept from the last iteration
// and reported, so the backends' results can be compared; a failing statement leaves before it is
// set.
void RunStatement(benchmark::State& state, db::Database* database, const std::string& sql) {
    std::size_t rows = 0;
    for (auto _ : state) {
        try {
            rows = database->Query(sql).Rows.size();
        } catch (const Exception& e) {
            state.SkipWithError(gbk::toUtf8(e.Message).c_str());
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void RegisterReports(const std::string& backend, db::Database* database) {
    const shapes::Period february = shapes::PreviousMonth(kReference.Year, kReference.Month);
    const std::string site = demo::ShowcaseSiteName();
    const std::string central = demo::CentralSiteName();
    TGroupScanCriteria atSite = shapes::InPeriod(february);
    atSite.Site = site;
    // Copied after the site is set, so this differs from atSite only in group and shift.
    TGroupScanCriteria inGroup = atSite;
    inGroup.GroupName = "扫描一组";
    inGroup.GroupShift = "全部";
    struct Shape {
        std::string name, sql;
    };
    // The statements are built once at registration, so the MemberCodes lookups stay outside the
    // timing.
    const Shape statements[] = {
        {"FollowCar/site", BuildFollowCarSql(shapes::FollowCarInPeriod(
                               site, shapes::MemberCodes(*database, site), february))},
        {"FollowCar/central", BuildFollowCarSql(shapes::FollowCarInPeriod(
                                  central, shapes::MemberCodes(*database, central), february))},
        {"ScanGroup/site", BuildScanEmpSql(atSite)},
        {"ScanGroup/site_group", BuildScanEmpSql(inGroup)},
        {"ScanGroup/central_all_sites", BuildScanEmpSql(shapes::InPeriod(february))},
        {"PlatformGroup/central_all_sites", BuildStaEmpSql(shapes::InPeriod(february))},
        {"Volume/pairs", BuildPairSumSql({"2024-2-01", "2024-2-29", {}, {}})},
    };
    for (const Shape& s : statements) {
        // Names come out as "FollowCar/site/sqlite". The SQL is copied into the benchmark, but the
        // database is a bare pointer that main must keep alive through the runs. Real time is used
        // because a PostgreSQL server works in its own process, which this one's CPU time leaves
        // out.
        benchmark::RegisterBenchmark((s.name + "/" + backend).c_str(), RunStatement, database,
                                     s.sql)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Declared outside the try block so the connections outlive the registered benchmarks that
    // point to them.
    std::shared_ptr<db::Database> sqlite, postgres;
    try {
        sqlite = OpenSqliteCache();
        ConnectionRegistry::Register(kConnectionValue, sqlite);
        // The handle still belongs to the database object; the lean loop borrows it to read over
        // the same connection as the dataset.
        auto* handle = dynamic_cast<db::SqliteDatabase&>(*sqlite).Handle();
        benchmark::RegisterBenchmark("Open100kRows/TClientDataSetEx", OpenThroughClientDataSet)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Open100kRows/lean_sqlite3_step", LeanSqliteStepLoop, handle)
            ->Unit(benchmark::kMillisecond);
        RegisterReports("sqlite", sqlite.get());
        // An unset or empty variable leaves only the SQLite benchmarks.
        if (const char* url = std::getenv("VELMORA_PG_URL"); url && *url) {
            postgres = OpenPostgresCache(url);
            RegisterReports("postgresql", postgres.get());
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench: %s\n", gbk::toUtf8(e.Message).c_str());
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The two names must match the registered ones exactly.
    reporter.PrintRatio("open 100k rows through TClientDataSetEx / lean sqlite3_step loop",
                        "Open100kRows/TClientDataSetEx", "Open100kRows/lean_sqlite3_step", 1.3,
                        "ms");
    // Comes after the runs, because OpenThroughClientDataSet binds by this number whenever it
    // starts.
    ConnectionRegistry::Unregister(kConnectionValue);
    return 0;
}
