#include "platform/data/ClientDataSet.h"

#include "platform/data/FieldNames.h"
#include "platform/data/Filter.h"
#include "platform/data/RowStore.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace {

// What a row is in the change log, and whether it is gone for good (a merged delete, an insert
// deleted or cancelled). Rows never move in the store, so a row's index is its bookmark.
constexpr std::uint8_t kGone = 0x80;
constexpr std::uint8_t kStatusMask = 0x0F;

struct CompiledKey {
    std::size_t field;
    bool descending;
};

struct IndexDef {
    std::string name;
    std::vector<TSortKey> keys;
};

// "（数据集 NAME）" after a detail; nothing for a dataset without a name.
std::string inDataSet(const TComponent& c) {
    std::string name = c.Name();
    return name.empty() ? std::string() : gbk::fromUtf8("（数据集 ") + name + gbk::fromUtf8("）");
}

// "数据集 NAME", or "数据集" alone for one without a name.
std::string ofDataSet(const TComponent& c) {
    std::string name = c.Name();
    return name.empty() ? gbk::fromUtf8("数据集") : gbk::fromUtf8("数据集 ") + name;
}

std::vector<CompiledKey> compileKeys(const std::vector<TSortKey>& keys,
                                     const std::vector<TFieldDef>& fields, const TComponent& ds) {
    std::vector<CompiledKey> out;
    for (const TSortKey& k : keys) {
        auto it = std::find_if(fields.begin(), fields.end(), [&](const TFieldDef& f) {
            return fieldnames::same(f.Name, k.FieldName);
        });
        if (it == fields.end()) {
            throw Exception(gbk::fromUtf8("找不到字段“") + k.FieldName + gbk::fromUtf8("”") +
                            inDataSet(ds) +
                            gbk::fromUtf8("：请检查数据库的表是否有这一列，或联系管理员。"));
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

// A sort key's value as a 64-bit code whose unsigned order is the value order: numbers by their
// bits, text by its rank among the column's distinct texts (ranked once per sort, so no row's text
// is hashed or compared more than the distinct ones need). Null is 0; descending flips every bit,
// which puts nulls last.
class KeyCoder {
public:
    KeyCoder(const TRowStore& store, CompiledKey key)
        : column_(store.At(key.field)), descending_(key.descending) {
        if (column_.kind == TRowStore::Kind::Text) {
            const std::uint32_t n = column_.texts.Count();
            std::vector<std::uint32_t> order(n);
            std::iota(order.begin(), order.end(), 1u);
            std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
                return column_.texts.Text(a) < column_.texts.Text(b);
            });
            // Equal texts rank equal, whatever their ids.
            rank_.resize(std::size_t{n} + 1, 0);
            std::uint32_t rank = 0;
            for (std::uint32_t j = 0; j < n; ++j) {
                if (j == 0 || column_.texts.Text(order[j - 1]) != column_.texts.Text(order[j])) {
                    ++rank;
                }
                rank_[order[j]] = rank;
            }
        }
    }
    // Whether a code can stand for the value: a column of mixed kinds, or a non-null value whose
    // code is 0 (the least integer, a NaN), needs the values compared instead.
    bool Usable() const { return column_.kind != TRowStore::Kind::Any && !clash_; }

    std::uint64_t Code(std::size_t row) {
        std::uint64_t code = 0;
        switch (column_.kind) {
        case TRowStore::Kind::Text:
            code = rank_[column_.ids[row]];
            break;
        case TRowStore::Kind::Integer:
            if (!column_.IsNull(row)) {
                code = static_cast<std::uint64_t>(column_.ints[row]) ^ (1ULL << 63);
                clash_ = clash_ || code == 0;
            }
            break;
        case TRowStore::Kind::Float:
            if (!column_.IsNull(row)) {
                double d = column_.floats[row];
                if (d == 0) {
                    d = 0; // -0 equals 0
                }
                std::memcpy(&code, &d, sizeof code);
                code = (code >> 63) ? ~code : code | (1ULL << 63);
                clash_ = clash_ || code == 0;
            }
            break;
        case TRowStore::Kind::Any:
            break;
        }
        return descending_ ? ~code : code;
    }

private:
    const TRowStore::Column& column_;
    bool descending_;
    bool clash_ = false;
    std::vector<std::uint32_t> rank_; // by text id; 0 for null
};

// The sort of sortByCodes with each key's codes taken from its least code into 32 bits, when every
// key's codes span less than that (text ranks, counts; not the bits of floats): items of half the
// size move through the sort's merges in half the time. False, having done nothing, otherwise.
template <std::size_t K, typename Item>
bool sortNarrowed(std::vector<int>& rows, const std::vector<Item>& items) {
    std::array<std::uint64_t, K> least, most;
    least.fill(~std::uint64_t{0});
    most.fill(0);
    for (const Item& item : items) {
        for (std::size_t k = 0; k < K; ++k) {
            least[k] = std::min(least[k], item.code[k]);
            most[k] = std::max(most[k], item.code[k]);
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        if (items.empty() || most[k] - least[k] > 0xFFFFFFFFu) {
            return false;
        }
    }
    struct Narrow {
        std::array<std::uint32_t, K> code;
        int row;
    };
    std::vector<Narrow> narrow(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t k = 0; k < K; ++k) {
            narrow[i].code[k] = static_cast<std::uint32_t>(items[i].code[k] - least[k]);
        }
        narrow[i].row = items[i].row;
    }
    std::stable_sort(narrow.begin(), narrow.end(),
                     [](const Narrow& a, const Narrow& b) { return a.code < b.code; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = narrow[i].row;
    }
    return true;
}

// Stable sort of rows on up to K keys at once: the codes travel with the rows, so the sort moves
// small items and never touches the store again. False when a key needs its values compared.
template <std::size_t K>
bool sortByCodes(std::vector<int>& rows, const TRowStore& store, const CompiledKey* keys) {
    struct Item {
        std::array<std::uint64_t, K> code;
        int row;
    };
    std::vector<KeyCoder> coders;
    coders.reserve(K);
    for (std::size_t k = 0; k < K; ++k) {
        coders.emplace_back(store, keys[k]);
        if (!coders.back().Usable()) {
            return false;
        }
    }
    std::vector<Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        items[i].row = rows[i];
        for (std::size_t k = 0; k < K; ++k) {
            items[i].code[k] = coders[k].Code(static_cast<std::size_t>(rows[i]));
        }
    }
    for (const KeyCoder& c : coders) {
        if (!c.Usable()) {
            return false;
        }
    }
    if (sortNarrowed<K>(rows, items)) {
        return true;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.code < b.code; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = items[i].row;
    }
    return true;
}

// Stable sort of rows on all the keys.
void sortRows(std::vector<int>& rows, const TRowStore& store,
              const std::vector<CompiledKey>& keys) {
    constexpr std::size_t kAtOnce = 3;
    bool coded = true;
    // Stable passes from the last keys to the first give the order of all keys together.
    for (std::size_t end = keys.size(); end > 0 && coded;) {
        const std::size_t n = std::min(end, kAtOnce);
        const CompiledKey* first = keys.data() + (end - n);
        coded = n == 1   ? sortByCodes<1>(rows, store, first)
                : n == 2 ? sortByCodes<2>(rows, store, first)
                         : sortByCodes<3>(rows, store, first);
        end -= n;
    }
    if (!coded) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            for (const CompiledKey& k : keys) {
                const int c = store.Compare(static_cast<std::size_t>(a),
                                            static_cast<std::size_t>(b), k.field);
                if (c != 0) {
                    return k.descending ? c > 0 : c < 0;
                }
            }
            return false;
        });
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
    std::vector<CompiledKey> keys;
    std::optional<TRowFilter> filter; // bound, while filtering
    std::vector<IndexDef> indexes;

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
        return static_cast<TUpdateStatus>(flags[static_cast<std::size_t>(r)] & kStatusMask);
    }
    void SetStatus(int r, TUpdateStatus st) {
        std::uint8_t& f = flags[static_cast<std::size_t>(r)];
        f = static_cast<std::uint8_t>((f & ~kStatusMask) | static_cast<std::uint8_t>(st));
    }
    bool Gone(int r) const { return (flags[static_cast<std::size_t>(r)] & kGone) != 0; }
    void SetGone(int r) { flags[static_cast<std::size_t>(r)] |= kGone; }
    int CurRow() const { return view[static_cast<std::size_t>(cur)]; }

    bool Less(int a, int b) const {
        for (const CompiledKey& k : keys) {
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
            sortRows(view, rows, keys);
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
                throw Exception(ofDataSet(*this) + gbk::fromUtf8(" 的数据有误：第 ") +
                                std::to_string(i + 1) + gbk::fromUtf8(" 行有 ") +
                                std::to_string(row.size()) + gbk::fromUtf8(" 个值，字段有 ") +
                                std::to_string(n) + gbk::fromUtf8(" 个。请把这条信息告诉管理员。"));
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
                    throw Exception(ofDataSet(*this) + gbk::fromUtf8(" 的数据有误：第 ") +
                                    std::to_string(i + 1) + gbk::fromUtf8(" 行字段“") +
                                    packet.Fields[f].Name +
                                    gbk::fromUtf8("”的值类型不对。请把这条信息告诉管理员。"));
                }
            }
        }
    }
    CheckFields(packet.Fields);
}

