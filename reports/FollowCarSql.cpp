/*
 * Builds the follow-car group list and the report that prices members' scans. The report has three
 * levels: one select per scan table sums by member and date, the middle level folds both results
 * together, and the outer level ties them to groups and multiplies weight by price. Column names
 * and their order must agree between the levels.
 */
#include "reports/FollowCarSql.h"

#include "framework/ModuleNames.h"
#include "platform/text/SqlQuote.h"

namespace {

std::string DateLiteral(const std::string& text) {
    return "to_date(" + QuotedSql(text) + ",'yyyy-mm-dd hh24:mi:ss')";
}

// An empty list would give "()", which is not valid SQL; a repeated code changes nothing.
std::string MemberList(const std::vector<std::string>& codes) {
    std::string list = "(";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) {
            list += ",";
        }
        list += QuotedSql(codes[i]);
    }
    return list + ")";
}

// One branch of the inner level. A scan counts only when it is the earliest of its bill at the
// site in its own table; its pieces and weight are those of the bill's accounting rows made by
// the finance centre above the site.
struct TBranch {
    const char* Table;
    const char* ScanHint;
    const char* EarliestHint;
    const char* Columns;  // after the member code and the date
    const char* ScanType; // a condition before the member list, or ""
};

std::string BranchSql(const TBranch& b, const TFollowCarCriteria& c, const std::string& date) {
    std::string sql = "select /*+index(a," + std::string(b.ScanHint) + ")*/ a.scan_man_code," +
                      date + " as stat_date," + b.Columns;
    sql += " from " + std::string(b.Table) + " a";
    sql += " inner join tab_site b on b.site_name=a.scan_site";
    // A bill with several accounting rows for the centre adds them all up; a bill with none drops
    // out.
    sql += " inner join tab_account_list c on a.bill_code=c.bill_code"
           " and c.scan_site=b.superior_finance_center";
    sql +=
        " where a.scan_date between " + DateLiteral(c.StartText) + " and " + DateLiteral(c.EndText);
    sql += " and a.SCAN_SITE=" + QuotedSql(c.LoginSite);
    sql += b.ScanType;
    sql += " and a.scan_man_code in " + MemberList(c.MemberCodes);
    // The search for the earliest scan ignores the period: a bill first scanned on 31 January and
    // again on 2 February adds nothing to February.
    sql += " and a.scan_date=(select /*+index(g," + std::string(b.EarliestHint) +
           ")*/ min(g.scan_date) from " + b.Table +
           " g where g.bill_code=a.bill_code and g.scan_site=a.scan_site)";
    sql += " group by a.scan_man_code," + date;
    return sql;
}

// Whether the group's first code column holds the code as a whole item.
std::string ListsCode(const std::string& code) {
    // The code is an SQL expression, a column or a quoted literal. ';12;34;' holds ';34;' but not
    // ';4;'. Only the leading semicolon is added to the list, so its last code matches when the
    // stored text ends with one.
    return "instr(';'||a.personnel,';'||" + code + "||';',1)>0";
}

} // namespace

// Refers to alias a, which must be the scan table in the select that uses it.
std::string FollowCarDateExpression(TFollowCarPeriodMode mode) {
    return mode == TFollowCarPeriodMode::ByMonth ? "to_char(a.scan_date,'YYYY-MM')"
                                                 : "Trunc(a.scan_date)";
}

std::string BuildFollowCarGroupListSql(const std::string& loginSite) {
    return "Select GROUP_CODE, GROUP_NAME, PERSONNEL from TAB_Employee_Group t  where "
           "t.OWNER_SITE=" +
           QuotedSql(loginSite) + " and t.GROUP_TYPE=" + QuotedSql(kFollowCarGroup);
}

std::string BuildFollowCarSql(const TFollowCarCriteria& c) {
    const std::string date = FollowCarDateExpression(c.Mode);
    // The union matches columns by position, so each branch fills the other's two with 0.
    const TBranch arrivals{"tab_scan_come", "TAB_SCAN_COME_I3", "TAB_SCAN_COME_I",
                           "sum(nvl(c.piece_number,1)) as come_piece,"
                           "sum(nvl(c.settlement_weight,0)) as come_weight,"
                           "0 as Send_piece,0 as send_weight",
                           ""};
    const TBranch confirmations{"tab_scan_other", "TAB_SCAN_OTHER_P", "TAB_SCAN_OTHER_I",
                                "0 as come_piece,0 as come_weight,"
                                "sum(nvl(c.piece_number,1)) as Send_piece,"
                                "sum(nvl(c.settlement_weight,0)) as Send_weight",
                                " and a.scan_type='发件确认'"};

    // Only weight is priced: 12.5 at 0.2 gives 2.5. A null price counts as 0.
    std::string sql = "select a.group_code,a.group_name,a.driver,e.employee_name,d.stat_date,"
                      "d.come_piece,d.come_weight,nvl(a.arrive_money,0) as come_money,"
                      "d.come_weight*nvl(a.arrive_money,0) as come_total,"
                      "d.send_piece,d.send_weight,nvl(a.send_confirm_money,0) as send_money,"
                      "d.send_weight*nvl(a.send_confirm_money,0) as Send_Total";
    sql += " from tab_employee_group a inner join (";
    // Arrivals of 3 pieces and confirmations of 2 on one day come as (3,0) and (0,2) and leave as
    // one row.
    sql += "select c.scan_man_code,c.stat_date,sum(c.come_piece) as come_piece,"
           "sum(c.come_weight) as come_weight,sum(c.send_piece) as send_piece,"
           "sum(c.send_weight) as Send_weight from (";
    sql += BranchSql(arrivals, c, date);
    sql += " union all ";
    sql += BranchSql(confirmations, c, date);
    sql += ") c group by c.scan_man_code,c.stat_date) d";
    // A member listed in two groups gets a row in each, with the full weight.
    sql += " on " + ListsCode("d.scan_man_code");
    sql += " inner join tab_employee e on d.scan_man_code=e.employee_code";
    sql += " where a.OWNER_SITE=" + QuotedSql(c.LoginSite) +
           " and a.GROUP_TYPE=" + QuotedSql(kFollowCarGroup);
    if (!c.GroupCode.empty()) {
        sql += " and a.group_code=" + QuotedSql(c.GroupCode);
    }
    if (!c.Driver.empty()) {
        sql += " and a.driver=" + QuotedSql(c.Driver);
    }
    // Goes in unquoted, being a list with its own parentheses.
    if (c.SameSites) {
        sql += " and a.OWNER_SITE in " + *c.SameSites;
    }
    if (!c.SiteText.empty()) {
        sql += " and a.OWNER_SITE=" + QuotedSql(c.SiteText);
    }
    // Selects groups that list the employee; rows of their other members stay. A code that is set
    // but empty still adds the condition.
    if (c.EmployeeCode) {
        sql += " and " + ListsCode(QuotedSql(*c.EmployeeCode));
    }
    return sql;
}
