#pragma once
// Rows kept column by column: numbers unboxed, each column's distinct texts stored once and the
// rows holding 32-bit ids of them. A million rows of a report take little more than the bytes of
// their values, where a TValue per value would take 40 bytes each.
#include "platform/data/Value.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts of one column, each distinct text stored once. Id 0 is null; ids never change while
// the pool lives. A column whose texts are nearly all distinct stops looking them up: then a text
// may have more than one id, and ids are equal only for equal texts, not the other way round.
class TTextPool {
public:
    std::uint32_t Intern(std::string_view s);
    std::string_view Text(std::uint32_t id) const {
        return {bytes_.data() + offsets_[id - 1], offsets_[id] - offsets_[id - 1]};
    }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(offsets_.size() - 1); }
    void Shrink(); // gives back what growing left unused
    void Clear();
    std::size_t Bytes() const;

private:
    static constexpr std::uint32_t kJudgeAt = 16384; // distinct texts when lookups are judged
    std::uint32_t Add(std::string_view s);
    void Rehash(std::size_t slots);
    bool appendOnly_ = false;
    std::uint64_t interned_ = 0; // texts looked up
    std::string bytes_;
    std::vector<std::uint32_t> offsets_{0}; // text id spans [offsets_[id-1], offsets_[id])
    std::vector<std::uint64_t> slots_;      // open addressing by hash: hash tag and id, 0 free
};

class TRowStore {
public:
    enum class Kind : std::uint8_t { Integer, Float, Text, Any };
    struct Column {
        Kind kind = Kind::Any;
        std::vector<std::int64_t> ints;
        std::vector<double> floats;
        std::vector<std::uint32_t> ids; // into texts
        TTextPool texts;
        std::vector<TValue> any;          // a column of no declared type may mix kinds
        std::vector<std::uint64_t> nulls; // a bit per row of a number column; empty while none
        bool IsNull(std::size_t row) const {
            return (row >> 6) < nulls.size() && ((nulls[row >> 6] >> (row & 63)) & 1);
        }
    };

    void Reset(const std::vector<TFieldDef>& fields); // no rows, one column per field
    void Reserve(std::size_t rows);
    void Shrink();
    std::size_t Rows() const { return rows_; }
    std::size_t Columns() const { return columns_.size(); }
    const Column& At(std::size_t column) const { return columns_[column]; }

    // Appending, a row at a time: every column once per row, in any order, then EndRow. Or a
    // column at a time, which writes each column's array in order: every column the same count of
    // values, then EndRows with that count.
    void AppendNull(std::size_t column);
    void AppendInteger(std::size_t column, std::int64_t v);
    void AppendFloat(std::size_t column, double v);
    void AppendText(std::size_t column, std::string_view v);
    void Append(std::size_t column, const TValue& v);
    void EndRow() { ++rows_; }
    void EndRows(std::size_t count) { rows_ += count; }
    std::size_t AppendRow(const TRow& row); // the new row's index

    void Get(std::size_t row, std::size_t column, TValue& into) const; // reuses into's text
    TValue Get(std::size_t row, std::size_t column) const;
    TRow Row(std::size_t row) const;
    void Set(std::size_t row, std::size_t column, const TValue& v);
    void SetRow(std::size_t row, const TRow& values);
    // Order of two rows' values in a column, as CompareValues orders them.
    int Compare(std::size_t a, std::size_t b, std::size_t column) const;

private:
    void SetNullBit(Column& c, std::size_t row, bool null);
    void MakeAny(Column& c); // a value the column's kind cannot hold
    std::vector<Column> columns_;
    std::size_t rows_ = 0;
};
