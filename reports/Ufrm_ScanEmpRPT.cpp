#include "reports/Ufrm_ScanEmpRPT.h"

#include "framework/frame_DataView.h"
#include "platform/ui/grid/DBGridEh.h"
#include "shell/WindowDispatch.h"

namespace {
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_ScanEmpRPT>();
}

Tfrm_ScanEmpRPT::Tfrm_ScanEmpRPT(TComponent* owner) : Tfrm_GroupScanRPT(owner, "扫描组") {
    SetName("frm_ScanEmpRPT");
    SetCaption("扫描组扫描统计");

    // The grid begins with a hidden column without a field: the record count goes under the
    // first column that shows a field.
    dtvw1->AddColumn("", "", 64)->SetVisible(false);
    dtvw1->AddColumn("group_code", "组编号", 80);
    dtvw1->AddColumn("group_name", "组名称", 80);
    dtvw1->AddColumn("SCAN_MAN", "扫描员", 80);
    dtvw1->AddSumColumn("send_count", "发件|件数", 80, "总件数", true)
        ->SetDisplayFormat(kCountFormat);
    TColumnEh* pieces = dtvw1->AddSumColumn("Send_piece", "发件|件数", 70, "发件总件数", false);
    pieces->SetVisible(false);
    pieces->SetDisplayFormat(kCountFormat);
    dtvw1->AddColumn("send_money", "发件|单价", 70)->SetDisplayFormat(kMoneyFormat);
    dtvw1->AddSumColumn("send_Total", "发件|总金额", 70, "发件总金额", false)
        ->SetDisplayFormat(kMoneyFormat);
}

std::string Tfrm_ScanEmpRPT::BuildQuerySql() {
    return BuildScanEmpSql(Criteria());
}
