#pragma once
// The PostgreSQL back end's connection, one class over several files, each with one job:
// Postgres.cpp connects, reconnects and sets up the session; PostgresRun.cpp sends statements;
// PostgresWait.cpp waits for their answers within the timeout and cancels; PostgresPooler.cpp
// wraps statements for a pooler in transaction mode; PostgresErrors.cpp turns the server's
// failures into DatabaseErrors; PostgresResults.cpp reads results and table descriptions;
// PostgresBatch.cpp sends many rows. Only the back end's own files include this header.
#include "platform/db/Database.h"
#include "platform/db/LibPqCalls.h"
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db::postgres {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The connection's last message without its trailing line breaks and blanks.
std::string TrimMessage(std::string s);
// The server's message with its detail and hint, GBK bytes as they came.
std::string ErrorText(const PGresult* res, PGconn* conn);

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(const std::string& url);
    ~PostgresDatabase() override;

    TDataPacket Query(const std::string& sql) override;
    std::int64_t Execute(const std::string& sql) override;
    void ExecuteScript(const std::string& sql) override;
    void ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) override;

    TDateTime ServerDateTime() override;

    void Begin() override;
    void Commit() override { Run("commit", nullptr); }
    void Rollback() override;
    bool InTransaction() const override {
        return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE &&
               PQtransactionStatus(conn_) != PQTRANS_UNKNOWN;
    }

    // Through a pooler the session's settings follow each transaction (RunPooled), so this one
    // never reaches the saves of other desks that share the server's connection.
    void SetBulkLoad(bool on) override {
        Run(on ? "set synchronous_commit = off" : "reset synchronous_commit", nullptr);
    }

protected:
    void Reconnect() override;
    TableInfo ApplyTable(const std::string& name) override { return LoadTableInfo(name); }
    std::int64_t ExecuteBound(const BoundSql& statement) override {
        return Count(Run(statement.Text, &statement.Params).get());
    }

private:
    void Connect();
    PGconn* Open(const std::string* password) const;
    void Setup();
    void EnsureConnected();

    // PQexec within the timeout: sends the text (several statements may follow each other).
    Result Exec(const std::string& sql, StatementLog::Entry& entry);
    // Waits for the answer to what was sent and returns it as PQexec would: the first error,
    // else the last result; a COPY result ends the wait at once. A null result when sending
    // failed. A server silent past the timeout is given up on with a DatabaseError.
    Result Await(bool sent, StatementLog::Entry& entry, std::string_view sql);
    // Until the socket is ready for the events (true) or the deadline passes (false).
    bool WaitSocket(short events, std::chrono::steady_clock::time_point deadline) const;
    // The next moment to ask the wait hook, at most until.
    std::chrono::steady_clock::time_point Slice(const StatementWait& wait,
                                                std::chrono::steady_clock::time_point until) const;
    // Asks the server to stop the statement; the future is ready once the request has gone out
    // (invalid when it could not be sent).
    std::future<void> SendCancel() noexcept;
    void Abandon() noexcept;

    // Sends one statement (with $n parameters when params is given); raises a DatabaseError.
    // Through a pooler, outside a transaction, RunPooled does it.
    Result Run(const std::string& sql, const std::vector<TValue>* params);
    // logged false: a statement of the pooler's wrapping, left out of the statement log.
    Result Send(const std::string& sql, const std::vector<TValue>* params, bool logged = true);
    // A pooler in transaction mode hands each transaction whichever server connection is free,
    // so nothing set for the session survives it: a statement outside a transaction runs in one
    // of its own that begins with the session's settings as "set local", and a "set" or "reset"
    // for the session changes those settings instead of the server connection's.
    Result RunPooled(const std::string& sql, const std::vector<TValue>* params);
    // "begin" followed by the session's settings.
    // logged: the caller's own begin rather than the wrapping's.
    Result BeginPooled(const std::string& begin = "begin", bool logged = false);
    // Rolls back the wrapping's transaction, unlogged.
    void UndoPooled() noexcept;
    // Raises the server's error, followed by the statement when one is given.
    void Check(const PGresult* r, StatementLog::Entry& entry, std::string_view sql = {});
    std::optional<DatabaseError> Failure(const PGresult* r) const;
    // Logs the failure and raises it, followed by the statement when one is given.
    [[noreturn]] static void Raise(DatabaseError error, StatementLog::Entry& entry,
                                   std::string_view sql);
    static std::int64_t Count(const PGresult* r);

    TDataPacket ReadPacket(const PGresult* r, const std::string& sql);
    const std::vector<TFieldDef>* TableColumns(const std::string& table);
    std::optional<Oid> TableOid(const std::string& table);
    TableInfo LoadTableInfo(const std::string& table);
    bool CopyBatch(const std::string& sql, const std::vector<TRow>& rows);
    void CopyRows(const std::string& copy, std::size_t params, const std::vector<TRow>& rows);
    void Undo() noexcept;

    std::string url_; // as given: libpq reads a password in it, the log never sees it
    int timeout_;     // seconds; 0 is no limit
    std::string connectTimeout_;
    std::string timeoutOption_;
    std::string timeoutLocal_;
    // Connected through a pooler that refuses session options (PgBouncer): see RunPooled.
    bool pooled_ = false;
    // The session's settings there, as "set local" statements in the order first set, by name.
    std::vector<std::pair<std::string, std::string>> settings_;
    std::string userTimeout_; // milliseconds, for tcp_user_timeout
    PGconn* conn_ = nullptr;
    // When the statement last sent went out (a COPY's, while its rows follow): the server's
    // statement_timeout counts from there.
    std::chrono::steady_clock::time_point started_;
    std::map<std::string, std::optional<std::vector<TFieldDef>>> columns_; // by upper-case name
    // The last failure was a standby's cancel for a conflict with its replay.
    mutable bool recoveryConflict_ = false;
};

} // namespace db::postgres
