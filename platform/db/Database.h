#pragma once
// The database behind a connection: the common base of the SQLite and PostgreSQL back ends, and
// the factory that picks one by URL.
//
//   sqlite:PATH              an SQLite file, created when missing
//   postgresql://...         a PostgreSQL server (libpq URL; the password comes from libpq's own
//                            sources, never from the URL kept here or the log)
#include "platform/data/Connection.h"
#include "platform/db/StatementLog.h"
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
    const std::string& Backend() const { return backend_; } // "sqlite", "postgresql"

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

protected:
    Database(std::string backend, const std::string& url);
    StatementLog& Log() { return log_; }

private:
    std::string backend_;
    std::string url_;
    StatementLog log_;
};

// Opens the database a URL names; an Exception for an unknown scheme or a failed connection.
std::shared_ptr<Database> OpenDatabase(const std::string& url);

std::shared_ptr<Database> OpenSqlite(const std::string& path);
std::shared_ptr<Database> OpenPostgres(const std::string& url); // in Postgres.cpp

} // namespace db
