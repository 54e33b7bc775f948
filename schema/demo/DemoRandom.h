#pragma once
// The demo generator's own random numbers and calendar, so that its output depends on the seed
// alone and never on the standard library's engines or distributions.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// splitmix64: small, fast, and the same sequence everywhere.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n; n > 0.
    std::int64_t Below(std::int64_t n) {
        return static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(n));
    }
    // lo <= result <= hi.
    std::int64_t Between(std::int64_t lo, std::int64_t hi) { return lo + Below(hi - lo + 1); }
    // True with a chance of percent in a hundred.
    bool Percent(int percent) { return Below(100) < percent; }
    template <class T> const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<std::int64_t>(items.size())))];
    }

private:
    std::uint64_t state_;
};

// Picks an index with a chance proportional to its weight.
class WeightedPick {
public:
    explicit WeightedPick(const std::vector<int>& weights);
    std::size_t operator()(DemoRandom& random) const;

private:
    std::vector<std::int64_t> cumulative_;
};

// Days since 1970-01-01 of a civil date, and back.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
int DaysOfMonth(int year, int month);

// A moment as seconds since 1970-01-01 00:00:00, written as the stored date text
// 'YYYY-MM-DD HH:MM:SS'.
std::string DateText(std::int64_t seconds);

} // namespace demo
