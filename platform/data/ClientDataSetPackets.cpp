// A client dataset's data as a whole: packets in and out, and the rows they become.
#include "platform/data/ClientDataSet.h"

#include "platform/data/ClientDataSetStore.h"
#include "platform/text/Gbk.h"

#include <numeric>

using namespace clientdata;

namespace {

// A packet's rows as a store; the packet's texts go as the store takes them.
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

TRowStore TClientDataSet::CheckedRows(TDataPacket& packet) const {
    const std::size_t n = packet.Fields.size();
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
    return storeOf(packet);
}

void TClientDataSet::CheckFields(const std::vector<TFieldDef>& fields) const {
    compileKeys(sort_, fields, *this);
    if (filtered_) {
        TRowFilter(filter_).Bind(fields);
    }
}

// The order's and filter's checks come first, before anything changes.
void TClientDataSet::LoadRows(std::vector<TFieldDef> fields, TRowStore rows) {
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
    TRowStore rows = CheckedRows(packet);
    LoadRows(std::move(packet.Fields), std::move(rows));
}

bool TClientDataSet::HasPendingData() const {
    return store_->pending.has_value();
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
    SetRows(std::move(fields), std::move(rows));
}

void TClientDataSet::SetPacket(TDataPacket packet) {
    TRowStore rows = CheckedRows(packet);
    SetRows(std::move(packet.Fields), std::move(rows));
}

// Checked while the dataset is as it was; then closed and opened with the rows.
void TClientDataSet::SetRows(std::vector<TFieldDef> fields, TRowStore rows) {
    CheckFields(fields);
    Close();
    store_->pending = Store::Pending{std::move(fields), std::move(rows)};
    try {
        Open();
    } catch (...) {
        store_->pending.reset();
        throw;
    }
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
    LoadRows(std::move(pending.fields), std::move(pending.rows));
}

void TClientDataSet::InternalClose() {
    store_->Reset();
}
