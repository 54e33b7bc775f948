/*
 * Turns a month, a site or a member list into the criteria and statements that the report builders
 * take. PreviousMonth supplies the period for the two criteria functions. MemberCodes reads the
 * stored group lists through SplitList, and its result feeds FollowCarInPeriod.
 */
#include "tests/schema/ReportShapes.h"

#include "platform/db/Database.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/SqlQuote.h"

namespace shapes {

Period PreviousMonth(int year, int month) {
    // January wraps to December of the year before, so 2024, 1 gives 2023-12; this must come
    // before the text and the day count are made.
    if (--month == 0) {
        month = 12;
        --year;
    }
    const std::string ym = std::to_string(year) + "-" + std::to_string(month) + "-";
    return {ym + "01 00:00:00", ym + std::to_string(DaysInAMonth(year, month)) + " 23:59:59"};
}

std::string GroupWindowSql(const std::string& site) {
    return "Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE=" + QuotedSql(site);
}

TGroupScanCriteria InPeriod(const Period& period) {
    TGroupScanCriteria criteria;
    criteria.StartDate = period.Start;
    criteria.EndDate = period.End;
    return criteria;
}

TFollowCarCriteria FollowCarInPeriod(const std::string& site, std::vector<std::string> members,
                                     const Period& period) {
    TFollowCarCriteria criteria;
    criteria.StartText = period.Start;
    criteria.EndText = period.End;
    criteria.LoginSite = site;
    criteria.MemberCodes = std::move(members);
    return criteria;
}

std::vector<std::string> MemberCodes(db::Database& database, const std::string& site) {
    std::vector<std::string> codes;
    for (const TRow& row : database.Query(BuildFollowCarGroupListSql(site)).Rows) {
        // A group whose list is null adds no codes.
        if (const auto* list = std::get_if<std::string>(&row.at(2))) { // PERSONNEL
            for (const std::string& code : SplitList(*list)) {
                codes.push_back(code);
            }
        }
    }
    return codes;
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Text after the last semicolon is dropped: "A;B;" with a closing line break gives A and
        // B.
        if (list[i] == ';') {
            items.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

} // namespace shapes
