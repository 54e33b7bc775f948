#include "platform/db/Odbc.h"
#include "platform/db/DateText.h"
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcText.h"
#include "platform/db/Postgres.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/PostgresText.h"
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace db {

namespace {

using postgres::ColumnType;
using postgres::ValueKind;

// How long the server has to end a statement the user cancelled before the desk gives up on it.
constexpr std::chrono::seconds kCancelGrace{5};
// The server's own statement timeout answers first; a driver call gets this much longer before
// the server is taken for frozen.
constexpr std::chrono::seconds kTimeoutGrace{1};

bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The driver's diagnostics of a handle: the first record's SQLSTATE and native code, and every
// record's text (passwords masked: some drivers echo the connection string).
struct Diagnostics {
    std::string State;
    SQLINTEGER Native = 0;
    std::string Text;
};

Diagnostics ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    Diagnostics d;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        if (!Succeeded(SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message,
                                     &length))) {
            break;
        }
        if (record == 1) {
            d.State = reinterpret_cast<const char*>(state);
            d.Native = native;
        }
        std::string text(reinterpret_cast<const char*>(message));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == ';')) {
            text.pop_back();
        }
        if (!text.empty()) {
            d.Text += (d.Text.empty() ? "" : "\n") + text;
        }
    }
    d.Text = odbc::MaskSecrets(d.Text);
    return d;
}

// A socket of the process, told apart from a later one of the same number by its inode.
struct Socket {
    int fd = -1;
    ino_t inode = 0;
    bool operator<(const Socket& other) const { return fd < other.fd; }
};

std::set<Socket> OpenSockets() {
    std::set<Socket> sockets;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        int fd = -1;
        if (!postgres::ParseNumber(entry.path().filename().string(), fd)) {
            continue;
        }
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) {
            sockets.insert({fd, st.st_ino});
        }
    }
    return sockets;
}

// The environment and the connection, freed together.
struct Link {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // The connection's socket when connecting opened exactly one (the driver does not tell it):
    // shutting it ends a call that a frozen server would hold for ever.
    std::optional<Socket> socket;

    // Shuts the connection's socket when it is still the one connecting opened.
    bool Shut() const {
        struct stat st {};
        if (!socket || fstat(socket->fd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_ino != socket->inode) {
            return false;
        }
        return shutdown(socket->fd, SHUT_RDWR) == 0;
    }

    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
        if (connected) {
            SQLDisconnect(dbc);
        }
        if (dbc != SQL_NULL_HDBC) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
        }
    }
};

// Ends a driver call that a silent server holds past its time: shuts the connection's socket, so
// that the call returns with the connection broken. The calls stay on their own thread; the
// watch is one thread per connection, started with the first call it watches.
class Watchdog {
public:
    Watchdog() = default;
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Watches the call about to begin until Disarm. Without a thread to spare, nothing is
    // watched: the call waits for the driver, as it would without a known socket.
    void Arm(const Link& link, std::chrono::steady_clock::time_point deadline) {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Loop(); });
            } catch (const std::system_error&) {
                return;
            }
        }
        link_ = &link;
        deadline_ = deadline;
        fired_ = false;
        changed_.notify_one();
    }

    // Ends the watch; true when the deadline passed and the socket was shut.
    bool Disarm() {
        const std::lock_guard lock(mutex_);
        deadline_.reset();
        link_ = nullptr;
        return std::exchange(fired_, false);
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!deadline_) {
                changed_.wait(lock);
                continue;
            }
            const auto deadline = *deadline_;
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
                deadline_ == deadline) {
                fired_ = link_->Shut();
                deadline_.reset();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    const Link* link_ = nullptr;
    bool fired_ = false;
    bool stop_ = false;
};

// Whether a failed connection wants a password it did not get, or got a wrong one.
bool WantsPassword(const Diagnostics& d) {
    const std::string text = UpperAscii(d.Text);
    return d.State.rfind("28", 0) == 0 || d.Native == 1017 || d.Native == 1005 ||
           text.find("PASSWORD") != std::string::npos;
}

