#include "reports/TotalReceiveFill.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldNames.h"
#include "reports/TotalReceiveSql.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kCenterName = "CENTER_NAME";

int FieldIndex(const TDataSet& dataSet, const std::string& name) {
    return dataSet.FieldByName(name)->Index();
}

// A value as a field of that definition holds it; most cells need no conversion.
TValue AsFieldValue(const TValue& value, const TFieldDef& def) {
    // A null sum passes unchanged, so a pair that has a row but no value stays null, while a pair
    // without a row gets 0.
    const bool same =
        (def.DataType == TFieldType::ftFloat && std::holds_alternative<double>(value)) ||
        (def.DataType == TFieldType::ftInteger && std::holds_alternative<std::int64_t>(value)) ||
        IsNullValue(value);
    return same ? value : ConvertValue(value, def);
}

std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Eight bytes at a time, the last eight overlapping the chunk before them, so a name of a few
// characters (every pair looks up two) costs two loads and no loop over its tail.
std::uint64_t NameHash(std::string_view s) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = n * kMul;
    const auto mix = [&h](std::uint64_t v) {
        h = (h ^ v) * kMul;
        h ^= h >> 29;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            mix(Load8(p + i));
        }
        mix(Load8(p + n - 8));
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        mix((std::uint64_t{a} << 32) | b);
    } else if (n > 0) {
        const auto byte = [p](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(p[i])};
        };
        mix((byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1));
    }
    return h ^ (h >> 32);
}

// Equal names; a name of 8 to 16 bytes (most centres') compares as two words.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.size() >= 8 && a.size() <= 16) {
        const std::size_t last = a.size() - 8;
        return Load8(a.data()) == Load8(b.data()) &&
               Load8(a.data() + last) == Load8(b.data() + last);
    }
    return a == b;
}

// The index of a field of the skeleton: where it normally stands, else found by name.
std::size_t SkeletonField(const TDataSet& table, int expected, const std::string& name) {
    if (expected < table.FieldCount() &&
        fieldnames::same(table.Fields(expected)->FieldName(), name)) {
        return static_cast<std::size_t>(expected);
    }
    return static_cast<std::size_t>(FieldIndex(table, name));
}

// Appends a sum as a field of that definition holds it; most are floats into float fields.
void AppendSum(TRowStore& rows, std::size_t column, const TFieldDef& def, const TPairSums& sums,
               int pair, TPairSums::TSum which) {
    if (def.DataType == TFieldType::ftFloat) {
        if (const std::optional<double> number = sums.Number(pair, which)) {
            rows.AppendFloat(column, *number);
            return;
        }
    }
    rows.Append(column, AsFieldValue(sums.Value(pair, which), def));
}

} // namespace

TPairSums::TPairSums(const TDataSet& pairs) {
    const int send = FieldIndex(pairs, "send_site");
    const int dispatch = FieldIndex(pairs, "dispatch_site");
    const int weight = FieldIndex(pairs, "settlement_weight");
    const int pieces = FieldIndex(pairs, "piece_number");
    const int count = pairs.RecordCount();
    struct TPairRow {
        int Send, Dispatch, Row;
    };
    std::vector<TPairRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const auto* s = std::get_if<std::string>(&pairs.RowValue(row, send));
        if (!s) {
            continue;
        }
        const int sendId = AddCenter(*s);
        if (const auto* d = std::get_if<std::string>(&pairs.RowValue(row, dispatch))) {
            rows.push_back({sendId, AddCenter(*d), row});
        }
    }
    side_ = names_.size();
    square_.assign(side_ * side_, -1);
    for (const TPairRow& r : rows) {
        std::int32_t& slot = square_[static_cast<std::size_t>(r.Send) * side_ +
                                     static_cast<std::size_t>(r.Dispatch)];
        if (slot < 0) {
            slot = r.Row;
        }
    }
    // Pairs are numbered in the square's order, so that a fill a sending centre at a time reads
    // their sums in order; the sums are read in the rows' order, each row once.
    std::vector<std::int32_t> pairOfRow(static_cast<std::size_t>(count), kNoPair);
    std::int32_t pairCount = 0;
    for (std::int32_t& slot : square_) {
        if (slot >= 0) {
            pairOfRow[static_cast<std::size_t>(slot)] = pairCount;
            slot = pairCount++;
        }
    }
    kinds_.resize(2 * static_cast<std::size_t>(pairCount));
    bits_.resize(kinds_.size());
    for (int row = 0; row < count; ++row) {
        if (const int pair = pairOfRow[static_cast<std::size_t>(row)]; pair != kNoPair) {
            SetSum(Index(pair, kWeight), pairs.RowValue(row, weight));
            SetSum(Index(pair, kPieces), pairs.RowValue(row, pieces));
        }
    }
}

void TPairSums::SetSum(std::size_t i, const TValue& value) {
    if (const double* d = std::get_if<double>(&value)) {
        kinds_[i] = TKind::Float;
        bits_[i] = std::bit_cast<std::uint64_t>(*d);
    } else if (const std::int64_t* n = std::get_if<std::int64_t>(&value)) {
        kinds_[i] = TKind::Integer;
        bits_[i] = std::bit_cast<std::uint64_t>(*n);
    } else if (IsNullValue(value)) {
        kinds_[i] = TKind::Null;
        bits_[i] = 0;
    } else {
        kinds_[i] = TKind::Other;
        bits_[i] = others_.size();
        others_.push_back(value);
    }
}

