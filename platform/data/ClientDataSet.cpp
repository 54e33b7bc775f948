#include "platform/data/ClientDataSet.h"

#include "platform/data/FieldNames.h"
#include "platform/data/Filter.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace {

// A row in memory. Rows never move in the store, so a row's index is its bookmark.
struct Rec {
    TRow values;   // as the row is now (empty once gone; the original holds a deleted row)
    TRow original; // as loaded, kept from the first logged change
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    bool gone = false; // removed for good: merged delete, insert deleted or cancelled
};

struct CompiledKey {
    std::size_t field;
    bool descending;
};

struct IndexDef {
    std::string name;
    std::vector<TSortKey> keys;
};

std::string inDataSet(const TComponent& c) {
    std::string name = c.Name();
    return name.empty() ? std::string() : " in dataset " + name;
}

std::string ofDataSet(const TComponent& c) {
    std::string name = c.Name();
    return name.empty() ? std::string("the dataset") : "dataset " + name;
}

std::vector<CompiledKey> compileKeys(const std::vector<TSortKey>& keys,
                                     const std::vector<TFieldDef>& fields, const TComponent& ds) {
    std::vector<CompiledKey> out;
    for (const TSortKey& k : keys) {
        auto it = std::find_if(fields.begin(), fields.end(), [&](const TFieldDef& f) {
            return fieldnames::same(f.Name, k.FieldName);
        });
        if (it == fields.end()) {
            throw Exception("Field '" + k.FieldName + "' not found" + inDataSet(ds));
        }
        out.push_back({static_cast<std::size_t>(it - fields.begin()), k.Descending});
    }
    return out;
}

std::string joinNames(const std::vector<TSortKey>& keys) {
    std::string s;
    for (const TSortKey& k : keys) {
        if (!s.empty()) {
            s += ';';
        }
        s += k.FieldName;
    }
    return s;
}

// Stable sort of rows on one field. Each value becomes a 64-bit code whose unsigned order is the
// value order, so the sort moves small items and never touches the rows again: numbers by their
// bits, text by its rank among the field's distinct texts. Nulls go first (last descending).
void sortOnField(std::vector<int>& rows, const std::vector<Rec>& recs, CompiledKey key) {
    auto valueOf = [&](int r) -> const TValue& {
        return recs[static_cast<std::size_t>(r)].values[key.field];
    };
    struct Item {
        std::uint64_t code;
        int row;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    std::vector<int> nulls;
    std::vector<std::string_view> texts;
    std::size_t kind = 0;
    bool mixed = false;
    for (int r : rows) {
        const TValue& v = valueOf(r);
        if (IsNullValue(v)) {
            nulls.push_back(r);
            continue;
        }
        if (kind == 0) {
            kind = v.index();
        } else if (v.index() != kind) {
            mixed = true;
            break;
        }
        std::uint64_t code = 0;
        if (const std::string* s = std::get_if<std::string>(&v)) {
            texts.push_back(*s);
        } else if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
            code = static_cast<std::uint64_t>(*i) ^ (1ULL << 63);
        } else {
            double d = std::get<double>(v);
            if (d == 0) {
                d = 0; // -0 equals 0
            }
            std::memcpy(&code, &d, sizeof code);
            code = (code >> 63) ? ~code : code | (1ULL << 63);
        }
        items.push_back({code, r});
    }
    if (mixed) { // only a field of no declared type mixes kinds: compare the values themselves
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            int c = CompareValues(valueOf(a), valueOf(b));
            return key.descending ? c > 0 : c < 0;
        });
        return;
    }
    if (!texts.empty()) {
        std::unordered_map<std::string_view, std::uint32_t> ids;
        std::vector<std::string_view> distinct;
        std::vector<std::uint32_t> idOf(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto [it, added] =
                ids.try_emplace(texts[i], static_cast<std::uint32_t>(distinct.size()));
            if (added) {
                distinct.push_back(texts[i]);
            }
            idOf[i] = it->second;
        }
        std::vector<std::uint32_t> order(distinct.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
        std::vector<std::uint32_t> rank(distinct.size());
        for (std::size_t j = 0; j < order.size(); ++j) {
            rank[order[j]] = static_cast<std::uint32_t>(j);
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].code = rank[idOf[i]];
        }
    }
    if (key.descending) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.code > b.code; });
    } else {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.code < b.code; });
    }
    auto out = rows.begin();
    if (!key.descending) {
        out = std::copy(nulls.begin(), nulls.end(), out);
    }
    for (const Item& item : items) {
        *out++ = item.row;
    }
    if (key.descending) {
        std::copy(nulls.begin(), nulls.end(), out);
    }
}

