/*
 * Holds what the back ends share: the state of a running statement, the common error texts, the
 * saving of a change log and the choice of a back end by URL. A save runs one built statement per
 * change inside its own transaction or the caller's savepoint, and an error on the way passes
 * through UndoApply before it reaches the caller. Only a connection lost during the commit takes
 * another path, where the rows are read back to learn what became of the save. The running_ flag
 * ties the parts together: StatementWait sets it for the length of a statement, and a save checks
 * it before it starts.
 */
#include "platform/db/Database.h"
#ifdef VELMORA_HAVE_POSTGRES
#include "platform/db/LibPq.h"
#endif
#ifdef VELMORA_HAVE_ODBC
#include "platform/db/Odbc.h"
#endif
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace db {

// log_ is built from the member backend_, not from the parameter, which has been moved from by
// then. That relies on backend_ being declared before log_ in the class. Only the redacted URL is
// kept.
Database::Database(std::string backend, const std::string& url, PlaceholderStyle placeholders,
                   SavepointSql savepoint)
    : backend_(std::move(backend)), url_(RedactUrl(url)), log_(backend_),
      placeholders_(placeholders), savepoint_(savepoint) {}

void Database::RefuseWhileRunning() const {
    if (running_) {
        // Only the wait hook's event processing can get here: the statement would run inside the
        // one being waited for.
        throw DatabaseError(DatabaseErrorKind::StatementRejected,
                            gbk::fromUtf8("另一条语句正在执行：请等它结束或取消后再试。"));
    }
}

// The refusal comes before the flag is set. When it throws, the object was never constructed and
// its destructor does not run, so running_ stays true for the statement still in progress.
Database::StatementWait::StatementWait(Database& database) : database_(database) {
    database_.RefuseWhileRunning();
    database_.running_ = true;
    start_ = std::chrono::steady_clock::now();
    // The first question is due one interval after the start, so a statement that ends within 50
    // ms never calls the hook, and the destructor then has no Ended to send.
    next_ = start_ + kWaitInterval;
}

// Ended is sent only when Waiting was called at least once. Its exceptions are swallowed because
// one that left a destructor would end the program.
Database::StatementWait::~StatementWait() {
    database_.running_ = false;
    if (asked_ && database_.waitHook_.Ended) {
        try {
            database_.waitHook_.Ended();
        } catch (...) {
            // The statement's own outcome matters more than a window that did not close.
        }
    }
}

// A refusal sticks: once cancelled_ is set, the hook is not asked again. Without a hook the answer
// stays true.
bool Database::StatementWait::KeepGoing() noexcept {
    if (cancelled_ || !Hooked()) {
        return !cancelled_;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) {
        return true;
    }
    // Counted from now, not from the previous due time, so late calls do not pile up: asked at 180
    // ms, the next question is due at 230 ms.
    next_ = now + kWaitInterval;
    // Set before the call, so that Ended follows even when Waiting throws.
    asked_ = true;
    try {
        cancelled_ = !database_.waitHook_.Waiting(now - start_);
    } catch (...) {
        cancelled_ = true;
    }
    return !cancelled_;
}

DatabaseError CancelledError(const std::string& detail, std::string nativeCode,
                             std::string statement) {
    return DatabaseError(DatabaseErrorKind::Cancelled,
                         gbk::fromUtf8("查询已取消：语句在数据库中已中止。") + "\n" + detail,
                         std::move(nativeCode), std::move(statement));
}

// Shares the kind Cancelled with CancelledError, so code that branches on Kind() treats both
// alike; only the text tells the user's own stop from the server's.
DatabaseError ServerCancelledError(const std::string& detail, std::string nativeCode) {
    return DatabaseError(DatabaseErrorKind::Cancelled,
                         gbk::fromUtf8("语句已被数据库服务器取消（例如管理员中止了它），没有完成。"
                                       "需要时请重新执行；如果经常出现，请联系管理员。") +
                             "\n" + detail,
                         std::move(nativeCode));
}

DatabaseError TimedOutError(int seconds, const std::string& detail, std::string nativeCode) {
    return DatabaseError(DatabaseErrorKind::Timeout,
                         gbk::fromUtf8("数据库服务器在 " + std::to_string(seconds) +
                                       " 秒内没有完成语句，已将其中止。请稍后重试或联系管理员。") +
                             "\n" + detail,
                         std::move(nativeCode));
}

// The url goes into the message as it is given, so pass the form without a password, as Url()
// returns it. There is no native code, since the server reported nothing.
DatabaseError SilentServerError(int seconds, const std::string& url) {
    return DatabaseError(DatabaseErrorKind::Timeout,
                         gbk::fromUtf8("数据库服务器在 " + std::to_string(seconds) +
                                       " 秒内没有应答：语句已中止，连接已断开，下次操作时重新连接。"
                                       "请稍后重试或联系管理员。") +
                             "\nNo answer from " + url + " within " + std::to_string(seconds) +
                             " s.");
}

// With a limit of 60, an end at 59.95 s or later counts as a timeout and one at 59.9 s as a
// cancel. A limit of 0 means none, so the answer is false.
bool RanOutOfTime(std::chrono::steady_clock::duration elapsed, int seconds) {
    // A little slack for the clocks of client and server.
    return seconds > 0 && elapsed >= std::chrono::seconds(seconds) - std::chrono::milliseconds(50);
}

int TimeoutSetting(const char* variable) {
    constexpr int kDefault = 60;
    constexpr int kLongest = 24 * 3600;
    const char* text = std::getenv(variable);
    if (!text || !*text) {
        return kDefault;
    }
    const std::string_view value(text);
    int seconds = -1;
    const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The whole text must be a number: "60s" stops before its end, " 60" fails at the blank, "-5"
    // parses but is below 0, and a number too large for an int sets the error code.
    if (failed != std::errc() || end != value.data() + value.size() || seconds < 0 ||
        seconds > kLongest) {
        throw Exception(std::string(variable) + "=" + text +
                        gbk::fromUtf8("：请设为 0（不限）到 86400 之间的秒数。"));
    }
    return seconds;
}

// A limit of 5 gives 5 and one of 60 gives 10. No statement limit (0) still gives 10, so
// connecting stays bounded.
int ConnectTimeout(int statementSeconds) {
    constexpr int kLongest = 10;
    return statementSeconds > 0 ? std::min(statementSeconds, kLongest) : kLongest;
}

Exception MissingTableError(const std::string& table) {
    return Exception(
        gbk::fromUtf8("无法保存修改：数据库中没有表 ") + table +
        gbk::fromUtf8("。请检查数据库地址是否指向本系统的数据库，或用 velmora-demo 建立它的表。"));
}

std::string BatchRowMismatch(std::size_t row, std::size_t values, std::size_t params) {
    return gbk::fromUtf8("第 ") + std::to_string(row + 1) + gbk::fromUtf8(" 行有 ") +
           std::to_string(values) + gbk::fromUtf8(" 个值，语句需要 ") + std::to_string(params) +
           gbk::fromUtf8(" 个。请把这条信息告诉管理员。");
}

// Opens no transaction of its own: a statement that throws ends the loop, and those before it are
// not undone here. Wrap the call in Begin and Commit where all or nothing is needed.
void Database::ExecuteScript(const std::string& sql) {
    for (const std::string& statement : SplitSqlScript(sql)) {
        Execute(statement);
    }
}

void Database::Begin() {
    Execute("BEGIN");
}
void Database::Commit() {
    Execute("COMMIT");
}
void Database::Rollback() {
    Execute("ROLLBACK");
}

void Database::ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                            const std::vector<TUpdateRecord>& updates) {
    if (updates.empty()) {
        return;
    }
    // Checked ahead of the table lookup and the transaction, so a save started from the wait hook
    // is refused before it sends anything.
    RefuseWhileRunning();
    const UpdateSqlBuilder builder(ApplyTable(FirstTableAfterFrom(commandText)), fields,
                                   placeholders_);
    // Read before anything is opened, since after Begin the connection is in a transaction either
    // way. The value decides later whether to release or commit, and what UndoApply takes back.
    const bool nested = InTransaction();
    if (nested) {
        ExecuteBound({savepoint_.Open, {}});
    } else {
        try {
            Begin();
        } catch (const DatabaseError& e) {
            // A server that went away since the last statement (a failover) has taken nothing
            // of this save yet: begin once more on a new connection.
            if (e.Kind() != DatabaseErrorKind::ConnectionLost) {
                throw;
            }
            // Only a save with its own transaction may start over; inside the caller's, the
            // earlier work would be gone with the connection. A second failure leaves from here
            // without an undo, as nothing was begun.
            Reconnect();
            Begin();
        }
    }
    // Carries the lost commit out of the try block, so that it does not run into UndoApply: there
    // is no transaction left to roll back.
    std::optional<DatabaseError> lostAtCommit;
    try {
        for (const TUpdateRecord& record : updates) {
            const std::optional<BoundSql> statement = builder.Build(record);
            if (!statement) {
                continue;
            }
            std::int64_t rows = 0;
            try {
                rows = ExecuteBound(*statement);
            } catch (const DatabaseError& e) {
                // Rebuilt so that the message names the row, while kind and native code stay for
                // callers that branch on them. The new error starts without a shown statement, so
                // that is added again below.
                DatabaseError failed(e.Kind(),
                                     e.Kind() == DatabaseErrorKind::DuplicateKey
                                         ? builder.DuplicateKeyMessage(record, e.ServerText())
                                         : builder.FailedMessage(record, e.ServerText()),
                                     e.NativeCode(), statement->Text);
                if (!e.ShownStatement().empty()) {
                    failed.ShowStatement(e.ShownStatement());
                }
                throw failed;
            }
            // 0 rows means the row was changed or removed meanwhile, 2 or more that the condition
            // matched too much. Throwing here also takes back the rows just touched.
            if (UpdateSqlBuilder::NeedsOneRow(record) && rows != 1) {
                throw DatabaseError(DatabaseErrorKind::UpdateConflict,
                                    builder.ConflictMessage(record, rows), {}, statement->Text);
            }
        }
        if (nested) {
            // Releasing keeps the changes as part of the caller's transaction; they become final
            // only when the caller commits.
            ExecuteBound({savepoint_.Release, {}});
        } else {
            try {
                Commit();
            } catch (const DatabaseError& e) {
                // The commit went out, its answer did not come back: it may have been done.
                if (e.Kind() != DatabaseErrorKind::ConnectionLost) {
                    throw;
                }
                lostAtCommit = e;
            }
        }
    } catch (...) {
        // UndoApply lets no database error out, so the rethrow below still passes on the error
        // that stopped the save.
        UndoApply(nested);
        throw;
    }
    if (lostAtCommit) {
        TellCommitOutcome(builder, updates, *lostAtCommit);
    }
}

