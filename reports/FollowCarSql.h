#pragma once
// The follow-car group report's statements, apart from its window: the window fills the criteria
// from its query panel and the builders join the text. Every user value goes in as a quoted
// literal with its quotes doubled. Texts are GBK.
#include <optional>
#include <string>
#include <vector>

// How the result is dated: one row per group, member and day, or per group, member and month.
enum class TFollowCarPeriodMode { ByDay = 1, ByMonth = 2 };

struct TFollowCarCriteria {
    // The period as the date edits show it, already accepted by the range check.
    std::string StartText, EndText;
    TFollowCarPeriodMode Mode = TFollowCarPeriodMode::ByDay;
    // The site whose scans count and whose follow-car groups are reported.
    std::string LoginSite;
    // The employee codes whose scans count, in order, repeats kept; never empty.
    std::vector<std::string> MemberCodes;
    // The chosen group's code; empty for every group.
    std::string GroupCode;
    // The driver's name; empty for any driver.
    std::string Driver;
    // The login site's similar-site list, an SQL in-list as it comes from the site table;
    // nullopt while similar sites are not asked for.
    std::optional<std::string> SameSites;
    // The site text of the query panel; empty for none.
    std::string SiteText;
    // The chosen follow-car employee's code (empty when the name matched no one); nullopt while
    // no employee is chosen.
    std::optional<std::string> EmployeeCode;
};

// The follow-car groups of the login site with their codes, names and member codes.
std::string BuildFollowCarGroupListSql(const std::string& loginSite);

// The report: each member's earliest arrivals and earliest send confirmations at the login site,
// their pieces and settled weight per day or month, joined to every follow-car group of the site
// that lists the member and priced with the group's prices.
std::string BuildFollowCarSql(const TFollowCarCriteria& c);

// The SQL expression that dates a scan in that mode (also the date column's content).
std::string FollowCarDateExpression(TFollowCarPeriodMode mode);
