// Compiled with GBK literals, like the module whose statements these are.
#include "tests/schema/ReportShapes.h"

#include "platform/rtl/DateTime.h"
#include "platform/text/SqlQuote.h"

namespace shapes {

namespace {
const char* const kDateMask = "'yyyy-mm-dd hh24:mi:ss')";

} // namespace

Period PreviousMonth(int year, int month) {
    if (--month == 0) {
        month = 12;
        --year;
    }
    const std::string ym = std::to_string(year) + "-" + std::to_string(month) + "-";
    return {ym + "01 00:00:00", ym + std::to_string(DaysInAMonth(year, month)) + " 23:59:59"};
}

std::string EmployeePickerSql(const std::string& site) {
    return "Select /*+index (t,TAB_EMPLOYEE_P)*/ * from TAB_EMPLOYEE t where t.OWNER_SITE=" +
           QuotedSql(site) +
           " or exists (select /*+index (a, TAB_SITE_I) */ 1 from tab_Site a where "
           "a.SUPERIOR_SITE=" +
           QuotedSql(site) + " and a.SITE_NAME=t.OWNER_SITE)";
}

std::string GroupWindowSql(const std::string& site) {
    return "Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE=" + QuotedSql(site);
}

std::string FollowCarGroupListSql(const std::string& site) {
    return "Select GROUP_CODE, GROUP_NAME, PERSONNEL from TAB_Employee_Group t  where "
           "t.OWNER_SITE=" +
           QuotedSql(site) + " and t.GROUP_TYPE='跟车组'";
}

std::string FollowCarSql(const std::string& site, const std::vector<std::string>& memberCodes,
                         const Period& period) {
    std::string members = "(";
    for (std::size_t i = 0; i < memberCodes.size(); ++i) {
        members += (i ? "," : "") + QuotedSql(memberCodes[i]);
    }
    members += ")";
    const std::string when = " where a.scan_date between to_date('" + period.Start + "'," +
                             kDateMask + " and to_date('" + period.End + "'," + kDateMask;
    const std::string where =
        when + " and a.SCAN_SITE=" + QuotedSql(site) + " and a.scan_man_code in " + members;
    const std::string joins = " inner join tab_site b on b.site_name=a.scan_site"
                              " inner join tab_account_list c on a.bill_code=c.bill_code"
                              " and c.scan_site=b.superior_finance_center";
    return "select a.group_code,a.group_name,a.driver,e.employee_name,d.come_piece,"
           "d.come_weight,nvl(a.arrive_money,0) as come_money,"
           "d.come_weight*nvl(a.arrive_money,0) as come_total,d.send_piece,d.send_weight,"
           "nvl(a.send_confirm_money,0) as send_money,"
           "d.send_weight*nvl(a.send_confirm_money,0) as Send_Total"
           " from tab_employee_group a inner join ("
           "select c.scan_man_code,sum(c.come_piece) as come_piece,"
           "sum(c.come_weight) as come_weight,sum(c.send_piece) as send_piece,"
           "sum(c.send_weight) as Send_weight from ("
           "select /*+index(a,TAB_SCAN_COME_I3)*/ a.scan_man_code,"
           "sum(nvl(c.piece_number,1)) as come_piece,"
           "sum(nvl(c.settlement_weight,0)) as come_weight,0 as Send_piece,0 as send_weight"
           " from tab_scan_come a" +
           joins + where +
           " and a.scan_date=(select /*+index(g,TAB_SCAN_COME_I)*/ min(g.scan_date) from "
           "tab_scan_come g where g.bill_code=a.bill_code and g.scan_site=a.scan_site)"
           " group by a.scan_man_code"
           " union all "
           "select /*+index(a,TAB_SCAN_OTHER_P)*/ a.scan_man_code,0 as come_piece,"
           "0 as come_weight,sum(nvl(c.piece_number,1)) as Send_piece,"
           "sum(nvl(c.settlement_weight,0)) as Send_weight"
           " from tab_scan_other a" +
           joins + where +
           " and a.scan_type='发件确认'"
           " and a.scan_date=(select /*+index(g,TAB_SCAN_OTHER_I)*/ min(g.scan_date) from "
           "tab_scan_other g where g.bill_code=a.bill_code and g.scan_site=a.scan_site)"
           " group by a.scan_man_code"
           ") c group by c.scan_man_code) d"
           " on instr(';'||a.personnel,';'||d.scan_man_code||';',1)>0"
           " inner join tab_employee e on d.scan_man_code=e.employee_code"
           " where a.OWNER_SITE=" +
           QuotedSql(site) + " and a.GROUP_TYPE='跟车组'";
}

TGroupScanCriteria InPeriod(const Period& period) {
    TGroupScanCriteria criteria;
    criteria.StartDate = period.Start;
    criteria.EndDate = period.End;
    return criteria;
}

std::string VolumeCentresSql(const std::string& filter) {
    if (filter.empty()) {
        return "select distinct SUPERIOR_SITE from TAB_SITE";
    }
    return "select distinct SUPERIOR_SITE from TAB_SITE where SUPERIOR_SITE=" + QuotedSql(filter);
}

std::string VolumePairsSql(const std::string& firstDay, const std::string& lastDay,
                           const std::string& sendFilter, const std::string& dispatchFilter) {
    std::string sql = "select /*+index(t,TAB_ACCOUNT_LIST_I2)*/ "
                      "t.send_site,t.dispatch_site,sum(t.settlement_weight) as "
                      "settlement_weight,sum(t.piece_number) as piece_number  from "
                      "tab_account_list t where t.create_date between to_date('";
    sql += firstDay;
    sql += " 00:00:00 ','yyyy-mm-dd hh24:mi:ss') and ";
    sql += "to_date('";
    sql += lastDay;
    sql += " 23:59:59','yyyy-mm-dd hh24:mi:ss')";
    if (!sendFilter.empty()) {
        sql += " and t.send_site=" + QuotedSql(sendFilter);
    }
    if (!dispatchFilter.empty()) {
        sql += " and t.dispatch_site=" + QuotedSql(dispatchFilter);
    }
    sql += " and t.send_site in (select distinct(a.superior_site) from tab_site a )";
    sql += " and t.dispatch_site in (select distinct(a.superior_site) from tab_site a )";
    sql += " group by send_site,dispatch_site";
    return sql;
}

std::string VolumeSkeletonSql(std::size_t centres) {
    std::string sql = "select  '            ' as CENTER_NAME ";
    for (std::size_t n = 1; n <= centres; ++n) {
        sql += ", 0.0 as weight" + std::to_string(n) + ", 0.0 as piece" + std::to_string(n);
    }
    return sql + " from dual t where 1=2 ";
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == ';') {
            items.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

} // namespace shapes
