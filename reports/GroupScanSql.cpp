#include "reports/GroupScanSql.h"

#include "framework/ModuleNames.h"
#include "platform/text/SqlQuote.h"

namespace {

// The scans of the period that no check has claimed.
std::string periodSql(const TGroupScanCriteria& criteria) {
    // Both ends of the period are included, and a scan with no checking id is treated like one
    // whose id is 0.
    return " where a.OPERA_DATE between  to_date(" + QuotedSql(criteria.StartDate) +
           ", 'yyyy-mm-dd hh24:mi:ss') " + " and to_date(" + QuotedSql(criteria.EndDate) +
           ", 'yyyy-mm-dd hh24:mi:ss') " + " and nvl(a.bl_checking_id,0)=0 ";
}

// SameSites counts only when a site is given; it then replaces the single-site test and is
// appended as it stands, so it must be a finished SQL in-list.
std::string siteSql(const TGroupScanCriteria& criteria) {
    if (criteria.Site.empty()) {
        return {};
    }
    if (!criteria.SameSites.empty()) {
        return " and a.SCAN_SITE in " + criteria.SameSites;
    }
    return " and a.SCAN_SITE=" + QuotedSql(criteria.Site);
}

// The chosen group: its shift unless it works every shift, then the scans that the group's
// membership test (its three list columns, joined by "or") ties to a group of that name at the
// scan's site.
std::string groupSql(const TGroupScanCriteria& criteria, const char* groupType,
                     const std::string& membership) {
    if (criteria.GroupName.empty()) {
        return {};
    }
    std::string sql;
    if (criteria.GroupShift != kAll) {
        sql += " and a.CLASSTYPE=" + QuotedSql(criteria.GroupShift);
    }
    sql += " and ";
    sql += " exists(select /*+index(b,TAB_EMPLOYEE_GROUP_U)*/ 1 from TAB_EMPLOYEE_GROUP b ";
    sql += " where b.GROUP_NAME=" + QuotedSql(criteria.GroupName);
    sql += "  and b.OWNER_SITE=a.scan_site and b.GROUP_TYPE=" + QuotedSql(groupType);
    sql += membership;
    return sql;
}

// On Oracle, the name that ties a scan to a group's lists must be present (see OracleNulls).
std::string presentSql(const TGroupScanCriteria& criteria, const char* column) {
    // Oracle joins a null as if it were nothing, so '%'||null||'%' becomes '%%' and matches any
    // filled list. Without this test a scan with no name would belong to every such group.
    return criteria.OracleNulls ? std::string(" and ") + column + " is not null" : std::string();
}

std::string scannerSql(const TGroupScanCriteria& criteria) {
    return criteria.Scanner.empty() ? std::string()
                                    : " and a.scan_man=" + QuotedSql(criteria.Scanner);
}

} // namespace

std::string BuildGroupListSql(const std::string& loginSite, const std::string& groupType) {
    const std::string type = QuotedSql(groupType);
    // The central site's query names five columns, while the other returns all columns of the
    // table for the one site.
    if (loginSite == kCentralSite) {
        return "select GROUP_CODE,GROUP_NAME,PERSONNEL,SITE_NAMES,CLASS_TYPE from "
               "TAB_EMPLOYEE_GROUP where GROUP_TYPE=" +
               type;
    }
    return "Select t.* from TAB_Employee_Group t  where t.OWNER_SITE=" + QuotedSql(loginSite) +
           " and t.GROUP_TYPE=" + type;
}

