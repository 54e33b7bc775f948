#pragma once
// The rows behind a TClientDataSet, shared by its sources (ClientDataSet*.cpp) and no one else:
// the store with each row's change-log state, the rows shown, the edit buffer and the data the
// next open loads.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Filter.h"
#include "platform/data/RowOrder.h"
#include "platform/data/RowStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace clientdata {

// What a row is in the change log, and whether it is gone for good (a merged delete, an insert
// deleted or cancelled). Rows never move in the store, so a row's index is its bookmark.
constexpr std::uint8_t kGone = 0x80;
constexpr std::uint8_t kStatusMask = 0x0F;

struct IndexDef {
    std::string name;
    std::vector<TSortKey> keys;
};

// "（数据集 NAME）" after a detail; nothing for a dataset without a name.
std::string inDataSet(const TComponent& c);
// "数据集 NAME", or "数据集" alone for one without a name.
std::string ofDataSet(const TComponent& c);

// The keys bound to the fields; an Exception naming the dataset for a field it lacks.
std::vector<CompiledKey> compileKeys(const std::vector<TSortKey>& keys,
                                     const std::vector<TFieldDef>& fields, const TComponent& ds);

} // namespace clientdata

struct TClientDataSet::Store {
    TRowStore rows;                       // every row ever held, as it is now
    std::vector<std::uint8_t> flags;      // per row: TUpdateStatus, kGone
    std::unordered_map<int, TRow> loaded; // a changed row as loaded, kept from its first change
    std::vector<int> natural; // rows not gone (deleted ones too), in their natural order
    std::vector<int> view;    // rows shown: natural order or sorted, filtered
    std::vector<int> log;     // changed rows in the order of their first change
    int cur = -1;             // position in view

    bool editing = false;
    bool inserting = false;
    TRow buffer;
    int insertAt = -1;     // view position shown for the new row
    int insertBefore = -1; // row the new one goes before in natural order; -1 at the end
    int savedCur = -1;     // where the cursor was before inserting

    struct Pending {
        std::vector<TFieldDef> fields;
        TRowStore rows;
    };
    std::optional<Pending> pending; // what the next open loads
    std::vector<clientdata::CompiledKey> keys;
    std::optional<TRowFilter> filter; // bound, while filtering
    std::vector<clientdata::IndexDef> indexes;

    // RowValue hands out references: values are made from the store into a ring of slots, so a
    // reference lasts for the next kRing - 1 reads (a grid reads one cell at a time).
    static constexpr std::size_t kRing = 64;
    mutable std::array<TValue, kRing> ring;
    mutable std::size_t nextInRing = 0;
    mutable TRow scratch; // a row's values as the filter reads them

    const TValue& Read(int row, std::size_t field) const {
        TValue& v = ring[nextInRing];
        nextInRing = (nextInRing + 1) % kRing;
        rows.Get(static_cast<std::size_t>(row), field, v);
        return v;
    }
    TValue Value(int row, std::size_t field) const {
        return rows.Get(static_cast<std::size_t>(row), field);
    }
    TRow Values(int row) const { return rows.Row(static_cast<std::size_t>(row)); }

    TUpdateStatus Status(int r) const {
        return static_cast<TUpdateStatus>(flags[static_cast<std::size_t>(r)] &
                                          clientdata::kStatusMask);
    }
    void SetStatus(int r, TUpdateStatus st) {
        std::uint8_t& f = flags[static_cast<std::size_t>(r)];
        f = static_cast<std::uint8_t>((f & ~clientdata::kStatusMask) |
                                      static_cast<std::uint8_t>(st));
    }
    bool Gone(int r) const { return (flags[static_cast<std::size_t>(r)] & clientdata::kGone) != 0; }
    void SetGone(int r) { flags[static_cast<std::size_t>(r)] |= clientdata::kGone; }
    int CurRow() const { return view[static_cast<std::size_t>(cur)]; }

    bool Less(int a, int b) const {
        for (const clientdata::CompiledKey& k : keys) {
            int c = rows.Compare(static_cast<std::size_t>(a), static_cast<std::size_t>(b), k.field);
            if (c != 0) {
                return k.descending ? c > 0 : c < 0;
            }
        }
        return false;
    }

    bool Shown(int r) const {
        if (Gone(r) || Status(r) == TUpdateStatus::usDeleted) {
            return false;
        }
        if (!filter) {
            return true;
        }
        scratch.resize(rows.Columns());
        return filter->Matches([this, r](std::size_t f) -> const TValue& {
            rows.Get(static_cast<std::size_t>(r), f, scratch[f]);
            return scratch[f];
        });
    }

    void RebuildView() {
        view.clear();
        view.reserve(natural.size());
        for (int r : natural) {
            if (Shown(r)) {
                view.push_back(r);
            }
        }
        if (!keys.empty()) {
            clientdata::sortRows(view, rows, keys);
        }
    }

    int PositionOf(int rec) const {
        auto it = std::find(view.begin(), view.end(), rec);
        return it == view.end() ? -1 : static_cast<int>(it - view.begin());
    }

    // Puts a row into the view where the order wants it (or at the hint when unsorted);
    // returns its position, or -1 when the filter hides it.
    int Place(int rec, int hint) {
        if (!Shown(rec)) {
            return -1;
        }
        int pos = hint;
        if (!keys.empty()) {
            auto it = std::upper_bound(view.begin(), view.end(), rec,
                                       [this](int a, int b) { return Less(a, b); });
            pos = static_cast<int>(it - view.begin());
        }
        pos = std::clamp(pos, 0, static_cast<int>(view.size()));
        view.insert(view.begin() + pos, rec);
        return pos;
    }

    int ClampCur(int pos) const {
        return view.empty() ? -1 : std::clamp(pos, 0, static_cast<int>(view.size()) - 1);
    }

    void DropGone() {
        std::erase_if(natural, [this](int r) { return Gone(r); });
    }

    void Reset() {
        rows.Reset({});
        flags.clear();
        loaded.clear();
        natural.clear();
        view.clear();
        log.clear();
        cur = -1;
        editing = inserting = false;
        buffer.clear();
        insertAt = insertBefore = savedCur = -1;
        keys.clear();
        filter.reset();
        for (TValue& v : ring) {
            v = TValue();
        }
        scratch.clear();
    }
};
