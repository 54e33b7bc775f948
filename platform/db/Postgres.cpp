#include "platform/db/Postgres.h"
#include "platform/db/LibPqCalls.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/PostgresText.h"
#include "platform/db/PostgresTypes.h"
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace db {

namespace {

using namespace postgres;

PasswordPrompt& Prompt() {
    static PasswordPrompt prompt;
    return prompt;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string TrimMessage(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// The server's message with its detail and hint, GBK bytes as they came.
std::string ErrorText(const PGresult* res, PGconn* conn) {
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary) {
        return TrimMessage(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    }
    std::string message = primary;
    if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL)) {
        message += std::string("\n") + detail;
    }
    if (const char* hint = PQresultErrorField(res, PG_DIAG_MESSAGE_HINT)) {
        message += std::string("\n") + hint;
    }
    return message;
}

// A batch row that does not fit the statement.
std::string WidthProblem(std::size_t row, std::size_t values, std::size_t params) {
    return gbk::fromUtf8("第 ") + std::to_string(row + 1) + gbk::fromUtf8(" 行有 ") +
           std::to_string(values) + gbk::fromUtf8(" 个值，语句需要 ") + std::to_string(params) +
           gbk::fromUtf8(" 个。请把这条信息告诉管理员。");
}

// The server's own statement_timeout answers first; the client allows this much longer for that
// answer to arrive before it takes the server for frozen.
constexpr std::chrono::seconds kTimeoutGrace{1};
// How long the server has to end a statement the user cancelled before the desk gives up on it.
constexpr std::chrono::seconds kCancelGrace{5};

void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(const std::string& url)
        : Database("postgresql", url, PlaceholderStyle::Dollar,
                   {"savepoint velmora_apply", "release savepoint velmora_apply",
                    "rollback to savepoint velmora_apply"}),
          url_(url), timeout_(TimeoutSetting("VELMORA_PG_TIMEOUT")),
          connectTimeout_(std::to_string(ConnectTimeout(timeout_))),
          timeoutOption_("-c statement_timeout=" + std::to_string(timeout_) + "s"),
          timeoutLocal_("set local statement_timeout = '" + std::to_string(timeout_) + "s'"),
          userTimeout_(std::to_string(timeout_ * 1000)) {
        try {
            Connect();
        } catch (...) {
            if (conn_) {
                PQfinish(conn_); // the destructor does not run for a failed constructor
            }
            throw;
        }
    }
    ~PostgresDatabase() override {
        if (conn_) {
            PQfinish(conn_);
        }
    }

    TDataPacket Query(const std::string& sql) override {
        return ReadAgainAfterLoss(sql, [&] {
            // A standby cancels a read that holds up its replay of the primary's changes; the
            // same read right after usually finds nothing in its way, so it runs once more.
            for (int attempt = 0;; ++attempt) {
                recoveryConflict_ = false;
                try {
                    Result r = Run(sql, nullptr);
                    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
                        return TDataPacket{};
                    }
                    return ReadPacket(r.get(), sql);
                } catch (const DatabaseError&) {
                    if (!recoveryConflict_ || attempt > 0 || InTransaction()) {
                        throw;
                    }
                }
            }
        });
    }

    std::int64_t Execute(const std::string& sql) override {
        const Result r = Run(sql, nullptr);
        columns_.clear(); // a DDL statement may have changed a table
        return Count(r.get());
    }

    void ExecuteScript(const std::string& sql) override {
        // The server splits the script itself (dollar quotes, DO blocks), and runs it as one
        // transaction unless the script holds its own.
        EnsureConnected();
        const bool wrap = pooled_ && !InTransaction();
        if (wrap) {
            BeginPooled();
        }
        try {
            StatementLog::Entry entry(Log(), sql);
            const Result r = Exec(sql, entry);
            columns_.clear();
            Check(r.get(), entry);
            if (wrap && InTransaction()) {
                Send("commit", nullptr, false);
            }
        } catch (...) {
            if (wrap) {
                UndoPooled();
            }
            throw;
        }
    }

    void ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) override;

    TDateTime ServerDateTime() override {
        const TDataPacket p = Query("select localtimestamp");
        return std::get<double>(p.Rows.at(0).at(0));
    }

    void Begin() override {
        if (InTransaction()) {
            throw Exception(
                gbk::fromUtf8("事务已经开始，不能再开始一个：请先提交或回滚当前的事务。"));
        }
        Run("begin", nullptr);
    }
    void Commit() override { Run("commit", nullptr); }
    void Rollback() override {
        // A broken connection took its transaction with it; reconnecting only to roll back
        // nothing would keep the user waiting on a server that may still be frozen.
        if (PQstatus(conn_) == CONNECTION_OK) {
            Run("rollback", nullptr);
        }
    }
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

