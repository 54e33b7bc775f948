#include "platform/db/PostgresDatabase.h"
#include "platform/db/SqlText.h"
#include "platform/text/Gbk.h"
#include <chrono>
#include <string>

namespace db::postgres {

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
    DatabaseError raised(error.Kind(), error.Message, error.NativeCode(), std::string(sql));
    throw raised.ShowStatement(ShortenSql(sql));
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

} // namespace db::postgres
