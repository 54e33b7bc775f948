/*
 * Stores a dataset's rows by column, each in a compact vector chosen by field type, with texts
 * kept in a pool and referred to by id. Reset sets up the columns; a row is then added by
 * appending one value to each column and calling EndRow, so a position in a column's vector is the
 * row number. Nulls are a bit in a bitmap for numbers and id 0 for text. A value that does not fit
 * its column's vector turns the whole column, through MakeAny, into one of plain TValue.
 */
#include "platform/data/RowStore.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------------------------
// TTextPool

namespace {

// A quick hash of short texts, eight bytes at a time.
std::uint64_t hashText(std::string_view s) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    // The length seeds the hash because the tail below is padded with zeros; otherwise a text and
    // the same text ending in a zero byte would hash alike.
    std::uint64_t h = s.size() * kMul;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, s.data() + i, 8);
        h = (h ^ chunk) * kMul;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, s.data() + i, s.size() - i);
        h = (h ^ chunk) * kMul;
    }
    h ^= h >> 32;
    h *= kMul;
    return h ^ (h >> 29);
}

} // namespace

// A slot holds an id in its low half and the upper half of its text's hash above, so a probe
// that meets another text rarely reads that text's bytes.
std::uint32_t TTextPool::Intern(std::string_view s) {
    if (appendOnly_) {
        return Add(s);
    }
    ++interned_;
    if (slots_.empty()) {
        Rehash(64);
    }
    const std::uint64_t h = hashText(s);
    const std::uint64_t tag = h & 0xFFFFFFFF00000000ULL;
    const std::size_t mask = slots_.size() - 1;
    // The table's size is a power of two, 64 or a doubling of it, so the mask stands in for a
    // remainder. It is at most half full between calls, so the probe always meets an empty slot.
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) {
            const std::uint32_t added = Add(s);
            // Ids start at 1, so a used slot is nonzero even for a hash of 0, which the empty text
            // has.
            slots_[i] = tag | added;
            // True when at least 15 in 16 calls brought a new text: 1500 new in 1600 calls gives
            // 24000 >= 24000. It is tested only as the id reaches kJudgeAt, once per filling of
            // the pool.
            if (added == kJudgeAt && std::uint64_t{added} * 16 >= interned_ * 15) {
                // Nearly every text so far was new (codes, bill numbers): looking them up costs
                // more than storing the few repeats twice.
                appendOnly_ = true;
                std::vector<std::uint64_t>().swap(slots_);
            } else if (std::size_t{added} * 2 > slots_.size()) {
                Rehash(slots_.size() * 2);
            }
            return added;
        }
        if ((slot & 0xFFFFFFFF00000000ULL) == tag) {
            const auto id = static_cast<std::uint32_t>(slot);
            if (Text(id) == s) {
                return id;
            }
        }
    }
}

// Offsets are 32-bit, so the limit is checked before anything is appended, and a throw leaves the
// stored texts as they were. The new count serves as the id, leaving 0 for null.
std::uint32_t TTextPool::Add(std::string_view s) {
    if (bytes_.size() + s.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw Exception(gbk::fromUtf8("一列中的文字超过了 4 GB：请缩小查询范围后再试。"));
    }
    bytes_.append(s);
    offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return Count();
}

// The hashes are computed again because a slot keeps only the upper half and the position needs
// the lower. No texts are compared: while the table is in use, the pool holds each text once.
void TTextPool::Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::uint32_t id = 1; id <= Count(); ++id) {
        const std::uint64_t h = hashText(Text(id));
        std::size_t i = static_cast<std::size_t>(h) & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = (h & 0xFFFFFFFF00000000ULL) | id;
    }
}

void TTextPool::Shrink() {
    bytes_.shrink_to_fit();
    offsets_.shrink_to_fit();
}

void TTextPool::Clear() {
    bytes_.clear();
    offsets_.assign(1, 0);
    slots_.clear();
    appendOnly_ = false;
    interned_ = 0;
}

std::size_t TTextPool::Bytes() const {
    return bytes_.size();
}

// ---------------------------------------------------------------------------------------------
// TRowStore

namespace {

TRowStore::Kind kindOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftString:
        return TRowStore::Kind::Text;
    case TFieldType::ftInteger:
        return TRowStore::Kind::Integer;
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime:
        return TRowStore::Kind::Float;
    case TFieldType::ftUnknown:
        break;
    }
    return TRowStore::Kind::Any;
}

} // namespace

void TRowStore::Reset(const std::vector<TFieldDef>& fields) {
    columns_.clear();
    columns_.resize(fields.size());
    for (std::size_t c = 0; c < fields.size(); ++c) {
        columns_[c].kind = kindOf(fields[c].DataType);
    }
    rows_ = 0;
}