// Connects with the connection string; the string is wiped here, a failure names the masked URL.
// wanted tells, on a failure, whether the server asked for a password.
// A server that takes the connection but never answers (a frozen one) is given up on after
// ConnectTimeout(timeout) seconds.
std::unique_ptr<Link> Connect(std::string connection, const std::string& shownUrl, int timeout,
                              bool* wanted = nullptr) {
    auto link = std::make_unique<Link>();
    auto fail = [&](const std::string& why) -> Exception {
        std::fill(connection.begin(), connection.end(), '\0');
        return Exception(gbk::fromUtf8("无法连接数据库 ") + shownUrl +
                         gbk::fromUtf8("。请检查 ODBC 数据源（odbc.ini）和驱动（odbcinst.ini）的"
                                       "配置，以及数据库服务器是否在运行，或联系管理员：") +
                         why);
    };
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &link->env))) {
        throw fail(gbk::fromUtf8("ODBC 驱动管理器无法启动"));
    }
    SQLSetEnvAttr(link->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, link->env, &link->dbc))) {
        throw fail(ReadDiagnostics(SQL_HANDLE_ENV, link->env).Text);
    }
    SQLSetConnectAttr(link->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(ConnectTimeout(timeout))),
                      0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const std::set<Socket> before = OpenSockets();
    const SQLRETURN rc =
        SQLDriverConnect(link->dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                         static_cast<SQLSMALLINT>(connection.size()), out, sizeof out, &outLength,
                         SQL_DRIVER_NOPROMPT);
    std::fill(std::begin(out), std::end(out), '\0');
    if (!Succeeded(rc)) {
        const Diagnostics d = ReadDiagnostics(SQL_HANDLE_DBC, link->dbc);
        if (wanted) {
            *wanted = WantsPassword(d);
        }
        throw fail((d.Text.empty() ? gbk::fromUtf8("驱动没有说明原因") : d.Text) + " (SQLSTATE " +
                   d.State + ")");
    }
    std::fill(connection.begin(), connection.end(), '\0');
    link->connected = true;
    std::vector<Socket> opened;
    for (const Socket& socket : OpenSockets()) {
        const auto old = before.find(socket);
        if (old == before.end() || old->inode != socket.inode) {
            opened.push_back(socket);
        }
    }
    if (opened.size() == 1) {
        link->socket = opened.front();
    }
    return link;
}

std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
    SQLCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(dbc, what, buffer, sizeof buffer, &length))) {
        return {};
    }
    return reinterpret_cast<const char*>(buffer);
}

// A statement handle, freed on every path.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle_))) {
            handle_ = SQL_NULL_HSTMT;
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
        if (handle_ != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, handle_);
        }
    }
    SQLHSTMT Handle() const { return handle_; }

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The values of one row bound to a statement's parameters; the buffers live as long as this.
class Bindings {
public:
    // false when the driver refused a binding; the statement's diagnostics tell why.
    bool Bind(SQLHSTMT stmt, const std::vector<TValue>& values) {
        texts_.assign(values.size(), {});
        numbers_.assign(values.size(), 0);
        lengths_.assign(values.size(), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto n = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc = SQL_SUCCESS;
            if (const auto* s = std::get_if<std::string>(&values[i])) {
                // The GBK bytes as they are: the ANSI interface never converts them.
                texts_[i] = *s;
                lengths_[i] = static_cast<SQLLEN>(s->size());
                rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                      std::max<SQLULEN>(s->size(), 1), 0, texts_[i].data(),
                                      lengths_[i], &lengths_[i]);
            } else if (const auto* v = std::get_if<std::int64_t>(&values[i])) {
                numbers_[i] = *v;
                rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                      &numbers_[i], 0, nullptr);
            } else if (const auto* d = std::get_if<double>(&values[i])) {
                // As the shortest text that reads back as the same double, as the PostgreSQL back
                // end sends it: a driver that writes 17 digits makes 999999.9999 a different
                // numeric(10,4), and the change log's check of a saved price a false conflict.
                texts_[i] = FloatToText(*d);
                lengths_[i] = static_cast<SQLLEN>(texts_[i].size());
                rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DOUBLE, 0, 0,
                                      texts_[i].data(), lengths_[i], &lengths_[i]);
            } else {
                lengths_[i] = SQL_NULL_DATA;
                rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                      nullptr, 0, &lengths_[i]);
            }
            if (!Succeeded(rc)) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<std::string> texts_;
    std::vector<std::int64_t> numbers_;
    std::vector<SQLLEN> lengths_;
};

// What each server needs around the module's statements.
struct DialectRules {
    const char* ServerTime;
    // The savepoint of a change log saved inside the caller's transaction; an empty release:
    // the server has none.
    const char* Open;
    const char* Release;
    const char* RollbackTo;
};

const DialectRules& RulesOf(odbc::Dialect dialect) {
    static const DialectRules kOracle = {"select sysdate from dual", "savepoint velmora_apply", "",
                                         "rollback to savepoint velmora_apply"};
    static const DialectRules kPostgres = {"select localtimestamp", "savepoint velmora_apply",
                                           "release savepoint velmora_apply",
                                           "rollback to savepoint velmora_apply"};
    return dialect == odbc::Dialect::Oracle ? kOracle : kPostgres;
}

// Oracle reads dates and numbers through the session's NLS settings: the ones the module's texts
// and the change log's date parameters are written in.
const char* const kOracleSession[] = {
    "alter session set nls_date_format = 'YYYY-MM-DD HH24:MI:SS'",
    "alter session set nls_numeric_characters = '.,'",
};

class OdbcDatabase final : public Database {
public:
    // connection: the string that connected, password included, for connecting again.
    OdbcDatabase(std::unique_ptr<Link> link, std::string connection, const std::string& shownUrl,
                 odbc::Dialect dialect, int timeout)
        : Database("odbc", shownUrl, PlaceholderStyle::Question,
                   {RulesOf(dialect).Open, RulesOf(dialect).Release, RulesOf(dialect).RollbackTo}),
          link_(std::move(link)), connection_(std::move(connection)), dialect_(dialect),
          timeout_(timeout) {
        Log().Connected(Url());
        Prepare();
    }
    ~OdbcDatabase() override { std::fill(connection_.begin(), connection_.end(), '\0'); }
    OdbcDatabase(const OdbcDatabase&) = delete;
    OdbcDatabase& operator=(const OdbcDatabase&) = delete;

