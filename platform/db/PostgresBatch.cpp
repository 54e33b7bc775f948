/*
 * Sends many rows for one statement. A plain insert becomes a COPY: CopyBatch works out the column
 * list and CopyRows streams the rows. What CopyBatch turns down, ExecuteBatch prepares once and
 * runs row by row, in a transaction of its own when the caller has none open. A transaction the
 * caller opened is neither committed nor rolled back here, so after a failure ending it is left to
 * the caller.
 */
#include "platform/db/PostgresDatabase.h"
#include "platform/db/PostgresText.h"
#include "platform/db/PostgresTypes.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <chrono>
#include <string>
#include <vector>

namespace db::postgres {

// Runs while another exception is on its way out, so a failing rollback must not take its place.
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
        // Two parameters for a table with the columns id, name and note give "id", "name"; note
        // gets its default.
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
    // CopyRows sends through Exec, not Run, so the pooler's wrapping is built here. Otherwise the
    // COPY is a single statement and keeps all rows or none by itself.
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
            // Only noted here: the COPY has to be ended before the exception, or the connection
            // would stay in copy mode.
            problem = BatchRowMismatch(n, rows[n].size(), params);
            break;
        }
        for (std::size_t f = 0; f < params; ++f) {
            if (f) {
                buffer += '\t';
            }
            AppendCopyValue(buffer, rows[n][f]);
        }
        buffer += '\n';
        // Pieces of at least 262144 bytes, cut between rows. In blocking mode PQputCopyData waits
        // for room, so a result other than 1 is a failure, not a full queue.
        if (buffer.size() >= (1u << 18)) {
            sent = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) == 1;
            buffer.clear();
        }
    }
    if (sent && problem.empty() && !buffer.empty()) {
        sent = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) == 1;
    }
    // An error text makes the server fail the COPY, so none of the rows sent stays. The answer is
    // still read below, before the problem is raised.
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
        // The empty name is the unnamed statement, which a simple query or another unnamed prepare
        // would replace, so nothing else may be sent before the last row.
        const Result prepared =
            Await(PQsendPrepare(conn_, "", text.c_str(), params, nullptr), entry, text);
        if (auto error = Failure(prepared.get())) {
            Raise(std::move(*error), entry, text);
        }
        std::int64_t total = 0;
        for (std::size_t n = 0; n < rows.size(); ++n) {
            if (rows[n].size() != static_cast<std::size_t>(params)) {
                const std::string problem = BatchRowMismatch(n, rows[n].size(), params);
                entry.Failed(problem);
                throw Exception(problem);
            }
            std::vector<std::string> texts(rows[n].size());
            std::vector<const char*> values(rows[n].size());
            for (std::size_t f = 0; f < rows[n].size(); ++f) {
                // A pointer left null is sent as SQL NULL. The texts vector has its full size
                // beforehand, so the c_str pointers stay valid.
                if (IsNullValue(rows[n][f])) {
                    continue;
                }
                texts[f] = ParamValue(rows[n][f]);
                values[f] = texts[f].c_str();
            }
            // The start is set afresh for each row, so time is counted per run, not over the
            // batch.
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

} // namespace db::postgres