PGconn* PostgresDatabase::Open(const std::string* password) const {
    // Keywords before dbname are defaults the URL may override; those after it are fixed.
    // Keepalives find a server whose host went away while the desk sits idle; tcp_user_timeout
    // ends a send that a vanished host never acknowledges; statement_timeout has the server
    // itself stop a statement that runs too long.
    std::vector<const char*> keys = {"connect_timeout", "application_name",    "keepalives",
                                     "keepalives_idle", "keepalives_interval", "keepalives_count"};
    std::vector<const char*> values = {connectTimeout_.c_str(), "velmora", "1", "30", "10", "3"};
    // The options go to every server (0 is no limit): a pooler that refuses them is found so.
    if (!pooled_) {
        keys.push_back("options");
        values.push_back(timeoutOption_.c_str());
    }
    if (timeout_ > 0) {
        keys.push_back("tcp_user_timeout");
        values.push_back(userTimeout_.c_str());
    }
    keys.push_back("dbname");
    values.push_back(url_.c_str());
    if (password) {
        keys.push_back("password");
        values.push_back(password->c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("SQL_ASCII");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 1);
}

void PostgresDatabase::Connect() {
    PGconn* conn = Open(nullptr);
    if (conn && PQstatus(conn) == CONNECTION_BAD && !pooled_ &&
        std::strstr(PQerrorMessage(conn), "unsupported startup parameter: options")) {
        PQfinish(conn);
        pooled_ = true;
        conn = Open(nullptr);
    }
    std::string password;
    for (int attempt = 0; conn && PQstatus(conn) == CONNECTION_BAD && attempt < 3; ++attempt) {
        const bool wanted = PQconnectionNeedsPassword(conn) ||
                            (PQconnectionUsedPassword(conn) &&
                             std::strstr(PQerrorMessage(conn), "password authentication failed"));
        if (!wanted || !Prompt()) {
            break;
        }
        std::optional<std::string> answer = Prompt()(Url());
        if (!answer) {
            break;
        }
        PQfinish(conn);
        Wipe(password);
        password = std::move(*answer);
        Wipe(*answer);
        conn = Open(&password);
    }
    Wipe(password);
    if (!conn) {
        throw Exception(gbk::fromUtf8("无法连接数据库 ") + Url() +
                        gbk::fromUtf8("：内存不足。请关闭其他程序后重试。"));
    }
    if (PQstatus(conn) == CONNECTION_BAD) {
        const std::string message = TrimMessage(PQerrorMessage(conn));
        PQfinish(conn);
        throw Exception(gbk::fromUtf8("无法连接数据库 ") + Url() +
                        gbk::fromUtf8("。请检查地址、用户名和密码，以及数据库服务器是否在运行：") +
                        message);
    }
    conn_ = conn;
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    Log().Connected(Url());
    Setup();
}

void PostgresDatabase::Setup() {
    // Sends never block: the wait loop flushes them within the statement's deadline.
    PQsetnonblocking(conn_, 1);
    const char* encoding = PQparameterStatus(conn_, "server_encoding");
    CheckServerEncoding(encoding ? encoding : "", Url());
    settings_.clear();
    if (pooled_ && timeout_ > 0) {
        settings_.emplace_back("statement_timeout", timeoutLocal_);
    }
    for (const std::string& statement : SessionStatements()) {
        Run(statement, nullptr);
    }
    EnsureDialect({[this](const std::string& sql) { Run(sql, nullptr); },
                   [this](const std::string& sql) -> std::optional<std::string> {
                       const Result r = Run(sql, nullptr);
                       if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0)) {
                           return std::nullopt;
                       }
                       return std::string(PQgetvalue(r.get(), 0, 0));
                   }},
                  Url());
}

