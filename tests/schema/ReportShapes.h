#pragma once
// What the demo-data tests and the database benchmarks share about the module's statements: the
// period the report windows preset, the criteria they hand the builders with representative
// values, and the one statement that has no builder of the module's own yet, built the way the
// group window builds it. Texts are GBK.
#include "reports/FollowCarSql.h"
#include "reports/GroupScanSql.h"

#include <string>
#include <vector>

namespace db {
class Database;
}

namespace shapes {

// A period as the date edits show it: "2024-2-01 00:00:00" to "2024-2-29 23:59:59".
struct Period {
    std::string Start, End;
};
// The whole month before the given one, as the report windows preset it.
Period PreviousMonth(int year, int month);

// Group window: the groups of a site.
std::string GroupWindowSql(const std::string& site);
// Scan and platform reports: reports/GroupScanSql.h. The period of their criteria.
TGroupScanCriteria InPeriod(const Period& period);
// Follow-car report by day at the site over the member codes, every group.
TFollowCarCriteria FollowCarInPeriod(const std::string& site, std::vector<std::string> members,
                                     const Period& period);
// The member codes of the site's follow-car groups, in the order the group list gives them.
std::vector<std::string> MemberCodes(db::Database& database, const std::string& site);

// The items of a stored list: only ";"-terminated ones count.
std::vector<std::string> SplitList(const std::string& list);

} // namespace shapes