void TClientDataSet::CheckFields(const std::vector<TFieldDef>& fields) const {
    compileKeys(sort_, fields, *this);
    if (filtered_) {
        TRowFilter(filter_).Bind(fields);
    }
}

namespace {

// A checked packet's rows as a store; the packet's texts go as the store takes them.
TRowStore storeOf(TDataPacket& packet) {
    TRowStore rows;
    rows.Reset(packet.Fields);
    rows.Reserve(packet.Rows.size());
    for (TRow& row : packet.Rows) {
        rows.AppendRow(row);
        TRow().swap(row);
    }
    rows.Shrink();
    return rows;
}

} // namespace

void TClientDataSet::Load(std::vector<TFieldDef> fields, TRowStore rows) {
    std::vector<CompiledKey> keys = compileKeys(sort_, fields, *this);
    std::optional<TRowFilter> filter;
    if (filtered_) {
        TRowFilter f(filter_);
        f.Bind(fields);
        if (!f.Empty()) {
            filter = std::move(f);
        }
    }
    Store& s = *store_;
    s.Reset();
    s.rows = std::move(rows);
    s.flags.assign(s.rows.Rows(), static_cast<std::uint8_t>(TUpdateStatus::usUnmodified));
    s.natural.resize(s.rows.Rows());
    std::iota(s.natural.begin(), s.natural.end(), 0);
    s.keys = std::move(keys);
    s.filter = std::move(filter);
    SetFieldDefs(std::move(fields));
    s.RebuildView();
    s.cur = s.ClampCur(0);
    if (Active()) {
        NotifyLayoutChanged();
        RowsRearranged();
    }
}

