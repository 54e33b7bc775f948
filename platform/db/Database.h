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
#include "platform/db/SqlText.h"
#include "platform/db/StatementLog.h"
#include "platform/db/UpdateSql.h"
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {

// What a long statement tells while it runs, so that a window can show how long it has waited and
// let the user stop it. Waiting is called about every 50 ms, from the statement's first 50 ms on,
// with the time since it started; false stops it (the statement fails with a DatabaseError of
// kind Cancelled). Ended follows once after a statement for which Waiting was called. Both run
// inside the statement on its thread: a statement they start on the same connection is refused.
struct WaitHook {
    std::function<bool(std::chrono::steady_clock::duration elapsed)> Waiting;
    std::function<void()> Ended;
};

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
    bool EmptyTextIsNull() const override { return Dialect() == "oracle"; }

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

    // What the user is told of a save that went well after all (a commit whose answer the lost
    // connection took with it, found saved on reconnecting); GBK. Nobody is told without a hook.
    void SetNoticeHook(std::function<void(const std::string& note)> hook) {
        noticeHook_ = std::move(hook);
    }

    // The hook asked while a statement runs; an empty one (the default) waits without asking.
    void SetWaitHook(WaitHook hook) { waitHook_ = std::move(hook); }
    // True while a statement of this connection runs (its wait hook may be processing events).
    bool Running() const { return running_; }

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

    static constexpr std::chrono::milliseconds kWaitInterval{50};

    // The wait of one statement: marks the connection running and asks the wait hook. A
    // statement begun while another runs (from the hook) is refused with a DatabaseError.
    class StatementWait {
    public:
        explicit StatementWait(Database& database);
        ~StatementWait();
        StatementWait(const StatementWait&) = delete;
        StatementWait& operator=(const StatementWait&) = delete;

        bool Hooked() const { return static_cast<bool>(database_.waitHook_.Waiting); }
        // False once the hook said no (and from then on); asks the hook at most every
        // kWaitInterval. A hook that throws stops the statement too.
        bool KeepGoing() noexcept;
        bool Cancelled() const { return cancelled_; }

    private:
        Database& database_;
        std::chrono::steady_clock::time_point start_;
        std::chrono::steady_clock::time_point next_;
        bool asked_ = false;
        bool cancelled_ = false;
    };
    // Raises the refusal of a statement begun while another of this connection runs.
    void RefuseWhileRunning() const;

    // A read (IsReadOnlySql) begun outside a transaction that finds the connection lost
    // connects again and runs once more: a server restart ends every session, and the next
    // read of each desk would fail for that alone. Anything else fails as it did: a save never
    // repeats on its own, and a transaction went with the connection.
    template <typename Read> auto ReadAgainAfterLoss(const std::string& sql, Read read) {
        if (InTransaction() || !IsReadOnlySql(sql)) {
            return read();
        }
        try {
            return read();
        } catch (const DatabaseError& e) {
            if (e.Kind() != DatabaseErrorKind::ConnectionLost) {
                throw;
            }
        }
        Reconnect();
        return read();
    }
    // Connects again, with the session prepared as on opening; a DatabaseError of kind
    // ConnectionLost when the server cannot be reached. The back ends of a server have one.
    virtual void Reconnect() {}

    // The table a change log is saved to; an Exception when the database has none of the name.
    virtual TableInfo ApplyTable(const std::string& name) = 0;
    // Runs one statement with its bound values, logged; returns the rows it affected. A failure
    // raises a DatabaseError whose kind is DuplicateKey when a key was taken.
    virtual std::int64_t ExecuteBound(const BoundSql& statement) = 0;

private:
    void UndoApply(bool nested) noexcept;
    // After the connection was lost during the commit of a change log: connects again and
    // reads the rows. Returns when they show the changes made (and says so to the notice hook);
    // a DatabaseError of kind ConnectionLost when they show them not made, or when it cannot
    // tell. lost: the commit's error.
    void TellCommitOutcome(const UpdateSqlBuilder& builder,
                           const std::vector<TUpdateRecord>& updates, const DatabaseError& lost);

    std::string backend_;
    std::string url_;
    StatementLog log_;
    PlaceholderStyle placeholders_;
    SavepointSql savepoint_;
    WaitHook waitHook_;
    std::function<void(const std::string&)> noticeHook_;
    bool running_ = false;
};

// The error of a statement the user stopped: what happened, then the database's words (GBK).
DatabaseError CancelledError(const std::string& detail, std::string nativeCode = {},
                             std::string statement = {});

// The error of a statement the server cancelled on another's request (an administrator's
// pg_cancel_backend): what happened and what to do, then the server's words.
DatabaseError ServerCancelledError(const std::string& detail, std::string nativeCode = {});

// The error of a statement the server stopped at its time limit (seconds).
DatabaseError TimedOutError(int seconds, const std::string& detail, std::string nativeCode = {});

// The error of a statement whose server stayed silent past the time limit: the client gave up
// and closed the connection, which opens again with the next statement.
DatabaseError SilentServerError(int seconds, const std::string& url);

// Whether a statement the server ended as cancelled (SQLSTATE 57014) ran out of time rather
// than being cancelled by someone: the server's statement timeout fires only once the limit has
// passed, so an earlier end is a cancel, whatever the server's language calls it.
bool RanOutOfTime(std::chrono::steady_clock::duration elapsed, int seconds);

// The seconds a statement may run, from the environment variable (VELMORA_PG_TIMEOUT,
// VELMORA_ODBC_TIMEOUT): 60 when it is unset or empty, 0 for no limit; an Exception for anything
// but a number from 0 to 86400.
int TimeoutSetting(const char* variable);

// The seconds a connection attempt may take: the statement time limit, and at most 10.
int ConnectTimeout(int statementSeconds);

// The refusal of a save into a table the database does not have.
Exception MissingTableError(const std::string& table);
// The refusal of a batch's row (counted from 0) that has values where its statement needs params.
std::string BatchRowMismatch(std::size_t row, std::size_t values, std::size_t params);

// Opens the database a URL names; an Exception for an unknown scheme or a failed connection.
std::shared_ptr<Database> OpenDatabase(const std::string& url);

std::shared_ptr<Database> OpenSqlite(const std::string& path);
std::shared_ptr<Database> OpenPostgres(const std::string& url); // in Postgres.cpp

} // namespace db
