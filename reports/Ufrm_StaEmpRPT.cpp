#include "reports/Ufrm_StaEmpRPT.h"

#include "framework/frame_DataView.h"
#include "framework/pas_FuncCommon.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/StdCtrls.h"
#include "shell/WindowDispatch.h"

namespace {
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_StaEmpRPT>();
}

Tfrm_StaEmpRPT::Tfrm_StaEmpRPT(TComponent* owner) : Tfrm_GroupScanRPT(owner, "站台组") {
    SetName("frm_StaEmpRPT");
    SetCaption("站台组扫描统计");

    pnl1->SetHeight(111);
    Label3->SetCaption("扫描网点");
    cbbScan_site->OnExit = [this](TObject* Sender) { cbbScan_siteExit(Sender); };
    DBLookupComboboxEh1->DropDownBox.Columns.push_back({"OWNER_SITE", "所属网点", 100});
    DBLookupComboboxEh1->SetVisible(false);
    lbl4->SetVisible(false);

    AddColumn("group_code", "组编号", 80);
    AddColumn("group_name", "组名称", 80);
    AddColumn("CLASSTYPE", "班次", 80);
    AddSumColumn("send_count", "发件|件数", 80, "总件数", true);
    AddSumColumn("Send_piece", "发件|件数", 70, "发件总件数", false)->SetVisible(false);
    AddColumn("send_money", "发件|单价", 70);
    AddSumColumn("send_Total", "发件|总金额", 70, "发件总金额", false);
}

void Tfrm_StaEmpRPT::cbbScan_siteExit(TObject* Sender) {
    (void)Sender;
    ValidateLookupCombo(cbbScan_site);
}

// Three levels: the inner one counts the scans per site, station and shift; the middle one
// credits each count to every group of that site and shift whose site lists hold the station;
// the outer one totals per group and shift.
std::string Tfrm_StaEmpRPT::BuildQuerySql() {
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
    sql += PeriodSql();
    sql += SiteSql();
    sql += GroupSql(" and ( (b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') "
                    " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') "
                    " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%'))) ");
    sql += ScannerSql();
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
