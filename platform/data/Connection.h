#pragma once
// What a client dataset needs of the database behind it, and the registry that maps the host's
// connection value (what BindConnection receives) to a connection.
#include "platform/data/Value.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TRowStore;

// One row of a change log, in the order of the dataset's fields.
struct TUpdateRecord {
    enum class Kind { Insert, Modify, Delete };
    Kind kind = Kind::Modify;
    TRow original;             // values as loaded (empty for an insert)
    TRow current;              // values now (empty for a delete)
    std::vector<bool> changed; // per field: current differs from original (modify only)
};

class IConnection {
public:
    virtual ~IConnection() = default;
    // Runs a statement (GBK text) and returns its columns and rows; a statement without rows still
    // defines its columns. Failures raise an Exception carrying the database's message.
    virtual TDataPacket Query(const std::string& sql) = 0;
    // The same read straight into a dataset's rows, with no TValue per value: fields and rows are
    // replaced. False when the connection has no such way (the caller then uses Query).
    virtual bool QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                           TRowStore& rows) {
        (void)sql;
        (void)fields;
        (void)rows;
        return false;
    }
    // Runs a statement without a result set; returns the number of rows affected.
    virtual std::int64_t Execute(const std::string& sql) = 0;
    // Applies a change log in one transaction against the table named first after FROM in the
    // command text. Updates and deletes match the row on its original values; a row changed or
    // deleted meanwhile, or a duplicate key, rolls everything back and raises an Exception that
    // names the row.
    virtual void ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                              const std::vector<TUpdateRecord>& updates) = 0;
    // The database server's current date and time.
    virtual TDateTime ServerDateTime() = 0;
    // True where the server reads an empty text as NULL (Oracle), which changes what a statement
    // must say to match a value.
    virtual bool EmptyTextIsNull() const { return false; }
};

// Connections by the 32-bit value the host hands to the module. Only the UI thread uses it.
namespace ConnectionRegistry {
void Register(std::int32_t value, std::shared_ptr<IConnection> connection);
void Unregister(std::int32_t value);
std::shared_ptr<IConnection> Find(std::int32_t value); // nullptr when none
} // namespace ConnectionRegistry
