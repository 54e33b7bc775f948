#include "reports/GroupScanSql.h"

#include "framework/ModuleNames.h"
#include "platform/text/SqlQuote.h"

namespace {

// The scans of the period that no check has claimed.
std::string periodSql(const TGroupScanCriteria& criteria) {
    return " where a.OPERA_DATE between  to_date(" + QuotedSql(criteria.StartDate) +
           ", 'yyyy-mm-dd hh24:mi:ss') " + " and to_date(" + QuotedSql(criteria.EndDate) +
           ", 'yyyy-mm-dd hh24:mi:ss') " + " and nvl(a.bl_checking_id,0)=0 ";
}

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
    return criteria.OracleNulls ? std::string(" and ") + column + " is not null" : std::string();
}

std::string scannerSql(const TGroupScanCriteria& criteria) {
    return criteria.Scanner.empty() ? std::string()
                                    : " and a.scan_man=" + QuotedSql(criteria.Scanner);
}

} // namespace

std::string BuildGroupListSql(const std::string& loginSite, const std::string& groupType) {
    const std::string type = QuotedSql(groupType);
    if (loginSite == kCentralSite) {
        return "select GROUP_CODE,GROUP_NAME,PERSONNEL,SITE_NAMES,CLASS_TYPE from "
               "TAB_EMPLOYEE_GROUP where GROUP_TYPE=" +
               type;
    }
    return "Select t.* from TAB_Employee_Group t  where t.OWNER_SITE=" + QuotedSql(loginSite) +
           " and t.GROUP_TYPE=" + type;
}

std::string BuildScanEmpSql(const TGroupScanCriteria& criteria) {
    std::string sql;
    sql += "select a.GROUP_CODE,a.GROUP_NAME, a.SCAN_MAN,a.send_money,   sum(a.send_count) as "
           "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
           "send_Total  from (";
    sql += "select  a.SCAN_MAN,a.scan_site, a.CLASSTYPE, a.send_count,a.Send_piece, "
           "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE, "
           "nvl(b.GROUP_NAME,'空') as GROUP_NAME  from (";
    sql += " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.SCAN_MAN,a.scan_site, a.CLASSTYPE,  "
           "sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from tab_scan_send a ";
    sql += periodSql(criteria);
    sql += siteSql(criteria);
    sql += groupSql(criteria, kScanGroup,
                    presentSql(criteria, "a.scan_man") +
                        " and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') "
                        " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') "
                        " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%')))");
    sql += scannerSql(criteria);
    sql += " group by a.scan_man,a.scan_site,a.classtype ";
    sql += " ) a ";
    sql += " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site ";
    sql += " and b.CLASS_TYPE='全部' and b.GROUP_TYPE='扫描组'";
    sql += presentSql(criteria, "a.scan_man");
    sql += " and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') ";
    sql += " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') ";
    sql += " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%'))";
    sql += " ) a ";
    sql += " group by a.GROUP_CODE,a.GROUP_NAME,a.SCAN_MAN,a.send_money ";
    return sql;
}

std::string BuildStaEmpSql(const TGroupScanCriteria& criteria) {
    std::string sql;
    sql += "select a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money,   sum(a.send_count) as "
           "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
           "send_Total  from (";
    sql += "select  a.scan_site, a.CLASSTYPE,a.pre_or_next_station, a.send_count,a.Send_piece,  "
           "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE,"
           "nvl(b.GROUP_NAME,'空') as GROUP_NAME from (";
    sql += " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.scan_site,a.pre_or_next_station, "
           "a.CLASSTYPE,  sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from "
           "tab_scan_send a ";
    sql += periodSql(criteria);
    sql += siteSql(criteria);
    sql += groupSql(criteria, kPlatformGroup,
                    presentSql(criteria, "a.PRE_OR_NEXT_STATION") +
                        " and ( (b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') "
                        " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') "
                        " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%'))) ");
    sql += scannerSql(criteria);
    sql += " group by a.scan_site,a.pre_or_next_station,a.classtype ";
    sql += " ) a ";
    sql += " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site ";
    sql += " and b.CLASS_TYPE=a.CLASSTYPE and b.GROUP_TYPE='站台组'";
    sql += presentSql(criteria, "a.PRE_OR_NEXT_STATION");
    sql += " and ((b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') ";
    sql += " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') ";
    sql += " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%')) ";
    sql += " ) a ";
    sql += " group by a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money ";
    return sql;
}