void eraseValue(std::vector<int>& v, int x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        v.erase(it);
    }
}

} // namespace

struct TClientDataSet::Store {
    std::vector<Rec> recs;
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

    std::optional<TDataPacket> pending; // what the next open loads
    std::vector<CompiledKey> keys;
    std::optional<TRowFilter> filter; // bound, while filtering
    std::vector<IndexDef> indexes;

    bool Less(int a, int b) const {
        const TRow& ra = recs[static_cast<std::size_t>(a)].values;
        const TRow& rb = recs[static_cast<std::size_t>(b)].values;
        for (const CompiledKey& k : keys) {
            int c = CompareValues(ra[k.field], rb[k.field]);
            if (c != 0) {
                return k.descending ? c > 0 : c < 0;
            }
        }
        return false;
    }

    bool Shown(int r) const {
        const Rec& rec = recs[static_cast<std::size_t>(r)];
        return !rec.gone && rec.status != TUpdateStatus::usDeleted &&
               (!filter || filter->Matches(rec.values));
    }

    void RebuildView() {
        view.clear();
        view.reserve(natural.size());
        for (int r : natural) {
            if (Shown(r)) {
                view.push_back(r);
            }
        }
        // Stable passes from the last key to the first give the order of all keys together.
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            sortOnField(view, recs, *k);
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
        std::erase_if(natural, [this](int r) { return recs[static_cast<std::size_t>(r)].gone; });
    }

    void Reset() {
        recs.clear();
        natural.clear();
        view.clear();
        log.clear();
        cur = -1;
        editing = inserting = false;
        buffer.clear();
        insertAt = insertBefore = savedCur = -1;
        keys.clear();
        filter.reset();
    }
};

TClientDataSet::TClientDataSet(TComponent* owner)
    : TDataSet(owner), store_(std::make_unique<Store>()) {}

TClientDataSet::~TClientDataSet() = default;

// ---------------------------------------------------------------------------------------------
// Data packets

void TClientDataSet::CheckPacket(TDataPacket& packet, bool checkRows) const {
    const std::size_t n = packet.Fields.size();
    if (checkRows) {
        for (std::size_t i = 0; i < packet.Rows.size(); ++i) {
            TRow& row = packet.Rows[i];
            if (row.size() != n) {
                throw Exception("Data for " + ofDataSet(*this) + ": row " + std::to_string(i + 1) +
                                " has " + std::to_string(row.size()) + " values for " +
                                std::to_string(n) + " fields");
            }
            for (std::size_t f = 0; f < n; ++f) {
                TValue& v = row[f];
                bool fits = true;
                switch (packet.Fields[f].DataType) {
                case TFieldType::ftString:
                    fits = IsNullValue(v) || std::holds_alternative<std::string>(v);
                    break;
                case TFieldType::ftInteger:
                    fits = IsNullValue(v) || std::holds_alternative<std::int64_t>(v);
                    break;
                case TFieldType::ftFloat:
                case TFieldType::ftDateTime:
                    if (const std::int64_t* i64 = std::get_if<std::int64_t>(&v)) {
                        v = static_cast<double>(*i64);
                    }
                    fits = IsNullValue(v) || std::holds_alternative<double>(v);
                    break;
                case TFieldType::ftUnknown:
                    break;
                }
                if (!fits) {
                    throw Exception("Data for " + ofDataSet(*this) + ": row " +
                                    std::to_string(i + 1) +
                                    " holds a value of the wrong kind "
                                    "in field '" +
                                    packet.Fields[f].Name + "'");
                }
            }
        }
    }
    compileKeys(sort_, packet.Fields, *this);
    if (filtered_) {
        TRowFilter(filter_).Bind(packet.Fields);
    }
}