namespace {

// What tells the two group reports apart: the column that ties a scan to a group's lists, the
// three columns of those lists, which groups the join may price a scan through, and the
// statements' own columns and spacing, which are kept as the reports have always sent them.
struct TGroupReportShape {
    const char* GroupType;
    const char* Name;         // the scan's column matched against the lists
    const char* ListColumn;   // the first list column; the others add "1" and "2"
    const char* JoinShift;    // the group's CLASS_TYPE the join asks for
    const char* OuterKey;     // the outer select's third column
    const char* Middle;       // the middle select, to its "from ("
    const char* InnerKeys;    // the inner select's first columns
    const char* InnerGroupBy; // the inner select's grouping
    const char* OuterGroupBy; // the outer select's grouping
    const char* JoinOpen;     // how the join's membership test opens
    const char* Close;        // what follows each membership test
};

const TGroupReportShape kScanShape{
    kScanGroup,
    "a.scan_man",
    "EMPLOYEE_NAME",
    "'全部'",
    " a.SCAN_MAN",
    "select  a.SCAN_MAN,a.scan_site, a.CLASSTYPE, a.send_count,a.Send_piece, "
    "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE, "
    "nvl(b.GROUP_NAME,'空') as GROUP_NAME  from (",
    "a.SCAN_MAN,a.scan_site",
    " group by a.scan_man,a.scan_site,a.classtype ",
    " group by a.GROUP_CODE,a.GROUP_NAME,a.SCAN_MAN,a.send_money ",
    " and ( (",
    "",
};

const TGroupReportShape kPlatformShape{
    kPlatformGroup,
    "a.PRE_OR_NEXT_STATION",
    "SITE_NAMES",
    "a.CLASSTYPE",
    "a.CLASSTYPE",
    "select  a.scan_site, a.CLASSTYPE,a.pre_or_next_station, a.send_count,a.Send_piece,  "
    "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE,"
    "nvl(b.GROUP_NAME,'空') as GROUP_NAME from (",
    "a.scan_site,a.pre_or_next_station",
    " group by a.scan_site,a.pre_or_next_station,a.classtype ",
    " group by a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money ",
    " and ((",
    " ",
};

// The group's lists hold the scan's name: a like on each of the three list columns, joined by
// "or", opened as given.
std::string membershipSql(const TGroupReportShape& shape, const char* open) {
    const std::string like = std::string(" like '%'||") + shape.Name + "||'%')";
    const std::string column = std::string("b.") + shape.ListColumn;
    return open + column + like + " " + " or (" + column + "1" + like + " " + " or (" + column +
           "2" + like + ")";
}

// The send scans of the period counted per the report's keys and shift, priced through the
// groups the join finds, totalled per group and the report's third column.
std::string groupReportSql(const TGroupScanCriteria& criteria, const TGroupReportShape& shape) {
    std::string sql;
    sql += std::string("select a.GROUP_CODE,a.GROUP_NAME,") + shape.OuterKey +
           ",a.send_money,   sum(a.send_count) as send_count, sum(a.Send_piece) as Send_piece, "
           "sum((a.send_count*a.send_money)) as send_Total  from (";
    sql += shape.Middle;
    sql += std::string(" select /*+index(a,TAB_SCAN_SEND_I4)*/  ") + shape.InnerKeys +
           ", a.CLASSTYPE,  sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from "
           "tab_scan_send a ";
    sql += periodSql(criteria);
    sql += siteSql(criteria);
    sql += groupSql(criteria, shape.GroupType,
                    presentSql(criteria, shape.Name) + membershipSql(shape, " and ( (") + ")" +
                        shape.Close);
    sql += scannerSql(criteria);
    sql += shape.InnerGroupBy;
    sql += " ) a ";
    sql += " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site ";
    sql += std::string(" and b.CLASS_TYPE=") + shape.JoinShift +
           " and b.GROUP_TYPE=" + QuotedSql(shape.GroupType);
    sql += presentSql(criteria, shape.Name);
    sql += membershipSql(shape, shape.JoinOpen) + shape.Close;
    sql += " ) a ";
    sql += shape.OuterGroupBy;
    return sql;
}

} // namespace

std::string BuildScanEmpSql(const TGroupScanCriteria& criteria) {
    return groupReportSql(criteria, kScanShape);
}

std::string BuildStaEmpSql(const TGroupScanCriteria& criteria) {
    return groupReportSql(criteria, kPlatformShape);
}