void TClientDataSet::LoadPacket(TDataPacket packet) {
    CheckPacket(packet, true);
    TRowStore rows = storeOf(packet);
    Load(std::move(packet.Fields), std::move(rows));
}

void TClientDataSet::LoadRows(std::vector<TFieldDef> fields, TRowStore rows) {
    CheckFields(fields);
    Load(std::move(fields), std::move(rows));
}

bool TClientDataSet::HasPendingData() const {
    return store_->pending.has_value();
}

void TClientDataSet::Assign(std::vector<TFieldDef> fields, TRowStore rows) {
    Close();
    store_->pending = Store::Pending{std::move(fields), std::move(rows)};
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
    std::vector<int> rows;
    rows.reserve(s.natural.size());
    for (int r : s.natural) {
        if (s.Status(r) != TUpdateStatus::usDeleted) {
            rows.push_back(r);
        }
    }
    return EncodePacket(FieldDefs(), s.rows, rows);
}

void TClientDataSet::SetData(const std::string& packet) {
    if (packet.empty()) {
        Close(); // no data: the dataset is closed and empty
        return;
    }
    std::vector<TFieldDef> fields;
    TRowStore rows;
    DecodePacket(packet, fields, rows);
    CheckFields(fields);
    Assign(std::move(fields), std::move(rows));
}

void TClientDataSet::SetPacket(TDataPacket packet) {
    CheckPacket(packet, true);
    TRowStore rows = storeOf(packet);
    Assign(std::move(packet.Fields), std::move(rows));
}