// A normal return means the changes were found saved, and ApplyUpdates then ends as a success.
// Every other outcome throws ConnectionLost, with a text telling the user whether to save again.
void Database::TellCommitOutcome(const UpdateSqlBuilder& builder,
                                 const std::vector<TUpdateRecord>& updates,
                                 const DatabaseError& lost) {
    const std::string unknown =
        gbk::fromUtf8("保存时与数据库的连接断开，无法确定这次的修改是否已经保存。请不要直接再保存："
                      "先重新打开窗口，看修改是否已在其中，没有时再重新录入。\n");
    try {
        Reconnect();
    } catch (const Exception& e) {
        throw DatabaseError(DatabaseErrorKind::ConnectionLost, unknown + e.Message);
    }
    // A transaction is all or nothing: every row shows the changes made, or every row shows
    // them not made; anything else is someone else's change since.
    bool made = true;
    // Both start true and each record can only clear them. If one insert is found and another is
    // missing, both end false; if no record had a statement to check, both stay true. Neither case
    // proves anything.
    bool notMade = true;
    const auto count = [this](const std::string& sql) {
        const TDataPacket p = Query(sql);
        const TValue& v = p.Rows.at(0).at(0);
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            return *n;
        }
        return static_cast<std::int64_t>(std::get<double>(v));
    };
    try {
        for (const TUpdateRecord& record : updates) {
            // Skips the same records that ApplyUpdates skipped, since they sent nothing whose
            // effect could be looked up.
            if (!builder.Build(record)) {
                continue;
            }
            const std::int64_t after = count(builder.CountSql(record, true));
            // An insert's row and a deletion's are the same before and after.
            const std::int64_t before = record.kind == TUpdateRecord::Kind::Modify
                                            ? count(builder.CountSql(record, false))
                                            : after;
            switch (record.kind) {
            case TUpdateRecord::Kind::Insert:
                made = made && after >= 1;
                notMade = notMade && after == 0;
                break;
            case TUpdateRecord::Kind::Modify:
                // With new and old state counted as after and before, 1 and 0 speak for made, 0
                // and 1 for not made. 0 and 0 clears both flags: the row fits neither state.
                made = made && after == 1 && before == 0;
                notMade = notMade && before == 1;
                break;
            case TUpdateRecord::Kind::Delete:
                // For a deletion the count is of the row that should be gone: 0 speaks for made, 1
                // for not made, and 2 or more for neither.
                made = made && after == 0;
                notMade = notMade && before == 1;
                break;
            }
        }
    } catch (const Exception& e) {
        throw DatabaseError(DatabaseErrorKind::ConnectionLost, unknown + e.Message);
    }
    if (made && !notMade) {
        if (noticeHook_) {
            noticeHook_(gbk::fromUtf8(
                "保存时与数据库的连接断开；重新连接后核对，这次的修改已经保存，不必再保存。"));
        }
        return;
    }
    if (notMade && !made) {
        throw DatabaseError(DatabaseErrorKind::ConnectionLost,
                            gbk::fromUtf8("保存时与数据库的连接断开；重新连接后核对，这次的修改没有"
                                          "保存，仍保留在窗口中。请再保存一次。\n") +
                                lost.Message,
                            lost.NativeCode());
    }
    // Reached when the flags agree, both true or both false, so the user is told to look before
    // saving again.
    throw DatabaseError(DatabaseErrorKind::ConnectionLost, unknown + lost.Message,
                        lost.NativeCode());
}