void TClientDataSet::Load(TDataPacket packet) {
    std::vector<CompiledKey> keys = compileKeys(sort_, packet.Fields, *this);
    std::optional<TRowFilter> filter;
    if (filtered_) {
        TRowFilter f(filter_);
        f.Bind(packet.Fields);
        if (!f.Empty()) {
            filter = std::move(f);
        }
    }
    Store& s = *store_;
    s.Reset();
    s.recs.resize(packet.Rows.size());
    for (std::size_t i = 0; i < packet.Rows.size(); ++i) {
        s.recs[i].values = std::move(packet.Rows[i]);
    }
    s.natural.resize(s.recs.size());
    std::iota(s.natural.begin(), s.natural.end(), 0);
    s.keys = std::move(keys);
    s.filter = std::move(filter);
    SetFieldDefs(std::move(packet.Fields));
    s.RebuildView();
    s.cur = s.ClampCur(0);
    if (Active()) {
        NotifyLayoutChanged();
        RowsRearranged();
    }
}

void TClientDataSet::LoadPacket(TDataPacket packet) {
    CheckPacket(packet, true);
    Load(std::move(packet));
}

bool TClientDataSet::HasPendingData() const {
    return store_->pending.has_value();
}

void TClientDataSet::Assign(TDataPacket packet) {
    Close();
    store_->pending = std::move(packet);
    try {
        Open();
    } catch (...) {
        store_->pending.reset();
        throw;
    }
}

std::string TClientDataSet::Data() const {
    if (!Active()) {
        return {};
    }
    const Store& s = *store_;
    std::vector<const TRow*> rows;
    rows.reserve(s.natural.size());
    for (int r : s.natural) {
        const Rec& rec = s.recs[static_cast<std::size_t>(r)];
        if (rec.status != TUpdateStatus::usDeleted) {
            rows.push_back(&rec.values);
        }
    }
    return EncodePacket(FieldDefs(), rows);
}

void TClientDataSet::SetData(const std::string& packet) {
    if (packet.empty()) {
        Close(); // no data: the dataset is closed and empty
        return;
    }
    TDataPacket decoded = DecodePacket(packet);
    CheckPacket(decoded, false);
    Assign(std::move(decoded));
}

void TClientDataSet::SetPacket(TDataPacket packet) {
    CheckPacket(packet, true);
    Assign(std::move(packet));
}

void TClientDataSet::CreateDataSet() {
    if (FieldDefsToCreate.empty()) {
        throw Exception("Cannot create " + ofDataSet(*this) + ": it has no field definitions");
    }
    SetPacket(TDataPacket{FieldDefsToCreate, {}});
}

void TClientDataSet::InternalOpen() {
    if (!store_->pending) {
        throw Exception("Cannot open " + ofDataSet(*this) +
                        ": it has no data (create it or assign a data packet)");
    }
    TDataPacket packet = std::move(*store_->pending);
    store_->pending.reset();
    Load(std::move(packet));
}

void TClientDataSet::InternalClose() {
    store_->Reset();
}

// ---------------------------------------------------------------------------------------------
// Order and filter

std::string TClientDataSet::IndexFieldNames() const {
    return indexFieldNames_;
}

void TClientDataSet::SetIndexFieldNames(const std::string& names) {
    std::vector<TSortKey> keys;
    for (std::string& n : fieldnames::split(names)) {
        keys.push_back({std::move(n), false});
    }
    ChangeOrder(std::move(keys), names, {});
}

