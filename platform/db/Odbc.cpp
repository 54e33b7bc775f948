#include "platform/db/Odbc.h"
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcDatabase.h"
#include "platform/db/OdbcErrors.h"
#include "platform/db/OdbcWatch.h"
#include "platform/db/Postgres.h"
#include "platform/db/PostgresSession.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace db {

namespace odbc {

namespace {

// Oracle reads dates and numbers through the session's NLS settings: the ones the module's texts
// and the change log's date parameters are written in.
const char* const kOracleSession[] = {
    "alter session set nls_date_format = 'YYYY-MM-DD HH24:MI:SS'",
    "alter session set nls_numeric_characters = '.,'",
};

} // namespace

const DialectRules& RulesOf(odbc::Dialect dialect) {
    static const DialectRules kOracle = {"select sysdate from dual", "savepoint velmora_apply", "",
                                         "rollback to savepoint velmora_apply"};
    static const DialectRules kPostgres = {"select localtimestamp", "savepoint velmora_apply",
                                           "release savepoint velmora_apply",
                                           "rollback to savepoint velmora_apply"};
    return dialect == odbc::Dialect::Oracle ? kOracle : kPostgres;
}

OdbcDatabase::OdbcDatabase(std::unique_ptr<Link> link, std::string connection,
                           const std::string& shownUrl, odbc::Dialect dialect, int timeout)
    : Database("odbc", shownUrl, PlaceholderStyle::Question,
               {RulesOf(dialect).Open, RulesOf(dialect).Release, RulesOf(dialect).RollbackTo}),
      link_(std::move(link)), connection_(std::move(connection)), dialect_(dialect),
      timeout_(timeout) {
    Log().Connected(Url());
    Prepare();
}

OdbcDatabase::~OdbcDatabase() {
    std::fill(connection_.begin(), connection_.end(), '\0');
}

void OdbcDatabase::Begin() {
    RefuseWhileRunning();
    EnsureConnected();
    if (InTransaction()) {
        throw Exception(gbk::fromUtf8("事务已经开始，不能再开始一个：请先提交或回滚当前的事务。"));
    }
    SetAutocommit(false, "begin");
    inTransaction_ = true;
}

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

} // namespace odbc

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
    std::unique_ptr<odbc::Link> link;
    std::string connection;
    // The ini files' or the environment's password first; when the server wants another, the
    // desk's login box (the PostgreSQL back end's prompt), three times at the most.
    for (int attempt = 0; !link; ++attempt) {
        bool wanted = false;
        try {
            connection = odbc::ConnectionString(target, password);
            link = odbc::Connect(connection, shown, timeout, &wanted);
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
    const std::string dbms = odbc::InfoText(link->dbc, SQL_DBMS_NAME);
    const std::optional<odbc::Dialect> dialect = odbc::DialectOf(dbms);
    if (!dialect) {
        throw Exception(gbk::fromUtf8("数据源 ") + shown + gbk::fromUtf8(" 的数据库服务器是 ") +
                        (dbms.empty() ? std::string("?") : dbms) +
                        gbk::fromUtf8("，本系统的语句只在 Oracle 和 PostgreSQL 上运行：请把数据源"
                                      "指向 Oracle 或 PostgreSQL 服务器。"));
    }
    return std::make_shared<odbc::OdbcDatabase>(std::move(link), std::move(connection), shown,
                                                *dialect, timeout);
}

} // namespace db
