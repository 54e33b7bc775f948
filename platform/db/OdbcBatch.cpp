#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcDatabase.h"
#include "platform/db/OdbcStatement.h"
#include "platform/db/OdbcWatch.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db::odbc {

namespace {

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

} // namespace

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
                    const std::string problem = BatchRowMismatch(n, rows[n].size(), params);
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

} // namespace db::odbc