    TDataPacket Query(const std::string& sql) override {
        return ReadAgainAfterLoss(sql, [&] {
            TDataPacket packet;
            Run(sql, nullptr, &packet);
            return packet;
        });
    }

    std::int64_t Execute(const std::string& sql) override {
        const std::int64_t rows = Run(sql, nullptr, nullptr);
        columns_.clear(); // a DDL statement may have changed a table
        return rows;
    }

    void ExecuteScript(const std::string& sql) override {
        columns_.clear();
        if (dialect_ == odbc::Dialect::Postgres) {
            // The driver hands the server the script as it stands (dollar quotes, DO blocks).
            RunText(sql, nullptr, nullptr, false);
            return;
        }
        Database::ExecuteScript(sql);
    }

    void ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) override;

    TDateTime ServerDateTime() override {
        const TDataPacket p = Query(RulesOf(dialect_).ServerTime);
        return std::get<double>(p.Rows.at(0).at(0));
    }

    void Begin() override {
        RefuseWhileRunning();
        EnsureConnected();
        if (InTransaction()) {
            throw Exception(
                gbk::fromUtf8("事务已经开始，不能再开始一个：请先提交或回滚当前的事务。"));
        }
        SetAutocommit(false, "begin");
        inTransaction_ = true;
    }
    void Commit() override { End(SQL_COMMIT, "commit"); }
    void Rollback() override { End(SQL_ROLLBACK, "rollback"); }
    bool InTransaction() const override { return inTransaction_; }

    std::string Dialect() const override {
        return dialect_ == odbc::Dialect::Oracle ? "oracle" : "postgresql";
    }

protected:
    void Reconnect() override;
    TableInfo ApplyTable(const std::string& name) override;
    std::int64_t ExecuteBound(const BoundSql& statement) override {
        if (statement.Text.empty()) {
            return 0; // a savepoint step the server does not have
        }
        return Run(statement.Text, &statement.Params, nullptr);
    }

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

void OdbcDatabase::Prepare() {
    if (dialect_ == odbc::Dialect::Oracle) {
        for (const char* statement : kOracleSession) {
            Run(statement, nullptr, nullptr);
        }
        return;
    }
    // The driver picks a client encoding of its own (UTF8 under a UTF-8 locale); the bytes must
    // pass as they are, as they do for the PostgreSQL back end.
    Run("set client_encoding = 'SQL_ASCII'", nullptr, nullptr);
    postgres::CheckServerEncoding(
        Value("select pg_catalog.current_setting('server_encoding')").value_or(""), Url());
    for (const std::string& statement : postgres::SessionStatements()) {
        Run(statement, nullptr, nullptr);
    }
    // The dialect's statements manage their own transaction: begin and commit go through the
    // driver like any statement, so the connection stays in autocommit around them.
    // Its function bodies hold ";" inside dollar quotes: each text goes as one statement.
    postgres::EnsureDialect(
        {[this](const std::string& sql) { RunText(sql, nullptr, nullptr, false); },
         [this](const std::string& sql) { return Value(sql); }},
        Url());
}

void OdbcDatabase::Reconnect() {
    link_.reset();
    lost_ = true; // until the new connection is made
    try {
        link_ = Connect(connection_, Url(), timeout_);
    } catch (const Exception& e) {
        throw DatabaseError(DatabaseErrorKind::ConnectionLost, e.Message);
    }
    lost_ = false;
    inTransaction_ = false;
    columns_.clear();
    Log().Connected(Url());
    Prepare();
}

std::optional<std::string> OdbcDatabase::Value(const std::string& sql) {
    const TDataPacket p = Query(sql);
    if (p.Rows.empty() || p.Rows[0].empty()) {
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&p.Rows[0][0])) {
        return *s;
    }
    if (IsNullValue(p.Rows[0][0])) {
        return std::nullopt;
    }
    return ValueToText(p.Rows[0][0], p.Fields[0].DataType);
}

void OdbcDatabase::SetTimeout(SQLHSTMT stmt) const {
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_)), 0);
}

// The database whose running statement this thread is making driver calls for, while it makes
// them: a statement begun here belongs to that one, one begun on any other thread (the wait
// hook's) does not.
thread_local const OdbcDatabase* callsFor = nullptr;

// Marks this thread as making a statement's calls for as long as it lives.
class CallsFor {
public:
    explicit CallsFor(const OdbcDatabase* database) : previous_(callsFor) { callsFor = database; }
    ~CallsFor() { callsFor = previous_; }
    CallsFor(const CallsFor&) = delete;
    CallsFor& operator=(const CallsFor&) = delete;

private:
    const OdbcDatabase* previous_;
};

bool OdbcDatabase::Nested() const {
    return Running() && callsFor == this;
}

