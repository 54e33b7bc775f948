#pragma once
// Qt's item views (QHeaderView, QTableView and so ours) leave the upper halves of the AVX registers
// in use after their vector code. Code built for the plain x86-64 baseline that runs next, such as
// the dataset's sums over a column, then pays on every SSE instruction: the footer sums of four
// million rows took 9.5 ms after a grid was made instead of 5.9 ms. Clearing that state before
// such a pass costs one instruction.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx")]] inline void ClearUpperVectorStateAvx() {
    __builtin_ia32_vzeroupper();
}

inline void ClearUpperVectorState() {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        ClearUpperVectorStateAvx();
    }
}
#else
inline void ClearUpperVectorState() {}
#endif