void TClientDataSet::SetSort(std::vector<TSortKey> keys) {
    std::string names = joinNames(keys);
    ChangeOrder(std::move(keys), std::move(names), {});
}

void TClientDataSet::AddIndex(const std::string& name, const std::string& fields,
                              const std::string& descFields) {
    if (name.empty()) {
        throw Exception("An index of " + ofDataSet(*this) + " needs a name");
    }
    for (const IndexDef& ix : store_->indexes) {
        if (fieldnames::same(ix.name, name)) {
            throw Exception("Index '" + name + "' already exists" + inDataSet(*this));
        }
    }
    std::vector<std::string> desc = fieldnames::split(descFields);
    IndexDef ix{name, {}};
    for (std::string& f : fieldnames::split(fields)) {
        bool d = std::any_of(desc.begin(), desc.end(),
                             [&](const std::string& x) { return fieldnames::same(x, f); });
        ix.keys.push_back({std::move(f), d});
    }
    if (ix.keys.empty()) {
        throw Exception("Index '" + name + "' names no fields");
    }
    store_->indexes.push_back(std::move(ix));
}

void TClientDataSet::DeleteIndex(const std::string& name) {
    auto& list = store_->indexes;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const IndexDef& ix) { return fieldnames::same(ix.name, name); });
    if (it == list.end()) {
        throw Exception("Index '" + name + "' not found" + inDataSet(*this));
    }
    bool current = fieldnames::same(indexName_, name);
    list.erase(it);
    if (current) {
        ChangeOrder({}, {}, {});
    }
}

std::string TClientDataSet::IndexName() const {
    return indexName_;
}

void TClientDataSet::SetIndexName(const std::string& name) {
    if (name.empty()) {
        ChangeOrder({}, {}, {});
        return;
    }
    for (const IndexDef& ix : store_->indexes) {
        if (fieldnames::same(ix.name, name)) {
            ChangeOrder(ix.keys, {}, ix.name);
            return;
        }
    }
    throw Exception("Index '" + name + "' not found" + inDataSet(*this));
}

void TClientDataSet::ChangeOrder(std::vector<TSortKey> keys, std::string indexFieldNames,
                                 std::string indexName) {
    if (!Active()) {
        sort_ = std::move(keys); // checked when the data comes
        indexFieldNames_ = std::move(indexFieldNames);
        indexName_ = std::move(indexName);
        return;
    }
    std::vector<CompiledKey> compiled = compileKeys(keys, FieldDefs(), *this);
    CheckBrowseMode();
    sort_ = std::move(keys);
    indexFieldNames_ = std::move(indexFieldNames);
    indexName_ = std::move(indexName);
    store_->keys = std::move(compiled);
    Rearrange(true);
}

void TClientDataSet::SetFilter(const std::string& filter) {
    ChangeFilter(filter, filtered_);
}

void TClientDataSet::SetFiltered(bool filtered) {
    ChangeFilter(filter_, filtered);
}

void TClientDataSet::ChangeFilter(const std::string& filter, bool filtered) {
    TRowFilter compiled(filter); // a text that cannot be read is refused at once
    if (!Active()) {
        filter_ = filter;
        filtered_ = filtered;
        return;
    }
    if (filtered) {
        compiled.Bind(FieldDefs());
    }
    bool affects = filtered || filtered_;
    CheckBrowseMode();
    filter_ = filter;
    filtered_ = filtered;
    if (filtered && !compiled.Empty()) {
        store_->filter = std::move(compiled);
    } else {
        store_->filter.reset();
    }
    if (affects) {
        Rearrange();
    }
}