template <typename Call>
auto OdbcDatabase::Watched(StatementWait* wait, SQLHSTMT stmt, Call call) -> decltype(call()) {
    if (timeout_ <= 0 || watching_) {
        // A statement the running one starts itself is inside the running one's watch.
        return WatchedCall(wait, stmt, std::move(call));
    }
    silent_ = false;
    watching_ = true;
    watchdog_.Arm(*link_, std::chrono::steady_clock::now() + std::chrono::seconds(timeout_) +
                              kTimeoutGrace);
    const auto disarm = [this] {
        watching_ = false;
        silent_ = watchdog_.Disarm();
        if (silent_) {
            lost_ = true; // the socket is shut: the next statement connects again
            inTransaction_ = false;
        }
        return silent_;
    };
    try {
        auto result = WatchedCall(wait, stmt, std::move(call));
        disarm();
        return result;
    } catch (const DatabaseError&) {
        if (disarm()) {
            silent_ = false;
            throw SilentServerError(timeout_, Url()); // what broke the connection
        }
        throw;
    } catch (...) {
        disarm();
        throw;
    }
}

template <typename Call>
auto OdbcDatabase::WatchedCall(StatementWait* wait, SQLHSTMT stmt, Call call) -> decltype(call()) {
    if (!wait || !wait->Hooked() || wait->Cancelled()) {
        const CallsFor marked(this);
        return call();
    }
    std::packaged_task<decltype(call())()> task(std::move(call));
    std::future<decltype(call())> done = task.get_future();
    std::thread worker;
    try {
        worker = std::thread([this, &task] {
            const CallsFor marked(this);
            task();
        });
    } catch (const std::system_error&) {
        const CallsFor marked(this);
        task(); // no thread to spare: the statement runs unwatched
        return done.get();
    }
    abandoned_ = false;
    std::optional<std::chrono::steady_clock::time_point> cancelled;
    // Short slices, so that the hook is asked close to every kWaitInterval.
    while (done.wait_for(kWaitInterval / 5) != std::future_status::ready) {
        if (!cancelled && !wait->KeepGoing()) {
            // The driver sends the server a cancel request; the call then ends with its error,
            // or with its result when it was done first.
            SQLCancel(stmt);
            cancelled = std::chrono::steady_clock::now();
        } else if (cancelled && !abandoned_ &&
                   std::chrono::steady_clock::now() - *cancelled > kCancelGrace) {
            // A healthy server answers a cancel at once: this one is taken for frozen, and the
            // call ends with the connection (without a known socket it is waited for).
            abandoned_ = link_->Shut();
        }
    }
    worker.join();
    if (abandoned_) {
        lost_ = true; // the next statement connects again
        inTransaction_ = false;
    }
    return done.get();
}

std::int64_t OdbcDatabase::RunText(const std::string& sql, const std::vector<TValue>* params,
                                   TDataPacket* packet, bool single) {
    const bool nested = Nested();
    if (!nested) {
        RefuseWhileRunning();
    }
    EnsureConnected();
    const std::string text = Rewrite(sql);
    StatementLog::Entry entry(Log(), text, params);
    if (single && SplitSqlScript(text).size() > 1) {
        // One statement per call, never a second one smuggled in after a ";".
        Raise(DatabaseError(DatabaseErrorKind::StatementRejected,
                            gbk::fromUtf8("一次只能执行一条语句：请去掉语句中间的分号。")),
              entry, text);
    }
    Statement stmt(link_->dbc);
    if (stmt.Handle() == SQL_NULL_HSTMT) {
        Raise(Failure(SQL_HANDLE_DBC, link_->dbc, gbk::fromUtf8("驱动无法建立语句")), entry, text);
    }
    SetTimeout(stmt.Handle());
    Bindings bindings;
    if (params && !bindings.Bind(stmt.Handle(), *params)) {
        Raise(Failure(SQL_HANDLE_STMT, stmt.Handle(), gbk::fromUtf8("驱动拒绝了参数")), entry,
              text);
    }
    std::optional<StatementWait> wait;
    if (!nested) {
        wait.emplace(*this);
    }
    StatementWait* watch = wait ? &*wait : nullptr;
    const auto stopped = [&] { return watch && watch->Cancelled(); };
    std::string buffer = text;
    started_ = std::chrono::steady_clock::now();
    const SQLRETURN rc = Watched(watch, stmt.Handle(), [&] {
        return SQLExecDirect(stmt.Handle(), reinterpret_cast<SQLCHAR*>(buffer.data()),
                             static_cast<SQLINTEGER>(buffer.size()));
    });
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        Raise(Failure(SQL_HANDLE_STMT, stmt.Handle(), gbk::fromUtf8("语句执行失败"), stopped()),
              entry, text);
    }
    std::int64_t rows = 0;
    try {
        rows = rc == SQL_NO_DATA ? 0 : Watched(watch, stmt.Handle(), [&] {
            return Fetch(stmt.Handle(), text, packet);
        });
    } catch (const DatabaseError& e) {
        // The diagnostics are still the statement's when the fetch failed on it.
        Raise(stopped() && e.Kind() != DatabaseErrorKind::ConnectionLost
                  ? Failure(SQL_HANDLE_STMT, stmt.Handle(), e.Message, true)
                  : e,
              entry, text);
    } catch (const Exception& e) {
        entry.Failed(e.Message);
        throw;
    }
    entry.Done(rows);
    return rows;
}