void TRowStore::Reserve(std::size_t rows) {
    for (Column& c : columns_) {
        switch (c.kind) {
        case Kind::Integer:
            c.ints.reserve(rows);
            break;
        case Kind::Float:
            c.floats.reserve(rows);
            break;
        case Kind::Text:
            c.ids.reserve(rows);
            break;
        case Kind::Any:
            c.any.reserve(rows);
            break;
        }
    }
}

void TRowStore::Shrink() {
    for (Column& c : columns_) {
        c.ints.shrink_to_fit();
        c.floats.shrink_to_fit();
        c.ids.shrink_to_fit();
        c.any.shrink_to_fit();
        c.nulls.shrink_to_fit();
        c.texts.Shrink();
    }
}

// Uses bit row & 63 of word row >> 6: row 70 is bit 6 of word 1. The bitmap grows only when a null
// is stored, and the zeros added then mark the other rows as not null.
void TRowStore::SetNullBit(Column& c, std::size_t row, bool null) {
    const std::size_t word = row >> 6;
    if (word >= c.nulls.size()) {
        if (!null) {
            return; // rows past the bitmap are not null
        }
        c.nulls.resize(word + 1, 0);
    }
    const std::uint64_t bit = std::uint64_t{1} << (row & 63);
    c.nulls[word] = null ? c.nulls[word] | bit : c.nulls[word] & ~bit;
}

// Numbers get a 0 as filler so that later values keep their row position; the null bit is what
// counts. Text needs no bit, because id 0 is its null.
void TRowStore::AppendNull(std::size_t column) {
    Column& c = columns_[column];
    switch (c.kind) {
    case Kind::Integer:
        c.ints.push_back(0);
        SetNullBit(c, c.ints.size() - 1, true);
        break;
    case Kind::Float:
        c.floats.push_back(0);
        SetNullBit(c, c.floats.size() - 1, true);
        break;
    case Kind::Text:
        c.ids.push_back(0);
        break;
    case Kind::Any:
        c.any.emplace_back();
        break;
    }
}

void TRowStore::AppendInteger(std::size_t column, std::int64_t v) {
    Column& c = columns_[column];
    switch (c.kind) {
    case Kind::Integer:
        c.ints.push_back(v);
        return;
    case Kind::Float:
        c.floats.push_back(static_cast<double>(v)); // a float field takes an integer as a number
        return;
    case Kind::Text:
    case Kind::Any:
        break;
    }
    // A null makes room for the row, then Set puts the integer there, converting a text column
    // first. c stays valid, since columns_ itself is not resized.
    AppendNull(column);
    Set(c.kind == Kind::Text ? c.ids.size() - 1 : c.any.size() - 1, column, TValue(v));
}

void TRowStore::AppendFloat(std::size_t column, double v) {
    Column& c = columns_[column];
    if (c.kind == Kind::Float) {
        c.floats.push_back(v);
        return;
    }
    // A float is not cut to fit an integer column: after 1 and 2, appending 2.5 turns the column
    // into plain values 1, 2 and 2.5.
    AppendNull(column);
    const std::size_t row = c.kind == Kind::Integer ? c.ints.size() - 1
                            : c.kind == Kind::Text  ? c.ids.size() - 1
                                                    : c.any.size() - 1;
    Set(row, column, TValue(v));
}

void TRowStore::AppendText(std::size_t column, std::string_view v) {
    Column& c = columns_[column];
    if (c.kind == Kind::Text) {
        c.ids.push_back(c.texts.Intern(v));
        return;
    }
    if (c.kind == Kind::Any) {
        c.any.emplace_back(std::in_place_type<std::string>, v);
        return;
    }
    AppendNull(column);
    Set((c.kind == Kind::Integer ? c.ints.size() : c.floats.size()) - 1, column,
        TValue(std::string(v)));
}

void TRowStore::Append(std::size_t column, const TValue& v) {
    // The cases follow the order of the alternatives in TValue and must change with it; the
    // default covers null.
    switch (v.index()) {
    case 1:
        AppendText(column, std::get<std::string>(v));
        break;
    case 2:
        AppendInteger(column, std::get<std::int64_t>(v));
        break;
    case 3:
        AppendFloat(column, std::get<double>(v));
        break;
    default:
        AppendNull(column);
        break;
    }
}

std::size_t TRowStore::AppendRow(const TRow& row) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        Append(c, row[c]);
    }
    EndRow();
    return rows_ - 1;
}

