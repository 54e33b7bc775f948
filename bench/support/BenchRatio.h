#pragma once
// A console report that keeps each benchmark's time per iteration (in the unit shown): the best of
// the repetitions, or their median when only that is reported; and the ratio of a case to its
// baseline, printed after the runs.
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
            const std::string name = run.run_name.str();
            const double t = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration) {
                const auto [it, added] = best_.try_emplace(name, t);
                if (!added) {
                    it->second = std::min(it->second, t);
                }
            } else if (run.aggregate_name == "median") {
                median_[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "what / baseline: a / b ms = r x (target: at most t x)"; nothing when either did not run.
    void PrintRatio(const std::string& what, const std::string& caseName,
                    const std::string& baselineName, double target, const char* unit) const {
        for (const auto* times : {&best_, &median_}) {
            const auto c = times->find(caseName);
            const auto b = times->find(baselineName);
            if (c != times->end() && b != times->end() && b->second > 0) {
                std::printf("%s: %.2f / %.2f %s = %.2fx (target: at most %.1fx)\n", what.c_str(),
                            c->second, b->second, unit, c->second / b->second, target);
                return;
            }
        }
    }

private:
    std::map<std::string, double> best_, median_;
};