void PostgresDatabase::EnsureConnected() {
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The server went away (restart, network): reconnect before the next statement. A
        // transaction that was open is lost; the statement that saw the loss already failed.
        Reconnect();
    }
}

void PostgresDatabase::Reconnect() {
    // PQreset connects with the parameters of the first connection, the password included.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        throw DatabaseError(DatabaseErrorKind::ConnectionLost,
                            gbk::fromUtf8("与数据库 ") + Url() +
                                gbk::fromUtf8(" 的连接已断开，请检查网络和数据库服务器后重试：") +
                                TrimMessage(PQerrorMessage(conn_)));
    }
    Log().Connected(Url());
    Setup();
}

Result PostgresDatabase::Run(const std::string& sql, const std::vector<TValue>* params) {
    EnsureConnected();
    if (pooled_ && !InTransaction()) {
        return RunPooled(sql, params);
    }
    return Send(sql, params);
}

Result PostgresDatabase::BeginPooled(const std::string& begin, bool logged) {
    Result r = Send(begin, nullptr, logged);
    if (!settings_.empty()) {
        std::string text;
        for (const auto& setting : settings_) {
            text += setting.second + ";";
        }
        StatementLog::Entry entry(Log(), text);
        entry.Mute();
        started_ = std::chrono::steady_clock::now();
        try {
            Check(Exec(text, entry).get(), entry, text);
        } catch (...) {
            UndoPooled();
            throw;
        }
    }
    return r;
}

Result PostgresDatabase::RunPooled(const std::string& sql, const std::vector<TValue>* params) {
    const SessionSetting setting = ReadSessionSetting(sql);
    if (setting.Kind == SessionSetting::Begin) {
        return BeginPooled(setting.Local, true);
    }
    BeginPooled();
    try {
        Result r = Send(setting.Kind == SessionSetting::Set ? setting.Local : sql, params);
        Send("commit", nullptr, false);
        // Kept once the server took it: a wrong name or value fails as it would directly.
        const auto same = [&](const auto& s) { return s.first == setting.Name; };
        if (setting.Kind == SessionSetting::Reset) {
            std::erase_if(settings_, same);
            if (setting.Name == "all") {
                settings_.clear();
            }
        } else if (setting.Kind == SessionSetting::Set) {
            const auto it = std::find_if(settings_.begin(), settings_.end(), same);
            if (it == settings_.end()) {
                settings_.emplace_back(setting.Name, setting.Local);
            } else {
                it->second = setting.Local;
            }
        }
        return r;
    } catch (...) {
        UndoPooled();
        throw;
    }
}

void PostgresDatabase::UndoPooled() noexcept {
    try {
        if (PQstatus(conn_) == CONNECTION_OK && InTransaction()) {
            Send("rollback", nullptr, false);
        }
    } catch (...) {
        // The connection is gone; the server has dropped the transaction itself.
    }
}