void TRowStore::Get(std::size_t row, std::size_t column, TValue& into) const {
    const Column& c = columns_[column];
    switch (c.kind) {
    case Kind::Integer:
        if (c.IsNull(row)) {
            into.emplace<std::monostate>();
        } else {
            into.emplace<std::int64_t>(c.ints[row]);
        }
        return;
    case Kind::Float:
        if (c.IsNull(row)) {
            into.emplace<std::monostate>();
        } else {
            into.emplace<double>(c.floats[row]);
        }
        return;
    case Kind::Text:
        if (const std::uint32_t id = c.ids[row]; id == 0) {
            into.emplace<std::monostate>();
        } else if (std::string* s = std::get_if<std::string>(&into)) {
            s->assign(c.texts.Text(id)); // keeps the text's buffer for the next value
        } else {
            into.emplace<std::string>(c.texts.Text(id));
        }
        return;
    case Kind::Any:
        into = c.any[row];
        return;
    }
}

TValue TRowStore::Get(std::size_t row, std::size_t column) const {
    TValue v;
    Get(row, column, v);
    return v;
}

TRow TRowStore::Row(std::size_t row) const {
    TRow values(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        Get(row, c, values[c]);
    }
    return values;
}

// c must be an element of columns_, since its index comes from its address. The new column is
// assigned in place, so the caller's reference goes on to see it.
void TRowStore::MakeAny(Column& c) {
    const std::size_t column = static_cast<std::size_t>(&c - columns_.data());
    // Counts the column's own values, not rows_: during an append this column is already one row
    // ahead, and that row would be lost.
    const std::size_t n = c.kind == Kind::Integer ? c.ints.size()
                          : c.kind == Kind::Float ? c.floats.size()
                                                  : c.ids.size();
    std::vector<TValue> values(n);
    for (std::size_t r = 0; r < n; ++r) {
        Get(r, column, values[r]);
    }
    Column any;
    any.any = std::move(values);
    c = std::move(any);
}

// The row must exist already. A float column takes integers and gives them back as doubles; an
// integer column does not take floats, and these, like text in a number column, go on to MakeAny.
void TRowStore::Set(std::size_t row, std::size_t column, const TValue& v) {
    Column& c = columns_[column];
    switch (c.kind) {
    case Kind::Integer:
        if (IsNullValue(v)) {
            c.ints[row] = 0;
            SetNullBit(c, row, true);
            return;
        }
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            c.ints[row] = *i;
            // The cell may have been null before, so its bit has to be cleared; appending can skip
            // this because the bits of new rows are 0.
            SetNullBit(c, row, false);
            return;
        }
        break;
    case Kind::Float:
        if (IsNullValue(v)) {
            c.floats[row] = 0;
            SetNullBit(c, row, true);
            return;
        }
        if (const auto* d = std::get_if<double>(&v)) {
            c.floats[row] = *d;
            SetNullBit(c, row, false);
            return;
        }
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            c.floats[row] = static_cast<double>(*i);
            SetNullBit(c, row, false);
            return;
        }
        break;
    case Kind::Text:
        if (IsNullValue(v)) {
            c.ids[row] = 0;
            return;
        }
        if (const auto* s = std::get_if<std::string>(&v)) {
            c.ids[row] = c.texts.Intern(*s);
            return;
        }
        break;
    case Kind::Any:
        c.any[row] = v;
        return;
    }
    MakeAny(c);
    c.any[row] = v;
}

void TRowStore::SetRow(std::size_t row, const TRow& values) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        Set(row, c, values[c]);
    }
}

int TRowStore::Compare(std::size_t a, std::size_t b, std::size_t column) const {
    const Column& c = columns_[column];
    switch (c.kind) {
    case Kind::Integer:
    case Kind::Float: {
        const bool na = c.IsNull(a);
        const bool nb = c.IsNull(b);
        if (na || nb) {
            // Null sorts before other values: a null against a value gives 0 - 1 = -1, and two
            // nulls give 0.
            return (na ? 0 : 1) - (nb ? 0 : 1);
        }
        if (c.kind == Kind::Integer) {
            // Two comparisons instead of a subtraction, which could overflow for distant 64-bit
            // values: 5 against 3 gives 1 - 0 = 1.
            return (c.ints[a] > c.ints[b]) - (c.ints[a] < c.ints[b]);
        }
        return (c.floats[a] > c.floats[b]) - (c.floats[a] < c.floats[b]);
    }
    case Kind::Text: {
        const std::uint32_t x = c.ids[a];
        const std::uint32_t y = c.ids[b];
        if (x == y) {
            return 0; // the same text, or both null
        }
        if (x == 0 || y == 0) {
            return x == 0 ? -1 : 1;
        }
        // Different ids can still hold the same text once the pool only appends, so the bytes are
        // compared and the result brought to -1, 0 or 1.
        const int r = c.texts.Text(x).compare(c.texts.Text(y));
        return (r > 0) - (r < 0);
    }
    case Kind::Any:
        break;
    }
    return CompareValues(c.any[a], c.any[b]);
}
