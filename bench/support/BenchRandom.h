#pragma once
// The benchmarks' data: a small fixed-seed generator (the same rows on every run and machine) and
// GBK text like the network's names.
#include <cstdint>
#include <string>

class TBenchRandom {
public:
    explicit TBenchRandom(std::uint64_t seed) : state_(seed) {}

    std::uint32_t Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t state_;
};

// count GB2312 characters: lead byte 0xB0..0xD7, trail byte 0xA1..0xFE.
inline std::string BenchHanzi(TBenchRandom& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += static_cast<char>(0xB0 + rng.Below(0xD8 - 0xB0));
        s += static_cast<char>(0xA1 + rng.Below(0xFF - 0xA1));
    }
    return s;
}
