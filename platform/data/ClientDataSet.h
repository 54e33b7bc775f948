#pragma once
// Client datasets: rows in memory with a change log, local indexes and filters; the remote kind
// sends its command text through the connection bound to it.
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TSortKey {
    std::string FieldName;
    bool Descending = false;
};

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(TComponent* owner = nullptr);
    ~TClientDataSet() override;

    // The whole data as a packet: fields and current rows (posted values, deleted rows left out)
    // in their natural order, whatever the index or filter; "" while closed. Assigning it
    // replaces fields and rows, clears the change log and opens the dataset (the order and filter
    // in force apply); "" closes it. A malformed packet, or one the order or filter does not fit,
    // raises an Exception and leaves the dataset as it was.
    std::string Data() const;
    void SetData(const std::string& packet);
    void SetPacket(TDataPacket packet); // the same without the byte form
    // The same for rows already in a store, one value per field of the field's kind (a caller that
    // builds many rows saves a TValue per value).
    void SetRows(std::vector<TFieldDef> fields, TRowStore rows);

    // Field definitions for CreateDataSet (replaced by those of assigned data).
    std::vector<TFieldDef> FieldDefsToCreate;
    void CreateDataSet(); // opens empty with FieldDefsToCreate (Exception when there are none)

    // Local order: "A;B" ascending; SetSort for mixed directions. Both keep the current row and
    // stay in force (new and edited rows take their place) until changed.
    std::string IndexFieldNames() const;
    void SetIndexFieldNames(const std::string& names);
    const std::vector<TSortKey>& Sort() const { return sort_; }
    void SetSort(std::vector<TSortKey> keys);
    // Named indexes: fields "A;B", descending fields a subset of them.
    void AddIndex(const std::string& name, const std::string& fields,
                  const std::string& descFields = {});
    void DeleteIndex(const std::string& name);
    std::string IndexName() const;
    void SetIndexName(const std::string& name); // "" for the natural order

    // Filter: comparisons FIELD op literal (=, <>, <, <=, >, >=; 'text' or a number), joined with
    // and/or, "not", parentheses, "FIELD is null". Exception on a filter that cannot be read.
    std::string Filter() const { return filter_; }
    void SetFilter(const std::string& filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // Change log
    bool LogChanges = true;
    // Changed rows: an insert edited again is one insert, a modified row deleted is one delete of
    // the loaded row, an insert deleted again leaves nothing, and a row posted with every value
    // back as loaded leaves the log.
    int ChangeCount() const;
    void MergeChangeLog();
    void CancelUpdates();
    TUpdateStatus UpdateStatus() const;                // of the current row
    std::vector<TUpdateRecord> PendingUpdates() const; // in the order of each row's first change

    int RecordCount() const override;
    // A reference into a ring of values made from the store: it lasts for the next 63 reads.
    const TValue& RowValue(int row, int fieldIndex) const override;
    std::vector<double> SumFields(const std::vector<int>& fieldIndexes) const override;

protected:
    void InternalOpen() override; // TClientDataSet: opens what CreateDataSet or SetData gave
    void InternalClose() override;
    int InternalCurrent() const override;
    void InternalSetCurrent(int row) override;
    TValue InternalGetValue(int fieldIndex) const override;
    void InternalSetValue(int fieldIndex, const TValue& v) override;
    TValue InternalGetOldValue(int fieldIndex) const override;
    void InternalBeginEdit(bool inserting, bool appending) override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    TBookmark InternalBookmark(int row) const override;
    int InternalFindBookmark(TBookmark bookmark) const override;

    // For subclasses that fetch their rows: replaces fields and rows, clears the log. Rows must
    // hold one value per field, of the field's kind (an integer in a float or date-time field is
    // taken as a number); an Exception otherwise, and for an order or filter naming a field the
    // data lacks.
    void LoadPacket(TDataPacket packet);
    // The same for rows read straight into a store (a connection's QueryInto).
    void LoadRows(std::vector<TFieldDef> fields, TRowStore rows);
    bool HasPendingData() const; // CreateDataSet or SetData gave rows for the next open

private:
    struct Store;
    // The packet's rows as a store, each row's width and value kinds checked (an integer in a
    // float or date-time field becomes a number); Exception when one does not fit.
    TRowStore CheckedRows(TDataPacket& packet) const;
    void CheckFields(const std::vector<TFieldDef>& fields) const; // the order and filter fit
    // Sets the order (validated against the open fields) and rebuilds the rows shown.
    void ChangeOrder(std::vector<TSortKey> keys, std::string indexFieldNames,
                     std::string indexName);
    void ChangeFilter(const std::string& filter, bool filtered);
    // Rebuilds the rows shown, keeping the current one when it stays; sameRows for a new order.
    void Rearrange(bool sameRows = false);

    std::unique_ptr<Store> store_;
    std::vector<TSortKey> sort_;
    std::string filter_;
    bool filtered_ = false;
    std::string indexFieldNames_;
    std::string indexName_;
};

// A client dataset whose rows come from the database: opening sends CommandText through the
// connection registered under the value given to BindConnection.
class TClientDataSetEx : public TClientDataSet {
    Q_OBJECT
public:
    explicit TClientDataSetEx(TComponent* owner = nullptr);

    std::string CommandText;
    void BindConnection(std::int32_t value);
    std::int32_t ConnectionValue() const { return connectionValue_; }
    bool Bound() const { return bound_; }
    // What the bound connection says of empty texts (false while none is bound).
    bool EmptyTextIsNull() const;

    // Sends the change log through the connection in one transaction and merges it on success.
    // On failure the log stays as it was and the Exception is raised. Returns the error count (0):
    // the transaction is all or nothing, so maxErrors has no effect.
    int ApplyUpdates(int maxErrors);

protected:
    void InternalOpen() override; // Exception when unbound, when the connection is not registered
                                  // or when CommandText is empty

private:
    std::shared_ptr<IConnection> RequireConnection() const; // Exception naming the dataset
    std::int32_t connectionValue_ = 0;
    bool bound_ = false;
};