void TClientDataSet::SetRows(std::vector<TFieldDef> fields, TRowStore rows) {
    CheckFields(fields);
    Assign(std::move(fields), std::move(rows));
}

void TClientDataSet::CreateDataSet() {
    if (FieldDefsToCreate.empty()) {
        throw Exception(gbk::fromUtf8("无法创建") + ofDataSet(*this) +
                        gbk::fromUtf8("：没有定义字段。请把这条信息告诉管理员。"));
    }
    SetPacket(TDataPacket{FieldDefsToCreate, {}});
}

void TClientDataSet::InternalOpen() {
    if (!store_->pending) {
        throw Exception(
            gbk::fromUtf8("无法打开") + ofDataSet(*this) +
            gbk::fromUtf8("：还没有数据（需先创建或给它数据包）。请把这条信息告诉管理员。"));
    }
    Store::Pending pending = std::move(*store_->pending);
    store_->pending.reset();
    Load(std::move(pending.fields), std::move(pending.rows));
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
        throw Exception(ofDataSet(*this) +
                        gbk::fromUtf8(" 的索引缺少名称。请把这条信息告诉管理员。"));
    }
    for (const IndexDef& ix : store_->indexes) {
        if (fieldnames::same(ix.name, name)) {
            throw Exception(gbk::fromUtf8("索引“") + name + gbk::fromUtf8("”已经存在") +
                            inDataSet(*this) + gbk::fromUtf8("。请把这条信息告诉管理员。"));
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
        throw Exception(gbk::fromUtf8("索引“") + name +
                        gbk::fromUtf8("”没有指定字段。请把这条信息告诉管理员。"));
    }
    store_->indexes.push_back(std::move(ix));
}

void TClientDataSet::DeleteIndex(const std::string& name) {
    auto& list = store_->indexes;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const IndexDef& ix) { return fieldnames::same(ix.name, name); });
    if (it == list.end()) {
        throw Exception(gbk::fromUtf8("找不到索引“") + name + gbk::fromUtf8("”") +
                        inDataSet(*this) + gbk::fromUtf8("。请把这条信息告诉管理员。"));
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
    throw Exception(gbk::fromUtf8("找不到索引“") + name + gbk::fromUtf8("”") + inDataSet(*this) +
                    gbk::fromUtf8("。请把这条信息告诉管理员。"));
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
        throw Exception(gbk::fromUtf8("行号 ") + std::to_string(row) +
                        gbk::fromUtf8("、字段序号 ") + std::to_string(fieldIndex) +
                        gbk::fromUtf8(" 超出范围") + inDataSet(*this) +
                        gbk::fromUtf8("。请把这条信息告诉管理员。"));
    }
    if (s.editing && !s.inserting && row == s.cur) {
        return s.buffer[static_cast<std::size_t>(fieldIndex)];
    }
    return s.Read(s.view[static_cast<std::size_t>(row)], static_cast<std::size_t>(fieldIndex));
}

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
        return s.Value(s.CurRow(), f);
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
    const int r = s.CurRow();
    return s.Status(r) == TUpdateStatus::usModified ? s.loaded.at(r)[f] : s.Value(r, f);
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
        s.buffer = s.Values(s.CurRow());
    }
}