std::int64_t OdbcDatabase::Affected(SQLHSTMT stmt) {
    SQLLEN count = 0;
    if (!Succeeded(SQLRowCount(stmt, &count)) || count < 0) {
        return 0;
    }
    return count;
}

std::int64_t OdbcDatabase::Fetch(SQLHSTMT stmt, const std::string& sql, TDataPacket* packet) {
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(stmt, &count))) {
        throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取语句的结果"));
    }
    if (count == 0) {
        return Affected(stmt);
    }
    std::vector<ColumnType> types;
    std::vector<TFieldDef> fields;
    std::vector<odbc::ColumnDescription> described;
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        odbc::ColumnDescription d;
        SQLULEN size = 0;
        SQLSMALLINT nullable = 0;
        if (!Succeeded(SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &d.SqlType, &size,
                                      &d.Digits, &nullable))) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取结果的列"));
        }
        d.Size = size;
        described.push_back(d);
        const ColumnType t = odbc::TypeOf(d);
        types.push_back(t);
        fields.push_back({reinterpret_cast<const char*>(name), t.type,
                          t.type == TFieldType::ftString ? t.size : 0});
    }
    // Where the driver leaves the type open, the statement's text tells it, as it does for the
    // PostgreSQL back end: '   ' as X is 3 bytes, 0 as weight2 a number, count(1) an integer.
    std::vector<ResultColumn> analysis;
    bool analysed = false;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const bool open = odbc::IsOpen(described[f]);
        const bool computedInteger = types[f].type == TFieldType::ftInteger;
        if (!open && !computedInteger && fields[f].DataType != TFieldType::ftString) {
            continue;
        }
        if (describing_) {
            break; // a table's own columns: the driver's description is the declaration
        }
        if (!analysed && packet) {
            analysis = AnalyzeSelectList(
                sql, [this](const std::string& table) { return TableColumns(table); });
            analysed = true;
        }
        const ResultColumn* a = analysis.size() == fields.size() ? &analysis[f] : nullptr;
        if (computedInteger) {
            if (a && a->DataType == TFieldType::ftFloat) {
                types[f] = {TFieldType::ftFloat, 0, ValueKind::Float};
            }
        } else if (fields[f].DataType == TFieldType::ftString) {
            if (a && a->DataType == TFieldType::ftString && a->Size > 0) {
                types[f].size = a->Size;
            } else if (open) {
                types[f].size = kDefaultStringSize;
            }
        } else if (a && (a->DataType == TFieldType::ftInteger)) {
            types[f] = {TFieldType::ftInteger, 0, ValueKind::Integer};
        }
        fields[f].DataType = types[f].type;
        fields[f].Size = types[f].type == TFieldType::ftString ? types[f].size : 0;
    }
    std::int64_t rows = 0;
    std::string buffer;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!Succeeded(rc)) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取一行结果"));
        }
        ++rows;
        if (!packet) {
            continue;
        }
        TRow values;
        values.reserve(fields.size());
        for (std::size_t f = 0; f < fields.size(); ++f) {
            std::optional<TValue> v =
                ReadCell(stmt, static_cast<SQLUSMALLINT>(f + 1), types[f], fields[f].Name, buffer);
            if (v && fields[f].DataType == TFieldType::ftString) {
                // never shorter than the longest value
                fields[f].Size =
                    std::max(fields[f].Size, static_cast<int>(std::get<std::string>(*v).size()));
            }
            values.push_back(v ? std::move(*v) : TValue{});
        }
        packet->Rows.push_back(std::move(values));
    }
    if (packet) {
        packet->Fields = std::move(fields);
    }
    return rows;
}

std::optional<TValue> OdbcDatabase::ReadCell(SQLHSTMT stmt, SQLUSMALLINT column,
                                             const ColumnType& type, const std::string& name,
                                             std::string& buffer) {
    SQLLEN indicator = 0;
    if (type.kind == ValueKind::DateTime) {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!Succeeded(
                SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator))) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取日期"));
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        return CivilToDateTime({ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                static_cast<int>((ts.fraction + 500000) / 1000000)});
    }
    // Everything else as its text, GBK bytes unchanged, read in pieces of any length.
    buffer.clear();
    char piece[4096];
    for (;;) {
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!Succeeded(rc)) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取值"));
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        const std::size_t got =
            indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece)
                ? sizeof piece - 1
                : static_cast<std::size_t>(indicator);
        buffer.append(piece, got);
        if (rc == SQL_SUCCESS) {
            break;
        }
    }
    if (type.kind == ValueKind::Text) {
        return buffer;
    }
    // Oracle writes a fraction below one without its zero (".5").
    if (type.kind == ValueKind::Float && !buffer.empty() && buffer[0] == '.') {
        buffer.insert(0, 1, '0');
    } else if (type.kind == ValueKind::Float && buffer.rfind("-.", 0) == 0) {
        buffer.insert(1, 1, '0');
    }
    return postgres::ReadValue(buffer, type, name);
}

