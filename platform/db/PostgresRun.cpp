#include "platform/db/PostgresDatabase.h"
#include "platform/db/PostgresText.h"
#include "platform/db/PostgresTypes.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <string>
#include <vector>

namespace db::postgres {

TDataPacket PostgresDatabase::Query(const std::string& sql) {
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

std::int64_t PostgresDatabase::Execute(const std::string& sql) {
    const Result r = Run(sql, nullptr);
    columns_.clear(); // a DDL statement may have changed a table
    return Count(r.get());
}

void PostgresDatabase::ExecuteScript(const std::string& sql) {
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

TDateTime PostgresDatabase::ServerDateTime() {
    const TDataPacket p = Query("select localtimestamp");
    return std::get<double>(p.Rows.at(0).at(0));
}

void PostgresDatabase::Begin() {
    if (InTransaction()) {
        throw Exception(gbk::fromUtf8("事务已经开始，不能再开始一个：请先提交或回滚当前的事务。"));
    }
    Run("begin", nullptr);
}

void PostgresDatabase::Rollback() {
    // A broken connection took its transaction with it; reconnecting only to roll back
    // nothing would keep the user waiting on a server that may still be frozen.
    if (PQstatus(conn_) == CONNECTION_OK) {
        Run("rollback", nullptr);
    }
}

Result PostgresDatabase::Run(const std::string& sql, const std::vector<TValue>* params) {
    EnsureConnected();
    if (pooled_ && !InTransaction()) {
        return RunPooled(sql, params);
    }
    return Send(sql, params);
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

std::int64_t PostgresDatabase::Count(const PGresult* r) {
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        return PQntuples(r);
    }
    std::int64_t n = 0;
    ParseNumber(PQcmdTuples(const_cast<PGresult*>(r)), n);
    return n;
}

} // namespace db::postgres