void TClientDataSet::InternalPost() {
    Store& s = *store_;
    if (!s.editing) {
        return;
    }
    if (s.inserting) {
        const int idx = static_cast<int>(s.rows.AppendRow(s.buffer));
        s.flags.push_back(static_cast<std::uint8_t>(LogChanges ? TUpdateStatus::usInserted
                                                               : TUpdateStatus::usUnmodified));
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
        if (LogChanges) {
            const TUpdateStatus status = s.Status(idx);
            if (status == TUpdateStatus::usUnmodified) {
                if (TRow values = s.Values(idx); s.buffer != values) {
                    s.loaded[idx] = std::move(values);
                    s.SetStatus(idx, TUpdateStatus::usModified);
                    s.log.push_back(idx);
                }
            } else if (status == TUpdateStatus::usModified && s.buffer == s.loaded.at(idx)) {
                // Every value is back as loaded: the row has no change left to send.
                s.loaded.erase(idx);
                s.SetStatus(idx, TUpdateStatus::usUnmodified);
                eraseValue(s.log, idx);
            }
        }
        s.rows.SetRow(static_cast<std::size_t>(idx), s.buffer);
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
    const TUpdateStatus status = s.Status(idx);
    if (status == TUpdateStatus::usInserted || !LogChanges) {
        // An insert deleted again leaves nothing to send.
        if (status != TUpdateStatus::usUnmodified) {
            eraseValue(s.log, idx);
        }
        s.SetGone(idx);
        s.loaded.erase(idx);
        eraseValue(s.natural, idx);
    } else {
        if (status == TUpdateStatus::usUnmodified) {
            s.loaded[idx] = s.Values(idx);
            s.log.push_back(idx);
        }
        s.SetStatus(idx, TUpdateStatus::usDeleted); // a modified row keeps its first original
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
    if (bookmark < 0 || bookmark >= static_cast<TBookmark>(s.flags.size())) {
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
        if (s.Status(idx) == TUpdateStatus::usDeleted) {
            s.SetGone(idx);
            dropped = true;
        }
        s.loaded.erase(idx);
        s.SetStatus(idx, TUpdateStatus::usUnmodified);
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
        if (s.Status(idx) == TUpdateStatus::usInserted) {
            s.SetGone(idx);
        } else {
            // Modified or deleted: back as loaded.
            s.rows.SetRow(static_cast<std::size_t>(idx), s.loaded.at(idx));
            s.loaded.erase(idx);
        }
        s.SetStatus(idx, TUpdateStatus::usUnmodified);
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
    return s.Status(s.CurRow());
}

std::vector<TUpdateRecord> TClientDataSet::PendingUpdates() const {
    const Store& s = *store_;
    std::vector<TUpdateRecord> out;
    out.reserve(s.log.size());
    for (int idx : s.log) {
        TUpdateRecord u;
        switch (s.Status(idx)) {
        case TUpdateStatus::usInserted:
            u.kind = TUpdateRecord::Kind::Insert;
            u.current = s.Values(idx);
            break;
        case TUpdateStatus::usModified:
            u.kind = TUpdateRecord::Kind::Modify;
            u.original = s.loaded.at(idx);
            u.current = s.Values(idx);
            u.changed.resize(u.current.size());
            for (std::size_t f = 0; f < u.current.size(); ++f) {
                u.changed[f] = u.current[f] != u.original[f];
            }
            break;
        case TUpdateStatus::usDeleted:
            u.kind = TUpdateRecord::Kind::Delete;
            u.original = s.loaded.at(idx);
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

bool TClientDataSetEx::EmptyTextIsNull() const {
    const std::shared_ptr<IConnection> c =
        bound_ ? ConnectionRegistry::Find(connectionValue_) : nullptr;
    return c && c->EmptyTextIsNull();
}

std::shared_ptr<IConnection> TClientDataSetEx::RequireConnection() const {
    if (!bound_) {
        throw Exception(
            ofDataSet(*this) +
            gbk::fromUtf8(" 没有指定数据库连接，无法读写数据。请把这条信息告诉管理员。"));
    }
    std::shared_ptr<IConnection> c = ConnectionRegistry::Find(connectionValue_);
    if (!c) {
        throw Exception(ofDataSet(*this) + gbk::fromUtf8(" 找不到数据库连接（连接号 ") +
                        std::to_string(connectionValue_) +
                        gbk::fromUtf8("）：请重新登录，或联系管理员。"));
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
        throw Exception(gbk::fromUtf8("无法打开") + ofDataSet(*this) +
                        gbk::fromUtf8("：查询语句是空的。请把这条信息告诉管理员。"));
    }
    std::shared_ptr<IConnection> connection = RequireConnection();
    std::vector<TFieldDef> fields;
    TRowStore rows;
    if (connection->QueryInto(CommandText, fields, rows)) {
        LoadRows(std::move(fields), std::move(rows));
    } else {
        LoadPacket(connection->Query(CommandText));
    }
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
        throw Exception(gbk::fromUtf8("无法保存") + ofDataSet(*this) +
                        gbk::fromUtf8(" 的修改：它的语句是空的。请把这条信息告诉管理员。"));
    }
    c->ApplyUpdates(CommandText, FieldDefs(), PendingUpdates());
    MergeChangeLog();
    return 0;
}