Result PostgresDatabase::Send(const std::string& sql, const std::vector<TValue>* params,
                              bool logged) {
    const std::string text = RewriteLikes(sql);
    StatementLog::Entry entry(Log(), text, params);
    if (!logged) {
        entry.Mute();
    }
    std::vector<std::string> texts;
    std::vector<const char*> values;
    if (params) {
        texts.reserve(params->size());
        for (const TValue& p : *params) {
            texts.push_back(IsNullValue(p) ? std::string() : ParamValue(p));
            values.push_back(IsNullValue(p) ? nullptr : texts.back().c_str());
        }
    }
    // Extended protocol: one statement per call, never a second one smuggled in after a ";".
    started_ = std::chrono::steady_clock::now();
    const bool sent = PQsendQueryParams(conn_, text.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
    Result r = Await(sent, entry, text);
    Check(r.get(), entry, text);
    return r;
}

Result PostgresDatabase::Exec(const std::string& sql, StatementLog::Entry& entry) {
    started_ = std::chrono::steady_clock::now();
    return Await(PQsendQuery(conn_, sql.c_str()), entry, {});
}

Result PostgresDatabase::Await(bool sent, StatementLog::Entry& entry, std::string_view sql) {
    // A statement sent from the wait hook of another one: libpq refused to send it, and running
    // it would nest it inside the one being waited for.
    RefuseWhileRunning();
    if (!sent) {
        return nullptr;
    }
    StatementWait wait(*this);
    const auto deadline = timeout_ > 0 ? std::chrono::steady_clock::now() +
                                             std::chrono::seconds(timeout_) + kTimeoutGrace
                                       : std::chrono::steady_clock::time_point::max();
    // The wait ends at the deadline, or kCancelGrace after a cancel: a healthy server answers a
    // cancel at once.
    auto until = deadline;
    const auto giveUp = [&] {
        Abandon();
        if (wait.Cancelled()) {
            Raise(CancelledError("No answer from " + Url() +
                                 " after the cancel; the connection is closed and opens again "
                                 "with the next statement."),
                  entry, sql);
        }
        Raise(SilentServerError(timeout_, Url()), entry, sql);
    };
    // Asks the hook; its "no" sends the server a cancel once.
    std::future<void> cancelSent;
    const auto keepGoing = [&] {
        if (!wait.Cancelled() && !wait.KeepGoing()) {
            cancelSent = SendCancel();
            until = std::min(deadline, std::chrono::steady_clock::now() + kCancelGrace);
        }
    };
    // A cancel still on its way could stop the next statement instead, should this one have
    // ended first: it has gone out before the connection is used again (a server that answered
    // takes it at once; a stuck one is waited for no longer than the cancel's grace).
    const auto settleCancel = [&] {
        if (cancelSent.valid()) {
            cancelSent.wait_until(until);
        }
    };
    // The connection does not block: a text larger than the socket's buffer goes out as the
    // server takes it, within the same deadline, so a frozen server cannot hold the send.
    for (int flushed; (flushed = PQflush(conn_)) != 0;) {
        if (flushed < 0) {
            break; // the connection broke: PQgetResult tells how
        }
        keepGoing();
        // The server may answer (an error) before it has read everything: read it, or both
        // sides wait for each other.
        if (!WaitSocket(POLLIN | POLLOUT, Slice(wait, until))) {
            if (std::chrono::steady_clock::now() >= until) {
                giveUp();
            }
        } else if (!PQconsumeInput(conn_)) {
            break;
        }
    }
    Result kept;
    for (;;) {
        while (PQisBusy(conn_)) {
            keepGoing();
            if (!WaitSocket(POLLIN, Slice(wait, until))) {
                if (std::chrono::steady_clock::now() >= until) {
                    giveUp();
                }
                continue;
            }
            if (!PQconsumeInput(conn_)) {
                break; // the connection broke: PQgetResult tells how
            }
        }
        Result next(PQgetResult(conn_));
        if (!next) {
            break;
        }
        const ExecStatusType status = PQresultStatus(next.get());
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            settleCancel();
            return next;
        }
        if (!kept || PQresultStatus(kept.get()) != PGRES_FATAL_ERROR) {
            kept = std::move(next);
        }
    }
    settleCancel();
    if (wait.Cancelled() && PQresultStatus(kept.get()) == PGRES_FATAL_ERROR) {
        // The server's answer to the cancel (57014), or whatever else ended the statement first:
        // either way the user stopped it.
        const char* state = PQresultErrorField(kept.get(), PG_DIAG_SQLSTATE);
        Raise(CancelledError(ErrorText(kept.get(), conn_), state ? state : ""), entry, sql);
    }
    // A statement that ended before the cancel reached the server keeps its result.
    return kept;
}

