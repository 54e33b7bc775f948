#pragma once
// The statements the module's windows send that have no builder of the module's own yet, built
// piece by piece the way the windows build them, with representative values: what the demo data
// must answer (tests) and answer fast (bench). Texts are GBK.
#include "reports/GroupScanSql.h"

#include <string>
#include <vector>

namespace shapes {

// A period as the date edits show it: "2024-2-01 00:00:00" to "2024-2-29 23:59:59".
struct Period {
    std::string Start, End;
};
// The whole month before the given one, as the report windows preset it.
Period PreviousMonth(int year, int month);

// Employee picker: the employees of a site and of the sites directly below it.
std::string EmployeePickerSql(const std::string& site);
// Group window: the groups of a site.
std::string GroupWindowSql(const std::string& site);
// Follow-car report: its group list, and the report over the given member codes.
std::string FollowCarGroupListSql(const std::string& site);
std::string FollowCarSql(const std::string& site, const std::vector<std::string>& memberCodes,
                         const Period& period);
// Scan and platform reports: reports/GroupScanSql.h. The period of their criteria.
TGroupScanCriteria InPeriod(const Period& period);

// Volume report: the centres, the pair sums over whole days ("2024-2-01"), and the empty table.
std::string VolumeCentresSql(const std::string& filter);
std::string VolumePairsSql(const std::string& firstDay, const std::string& lastDay,
                           const std::string& sendFilter, const std::string& dispatchFilter);
std::string VolumeSkeletonSql(std::size_t centres);

// The items of a stored list: only ";"-terminated ones count.
std::vector<std::string> SplitList(const std::string& list);

} // namespace shapes
