#include "reports/Ufrm_ScanEmpRPT.h"

#include "framework/frame_DataView.h"
#include "platform/ui/DBGridEh.h"
#include "shell/WindowDispatch.h"

namespace {
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_ScanEmpRPT>();
}

Tfrm_ScanEmpRPT::Tfrm_ScanEmpRPT(TComponent* owner) : Tfrm_GroupScanRPT(owner, "扫描组") {
    SetName("frm_ScanEmpRPT");
    SetCaption("扫描组扫描统计");

    // The grid begins with a hidden column without a field: the record count goes under the
    // first column that shows a field.
    AddColumn("", "", 64)->SetVisible(false);
    AddColumn("group_code", "组编号", 80);
    AddColumn("group_name", "组名称", 80);
    AddColumn("SCAN_MAN", "扫描员", 80);
    AddSumColumn("send_count", "发件|件数", 80, "总件数", true);
    AddSumColumn("Send_piece", "发件|件数", 70, "发件总件数", false)->SetVisible(false);
    AddColumn("send_money", "发件|单价", 70);
    AddSumColumn("send_Total", "发件|总金额", 70, "发件总金额", false);
}

// Three levels: the inner one counts the scans per scanner, site and shift; the middle one prices
// each count through every group of all shifts at the scan site that lists the scanner; the
// outer one totals per group and scanner.
std::string Tfrm_ScanEmpRPT::BuildQuerySql() {
    std::string sql;
    sql += "select a.GROUP_CODE,a.GROUP_NAME, a.SCAN_MAN,a.send_money,   sum(a.send_count) as "
           "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
           "send_Total  from (";
    sql += "select  a.SCAN_MAN,a.scan_site, a.CLASSTYPE, a.send_count,a.Send_piece, "
           "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE, "
           "nvl(b.GROUP_NAME,'空') as GROUP_NAME  from (";
    sql += " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.SCAN_MAN,a.scan_site, a.CLASSTYPE,  "
           "sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from tab_scan_send a ";
    sql += PeriodSql();
    sql += SiteSql();
    sql += GroupSql(" and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') "
                    " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') "
                    " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%')))");
    sql += ScannerSql();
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
