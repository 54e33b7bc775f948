// Compiled with GBK literals, like the module whose statements these are.
#include "tests/schema/ReportShapes.h"

namespace shapes {

namespace {
const char* const kDateMask = "'yyyy-mm-dd hh24:mi:ss')";

int DaysOf(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::string PeriodPieces(const Period& p) {
    return " where a.OPERA_DATE between  to_date('" + p.Start + "', 'yyyy-mm-dd hh24:mi:ss') " +
           " and to_date('" + p.End + "', 'yyyy-mm-dd hh24:mi:ss') " +
           " and nvl(a.bl_checking_id,0)=0 ";
}

std::string SitePieces(const std::string& siteText, const std::string& sameSites) {
    if (siteText.empty())
        return {};
    if (!sameSites.empty())
        return " and a.SCAN_SITE in " + sameSites;
    return " and a.SCAN_SITE=" + Quoted(siteText);
}

std::string ShiftPiece(const GroupFilter& group) {
    if (group.Name.empty() || group.ClassType == "全部")
        return {};
    return " and a.CLASSTYPE=" + Quoted(group.ClassType);
}
} // namespace

Period PreviousMonth(int year, int month) {
    if (--month == 0) {
        month = 12;
        --year;
    }
    const std::string ym = std::to_string(year) + "-" + std::to_string(month) + "-";
    return {ym + "01 00:00:00", ym + std::to_string(DaysOf(year, month)) + " 23:59:59"};
}

std::string Quoted(const std::string& value) {
    std::string s = "'";
    for (char c : value) {
        s += c;
        if (c == '\'')
            s += '\'';
    }
    return s + "'";
}

std::string EmployeePickerSql(const std::string& site) {
    return "Select /*+index (t,TAB_EMPLOYEE_P)*/ * from TAB_EMPLOYEE t where t.OWNER_SITE=" +
           Quoted(site) +
           " or exists (select /*+index (a, TAB_SITE_I) */ 1 from tab_Site a where "
           "a.SUPERIOR_SITE=" +
           Quoted(site) + " and a.SITE_NAME=t.OWNER_SITE)";
}

std::string GroupWindowSql(const std::string& site) {
    return "Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE=" + Quoted(site);
}

std::string FollowCarGroupListSql(const std::string& site) {
    return "Select GROUP_CODE, GROUP_NAME, PERSONNEL from TAB_Employee_Group t  where "
           "t.OWNER_SITE=" +
           Quoted(site) + " and t.GROUP_TYPE='跟车组'";
}

std::string FollowCarSql(const std::string& site, const std::vector<std::string>& memberCodes,
                         const Period& period) {
    std::string members = "(";
    for (std::size_t i = 0; i < memberCodes.size(); ++i)
        members += (i ? "," : "") + Quoted(memberCodes[i]);
    members += ")";
    const std::string when = " where a.scan_date between to_date('" + period.Start + "'," +
                             kDateMask + " and to_date('" + period.End + "'," + kDateMask;
    const std::string where =
        when + " and a.SCAN_SITE=" + Quoted(site) + " and a.scan_man_code in " + members;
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
           Quoted(site) + " and a.GROUP_TYPE='跟车组'";
}

std::string GroupListSql(const std::string& loginSite, const std::string& groupType) {
    if (loginSite == "广东中心")
        return "select GROUP_CODE, GROUP_NAME, PERSONNEL, SITE_NAMES, CLASS_TYPE from "
               "TAB_EMPLOYEE_GROUP where GROUP_TYPE=" +
               Quoted(groupType);
    return "Select t.* from TAB_Employee_Group t  where t.OWNER_SITE=" + Quoted(loginSite) +
           " and t.GROUP_TYPE=" + Quoted(groupType);
}

std::string ScanGroupSql(const Period& period, const std::string& siteText,
                         const std::string& sameSites, const GroupFilter& group,
                         const std::string& scanner) {
    std::string sql =
        "select a.GROUP_CODE,a.GROUP_NAME, a.SCAN_MAN,a.send_money,   sum(a.send_count) as "
        "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
        "send_Total  from (";
    sql += "select  a.SCAN_MAN,a.scan_site, a.CLASSTYPE, a.send_count,a.Send_piece, "
           "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE, "
           "nvl(b.GROUP_NAME,'空') as GROUP_NAME  from (";
    sql += " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.SCAN_MAN,a.scan_site, a.CLASSTYPE,  "
           "sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from tab_scan_send a ";
    sql += PeriodPieces(period);
    sql += SitePieces(siteText, sameSites);
    if (!group.Name.empty()) {
        sql += ShiftPiece(group);
        sql += " and ";
        sql += " exists(select /*+index(b,TAB_EMPLOYEE_GROUP_U)*/ 1 from TAB_EMPLOYEE_GROUP b ";
        sql += " where b.GROUP_NAME=" + Quoted(group.Name);
        sql += "  and b.OWNER_SITE=a.scan_site and b.GROUP_TYPE='扫描组'";
        sql += " and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') ";
        sql += " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') ";
        sql += " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%')))";
    }
    if (!scanner.empty())
        sql += " and a.scan_man=" + Quoted(scanner);
    sql += " group by a.scan_man,a.scan_site,a.classtype ";
    sql += " ) a ";
    sql += " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site ";
    sql += " and b.CLASS_TYPE='全部' and b.GROUP_TYPE='扫描组'";
    sql += " and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') ";
    sql += " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') ";
    sql += " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%'))";
    sql += " ) a ";
    sql += " group by a.GROUP_CODE,a.GROUP_NAME,a.SCAN_MAN,a.send_money ";
    return sql;
}

std::string PlatformGroupSql(const Period& period, const std::string& siteText,
                             const GroupFilter& group) {
    std::string sql =
        "select a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money,   sum(a.send_count) as "
        "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
        "send_Total  from (";
    sql += "select  a.scan_site, a.CLASSTYPE,a.pre_or_next_station, a.send_count,a.Send_piece,  "
           "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as "
           "GROUP_CODE,nvl(b.GROUP_NAME,'空') as GROUP_NAME from (";
    sql += " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.scan_site,a.pre_or_next_station, "
           "a.CLASSTYPE,  sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from "
           "tab_scan_send a ";
    sql += PeriodPieces(period);
    sql += SitePieces(siteText, {});
    if (!group.Name.empty()) {
        sql += ShiftPiece(group);
        sql += " and ";
        sql += " exists(select /*+index(b,TAB_EMPLOYEE_GROUP_U)*/ 1 from TAB_EMPLOYEE_GROUP b ";
        sql += " where b.GROUP_NAME=" + Quoted(group.Name);
        sql += "  and b.OWNER_SITE=a.scan_site and b.GROUP_TYPE='站台组'";
        sql += " and ( (b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') ";
        sql += " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') ";
        sql += " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%'))) ";
    }
    sql += " group by a.scan_site,a.pre_or_next_station,a.classtype ";
    sql += " ) a ";
    sql += " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site ";
    sql += " and b.CLASS_TYPE=a.CLASSTYPE and b.GROUP_TYPE='站台组'";
    sql += " and ((b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') ";
    sql += " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') ";
    sql += " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%')) ";
    sql += " ) a ";
    sql += " group by a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money ";
    return sql;
}

std::string VolumeCentresSql(const std::string& filter) {
    if (filter.empty())
        return "select distinct SUPERIOR_SITE from TAB_SITE";
    return "select distinct SUPERIOR_SITE from TAB_SITE where SUPERIOR_SITE=" + Quoted(filter);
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
    if (!sendFilter.empty())
        sql += " and t.send_site=" + Quoted(sendFilter);
    if (!dispatchFilter.empty())
        sql += " and t.dispatch_site=" + Quoted(dispatchFilter);
    sql += " and t.send_site in (select distinct(a.superior_site) from tab_site a )";
    sql += " and t.dispatch_site in (select distinct(a.superior_site) from tab_site a )";
    sql += " group by send_site,dispatch_site";
    return sql;
}

std::string VolumeSkeletonSql(std::size_t centres) {
    std::string sql = "select  '            ' as CENTER_NAME ";
    for (std::size_t n = 1; n <= centres; ++n)
        sql += ", 0.0 as weight" + std::to_string(n) + ", 0.0 as piece" + std::to_string(n);
    return sql + " from dual t where 1=2 ";
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == ';') {
            items.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    return items;
}

} // namespace shapes
