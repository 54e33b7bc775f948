/*
 * Routes a desk's database traffic over two PostgreSQL servers while keeping reports from missing
 * the desk's own latest save. The primary connection forwards each call and, after a committed
 * change, stores the server's WAL position in a mark shared with the report connection. Before a
 * read, the report connection polls its server until that position is replayed or the wait runs
 * out, then clears the mark. Both connections must hold the same mark object, or a save is never
 * waited for.
 */
#include "desk/ReportDatabase.h"

#include "desk/DeskDatabase.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <cctype>
#include <thread>

namespace desk {

namespace {

// Against kMaxWait of 2000 ms this allows roughly 40 polls per save.
constexpr std::chrono::milliseconds kPollInterval{50};

bool IsServerUrl(const std::string& url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::string Wrong(const std::string& source, const std::string& url, const std::string& what) {
    // The source and the reason arrive as UTF-8 and are converted here; a caller appends text that
    // is already GBK, such as e.Message, outside this call.
    return gbk::fromUtf8("报表数据库的地址（" + source + "）“") + db::RedactUrl(url) +
           gbk::fromUtf8("”" + what);
}

// A WAL position as the server writes it: hex digits, "/", hex digits.
bool IsLsn(const std::string& text) {
    // "16/B374D848" passes; "/B3", "16/" and "1/2/3" fail, the last because its second slash is no
    // hex digit. AwaitReplay pastes the accepted text into a quoted SQL literal, so nothing but
    // hex digits and one slash may get through.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != slash && !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

std::string Text(const TValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    // A null or non-text value becomes empty, which IsLsn rejects and AwaitReplay does not take
    // for "y".
    return {};
}

} // namespace

TModuleText ReportLagNote() {
    // The 2 seconds are written out by hand and must follow kMaxWait when that changes.
    return TModuleText::FromUtf8("报表数据可能滞后：刚才保存的修改 2 秒内还没有到达报表服务器，"
                                 "这次查询的数字可能还不含它们。请稍后重新查询。");
}

std::shared_ptr<db::Database> OpenReportDatabase(const std::string& url,
                                                 const std::string& source) {
    if (!IsServerUrl(url)) {
        throw Exception(Wrong(source, url,
                              "不是 PostgreSQL 服务器的地址：请写成 "
                              "postgresql://用户@主机:端口/库（可写多个主机，例如 "
                              "postgresql://h1:5432,h2:5432/库?target_session_attrs=prefer-"
                              "standby），或去掉这个设置，让报表在主数据库上查询。"));
    }
    try {
        // Inside the try, so an Exception from this check also names the setting at fault.
        CheckUrlCarriesNoPassword(url);
        return db::OpenDatabase(url);
    } catch (const Exception& e) {
        throw Exception(Wrong(source, url,
                              "无法使用：请检查这个设置中的主机、端口和库名，以及报表服务器是否在"
                              "运行；或去掉这个设置，让报表在主数据库上查询。\n") +
                        e.Message);
    }
}

TPrimaryConnection::TPrimaryConnection(std::shared_ptr<db::Database> primary,
                                       std::shared_ptr<TSaveMark> mark)
    : primary_(std::move(primary)), mark_(std::move(mark)) {}

TDataPacket TPrimaryConnection::Query(const std::string& sql) {
    return primary_->Query(sql);
}

bool TPrimaryConnection::QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                                   TRowStore& rows) {
    return primary_->QueryInto(sql, fields, rows);
}

std::int64_t TPrimaryConnection::Execute(const std::string& sql) {
    const std::int64_t rows = primary_->Execute(sql);
    if (!db::IsReadOnlySql(sql)) {
        NoteSave();
    }
    return rows;
}

void TPrimaryConnection::ApplyUpdates(const std::string& commandText,
                                      const std::vector<TFieldDef>& fields,
                                      const std::vector<TUpdateRecord>& updates) {
    primary_->ApplyUpdates(commandText, fields, updates);
    NoteSave();
}

TDateTime TPrimaryConnection::ServerDateTime() {
    return primary_->ServerDateTime();
}

bool TPrimaryConnection::EmptyTextIsNull() const {
    return primary_->EmptyTextIsNull();
}

void TPrimaryConnection::NoteSave() noexcept {
    // A position read before the commit would lie ahead of the commit record, and a standby could
    // reach it without showing the save.
    if (primary_->InTransaction()) {
        return; // nothing committed yet
    }
    try {
        const TDataPacket p =
            primary_->Query("select pg_catalog.pg_current_wal_insert_lsn()::text");
        const std::string lsn = p.Rows.empty() ? std::string() : Text(p.Rows[0].at(0));
        if (IsLsn(lsn)) {
            // Overwriting is enough: a standby that has replayed the later position has replayed
            // the earlier saves too.
            mark_->Lsn = lsn;
        }
    } catch (const std::exception&) {
        // The save stands; the next report simply does not wait for it.
    }
}

TReportConnection::TReportConnection(std::shared_ptr<db::Database> reports,
                                     std::shared_ptr<TPrimaryConnection> primary,
                                     std::shared_ptr<TSaveMark> mark)
    : reports_(std::move(reports)), primary_(std::move(primary)), mark_(std::move(mark)) {}

void TReportConnection::AwaitReplay() {
    if (mark_->Lsn.empty()) {
        return;
    }
    // A server that is no standby (promoted, or the primary itself) has everything.
    const std::string sql = "select case when not pg_catalog.pg_is_in_recovery() or "
                            "pg_catalog.pg_last_wal_replay_lsn() >= '" +
                            mark_->Lsn + "'::pg_lsn then 'y' else 'n' end";
    const auto until = std::chrono::steady_clock::now() + kMaxWait;
    for (;;) {
        // If this query throws, the mark stays, so the next report waits again. A standby that has
        // replayed nothing yet gives a null comparison, which falls to 'n'.
        const TDataPacket p = reports_->Query(sql);
        if (!p.Rows.empty() && Text(p.Rows[0].at(0)) == "y") {
            mark_->Lsn.clear();
            return;
        }
        // Stops when another pause would pass the deadline: at 1960 ms, 2010 exceeds 2000. The
        // limit covers the pauses, not the time a query itself takes.
        if (std::chrono::steady_clock::now() + kPollInterval > until) {
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // Cleared before the callback, so a lagging standby delays one report per save and a query
    // made from OnLag does not wait again.
    mark_->Lsn.clear();
    if (OnLag) {
        OnLag(ReportLagNote());
    }
}

TDataPacket TReportConnection::Query(const std::string& sql) {
    AwaitReplay();
    return reports_->Query(sql);
}

bool TReportConnection::QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                                  TRowStore& rows) {
    AwaitReplay();
    return reports_->QueryInto(sql, fields, rows);
}

std::int64_t TReportConnection::Execute(const std::string& sql) {
    // Goes through the wrapper, not the bare database, so a change made from a report window
    // updates the mark as well.
    return primary_->Execute(sql);
}

void TReportConnection::ApplyUpdates(const std::string& commandText,
                                     const std::vector<TFieldDef>& fields,
                                     const std::vector<TUpdateRecord>& updates) {
    primary_->ApplyUpdates(commandText, fields, updates);
}

TDateTime TReportConnection::ServerDateTime() {
    return primary_->ServerDateTime();
}

bool TReportConnection::EmptyTextIsNull() const {
    return reports_->EmptyTextIsNull();
}

} // namespace desk
