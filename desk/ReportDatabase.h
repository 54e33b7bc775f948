#pragma once
// The report windows on a server of their own (a standby of the primary): their statements go
// there, the group window's reads and every save to the primary. A report right after a save of
// the same desk waits until the standby has replayed that save.
#include "platform/db/Database.h"
#include "platform/text/ModuleText.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace desk {

// Where the report database's URL came from, for the message of a wrong one: the option
// "--report-db" or the setting "reports/database".
inline constexpr const char* kReportDbOption = "--report-db";
inline constexpr const char* kReportDbSetting = "reports/database";

// Opens the report database; a wrong URL, or a server that cannot be reached, is an Exception
// (GBK) that names where the URL came from (source, UTF-8) and what to do. The URL must name a
// PostgreSQL server and carry no password.
std::shared_ptr<db::Database> OpenReportDatabase(const std::string& url, const std::string& source);

// How far the primary's WAL was after this desk's last save, for the next report to wait for.
struct TSaveMark {
    std::string Lsn; // empty: nothing to wait for
};

// The primary as the module's windows have it: every call forwarded, and after a save (a change
// log applied, or any statement but a read) the primary's WAL position noted in the mark.
class TPrimaryConnection final : public IConnection {
public:
    TPrimaryConnection(std::shared_ptr<db::Database> primary, std::shared_ptr<TSaveMark> mark);

    TDataPacket Query(const std::string& sql) override;
    bool QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                   TRowStore& rows) override;
    std::int64_t Execute(const std::string& sql) override;
    void ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                      const std::vector<TUpdateRecord>& updates) override;
    TDateTime ServerDateTime() override;
    bool EmptyTextIsNull() const override;

private:
    void NoteSave() noexcept;

    std::shared_ptr<db::Database> primary_;
    std::shared_ptr<TSaveMark> mark_;
};

// The report windows' connection: reads on the report database, after waiting (at most
// kMaxWait) for the replay of the desk's last save; anything else through the primary.
class TReportConnection final : public IConnection {
public:
    static constexpr std::chrono::milliseconds kMaxWait{2000};

    TReportConnection(std::shared_ptr<db::Database> reports,
                      std::shared_ptr<TPrimaryConnection> primary, std::shared_ptr<TSaveMark> mark);

    // Told once for a save the standby had not replayed within kMaxWait.
    std::function<void(const TModuleText& note)> OnLag;

    TDataPacket Query(const std::string& sql) override;
    bool QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                   TRowStore& rows) override;
    std::int64_t Execute(const std::string& sql) override;
    void ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                      const std::vector<TUpdateRecord>& updates) override;
    TDateTime ServerDateTime() override;
    bool EmptyTextIsNull() const override;

private:
    void AwaitReplay();

    std::shared_ptr<db::Database> reports_;
    std::shared_ptr<TPrimaryConnection> primary_;
    std::shared_ptr<TSaveMark> mark_;
};

// The note of a report that may not show the desk's last save.
TModuleText ReportLagNote();

} // namespace desk
