#include "reports/Ufrm_ScanEmpRPT.h"

#include "framework/ModuleNames.h"
#include "framework/frame_DataView.h"
#include "platform/ui/grid/DBGridEh.h"
#include "shell/WindowDispatch.h"

namespace {
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_ScanEmpRPT>();
}

Tfrm_ScanEmpRPT::Tfrm_ScanEmpRPT(TComponent* owner) : Tfrm_GroupScanRPT(owner, kScanGroup) {
    SetName("frm_ScanEmpRPT");
    SetCaption("扫描组扫描统计");

    // The grid begins with a hidden column without a field: the record count goes under the
    // first column that shows a field.
    dtvw1->AddColumn("", "", 64)->SetVisible(false);
    dtvw1->AddColumn("group_code", "组编号", 80);
    dtvw1->AddColumn("group_name", "组名称", 80);
    dtvw1->AddColumn("SCAN_MAN", "扫描员", 80);
    AddSendColumns();
}

std::string Tfrm_ScanEmpRPT::BuildQuerySql() {
    return BuildScanEmpSql(Criteria());
}