void Database::UndoApply(bool nested) noexcept {
    try {
        if (nested) {
            ExecuteBound({savepoint_.RollbackTo, {}});
            // Rolling back to a savepoint leaves the savepoint itself in place, so it is released
            // too; otherwise each failed save would leave one more in the caller's transaction.
            ExecuteBound({savepoint_.Release, {}});
        } else {
            Rollback();
        }
    } catch (const std::exception&) {
        // The error that stopped the save is the one to report; a connection that is gone has
        // taken the transaction with it.
    }
}

std::shared_ptr<Database> OpenDatabase(const std::string& url) {
    constexpr std::string_view kSqlite = "sqlite:";
    // A search limited to position 0 is a prefix test; the schemes are matched in lower case only.
    if (url.rfind(kSqlite, 0) == 0) {
        std::string path = url.substr(kSqlite.size());
        // sqlite:///abs/path and sqlite://rel are read as the path after the slashes' authority.
        if (path.rfind("//", 0) == 0) {
            path = path.substr(2);
        }
        if (path.empty()) {
            throw Exception(
                gbk::fromUtf8("数据库地址“") + url +
                gbk::fromUtf8("”没有写文件：请写成 sqlite:路径，例如 sqlite:/data/velmora.db。"));
        }
        return OpenSqlite(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#ifdef VELMORA_HAVE_POSTGRES
        LibPq(); // here, so a missing libpq is its own clear error before any connecting
        return OpenPostgres(url);
#else
        throw Exception(gbk::fromUtf8("这个版本不能连接 PostgreSQL，无法打开“") + RedactUrl(url) +
                        gbk::fromUtf8("”：请改用 sqlite:路径，或联系管理员。"));
#endif
    }
    constexpr std::string_view kOdbc = "odbc:";
    if (url.rfind(kOdbc, 0) == 0) {
#ifdef VELMORA_HAVE_ODBC
        // Passes on only what follows the scheme, so "odbc:DSN" arrives as "DSN". The view points
        // into url and is valid only as long as that string lives.
        return OpenOdbc(std::string_view(url).substr(kOdbc.size()));
#else
        throw Exception(gbk::fromUtf8("这个版本不能连接 ODBC，无法打开 odbc: 开头的地址。请改用 "
                                      "sqlite:路径，或联系管理员。"));
#endif
    }
    throw Exception(
        gbk::fromUtf8("无法识别数据库地址“") + RedactUrl(url) +
        gbk::fromUtf8("”：请写成 sqlite:路径、postgresql://用户@主机:端口/库或 odbc:数据源。"));
}

} // namespace db