void TClientDataSet::Rearrange(bool sameRows) {
    Store& s = *store_;
    int keep = s.cur >= 0 && s.cur < static_cast<int>(s.view.size())
                   ? s.view[static_cast<std::size_t>(s.cur)]
                   : -1;
    s.RebuildView();
    int pos = keep >= 0 ? s.PositionOf(keep) : -1;
    s.cur = pos >= 0 ? pos : s.ClampCur(0);
    RowsRearranged(sameRows);
}

// ---------------------------------------------------------------------------------------------
// Cursor and buffer

int TClientDataSet::RecordCount() const {
    return static_cast<int>(store_->view.size()); // empty while closed
}

const TValue& TClientDataSet::RowValue(int row, int fieldIndex) const {
    const Store& s = *store_;
    if (row < 0 || row >= static_cast<int>(s.view.size()) || fieldIndex < 0 ||
        fieldIndex >= FieldCount()) {
        throw Exception("Row " + std::to_string(row) + ", field " + std::to_string(fieldIndex) +
                        " out of range" + inDataSet(*this));
    }
    if (s.editing && !s.inserting && row == s.cur) {
        return s.buffer[static_cast<std::size_t>(fieldIndex)];
    }
    return s.recs[static_cast<std::size_t>(s.view[static_cast<std::size_t>(row)])]
        .values[static_cast<std::size_t>(fieldIndex)];
}

int TClientDataSet::InternalCurrent() const {
    return store_->cur;
}

void TClientDataSet::InternalSetCurrent(int row) {
    store_->cur = store_->ClampCur(row);
}

TValue TClientDataSet::InternalGetValue(int fieldIndex) const {
    const Store& s = *store_;
    auto f = static_cast<std::size_t>(fieldIndex);
    if (s.editing) {
        return s.buffer[f];
    }
    if (s.cur >= 0 && s.cur < static_cast<int>(s.view.size())) {
        return s.recs[static_cast<std::size_t>(s.view[static_cast<std::size_t>(s.cur)])].values[f];
    }
    return {};
}

void TClientDataSet::InternalSetValue(int fieldIndex, const TValue& v) {
    if (store_->editing) {
        store_->buffer[static_cast<std::size_t>(fieldIndex)] = v;
    }
}

TValue TClientDataSet::InternalGetOldValue(int fieldIndex) const {
    const Store& s = *store_;
    auto f = static_cast<std::size_t>(fieldIndex);
    if (s.inserting || s.cur < 0 || s.cur >= static_cast<int>(s.view.size())) {
        return {};
    }
    const Rec& rec = s.recs[static_cast<std::size_t>(s.view[static_cast<std::size_t>(s.cur)])];
    return rec.status == TUpdateStatus::usModified ? rec.original[f] : rec.values[f];
}

void TClientDataSet::InternalBeginEdit(bool inserting, bool appending) {
    Store& s = *store_;
    s.editing = true;
    s.inserting = inserting;
    if (inserting) {
        s.buffer.assign(FieldDefs().size(), TValue());
        s.savedCur = s.cur;
        if (appending || s.view.empty() || s.cur < 0) {
            s.insertAt = static_cast<int>(s.view.size());
            s.insertBefore = -1;
        } else {
            s.insertAt = s.cur;
            s.insertBefore = s.view[static_cast<std::size_t>(s.cur)];
        }
        s.cur = s.insertAt;
    } else {
        s.buffer = s.recs[static_cast<std::size_t>(s.view[static_cast<std::size_t>(s.cur)])].values;
    }
}