std::chrono::steady_clock::time_point
PostgresDatabase::Slice(const StatementWait& wait,
                        std::chrono::steady_clock::time_point until) const {
    if (!wait.Hooked() || wait.Cancelled()) {
        return until;
    }
    return std::min(until, std::chrono::steady_clock::now() + kWaitInterval);
}

bool PostgresDatabase::WaitSocket(short events,
                                  std::chrono::steady_clock::time_point deadline) const {
    for (;;) {
        int wait = -1;
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd fd{PQsocket(conn_), events, 0};
        const int n = poll(&fd, 1, wait);
        if (n > 0 || (n < 0 && errno != EINTR)) {
            return true; // ready, or a socket error that libpq reports
        }
    }
}

std::future<void> PostgresDatabase::SendCancel() noexcept {
    // The cancel request goes out on a thread of its own: libpq waits for the postmaster's
    // answer, which a frozen server never gives. A backend that wakes up stops the statement.
    PGcancel* cancel = PQgetCancel(conn_);
    if (!cancel) {
        return {};
    }
    try {
        std::promise<void> sent;
        std::future<void> done = sent.get_future();
        std::thread([cancel, sent = std::move(sent)]() mutable {
            char message[256];
            PQcancel(cancel, message, sizeof message);
            PQfreeCancel(cancel);
            sent.set_value();
        }).detach();
        return done;
    } catch (...) {
        PQfreeCancel(cancel); // no thread: the server's statement_timeout ends it
        return {};
    }
}

void PostgresDatabase::Abandon() noexcept {
    SendCancel();
    // Shutting the socket lets libpq find the connection broken without waiting for the server;
    // the next statement reconnects through PQreset, which keeps the password.
    shutdown(PQsocket(conn_), SHUT_RDWR);
    PQconsumeInput(conn_);
    while (PGresult* r = PQgetResult(conn_)) {
        PQclear(r);
    }
}

void PostgresDatabase::Check(const PGresult* r, StatementLog::Entry& entry, std::string_view sql) {
    if (std::optional<DatabaseError> error = Failure(r)) {
        Raise(std::move(*error), entry, sql);
    }
    entry.Done(Count(r));
}

void PostgresDatabase::Raise(DatabaseError error, StatementLog::Entry& entry,
                             std::string_view sql) {
    entry.Failed(error.Message);
    if (sql.empty()) {
        throw error;
    }
    throw DatabaseError(error.Kind(), error.Message + "\nStatement: " + ShortenSql(sql),
                        error.NativeCode(), std::string(sql));
}

std::optional<DatabaseError> PostgresDatabase::Failure(const PGresult* r) const {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
        return std::nullopt;
    }
    std::string message = ErrorText(r, conn_);
    if (message.empty()) {
        message = gbk::fromUtf8("数据库服务器没有回答：请检查网络和服务器，稍后再试。");
    }
    const char* field = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string state = field ? field : "";
    // A hot standby cancels a statement in the way of its replay with 40001 (or 57014 for some
    // conflicts): a read-only statement on a standby meets 40001 for nothing else.
    const char* standby = PQparameterStatus(conn_, "in_hot_standby");
    recoveryConflict_ =
        standby && std::string_view(standby) == "on" &&
        (state == "40001" ||
         (state == "57014" && message.find("conflict with recovery") != std::string::npos));
    if (recoveryConflict_) {
        return DatabaseError(
            DatabaseErrorKind::StatementRejected,
            gbk::fromUtf8("报表服务器（备用服务器）为了继续接收主服务器的修改，取消了这次查询，"
                          "重试一次后仍被取消。请稍后重新查询；如果经常出现，请管理员调大备用"
                          "服务器的 max_standby_streaming_delay。") +
                "\n" + message,
            state);
    }
    // Class 08 is the server's word for a broken connection; a session that died before it could
    // say so leaves the connection bad.
    // 57P01-57P03: the server ended the session (a shutdown or restart, pg_terminate_backend).
    DatabaseErrorKind kind = DatabaseErrorKind::StatementRejected;
    if (state == "57014") {
        // The server's statement_timeout, or a cancel someone else asked for: the session stays
        // usable, but the user reads what happened first.
        return RanOutOfTime(std::chrono::steady_clock::now() - started_, timeout_)
                   ? TimedOutError(timeout_, message, state)
                   : ServerCancelledError(message, state);
    }
    if (state == "23505") {
        kind = DatabaseErrorKind::DuplicateKey;
    } else if (state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0 ||
               PQstatus(conn_) != CONNECTION_OK) {
        kind = DatabaseErrorKind::ConnectionLost;
    }
    return DatabaseError(kind, message, state);
}

