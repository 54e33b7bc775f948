#pragma once
// The statements of the scan group and platform group reports. A window fills the criteria from
// its query panel and sends what these build; the tests and the benchmarks build the same
// statements here rather than keeping copies. Texts are GBK.
#include <string>

// What a group report's query panel holds, resolved to the values its statement needs. Every
// member has an initialiser, so criteria can name only the members they set.
struct TGroupScanCriteria {
    // The period as the date edits show it: "2024-2-01 00:00:00" to "2024-2-29 23:59:59".
    std::string StartDate{}, EndDate{};
    std::string Site{}; // the scan site; "" for every site
    // The site widened to its similar sites: the list as an SQL tuple, "('甲站','甲二站')"; it
    // replaces the site's own condition. "" keeps the site alone.
    std::string SameSites{};
    // The chosen group and its shift; "" for every group. A group of every shift ("全部") does
    // not narrow the shift.
    std::string GroupName{}, GroupShift{};
    std::string Scanner{}; // "" for every scanner
    // The server is Oracle, where a missing name joins into '%%', which every list matches: the
    // scanner (or station) must then be present to tie a scan to a group, so that such scans stay
    // one row of no group ("空", at 0) as on the other servers.
    bool OracleNulls = false;
};

// The group list behind the group combo: the login site's groups of that kind, or every group of
// that kind for the central site "广东中心".
std::string BuildGroupListSql(const std::string& loginSite, const std::string& groupType);

// The scan group report: the send scans counted per scanner, site and shift, priced through every
// group of all shifts at the scan site that lists the scanner, totalled per group and scanner.
std::string BuildScanEmpSql(const TGroupScanCriteria& criteria);

// The platform group report: the send scans counted per site, station and shift, credited to
// every group of that site and shift whose site lists hold the station, totalled per group and
// shift.
std::string BuildStaEmpSql(const TGroupScanCriteria& criteria);
