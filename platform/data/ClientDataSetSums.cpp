// A client dataset's footer sums: one pass over the rows shown for up to four fields at once.
#include "platform/data/ClientDataSet.h"

#include "platform/data/ClientDataSetStore.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cmath>

using namespace clientdata;

namespace {

// Sums up to four fields over the rows in one pass, each sum its own chain of additions kept in
// registers, compensated as Neumaier does. A text column adds each distinct text's number (read
// once, in numbers); a null adds 0, and a null number is held as 0. The row at position editing
// adds edit[k] instead.
constexpr std::size_t kSide = 4;
struct SumColumn {
    const TRowStore::Column* column;
    const double* numbers; // by text id, for a text column
};

// A column as the summing loop reads it: its kind and the one array it reads, hoisted out of the
// column so the loop touches nothing else.
struct SumReader {
    TRowStore::Kind kind;
    const double* floats;
    const std::int64_t* ints;
    const std::uint32_t* ids;
    const double* numbers;
    const TValue* any;
};

inline SumReader readerOf(const SumColumn& c) {
    return {c.column->kind, c.column->floats.data(), c.column->ints.data(), c.column->ids.data(),
            c.numbers,      c.column->any.data()};
}

inline double sumValue(const SumReader& c, std::size_t row) {
    // Tests in the order of the common kinds: predicted branches cost less than a jump table.
    if (c.kind == TRowStore::Kind::Float) {
        return c.floats[row];
    }
    if (c.kind == TRowStore::Kind::Integer) {
        return static_cast<double>(c.ints[row]);
    }
    if (c.kind == TRowStore::Kind::Text) {
        return c.numbers[c.ids[row]];
    }
    return SumNumberOf(c.any[row]);
}

// I integer and F float arrays side by side in one pass: the integers add exactly, each float sum
// is compensated as in sumSide. Written for the compiler to keep every sum in a register (sumSide's
// kinds and lambdas keep them in memory).
template <std::size_t I, std::size_t F>
void numberSide(const std::int64_t* const* ints, const double* const* floats, std::size_t n,
                double* intSums, double* floatSums) {
    std::int64_t whole[I + 1] = {};
    double s[F + 1] = {}, c[F + 1] = {};
    for (std::size_t r = 0; r < n; ++r) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < I; ++k) {
            whole[k] += ints[k][r];
        }
#pragma GCC unroll 4
        for (std::size_t k = 0; k < F; ++k) {
            const double x = floats[k][r];
            const double t = s[k] + x;
            c[k] += std::fabs(s[k]) >= std::fabs(x) ? (s[k] - t) + x : (x - t) + s[k];
            s[k] = t;
        }
    }
    for (std::size_t k = 0; k < I; ++k) {
        intSums[k] = static_cast<double>(whole[k]);
    }
    for (std::size_t k = 0; k < F; ++k) {
        floatSums[k] = s[k] + c[k];
    }
}

using NumberSide = void (*)(const std::int64_t* const*, const double* const*, std::size_t, double*,
                            double*);
// By the count of integer columns, then of float columns (together at most kSide).
constexpr NumberSide kNumberSides[5][5] = {
    {numberSide<0, 0>, numberSide<0, 1>, numberSide<0, 2>, numberSide<0, 3>, numberSide<0, 4>},
    {numberSide<1, 0>, numberSide<1, 1>, numberSide<1, 2>, numberSide<1, 3>, nullptr},
    {numberSide<2, 0>, numberSide<2, 1>, numberSide<2, 2>, nullptr, nullptr},
    {numberSide<3, 0>, numberSide<3, 1>, nullptr, nullptr, nullptr},
    {numberSide<4, 0>, nullptr, nullptr, nullptr, nullptr}};

// The common case of sumSide: every row read in the store's order, none in edit, and every column
// an array of integers or floats. False (nothing done) otherwise.
template <std::size_t N> bool plainSide(std::size_t n, const SumColumn* cols, double* sums) {
    const std::int64_t* ints[N];
    const double* floats[N];
    std::size_t intAt[N], floatAt[N];
    std::size_t i = 0, f = 0;
    for (std::size_t k = 0; k < N; ++k) {
        const TRowStore::Column& c = *cols[k].column;
        if (c.kind == TRowStore::Kind::Integer) {
            intAt[i] = k;
            ints[i++] = c.ints.data();
        } else if (c.kind == TRowStore::Kind::Float) {
            floatAt[f] = k;
            floats[f++] = c.floats.data();
        } else {
            return false;
        }
    }
    double intSums[N], floatSums[N];
    kNumberSides[i][f](ints, floats, n, intSums, floatSums);
    for (std::size_t k = 0; k < i; ++k) {
        sums[intAt[k]] = intSums[k];
    }
    for (std::size_t k = 0; k < f; ++k) {
        sums[floatAt[k]] = floatSums[k];
    }
    return true;
}

