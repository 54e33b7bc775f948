#pragma once
// The database behind a connection: the common base of the SQLite and PostgreSQL back ends, and
// the factory that picks one by URL.
//
//   sqlite:PATH              an SQLite file, created when missing
//   postgresql://...         a PostgreSQL server (libpq URL; the password comes from libpq's own
//                            sources, never from the URL kept here or the log)
//   odbc:DSN                 an ODBC data source (Oracle, or PostgreSQL through its driver); the
//   odbc:Driver=...;...      password from the ini files or VELMORA_ODBC_PASSWORD, never logged
#include "platform/data/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/StatementLog.h"
#include "platform/db/UpdateSql.h"
#include <memory>
#include <string>
#include <vector>

namespace db {

class Database : public IConnection {
public:
    ~Database() override = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& Url() const { return url_; }         // without password
    const std::string& Backend() const { return backend_; } // "sqlite", "postgresql", "odbc"

    // The SQL the server speaks: "sqlite", "postgresql" or "oracle"; the back end's own name but
    // for ODBC, which reaches either server. Statements whose result Oracle's rules change ('' is
    // NULL, and NULL joins as '') add what they need when it is "oracle".
    virtual std::string Dialect() const { return backend_; }

    // A file of DDL or other statements separated by ";". The default splits the text and runs
    // each statement through Execute.
    virtual void ExecuteScript(const std::string& sql);

    // One statement with "?" placeholders run once for every row of values, for bulk loading;
    // faster than one text per row. Values as in a change log (dates as their stored text).
    virtual void ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) = 0;

    // An explicit transaction around several Execute calls (demo data, scripts). ApplyUpdates
    // inside one keeps to it: its own changes are undone on failure, the transaction goes on.
    virtual void Begin();
    virtual void Commit();
    virtual void Rollback();
    virtual bool InTransaction() const = 0;

    // Trades durability for speed while a large load runs (off again afterwards); the default
    // does nothing.
    virtual void SetBulkLoad(bool on) { (void)on; }

    // One statement per change, in a transaction of its own or, inside the caller's, under a
    // savepoint; any failure undoes exactly these changes and raises a DatabaseError that names
    // the row (UpdateConflict when an update or delete does not match exactly one row).
    void ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                      const std::vector<TUpdateRecord>& updates) final;

protected:
    // How a back end writes the savepoint statements of ApplyUpdates.
    struct SavepointSql {
        const char* Open;
        const char* Release;
        const char* RollbackTo;
    };
    Database(std::string backend, const std::string& url, PlaceholderStyle placeholders,
             SavepointSql savepoint);
    StatementLog& Log() { return log_; }

    // The table a change log is saved to; an Exception when the database has none of the name.
    virtual TableInfo ApplyTable(const std::string& name) = 0;
    // Runs one statement with its bound values, logged; returns the rows it affected. A failure
    // raises a DatabaseError whose kind is DuplicateKey when a key was taken.
    virtual std::int64_t ExecuteBound(const BoundSql& statement) = 0;

private:
    void UndoApply(bool nested) noexcept;

    std::string backend_;
    std::string url_;
    StatementLog log_;
    PlaceholderStyle placeholders_;
    SavepointSql savepoint_;
};

// Opens the database a URL names; an Exception for an unknown scheme or a failed connection.
std::shared_ptr<Database> OpenDatabase(const std::string& url);

std::shared_ptr<Database> OpenSqlite(const std::string& path);
std::shared_ptr<Database> OpenPostgres(const std::string& url); // in Postgres.cpp

} // namespace db