TValue TPairSums::Value(int pair, TSum which) const {
    const std::size_t i = Index(pair, which);
    switch (kinds_[i]) {
    case TKind::Float:
        return std::bit_cast<double>(bits_[i]);
    case TKind::Integer:
        return std::bit_cast<std::int64_t>(bits_[i]);
    case TKind::Null:
        return {};
    case TKind::Other:
        break;
    }
    return others_[static_cast<std::size_t>(bits_[i])];
}

std::optional<TPairSums::TSums> TPairSums::Find(std::string_view sendCenter,
                                                std::string_view dispatchCenter) const {
    const int pair = PairAt(CenterId(sendCenter), CenterId(dispatchCenter));
    if (pair == kNoPair) {
        return std::nullopt;
    }
    return TSums{Value(pair, kWeight), Value(pair, kPieces)};
}

std::size_t TPairSums::Slot(std::string_view center) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = NameHash(center) & mask;; i = (i + 1) & mask) {
        const std::int32_t id = slots_[i];
        if (id < 0 || SameName(names_[static_cast<std::size_t>(id)], center)) {
            return i;
        }
    }
}

void TPairSums::Grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), -1);
    for (std::size_t id = 0; id < names_.size(); ++id) {
        slots_[Slot(names_[id])] = static_cast<std::int32_t>(id);
    }
}

int TPairSums::AddCenter(std::string_view center) {
    if (names_.size() * 2 >= slots_.size()) {
        Grow(); // at most half the slots taken, so a probe ends soon
    }
    std::int32_t& id = slots_[Slot(center)];
    if (id < 0) {
        id = static_cast<std::int32_t>(names_.size());
        names_.emplace_back(center);
    }
    return id;
}

int TPairSums::CenterId(std::string_view center) const {
    return slots_.empty() ? kNoCenter : slots_[Slot(center)];
}

void FillCrossTable(TClientDataSet& table, const std::vector<std::string>& columnCenters,
                    const std::vector<std::string>& rowCenters, const TPairSums& sums) {
    std::vector<TFieldDef> fields = table.FieldDefs();
    const auto nameField = static_cast<std::size_t>(FieldIndex(table, kCenterName));
    // Fields by name, as the skeleton may list them in any case and order.
    std::vector<std::size_t> weightFields, pieceFields;
    for (int n = 1; n <= static_cast<int>(columnCenters.size()); ++n) {
        weightFields.push_back(SkeletonField(table, 2 * n - 1, WeightFieldName(n)));
        pieceFields.push_back(SkeletonField(table, 2 * n, PieceFieldName(n)));
    }
    // The cells go straight into the table's columns, with no value per cell in between.
    TRowStore rows;
    rows.Reset(fields);
    if (!columnCenters.empty()) {
        TFieldDef& name = fields[nameField];
        for (const std::string& center : rowCenters) {
            name.Size = std::max(name.Size, static_cast<int>(center.size()));
        }
        // Not found reads as "0" in the field's own type.
        std::vector<TValue> zeros(fields.size());
        for (std::size_t n = 0; n < columnCenters.size(); ++n) {
            for (std::size_t f : {weightFields[n], pieceFields[n]}) {
                zeros[f] = ConvertValue(TValue(std::string("0")), fields[f]);
            }
        }
        // Each centre's id once; then a cell is one lookup by the two ids.
        std::vector<int> columnIds;
        columnIds.reserve(columnCenters.size());
        for (const std::string& center : columnCenters) {
            columnIds.push_back(sums.CenterId(center));
        }
        std::vector<int> rowIds;
        rowIds.reserve(rowCenters.size());
        for (const std::string& center : rowCenters) {
            rowIds.push_back(sums.CenterId(center));
        }
        // A column at a time: each column's array is written in order, where a row at a time
        // would touch every column's array once per row.
        rows.Reserve(rowCenters.size());
        for (const std::string& center : rowCenters) {
            rows.AppendText(nameField, center);
        }
        for (std::size_t n = 0; n < columnCenters.size(); ++n) {
            const std::size_t w = weightFields[n];
            const std::size_t p = pieceFields[n];
            for (const int rowId : rowIds) {
                if (const int pair = sums.PairAt(columnIds[n], rowId); pair != TPairSums::kNoPair) {
                    AppendSum(rows, w, fields[w], sums, pair, TPairSums::kWeight);
                    AppendSum(rows, p, fields[p], sums, pair, TPairSums::kPieces);
                } else {
                    rows.Append(w, zeros[w]);
                    rows.Append(p, zeros[p]);
                }
            }
        }
        rows.EndRows(rowCenters.size());
    }
    // The grid follows the table once, when the rows are in.
    table.DisableControls();
    try {
        table.SetRows(std::move(fields), std::move(rows));
    } catch (...) {
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    table.MergeChangeLog();
}
