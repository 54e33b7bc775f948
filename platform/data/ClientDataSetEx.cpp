// The client dataset whose rows come from the database through a registered connection.
#include "platform/data/ClientDataSet.h"

#include "platform/data/ClientDataSetStore.h"
#include "platform/text/Gbk.h"

using namespace clientdata;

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