std::int64_t PostgresDatabase::Count(const PGresult* r) {
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        return PQntuples(r);
    }
    std::int64_t n = 0;
    ParseNumber(PQcmdTuples(const_cast<PGresult*>(r)), n);
    return n;
}

TDataPacket PostgresDatabase::ReadPacket(const PGresult* r, const std::string& sql) {
    const int nf = PQnfields(r);
    const int nr = PQntuples(r);
    TDataPacket packet;
    std::vector<ColumnType> types;
    std::vector<ResultColumn> analysis; // read from the text only when the server leaves it open
    auto analysed = [&, done = false](int f) mutable -> const ResultColumn* {
        if (!done) {
            analysis = AnalyzeSelectList(
                sql, [this](const std::string& table) { return TableColumns(table); });
            done = true;
        }
        return analysis.size() == static_cast<std::size_t>(nf) ? &analysis[f] : nullptr;
    };
    for (int f = 0; f < nf; ++f) {
        ColumnType t = TypeOf(PQftype(r, f), PQfmod(r, f));
        if (t.type == TFieldType::ftInteger && PQftable(r, f) == InvalidOid) {
            // A computed integer (0 as weight2, sum of integers) is a number to Oracle; the
            // select list tells whether it is an integer, as count(1) is.
            const ResultColumn* a = analysed(f);
            if (a && a->DataType == TFieldType::ftFloat) {
                t = {TFieldType::ftFloat, 0, ValueKind::Float};
            }
        } else if (t.type == TFieldType::ftString && t.size == 0) {
            // text and literals carry no length: the statement's text tells it ('   ' as X is
            // 3 bytes), else the largest list column; never less than the longest value.
            const ResultColumn* a = analysed(f);
            t.size = a && a->DataType == TFieldType::ftString && a->Size > 0 ? a->Size
                                                                             : kDefaultStringSize;
            for (int row = 0; row < nr; ++row) {
                t.size = std::max(t.size, PQgetlength(r, row, f));
            }
        }
        packet.Fields.push_back(
            {PQfname(r, f), t.type, t.type == TFieldType::ftString ? t.size : 0});
        types.push_back(t);
    }
    packet.Rows.reserve(nr);
    for (int row = 0; row < nr; ++row) {
        TRow values;
        values.reserve(nf);
        for (int f = 0; f < nf; ++f) {
            if (PQgetisnull(r, row, f)) {
                values.emplace_back();
                continue;
            }
            values.push_back(
                ReadValue({PQgetvalue(r, row, f), static_cast<std::size_t>(PQgetlength(r, row, f))},
                          types[f], packet.Fields[f].Name));
        }
        packet.Rows.push_back(std::move(values));
    }
    return packet;
}

std::optional<Oid> PostgresDatabase::TableOid(const std::string& table) {
    if (!IsPlainSqlName(table)) {
        return std::nullopt;
    }
    const std::vector<TValue> params = {table};
    const Result r = Run("select pg_catalog.to_regclass($1)::oid", &params);
    if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0)) {
        return std::nullopt;
    }
    std::uint32_t oid = 0;
    ParseNumber(PQgetvalue(r.get(), 0, 0), oid);
    return oid;
}