DatabaseError OdbcDatabase::Failure(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback,
                                    bool cancelled) {
    const Diagnostics d = ReadDiagnostics(type, handle);
    std::string message = d.Text.empty() ? std::string(fallback) : d.Text;
    message += "\nSQLSTATE " + (d.State.empty() ? std::string("?") : d.State) + ", native code " +
               std::to_string(d.Native);
    const bool lost = d.State.rfind("08", 0) == 0 || d.State.rfind("57P0", 0) == 0 || Dead();
    DatabaseErrorKind kind = DatabaseErrorKind::StatementRejected;
    if (cancelled && abandoned_) {
        abandoned_ = false;
        return CancelledError("No answer from " + Url() +
                                  " after the cancel; the connection is closed and opens again "
                                  "with the next statement.",
                              d.State);
    }
    if (silent_) {
        silent_ = false;
        return SilentServerError(timeout_, Url());
    }
    if (cancelled && !lost) {
        return CancelledError(message, d.State);
    }
    if (d.State == "HYT00" || d.State == "HYT01") {
        return TimedOutError(timeout_, message, d.State); // the driver's own time limit
    }
    if (d.State == "57014" || d.State == "HY008") {
        // Ended as cancelled, not by this desk: the server's time limit, or someone's cancel.
        return RanOutOfTime(std::chrono::steady_clock::now() - started_, timeout_)
                   ? TimedOutError(timeout_, message, d.State)
                   : ServerCancelledError(message, d.State);
    }
    if (d.State == "23505" || (dialect_ == odbc::Dialect::Oracle && d.Native == 1)) {
        kind = DatabaseErrorKind::DuplicateKey; // unique violation; ORA-00001
    } else if (lost) {
        // Class 08 is ODBC's word for a broken link; 57P01-57P03 a server that ended the session;
        // a driver that said neither still knows that its connection is dead.
        kind = DatabaseErrorKind::ConnectionLost;
        inTransaction_ = false; // the transaction went with the connection
        lost_ = true;
    }
    return DatabaseError(kind, message, d.State);
}

void OdbcDatabase::Raise(DatabaseError error, StatementLog::Entry& entry,
                         std::string_view sql) const {
    entry.Failed(error.Message);
    throw DatabaseError(error.Kind(), error.Message + "\nStatement: " + ShortenSql(sql),
                        error.NativeCode(), std::string(sql));
}

