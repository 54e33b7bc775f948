#include "platform/db/Postgres.h"
#include "platform/db/PostgresDatabase.h"
#include "platform/db/PostgresSession.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace db {

namespace postgres {

namespace {

PasswordPrompt& Prompt() {
    static PasswordPrompt prompt;
    return prompt;
}

void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

} // namespace

PostgresDatabase::PostgresDatabase(const std::string& url)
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

PostgresDatabase::~PostgresDatabase() {
    if (conn_) {
        PQfinish(conn_);
    }
}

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
    if (pooled_) {
        // Each becomes a "set local" of the wrapping (RunPooled), sent with every transaction.
        for (const std::string& statement : SessionStatements()) {
            Run(statement, nullptr);
        }
    } else {
        // One round trip: the settings as one simple query.
        std::string text;
        for (const std::string& statement : SessionStatements()) {
            text += statement + ";";
        }
        StatementLog::Entry entry(Log(), text);
        Check(Exec(text, entry).get(), entry, text);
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

} // namespace postgres

void SetPasswordPrompt(PasswordPrompt prompt) {
    postgres::Prompt() = std::move(prompt);
}

const PasswordPrompt& CurrentPasswordPrompt() {
    return postgres::Prompt();
}

std::shared_ptr<Database> OpenPostgres(const std::string& url) {
    return std::make_shared<postgres::PostgresDatabase>(url);
}

} // namespace db