const std::vector<TFieldDef>* PostgresDatabase::TableColumns(const std::string& table) {
    const std::string key = UpperAscii(table);
    auto it = columns_.find(key);
    if (it == columns_.end()) {
        std::optional<std::vector<TFieldDef>> defs;
        if (const auto oid = TableOid(table)) {
            const std::vector<TValue> params = {static_cast<std::int64_t>(*oid)};
            // A domain column reads as its base type, as results report it.
            const Result r = Run(
                "select a.attname, case when t.typtype = 'd' then t.typbasetype else a.atttypid "
                "end, case when t.typtype = 'd' then t.typtypmod else a.atttypmod end "
                "from pg_catalog.pg_attribute a join pg_catalog.pg_type t on t.oid = a.atttypid "
                "where a.attrelid = $1 and a.attnum > 0 and not a.attisdropped order by a.attnum",
                &params);
            defs.emplace();
            for (int row = 0; row < PQntuples(r.get()); ++row) {
                std::uint32_t type = 0;
                int typmod = -1;
                ParseNumber(PQgetvalue(r.get(), row, 1), type);
                ParseNumber(PQgetvalue(r.get(), row, 2), typmod);
                const ColumnType t = TypeOf(type, typmod);
                defs->push_back({PQgetvalue(r.get(), row, 0), t.type,
                                 t.type == TFieldType::ftString
                                     ? (t.size > 0 ? t.size : kDefaultStringSize)
                                     : 0});
            }
        }
        it = columns_.emplace(key, std::move(defs)).first;
    }
    return it->second ? &*it->second : nullptr;
}

TableInfo PostgresDatabase::LoadTableInfo(const std::string& table) {
    const std::vector<TFieldDef>* columns = TableColumns(table);
    const std::optional<Oid> oid = TableOid(table);
    if (!columns || !oid) {
        throw Exception(
            gbk::fromUtf8("无法保存修改：数据库中没有表 ") + table +
            gbk::fromUtf8(
                "。请检查数据库地址是否指向本系统的数据库，或用 velmora-demo 建立它的表。"));
    }
    TableInfo info;
    info.Name = table;
    info.Columns = *columns;
    // The primary key, else the first unique index on plain columns.
    const std::vector<TValue> params = {static_cast<std::int64_t>(*oid)};
    const Result r = Run("with k as (select i.indrelid, i.indkey from pg_catalog.pg_index i "
                         "where i.indrelid = $1 and i.indisunique and i.indpred is null "
                         "and i.indexprs is null order by i.indisprimary desc, i.indexrelid "
                         "limit 1) "
                         "select a.attname from k, unnest(k.indkey::int2[]) with ordinality "
                         "u(attnum, ord) join pg_catalog.pg_attribute a on a.attnum = u.attnum "
                         "where a.attrelid = k.indrelid order by u.ord",
                         &params);
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        info.KeyColumns.emplace_back(PQgetvalue(r.get(), row, 0));
    }
    return info;
}

void PostgresDatabase::Undo() noexcept {
    try {
        Rollback();
    } catch (...) {
        // The connection is gone; the server has dropped the transaction itself.
    }
}

bool PostgresDatabase::CopyBatch(const std::string& sql, const std::vector<TRow>& rows) {
    std::optional<PlainInsert> insert = ReadPlainInsert(sql);
    if (!insert) {
        return false;
    }
    if (insert->columns.empty()) {
        // COPY without a column list wants every column, INSERT fills the rest with defaults.
        const std::vector<TFieldDef>* columns = TableColumns(insert->table);
        if (!columns || columns->size() < insert->params) {
            return false;
        }
        for (std::size_t c = 0; c < insert->params; ++c) {
            if ((*columns)[c].Name.find('"') != std::string::npos) {
                return false;
            }
            insert->columns += (c ? ", \"" : "\"") + (*columns)[c].Name + "\"";
        }
    }
    const std::size_t params = insert->params;
    const std::string copy = "copy " + insert->table + " (" + insert->columns + ") from stdin";
    EnsureConnected();
    if (pooled_ && !InTransaction()) {
        BeginPooled();
        try {
            CopyRows(copy, params, rows);
            Send("commit", nullptr, false);
        } catch (...) {
            UndoPooled();
            throw;
        }
        return true;
    }
    CopyRows(copy, params, rows);
    return true;
}

