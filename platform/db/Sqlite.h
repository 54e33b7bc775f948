#pragma once
// The embedded back end: an SQLite file on the system's libsqlite3, taught the Oracle dialect the
// module's statements use (nvl, to_date, to_char, trunc, GBK-aware instr/substr/length, a
// case-sensitive GBK-aware like, the table dual). Dates are stored as text 'YYYY-MM-DD HH:MM:SS';
// GBK text is stored as TEXT bytes, unchanged.
#include "platform/db/Database.h"
#include <memory>

struct sqlite3;

namespace db {

class SqliteDatabase : public Database {
public:
    // Opens the file, creating it when missing; an Exception when that fails.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;

    TDataPacket Query(const std::string& sql) override;
    bool QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                   TRowStore& rows) override;
    std::int64_t Execute(const std::string& sql) override;
    TDateTime ServerDateTime() override;

    void ExecuteScript(const std::string& sql) override;
    void ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    void SetBulkLoad(bool on) override;

    sqlite3* Handle() const; // for comparisons with bare sqlite3 calls

protected:
    TableInfo ApplyTable(const std::string& name) override;
    std::int64_t ExecuteBound(const BoundSql& sql) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace db
