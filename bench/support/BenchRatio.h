#pragma once
// A console report that keeps every repetition's time per iteration of each benchmark (in the unit
// shown) and prints a case's ratio to its baseline after the runs: the ratio of the two medians,
// with the spread of the ratios repetition by repetition (the i-th of the case over the i-th of the
// baseline; with --benchmark_enable_random_interleaving those ran close together in time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // By function and arguments ("BM_Fill/200"), whatever iterations or repetitions say.
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.run_type == Run::RT_Iteration) {
                times_[name].push_back(run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                // --benchmark_report_aggregates_only: the median is all there is
                times_.try_emplace(name, 1, run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "what: a / b ms = r x (r_lo-r_hi over N; target: at most t x)"; nothing when either did
    // not run.
    void PrintRatio(const std::string& what, const std::string& caseName,
                    const std::string& baselineName, double target, const char* unit) const {
        const auto c = times_.find(caseName);
        const auto b = times_.find(baselineName);
        if (c == times_.end() || b == times_.end()) {
            return;
        }
        const double base = Median(b->second);
        if (base <= 0) {
            return;
        }
        const std::size_t n = std::min(c->second.size(), b->second.size());
        std::vector<double> ratios;
        for (std::size_t i = 0; i < n; ++i) {
            if (b->second[i] > 0) {
                ratios.push_back(c->second[i] / b->second[i]);
            }
        }
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%s: %.2f / %.2f %s = %.2fx (%.2f-%.2f over %zu; target: at most %.2gx)\n",
                    what.c_str(), Median(c->second), base, unit, Median(c->second) / base,
                    ratios.empty() ? 0.0 : *lo, ratios.empty() ? 0.0 : *hi, ratios.size(), target);
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t m = v.size() / 2;
        return v.empty() ? 0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }

    std::map<std::string, std::vector<double>> times_;
};