template <std::size_t N>
void sumSide(const int* rows, std::size_t n, const SumColumn* cols, std::size_t editing,
             const double* edit, double* sums) {
    if (!rows && editing >= n && plainSide<N>(n, cols, sums)) {
        return;
    }
    double s[N], c[N];
    std::int64_t whole[N]; // an integer column adds exactly, as no compensation is needed there
    SumReader in[N];
    for (std::size_t k = 0; k < N; ++k) {
        s[k] = 0;
        c[k] = 0;
        whole[k] = 0;
        in[k] = readerOf(cols[k]);
    }
    auto add = [&s, &c](std::size_t k, double x) {
        const double t = s[k] + x;
        c[k] += std::fabs(s[k]) >= std::fabs(x) ? (s[k] - t) + x : (x - t) + s[k];
        s[k] = t;
    };
    auto addRow = [&](std::size_t k, std::size_t row) {
        if (in[k].kind == TRowStore::Kind::Integer) {
            whole[k] += in[k].ints[row];
        } else {
            add(k, sumValue(in[k], row));
        }
    };
    auto addRows = [&](std::size_t from, std::size_t to) {
        if (!rows) {
            for (std::size_t r = from; r < to; ++r) {
#pragma GCC unroll 4
                for (std::size_t k = 0; k < N; ++k) {
                    addRow(k, r);
                }
            }
            return;
        }
        for (std::size_t i = from; i < to; ++i) {
            const auto r = static_cast<std::size_t>(rows[i]);
#pragma GCC unroll 4
            for (std::size_t k = 0; k < N; ++k) {
                addRow(k, r);
            }
        }
    };
    addRows(0, std::min(editing, n));
    if (editing < n) {
        for (std::size_t k = 0; k < N; ++k) {
            add(k, edit[k]);
        }
        addRows(editing + 1, n);
    }
    for (std::size_t k = 0; k < N; ++k) {
        sums[k] = whole[k] != 0 ? static_cast<double>(whole[k]) + (s[k] + c[k]) : s[k] + c[k];
    }
}

} // namespace

std::vector<double> TClientDataSet::SumFields(const std::vector<int>& fieldIndexes) const {
    const Store& s = *store_;
    const std::size_t fields = fieldIndexes.size();
    std::vector<double> sums(fields, 0.0);
    const std::size_t n = s.view.size();
    if (n == 0) {
        return sums;
    }
    std::vector<std::vector<double>> textNumbers(fields);
    std::vector<SumColumn> cols(fields);
    std::vector<double> edit(fields, 0.0);
    // The row in edit adds its buffer, as RowValue answers with it.
    std::size_t editing =
        s.editing && !s.inserting && s.cur >= 0 ? static_cast<std::size_t>(s.cur) : n;
    // Every row of the store shown (no filter): the columns are read in the store's order, and
    // the row in edit is found there.
    const bool everyRow = n == s.rows.Rows();
    if (everyRow && editing < n) {
        editing = static_cast<std::size_t>(s.view[editing]);
    }
    const int* rows = everyRow ? nullptr : s.view.data();
    for (std::size_t k = 0; k < fields; ++k) {
        const int f = fieldIndexes[k];
        if (f < 0 || f >= FieldCount()) {
            throw Exception(gbk::fromUtf8("行号 0、字段序号 ") + std::to_string(f) +
                            gbk::fromUtf8(" 超出范围") + inDataSet(*this) +
                            gbk::fromUtf8("。请把这条信息告诉管理员。"));
        }
        const TRowStore::Column& c = s.rows.At(static_cast<std::size_t>(f));
        if (c.kind == TRowStore::Kind::Text) {
            textNumbers[k].resize(std::size_t{c.texts.Count()} + 1, 0.0);
            for (std::uint32_t id = 1; id <= c.texts.Count(); ++id) {
                textNumbers[k][id] = SumNumberOf(TValue(std::string(c.texts.Text(id))));
            }
        }
        cols[k] = {&c, textNumbers[k].data()};
        if (editing < n) {
            edit[k] = SumNumberOf(s.buffer[static_cast<std::size_t>(f)]);
        }
    }
    for (std::size_t k = 0; k < fields; k += kSide) {
        const SumColumn* side = cols.data() + k;
        double* sum = sums.data() + k;
        switch (std::min(kSide, fields - k)) {
        case 1:
            sumSide<1>(rows, n, side, editing, edit.data() + k, sum);
            break;
        case 2:
            sumSide<2>(rows, n, side, editing, edit.data() + k, sum);
            break;
        case 3:
            sumSide<3>(rows, n, side, editing, edit.data() + k, sum);
            break;
        default:
            sumSide<4>(rows, n, side, editing, edit.data() + k, sum);
            break;
        }
    }
    return sums;
}
