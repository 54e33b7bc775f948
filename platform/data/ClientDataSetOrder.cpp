// Which rows a client dataset shows, in which order: its sort keys, named indexes and filter.
#include "platform/data/ClientDataSet.h"

#include "platform/data/ClientDataSetStore.h"
#include "platform/data/FieldNames.h"
#include "platform/text/Gbk.h"

#include <algorithm>

namespace clientdata {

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

} // namespace clientdata

using namespace clientdata;

namespace {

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
} // namespace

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