bool OdbcDatabase::Dead() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    return link_ &&
           Succeeded(SQLGetConnectAttr(link_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

void OdbcDatabase::SetAutocommit(bool on, const char* logged) {
    StatementLog::Entry entry(Log(), logged);
    const SQLRETURN rc = SQLSetConnectAttr(
        link_->dbc, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (!Succeeded(rc)) {
        Raise(Failure(SQL_HANDLE_DBC, link_->dbc, gbk::fromUtf8("无法改变事务状态")), entry,
              logged);
    }
    entry.Done(0);
}

void OdbcDatabase::End(SQLSMALLINT completion, const char* logged) {
    RefuseWhileRunning();
    if (!inTransaction_ || !link_) {
        return;
    }
    inTransaction_ = false;
    StatementLog::Entry entry(Log(), logged);
    const SQLRETURN rc = Watched(nullptr, SQL_NULL_HSTMT, [&] {
        return SQLEndTran(SQL_HANDLE_DBC, link_->dbc, completion);
    });
    const std::optional<DatabaseError> failed =
        Succeeded(rc)
            ? std::nullopt
            : std::optional(Failure(SQL_HANDLE_DBC, link_->dbc, gbk::fromUtf8("事务无法结束")));
    // Back to one transaction per statement, whatever the end did.
    SQLSetConnectAttr(link_->dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    if (failed) {
        Raise(*failed, entry, logged);
    }
    entry.Done(0);
}

const std::vector<TFieldDef>* OdbcDatabase::TableColumns(const std::string& table) {
    const std::string key = UpperAscii(table);
    auto it = columns_.find(key);
    if (it == columns_.end()) {
        std::optional<std::vector<TFieldDef>> defs;
        if (IsPlainSqlName(table)) {
            // The driver describes the table as the server resolves its name (the search path,
            // the user's own schema), without reading a row.
            TDataPacket p;
            describing_ = true;
            try {
                Run("select * from " + table + " where 1=2", nullptr, &p);
                defs = std::move(p.Fields);
            } catch (const DatabaseError&) {
                // no such table
            }
            describing_ = false;
        }
        it = columns_.emplace(key, std::move(defs)).first;
    }
    return it->second ? &*it->second : nullptr;
}

TableInfo OdbcDatabase::ApplyTable(const std::string& name) {
    const std::vector<TFieldDef>* columns = TableColumns(name);
    if (!columns) {
        throw Exception(gbk::fromUtf8("无法保存修改：数据库中没有表 ") + name +
                        gbk::fromUtf8("。请检查数据库地址是否指向本系统的数据库，或用 velmora-demo "
                                      "建立它的表。"));
    }
    TableInfo info;
    info.Name = name;
    info.Columns = *columns;
    // The catalog functions want the stored spelling and the schema the name resolves to.
    std::string schema;
    std::string stored;
    if (dialect_ == odbc::Dialect::Postgres) {
        const std::vector<TValue> params = {name};
        TDataPacket p;
        Run("select n.nspname, c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
            "on n.oid = c.relnamespace where c.oid = pg_catalog.to_regclass(?)::oid",
            &params, &p);
        if (p.Rows.size() == 1) {
            schema = std::get<std::string>(p.Rows[0][0]);
            stored = std::get<std::string>(p.Rows[0][1]);
        }
    } else {
        const std::size_t dot = name.find('.');
        schema = dot == std::string::npos ? UpperAscii(InfoText(link_->dbc, SQL_USER_NAME))
                                          : UpperAscii(name.substr(0, dot));
        stored = UpperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
    }
    if (stored.empty()) {
        return info;
    }
    auto keyColumns = [&](bool primary) {
        std::vector<std::string> keys;
        Statement stmt(link_->dbc);
        auto* s = reinterpret_cast<SQLCHAR*>(schema.data());
        auto* t = reinterpret_cast<SQLCHAR*>(stored.data());
        const auto sl = static_cast<SQLSMALLINT>(schema.size());
        const auto tl = static_cast<SQLSMALLINT>(stored.size());
        const SQLRETURN rc = Watched(nullptr, stmt.Handle(), [&] {
            return primary ? SQLPrimaryKeys(stmt.Handle(), nullptr, 0, s, sl, t, tl)
                           : SQLStatistics(stmt.Handle(), nullptr, 0, s, sl, t, tl,
                                           SQL_INDEX_UNIQUE, SQL_QUICK);
        });
        if (!Succeeded(rc)) {
            return keys;
        }
        // SQLPrimaryKeys: COLUMN_NAME is column 4, in KEY_SEQ order. SQLStatistics: the first
        // unique index's columns (INDEX_NAME 6, COLUMN_NAME 9), a table statistic row skipped.
        std::string firstIndex;
        while (Succeeded(SQLFetch(stmt.Handle()))) {
            char column[256] = {};
            char index[256] = {};
            SQLLEN columnLength = 0;
            SQLLEN indexLength = 0;
            SQLGetData(stmt.Handle(), primary ? 4 : 9, SQL_C_CHAR, column, sizeof column,
                       &columnLength);
            if (columnLength == SQL_NULL_DATA) {
                continue;
            }
            if (!primary) {
                SQLGetData(stmt.Handle(), 6, SQL_C_CHAR, index, sizeof index, &indexLength);
                if (indexLength == SQL_NULL_DATA) {
                    continue;
                }
                if (firstIndex.empty()) {
                    firstIndex = index;
                } else if (firstIndex != index) {
                    break;
                }
            }
            keys.emplace_back(column);
        }
        return keys;
    };
    info.KeyColumns = keyColumns(true);
    if (info.KeyColumns.empty()) {
        info.KeyColumns = keyColumns(false);
    }
    return info;
}

// Rows of a plain insert sent in one statement to PostgreSQL: a round trip per this many rows
// rather than per row (the server takes up to 65535 parameters in a statement).
constexpr std::size_t kRowsPerInsert = 200;

// "insert into T (a, b) values (?, ?), (?, ?)..." for that many rows.
std::string ManyRowsInsert(const postgres::PlainInsert& insert, std::size_t rows) {
    std::string one = "(";
    for (std::size_t p = 0; p < insert.params; ++p) {
        one += p ? ", ?" : "?";
    }
    one += ")";
    std::string sql = "insert into " + insert.table +
                      (insert.columns.empty() ? std::string() : " (" + insert.columns + ")") +
                      " values ";
    for (std::size_t r = 0; r < rows; ++r) {
        sql += (r ? ", " : "") + one;
    }
    return sql;
}

void OdbcDatabase::ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) {
    if (rows.empty()) {
        return;
    }
    // Prepared once, run for each row (or, on PostgreSQL, each group of rows of a plain insert),
    // all rows or none.
    RefuseWhileRunning();
    EnsureConnected();
    const std::string text = Rewrite(sql);
    std::optional<postgres::PlainInsert> insert;
    if (dialect_ == odbc::Dialect::Postgres) {
        insert = postgres::ReadPlainInsert(text);
    }
    const std::size_t perStatement =
        insert && insert->params > 0 ? std::min(kRowsPerInsert, rows.size()) : 1;
    const bool own = !InTransaction();
    if (own) {
        Begin();
    }
    try {
        StatementLog::Entry entry(Log(), text, &rows.front());
        entry.SetBatch(rows.size());
        // Waited for as one statement, until the commit.
        std::optional<StatementWait> wait(std::in_place, *this);
        auto prepare = [&](std::size_t rowsInStatement) {
            auto stmt = std::make_unique<Statement>(link_->dbc);
            std::string buffer = rowsInStatement == 1 && perStatement == 1
                                     ? text
                                     : ManyRowsInsert(*insert, rowsInStatement);
            if (stmt->Handle() == SQL_NULL_HSTMT ||
                !Succeeded(SQLPrepare(stmt->Handle(), reinterpret_cast<SQLCHAR*>(buffer.data()),
                                      static_cast<SQLINTEGER>(buffer.size())))) {
                Raise(Failure(SQL_HANDLE_STMT, stmt->Handle(), gbk::fromUtf8("无法准备语句")),
                      entry, text);
            }
            SetTimeout(stmt->Handle());
            return stmt;
        };
        std::unique_ptr<Statement> stmt = prepare(perStatement);
        SQLSMALLINT prepared = 0;
        SQLNumParams(stmt->Handle(), &prepared);
        const std::size_t params = static_cast<std::size_t>(prepared) / perStatement;
        std::int64_t total = 0;
        std::vector<TValue> values;
        for (std::size_t first = 0; first < rows.size(); first += perStatement) {
            const std::size_t count = std::min(perStatement, rows.size() - first);
            if (count < perStatement) {
                stmt = prepare(count); // the last, shorter group
            }
            values.clear();
            for (std::size_t n = first; n < first + count; ++n) {
                if (rows[n].size() != params) {
                    const std::string problem =
                        gbk::fromUtf8("第 ") + std::to_string(n + 1) + gbk::fromUtf8(" 行有 ") +
                        std::to_string(rows[n].size()) + gbk::fromUtf8(" 个值，语句需要 ") +
                        std::to_string(params) + gbk::fromUtf8(" 个。请把这条信息告诉管理员。");
                    entry.Failed(problem);
                    throw Exception(problem);
                }
                values.insert(values.end(), rows[n].begin(), rows[n].end());
            }
            Bindings bindings;
            if (!bindings.Bind(stmt->Handle(), values)) {
                Raise(Failure(SQL_HANDLE_STMT, stmt->Handle(), gbk::fromUtf8("驱动拒绝了参数")),
                      entry, text);
            }
            started_ = std::chrono::steady_clock::now();
            const SQLRETURN rc =
                Watched(&*wait, stmt->Handle(), [&] { return SQLExecute(stmt->Handle()); });
            if (!Succeeded(rc) && rc != SQL_NO_DATA) {
                Raise(Failure(SQL_HANDLE_STMT, stmt->Handle(), gbk::fromUtf8("语句执行失败"),
                              wait->Cancelled()),
                      entry, text);
            }
            total += rc == SQL_NO_DATA ? 0 : Affected(stmt->Handle());
            SQLFreeStmt(stmt->Handle(), SQL_CLOSE);
            if (wait->Cancelled() && first + count < rows.size()) {
                // The group ended before the cancel reached it; the rows after it are not sent.
                Raise(CancelledError(gbk::fromUtf8("批量写入在第 ") +
                                     std::to_string(first + count + 1) +
                                     gbk::fromUtf8(" 行之前停止。")),
                      entry, text);
            }
        }
        entry.Done(total);
        wait.reset();
        if (own) {
            Commit();
        }
    } catch (...) {
        if (own) {
            try {
                Rollback();
            } catch (...) {
                // The connection is gone; the server has dropped the transaction itself.
            }
        }
        throw;
    }
}

} // namespace

std::shared_ptr<Database> OpenOdbc(std::string_view target) {
    if (odbc::MaskSecrets(target) != target) {
        // A URL is seen on command lines and in the statement log's connect entries.
        throw Exception(gbk::fromUtf8("数据库 URL 中含有密码，本机的每个用户都能在命令行中看到它；"
                                      "请去掉密码：把它写进 ODBC 数据源的配置文件，或设置 "
                                      "VELMORA_ODBC_PASSWORD。"));
    }
    const char* variable = std::getenv("VELMORA_ODBC_PASSWORD");
    std::optional<std::string> password =
        variable && *variable ? std::optional<std::string>(variable) : std::nullopt;
    const std::string shown = odbc::MaskSecrets("odbc:" + std::string(target));
    const int timeout = TimeoutSetting("VELMORA_ODBC_TIMEOUT");
    std::unique_ptr<Link> link;
    std::string connection;
    // The ini files' or the environment's password first; when the server wants another, the
    // desk's login box (the PostgreSQL back end's prompt), three times at the most.
    for (int attempt = 0; !link; ++attempt) {
        bool wanted = false;
        try {
            connection = odbc::ConnectionString(target, password);
            link = Connect(connection, shown, timeout, &wanted);
        } catch (const Exception&) {
            const PasswordPrompt& prompt = CurrentPasswordPrompt();
            std::optional<std::string> answer;
            if (wanted && prompt && attempt < 3) {
                answer = prompt(shown);
            }
            if (password) {
                std::fill(password->begin(), password->end(), '\0');
            }
            std::fill(connection.begin(), connection.end(), '\0');
            if (!answer) {
                throw;
            }
            password = std::move(answer);
        }
    }
    if (password) {
        std::fill(password->begin(), password->end(), '\0');
    }
    const std::string dbms = InfoText(link->dbc, SQL_DBMS_NAME);
    const std::optional<odbc::Dialect> dialect = odbc::DialectOf(dbms);
    if (!dialect) {
        throw Exception(gbk::fromUtf8("数据源 ") + shown + gbk::fromUtf8(" 的数据库服务器是 ") +
                        (dbms.empty() ? std::string("?") : dbms) +
                        gbk::fromUtf8("，本系统的语句只在 Oracle 和 PostgreSQL 上运行：请把数据源"
                                      "指向 Oracle 或 PostgreSQL 服务器。"));
    }
    return std::make_shared<OdbcDatabase>(std::move(link), std::move(connection), shown, *dialect,
                                          timeout);
}

} // namespace db
