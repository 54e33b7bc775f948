#pragma once
// The demo network: a deterministic parcel network (provinces, centres, sites and outlets, their
// employees and employee groups, two months of scans and their accounting rows) written into an
// empty database, so that every window of the module has something to show. The same seed and
// reference date always give the same rows.
#include "platform/db/Database.h"
#include <cstdint>
#include <functional>
#include <string>

namespace demo {

struct DemoDate {
    int Year = 2024;
    int Month = 1;
    int Day = 1;
};

// Reads "YYYY-MM-DD" (numbers without leading zeros accepted); an Exception when it is no date.
DemoDate ParseDemoDate(const std::string& text);

struct DemoOptions {
    std::uint64_t Seed = 1;
    // Scans cover the whole previous month of this date and the current month up to this day.
    DemoDate ReferenceDate;
    // Send scans in a whole month; arrivals and other scans are half as many each, the current
    // month gets its share by the days it has so far.
    std::int64_t ScansPerMonth = 30000;
    // Replace the module's tables when the database already has them; otherwise that is an error.
    bool Replace = false;
    // Called now and then with the share done (0 to 100) and a GBK note for a progress display.
    std::function<void(int percent, const std::string& note)> OnProgress;
};

// Rows written per table.
struct DemoSummary {
    std::int64_t Sites = 0, Employees = 0, Groups = 0;
    std::int64_t SendScans = 0, ArrivalScans = 0, OtherScans = 0, AccountRows = 0;
};

// Creates the module's tables and indexes (the DDL of the database's back end) and fills them,
// all in one transaction. Raises an Exception when the database already holds the tables and
// Replace is off, or when a statement fails; then nothing is left behind.
DemoSummary BuildDemoNetwork(db::Database& database, const DemoOptions& options);

// The DDL of a back end ("sqlite" or "postgresql", as db::Database::Backend() names them): the
// tables, then a line "-- indexes" and the indexes, then a line "-- access" and the record of
// changes (and the accounts). An Exception for another back end.
const std::string& SchemaScript(const std::string& backend);

// Adds what a database made by an older version lacks (the part of the DDL after "-- access": the
// record of changes, on a server the accounts and their policies). Does nothing when it is there;
// an Exception saying whom to ask when this connection may not add it.
void UpgradeSchema(db::Database& database);

// True when the database already has the module's tables.
bool HasDemoTables(db::Database& database);

// HasDemoTables, followed when true by UpgradeSchema, with one statement for both checks.
bool OpenModuleSchema(db::Database& database);

// GBK names the demo data is built around: the central site and a normal site that has every
// kind of group, outlets below it and duplicate employee names.
std::string CentralSiteName();
std::string ShowcaseSiteName();

} // namespace demo
