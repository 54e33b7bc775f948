// A window's open and close against a settings file of 50 MB: the layout read (FieldIndex and a
// width per column), then the layout written back with one changed width, as the data view does.
#include "LargeSettings.h"
#include "platform/rtl/IniFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const char* const kColumns[] = {"group_code", "group_name", "SCAN_MAN",
                                "send_count", "send_money", "send_Total"};

std::string writeFixture() {
    const std::string path = "/tmp/velmora-bench-settings-" + std::to_string(::getpid()) + ".ini";
    const std::string text = LargeSettingsText(50u << 20);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

void BM_WindowOpenOnFiftyMegabytes(benchmark::State& state) {
    const std::string path = writeFixture();
    for (auto _ : state) {
        TMemIniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadString(kLargeSettingsSection, "FieldIndex", ""));
        for (const char* column : kColumns) {
            benchmark::DoNotOptimize(ini.ReadInteger(kLargeSettingsSection, column, 0));
        }
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_WindowOpenOnFiftyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WindowOpenAndCloseOnFiftyMegabytes(benchmark::State& state) {
    const std::string path = writeFixture();
    int width = 100;
    for (auto _ : state) {
        TMemIniFile ini(path); // the open: one read
        benchmark::DoNotOptimize(ini.ReadString(kLargeSettingsSection, "FieldIndex", ""));
        for (const char* column : kColumns) {
            benchmark::DoNotOptimize(ini.ReadInteger(kLargeSettingsSection, column, 0));
        }
        ini.Refresh(); // the close: nothing read again, one write
        for (const char* column : kColumns) {
            ini.WriteInteger(kLargeSettingsSection, column, column == kColumns[0] ? ++width : 80);
        }
        ini.UpdateFile();
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_WindowOpenAndCloseOnFiftyMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
