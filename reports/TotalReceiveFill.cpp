/*
 * Pivots the pair sums of one query into the rows of a cross table. TPairSums copies the query's
 * rows into its own vector and then hashes them by views of those copies, so it no longer needs
 * the dataset once built. FillCrossTable assembles the whole table in a packet outside the
 * dataset, asks Find for each cell and hands the packet over in one step. The field definitions
 * already in the table decide the type of every cell, so the table must have its columns before
 * the fill.
 */
#include "reports/TotalReceiveFill.h"

#include "platform/data/ClientDataSet.h"
#include "reports/TotalReceiveSql.h"

#include <algorithm>
#include <functional>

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

} // namespace

std::size_t TPairSums::TKeyHash::operator()(const TKey& k) const noexcept {
    // The mix depends on the order of the two names, because A to B and B to A are different pairs
    // that both occur. The additions may wrap, which is harmless for unsigned values.
    const std::size_t a = std::hash<std::string_view>{}(k.Send);
    const std::size_t b = std::hash<std::string_view>{}(k.Dispatch);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

TPairSums::TPairSums(const TDataSet& pairs) {
    const int send = FieldIndex(pairs, "send_site");
    const int dispatch = FieldIndex(pairs, "dispatch_site");
    const int weight = FieldIndex(pairs, "settlement_weight");
    const int pieces = FieldIndex(pairs, "piece_number");
    const int count = pairs.RecordCount();
    entries_.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        // get_if gives nullptr for anything but a string, which is how a null centre drops out.
        const auto* s = std::get_if<std::string>(&pairs.RowValue(row, send));
        const auto* d = std::get_if<std::string>(&pairs.RowValue(row, dispatch));
        if (s && d) {
            entries_.push_back(
                {*s, *d, {pairs.RowValue(row, weight), pairs.RowValue(row, pieces)}});
        }
    }
    // Indexed only now: the keys point into entries_, which no longer moves.
    index_.reserve(entries_.size());
    // try_emplace leaves a key that is already there alone. Rows (A,B,5) and (A,B,7) make two
    // entries but one key, so Find gives the 5 and Count() is 1.
    for (const TEntry& e : entries_) {
        index_.try_emplace(TKey{e.Send, e.Dispatch}, &e.Sums);
    }
}

const TPairSums::TSums* TPairSums::Find(std::string_view sendCenter,
                                        std::string_view dispatchCenter) const {
    const auto it = index_.find(TKey{sendCenter, dispatchCenter});
    return it == index_.end() ? nullptr : it->second;
}

void FillCrossTable(TClientDataSet& table, const std::vector<std::string>& columnCenters,
                    const std::vector<std::string>& rowCenters, const TPairSums& sums) {
    TDataPacket packet{table.FieldDefs(), {}};
    const int nameField = FieldIndex(table, kCenterName);
    // Fields by name, as the skeleton may list them in any case and order.
    std::vector<int> weightFields, pieceFields;
    // Field names count from 1 and the vectors from 0: weightFields[0] is the position of weight1.
    for (std::size_t n = 1; n <= columnCenters.size(); ++n) {
        weightFields.push_back(FieldIndex(table, WeightFieldName(static_cast<int>(n))));
        pieceFields.push_back(FieldIndex(table, PieceFieldName(static_cast<int>(n))));
    }
    if (!columnCenters.empty()) {
        TFieldDef& name = packet.Fields[static_cast<std::size_t>(nameField)];
        // The size is in bytes, as std::string counts them, and can only grow here.
        for (const std::string& center : rowCenters) {
            name.Size = std::max(name.Size, static_cast<int>(center.size()));
        }
        // Not found reads as "0" in the field's own type.
        std::vector<TValue> zeros(packet.Fields.size());
        // Converted once per column, then copied into each cell without a pair.
        for (std::size_t n = 0; n < columnCenters.size(); ++n) {
            for (int f : {weightFields[n], pieceFields[n]}) {
                zeros[static_cast<std::size_t>(f)] = ConvertValue(
                    TValue(std::string("0")), packet.Fields[static_cast<std::size_t>(f)]);
            }
        }
        packet.Rows.reserve(rowCenters.size());
        for (const std::string& rowCenter : rowCenters) {
            TRow& row = packet.Rows.emplace_back(packet.Fields.size());
            row[static_cast<std::size_t>(nameField)] = rowCenter;
            for (std::size_t n = 0; n < columnCenters.size(); ++n) {
                const auto w = static_cast<std::size_t>(weightFields[n]);
                const auto p = static_cast<std::size_t>(pieceFields[n]);
                // The column is the sender and the row the dispatcher. With column centres A, B
                // and row centre B, weight1 holds A to B and weight2 holds B to B.
                if (const TPairSums::TSums* found = sums.Find(columnCenters[n], rowCenter)) {
                    row[w] = AsFieldValue(found->Weight, packet.Fields[w]);
                    row[p] = AsFieldValue(found->Pieces, packet.Fields[p]);
                } else {
                    row[w] = zeros[w];
                    row[p] = zeros[p];
                }
            }
        }
    }
    // The grid follows the table once, when the rows are in.
    table.DisableControls();
    // The controls are enabled again on the error path too, or the grid would stay detached from
    // the table.
    try {
        table.SetPacket(std::move(packet));
    } catch (...) {
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    table.MergeChangeLog();
}