void PostgresDatabase::CopyRows(const std::string& copy, std::size_t params,
                                const std::vector<TRow>& rows) {
    StatementLog::Entry entry(Log(), copy, &rows.front());
    entry.SetBatch(rows.size());
    const Result start = Exec(copy, entry);
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        Check(start.get(), entry, copy);
        return;
    }
    // The rows go out as they are written, not into one buffer of the whole load.
    PQsetnonblocking(conn_, 0);
    std::string buffer;
    std::string problem;
    bool sent = true;
    for (std::size_t n = 0; n < rows.size() && sent && problem.empty(); ++n) {
        if (rows[n].size() != params) {
            problem = WidthProblem(n, rows[n].size(), params);
            break;
        }
        for (std::size_t f = 0; f < params; ++f) {
            if (f) {
                buffer += '\t';
            }
            AppendCopyValue(buffer, rows[n][f]);
        }
        buffer += '\n';
        if (buffer.size() >= (1u << 18)) {
            sent = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) == 1;
            buffer.clear();
        }
    }
    if (sent && problem.empty() && !buffer.empty()) {
        sent = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) == 1;
    }
    PQputCopyEnd(conn_, problem.empty() ? nullptr : problem.c_str());
    PQsetnonblocking(conn_, 1);
    const Result end = Await(true, entry, copy);
    if (!problem.empty()) {
        entry.Failed(problem);
        throw Exception(problem);
    }
    Check(end.get(), entry, copy);
}

void PostgresDatabase::ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) {
    if (rows.empty()) {
        return;
    }
    if (CopyBatch(sql, rows)) {
        return;
    }
    // Any other statement: prepared once, run for each row, all rows or none.
    int params = 0;
    const std::string text = DollarPlaceholders(RewriteLikes(sql), params);
    const bool own = !InTransaction();
    if (own) {
        Run("begin", nullptr);
    }
    try {
        StatementLog::Entry entry(Log(), text, &rows.front());
        entry.SetBatch(rows.size());
        started_ = std::chrono::steady_clock::now();
        const Result prepared =
            Await(PQsendPrepare(conn_, "", text.c_str(), params, nullptr), entry, text);
        if (auto error = Failure(prepared.get())) {
            Raise(std::move(*error), entry, text);
        }
        std::int64_t total = 0;
        for (std::size_t n = 0; n < rows.size(); ++n) {
            if (rows[n].size() != static_cast<std::size_t>(params)) {
                const std::string problem = WidthProblem(n, rows[n].size(), params);
                entry.Failed(problem);
                throw Exception(problem);
            }
            std::vector<std::string> texts(rows[n].size());
            std::vector<const char*> values(rows[n].size());
            for (std::size_t f = 0; f < rows[n].size(); ++f) {
                if (IsNullValue(rows[n][f])) {
                    continue;
                }
                texts[f] = ParamValue(rows[n][f]);
                values[f] = texts[f].c_str();
            }
            started_ = std::chrono::steady_clock::now();
            const Result r =
                Await(PQsendQueryPrepared(conn_, "", params, values.data(), nullptr, nullptr, 0),
                      entry, text);
            if (auto error = Failure(r.get())) {
                Raise(std::move(*error), entry, text);
            }
            total += Count(r.get());
        }
        entry.Done(total);
        if (own) {
            Run("commit", nullptr);
        }
    } catch (...) {
        if (own) {
            Undo();
        }
        throw;
    }
}

} // namespace

void SetPasswordPrompt(PasswordPrompt prompt) {
    Prompt() = std::move(prompt);
}

const PasswordPrompt& CurrentPasswordPrompt() {
    return Prompt();
}

std::shared_ptr<Database> OpenPostgres(const std::string& url) {
    return std::make_shared<PostgresDatabase>(url);
}

} // namespace db
