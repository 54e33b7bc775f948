/*
 * Runs statements on the connection, from logging and binding to reading the result. Query,
 * Execute and ExecuteBound go through Run, while a PostgreSQL script goes straight to RunText.
 * RunText connects if needed, opens the log entry, binds the values, executes under Watched and
 * lets Fetch read the rows. Its failures after that entry is opened are recorded there before they
 * are thrown.
 */
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcDatabase.h"
#include "platform/db/OdbcStatement.h"
#include "platform/db/OdbcWatch.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <optional>
#include <string>

namespace db::odbc {

TDataPacket OdbcDatabase::Query(const std::string& sql) {
    return ReadAgainAfterLoss(sql, [&] {
        // The packet is made inside the callback, so a repeated read starts with no rows from the
        // attempt that failed.
        TDataPacket packet;
        Run(sql, nullptr, &packet);
        return packet;
    });
}

std::int64_t OdbcDatabase::Execute(const std::string& sql) {
    const std::int64_t rows = Run(sql, nullptr, nullptr);
    columns_.clear(); // a DDL statement may have changed a table
    return rows;
}

void OdbcDatabase::ExecuteScript(const std::string& sql) {
    // Cleared before the script runs, so old descriptions are gone even if it fails halfway.
    columns_.clear();
    if (dialect_ == odbc::Dialect::Postgres) {
        // The driver hands the server the script as it stands (dollar quotes, DO blocks).
        RunText(sql, nullptr, nullptr, false);
        return;
    }
    Database::ExecuteScript(sql);
}

TDateTime OdbcDatabase::ServerDateTime() {
    const TDataPacket p = Query(RulesOf(dialect_).ServerTime);
    return std::get<double>(p.Rows.at(0).at(0));
}

std::int64_t OdbcDatabase::ExecuteBound(const BoundSql& statement) {
    if (statement.Text.empty()) {
        return 0; // a savepoint step the server does not have
    }
    return Run(statement.Text, &statement.Params, nullptr);
}

void OdbcDatabase::SetTimeout(SQLHSTMT stmt) const {
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_)), 0);
}

std::int64_t OdbcDatabase::RunText(const std::string& sql, const std::vector<TValue>* params,
                                   TDataPacket* packet, bool single) {
    // A nested call neither refuses because of the statement already running nor sets up a wait of
    // its own below.
    const bool nested = Nested();
    if (!nested) {
        RefuseWhileRunning();
    }
    EnsureConnected();
    const std::string text = Rewrite(sql);
    StatementLog::Entry entry(Log(), text, params);
    // "select 1; select 2" splits into two and is refused before anything is sent; a script passes
    // single as false.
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
    // The driver reads the bound values from these buffers during execution, so they must outlive
    // the call to SQLExecDirect.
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
    // Failure measures from here whether a statement the server cancelled had used up its time
    // limit.
    started_ = std::chrono::steady_clock::now();
    const SQLRETURN rc = Watched(watch, stmt.Handle(), [&] {
        return SQLExecDirect(stmt.Handle(), reinterpret_cast<SQLCHAR*>(buffer.data()),
                             static_cast<SQLINTEGER>(buffer.size()));
    });
    // SQL_NO_DATA is no failure: an update or delete that matched no rows may return it, and it
    // counts as 0 rows below.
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
        // Other exceptions, such as one from converting a value, keep their type and are only
        // logged on the way.
        entry.Failed(e.Message);
        throw;
    }
    entry.Done(rows);
    return rows;
}

} // namespace db::odbc