void TClientDataSet::InternalPost() {
    Store& s = *store_;
    if (!s.editing) {
        return;
    }
    if (s.inserting) {
        int idx = static_cast<int>(s.recs.size());
        Rec rec;
        rec.values = std::move(s.buffer);
        rec.status = LogChanges ? TUpdateStatus::usInserted : TUpdateStatus::usUnmodified;
        s.recs.push_back(std::move(rec));
        auto before = s.insertBefore < 0
                          ? s.natural.end()
                          : std::find(s.natural.begin(), s.natural.end(), s.insertBefore);
        s.natural.insert(before, idx);
        if (LogChanges) {
            s.log.push_back(idx);
        }
        int pos = s.Place(idx, s.insertBefore < 0 ? static_cast<int>(s.view.size()) : s.insertAt);
        s.cur = pos >= 0 ? pos : s.ClampCur(s.savedCur);
    } else {
        int idx = s.view[static_cast<std::size_t>(s.cur)];
        Rec& rec = s.recs[static_cast<std::size_t>(idx)];
        if (LogChanges) {
            if (rec.status == TUpdateStatus::usUnmodified && s.buffer != rec.values) {
                rec.original = std::move(rec.values);
                rec.status = TUpdateStatus::usModified;
                s.log.push_back(idx);
            } else if (rec.status == TUpdateStatus::usModified && s.buffer == rec.original) {
                // Every value is back as loaded: the row has no change left to send.
                rec.original.clear();
                rec.status = TUpdateStatus::usUnmodified;
                eraseValue(s.log, idx);
            }
        }
        rec.values = std::move(s.buffer);
        int old = s.cur;
        s.view.erase(s.view.begin() + old);
        int pos = s.Place(idx, old);
        s.cur = pos >= 0 ? pos : s.ClampCur(old);
    }
    s.buffer.clear();
    s.editing = s.inserting = false;
}

void TClientDataSet::InternalCancel() {
    Store& s = *store_;
    if (s.inserting) {
        s.cur = s.ClampCur(s.savedCur);
    }
    s.buffer.clear();
    s.editing = s.inserting = false;
}

void TClientDataSet::InternalDelete() {
    Store& s = *store_;
    int idx = s.view[static_cast<std::size_t>(s.cur)];
    Rec& rec = s.recs[static_cast<std::size_t>(idx)];
    if (rec.status == TUpdateStatus::usInserted || !LogChanges) {
        // An insert deleted again leaves nothing to send.
        if (rec.status != TUpdateStatus::usUnmodified) {
            eraseValue(s.log, idx);
        }
        rec.gone = true;
        rec.values.clear();
        rec.original.clear();
        eraseValue(s.natural, idx);
    } else {
        if (rec.status == TUpdateStatus::usUnmodified) {
            rec.original = std::move(rec.values);
            s.log.push_back(idx);
        }
        rec.values.clear();
        rec.status = TUpdateStatus::usDeleted; // a modified row keeps its first original
    }
    s.view.erase(s.view.begin() + s.cur);
    s.cur = s.ClampCur(s.cur);
}

TBookmark TClientDataSet::InternalBookmark(int row) const {
    const Store& s = *store_;
    if (row < 0 || row >= static_cast<int>(s.view.size())) {
        return kNoBookmark;
    }
    return s.view[static_cast<std::size_t>(row)];
}

int TClientDataSet::InternalFindBookmark(TBookmark bookmark) const {
    const Store& s = *store_;
    if (bookmark < 0 || bookmark >= static_cast<TBookmark>(s.recs.size())) {
        return -1;
    }
    int idx = static_cast<int>(bookmark);
    return s.Shown(idx) ? s.PositionOf(idx) : -1;
}

// ---------------------------------------------------------------------------------------------
// Change log

int TClientDataSet::ChangeCount() const {
    return static_cast<int>(store_->log.size());
}

void TClientDataSet::MergeChangeLog() {
    Store& s = *store_;
    bool dropped = false;
    for (int idx : s.log) {
        Rec& rec = s.recs[static_cast<std::size_t>(idx)];
        if (rec.status == TUpdateStatus::usDeleted) {
            rec.gone = true;
            rec.original.clear();
            dropped = true;
        } else {
            rec.original.clear();
        }
        rec.status = TUpdateStatus::usUnmodified;
    }
    s.log.clear();
    if (dropped) {
        s.DropGone();
    }
}

