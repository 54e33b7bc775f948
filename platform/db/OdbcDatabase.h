#pragma once
// The ODBC back end's connection, one class over several files, each with one job: Odbc.cpp
// connects, reconnects, prepares the session and ends transactions; OdbcRun.cpp runs statements;
// OdbcWatch.h runs a driver call within the timeout and cancels it; OdbcErrors.cpp turns the
// driver's diagnostics into DatabaseErrors; OdbcResults.cpp reads results and table descriptions;
// OdbcBatch.cpp sends many rows. Only the back end's own files include this header.
#include "platform/db/Database.h"
#include "platform/db/LibOdbc.h"
#include "platform/db/OdbcLink.h"
#include "platform/db/OdbcText.h"
#include "platform/db/OdbcWatchdog.h"
#include "platform/db/PostgresText.h"
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db::odbc {

using postgres::ColumnType;
using postgres::ValueKind;

// What each server needs around the module's statements.
struct DialectRules {
    const char* ServerTime;
    // The savepoint of a change log saved inside the caller's transaction; an empty release:
    // the server has none.
    const char* Open;
    const char* Release;
    const char* RollbackTo;
};

const DialectRules& RulesOf(odbc::Dialect dialect);

class OdbcDatabase final : public Database {
public:
    // connection: the string that connected, password included, for connecting again.
    OdbcDatabase(std::unique_ptr<Link> link, std::string connection, const std::string& shownUrl,
                 odbc::Dialect dialect, int timeout);
    ~OdbcDatabase() override;
    OdbcDatabase(const OdbcDatabase&) = delete;
    OdbcDatabase& operator=(const OdbcDatabase&) = delete;

    TDataPacket Query(const std::string& sql) override;
    std::int64_t Execute(const std::string& sql) override;
    void ExecuteScript(const std::string& sql) override;

    void ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) override;

    TDateTime ServerDateTime() override;

    void Begin() override;
    void Commit() override { End(SQL_COMMIT, "commit"); }
    void Rollback() override { End(SQL_ROLLBACK, "rollback"); }
    bool InTransaction() const override { return inTransaction_; }

    std::string Dialect() const override {
        return dialect_ == odbc::Dialect::Oracle ? "oracle" : "postgresql";
    }

protected:
    void Reconnect() override;
    TableInfo ApplyTable(const std::string& name) override;
    std::int64_t ExecuteBound(const BoundSql& statement) override;

private:
    void Prepare();
    // After a lost connection, connects again before the next statement; a transaction that was
    // open is gone, and the statement that saw the loss already failed.
    void EnsureConnected() {
        if (lost_) {
            Reconnect();
        }
    }
    std::optional<std::string> Value(const std::string& sql);

    // One statement with its parameters (nullptr: none); the rows into packet when given. The
    // rows the statement returned or affected.
    std::int64_t Run(const std::string& sql, const std::vector<TValue>* params,
                     TDataPacket* packet) {
        return RunText(sql, params, packet, true);
    }
    std::int64_t RunText(const std::string& sql, const std::vector<TValue>* params,
                         TDataPacket* packet, bool single);
    std::string Rewrite(const std::string& sql) const {
        return dialect_ == odbc::Dialect::Postgres ? postgres::RewriteLikes(sql) : sql;
    }
    void SetTimeout(SQLHSTMT stmt) const;
    // True for a statement that the running one starts itself (its select list's table columns,
    // read while its rows are fetched): part of that statement, neither refused nor waited for.
    bool Nested() const;
    // One driver call of a running statement. With a wait hook it runs on a thread of its own
    // while this one asks the hook; a "no" cancels it on the server through SQLCancel, and the
    // call returns the driver's answer to that. Without a hook it runs here, at no extra cost.
    // Every watched call has the time limit too: past timeout_ and kTimeoutGrace the watchdog
    // shuts the socket, the call fails (a failure read next is the silent server's), and the
    // next statement connects again.
    template <typename Call>
    auto Watched(StatementWait* wait, SQLHSTMT stmt, Call call) -> decltype(call());
    template <typename Call>
    auto WatchedCall(StatementWait* wait, SQLHSTMT stmt, Call call) -> decltype(call());
    // The rows of the executed statement: counted, and read into packet when given.
    std::int64_t Fetch(SQLHSTMT stmt, const std::string& sql, TDataPacket* packet);
    std::optional<TValue> ReadCell(SQLHSTMT stmt, SQLUSMALLINT column, const ColumnType& type,
                                   const std::string& name, std::string& buffer);
    static std::int64_t Affected(SQLHSTMT stmt);

    // cancelled: the user stopped the statement, so whatever ended it (57014 or HY008 from the
    // cancel, an error that came first) fails with kind Cancelled, a lost connection excepted.
    DatabaseError Failure(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback,
                          bool cancelled = false);
    // Logs the failure and raises it, followed by the statement.
    [[noreturn]] void Raise(DatabaseError error, StatementLog::Entry& entry,
                            std::string_view sql) const;

    bool Dead() const;
    void SetAutocommit(bool on, const char* logged);
    void End(SQLSMALLINT completion, const char* logged);

    const std::vector<TFieldDef>* TableColumns(const std::string& table);

    std::unique_ptr<Link> link_;
    Watchdog watchdog_; // after link_: it stops watching before the link goes
    std::string connection_;
    bool lost_ = false;
    odbc::Dialect dialect_;
    int timeout_;
    std::chrono::steady_clock::time_point started_; // of the statement last executed
    bool inTransaction_ = false;
    bool describing_ = false; // reading a table's columns for the select-list reader
    bool abandoned_ = false;  // the last watched call was given up on after its cancel
    bool silent_ = false;     // the last watched call was given up on at its time limit
    bool watching_ = false;   // a watched call runs
    std::map<std::string, std::optional<std::vector<TFieldDef>>> columns_; // by upper-case name
};

} // namespace db::odbc