void TClientDataSet::CancelUpdates() {
    if (!Active()) {
        return;
    }
    Cancel();
    Store& s = *store_;
    if (s.log.empty()) {
        return;
    }
    for (int idx : s.log) {
        Rec& rec = s.recs[static_cast<std::size_t>(idx)];
        if (rec.status == TUpdateStatus::usInserted) {
            rec.gone = true;
            rec.values.clear();
        } else {
            rec.values = std::move(rec.original); // modified or deleted: back as loaded
            rec.original.clear();
        }
        rec.status = TUpdateStatus::usUnmodified;
    }
    s.log.clear();
    s.DropGone();
    Rearrange();
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
    const Store& s = *store_;
    if (!Active() || s.inserting) {
        return s.inserting ? TUpdateStatus::usInserted : TUpdateStatus::usUnmodified;
    }
    if (s.cur < 0 || s.cur >= static_cast<int>(s.view.size())) {
        return TUpdateStatus::usUnmodified;
    }
    return s.recs[static_cast<std::size_t>(s.view[static_cast<std::size_t>(s.cur)])].status;
}

std::vector<TUpdateRecord> TClientDataSet::PendingUpdates() const {
    const Store& s = *store_;
    std::vector<TUpdateRecord> out;
    out.reserve(s.log.size());
    for (int idx : s.log) {
        const Rec& rec = s.recs[static_cast<std::size_t>(idx)];
        TUpdateRecord u;
        switch (rec.status) {
        case TUpdateStatus::usInserted:
            u.kind = TUpdateRecord::Kind::Insert;
            u.current = rec.values;
            break;
        case TUpdateStatus::usModified:
            u.kind = TUpdateRecord::Kind::Modify;
            u.original = rec.original;
            u.current = rec.values;
            u.changed.resize(rec.values.size());
            for (std::size_t f = 0; f < rec.values.size(); ++f) {
                u.changed[f] = rec.values[f] != rec.original[f];
            }
            break;
        case TUpdateStatus::usDeleted:
            u.kind = TUpdateRecord::Kind::Delete;
            u.original = rec.original;
            break;
        case TUpdateStatus::usUnmodified:
            continue;
        }
        out.push_back(std::move(u));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TClientDataSetEx

TClientDataSetEx::TClientDataSetEx(TComponent* owner) : TClientDataSet(owner) {}

void TClientDataSetEx::BindConnection(std::int32_t value) {
    connectionValue_ = value;
    bound_ = true;
}

std::shared_ptr<IConnection> TClientDataSetEx::RequireConnection() const {
    if (!bound_) {
        throw Exception("Cannot reach the database from " + ofDataSet(*this) +
                        ": it is not bound to a connection");
    }
    std::shared_ptr<IConnection> c = ConnectionRegistry::Find(connectionValue_);
    if (!c) {
        throw Exception("Cannot reach the database from " + ofDataSet(*this) +
                        ": no connection is registered under the value " +
                        std::to_string(connectionValue_));
    }
    return c;
}

void TClientDataSetEx::InternalOpen() {
    if (HasPendingData()) {
        TClientDataSet::InternalOpen(); // data assigned from another dataset
        return;
    }
    if (!bound_) {
        RequireConnection();
    }
    if (CommandText.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw Exception("Cannot open " + ofDataSet(*this) + ": its command text is empty");
    }
    LoadPacket(RequireConnection()->Query(CommandText));
}

int TClientDataSetEx::ApplyUpdates(int maxErrors) {
    (void)maxErrors; // one transaction: everything is applied or nothing
    if (!Active()) {
        return 0;
    }
    CheckBrowseMode();
    if (ChangeCount() == 0) {
        return 0;
    }
    std::shared_ptr<IConnection> c = RequireConnection();
    if (CommandText.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw Exception("Cannot apply the changes of " + ofDataSet(*this) +
                        ": its command text is empty");
    }
    c->ApplyUpdates(CommandText, FieldDefs(), PendingUpdates());
    MergeChangeLog();
    return 0;
}
