/*
 * Adapts the shared group report to platform groups by adjusting the inherited panel after the
 * base constructor has built it, adding a shift column and handing the panel's criteria to its own
 * statement builder.
 */
#include "reports/Ufrm_StaEmpRPT.h"

#include "framework/ModuleNames.h"
#include "framework/frame_DataView.h"
#include "framework/pas_FuncCommon.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "shell/WindowDispatch.h"

namespace {
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_StaEmpRPT>();
}

Tfrm_StaEmpRPT::Tfrm_StaEmpRPT(TComponent* owner) : Tfrm_GroupScanRPT(owner, kPlatformGroup) {
    SetName("frm_StaEmpRPT");
    SetCaption("站台组扫描统计");

    pnl1->SetHeight(111);
    Label3->SetCaption("扫描网点");
    // The base class leaves the site box without a check on leaving, so this report adds one.
    cbbScan_site->OnExit = [this](TObject* Sender) { cbbScan_siteExit(Sender); };
    DBLookupComboboxEh1->DropDownBox.Columns.push_back({"OWNER_SITE", "所属网点", 100});
    DBLookupComboboxEh1->SetVisible(false);
    lbl4->SetVisible(false);

    // These must precede AddSendColumns, because the grid shows columns in the order they are
    // added.
    dtvw1->AddColumn("group_code", "组编号", 80);
    dtvw1->AddColumn("group_name", "组名称", 80);
    dtvw1->AddColumn("CLASSTYPE", "班次", 80);
    AddSendColumns();
}

void Tfrm_StaEmpRPT::cbbScan_siteExit(TObject* Sender) {
    (void)Sender;
    ValidateLookupCombo(cbbScan_site);
}

std::string Tfrm_StaEmpRPT::BuildQuerySql() {
    return BuildStaEmpSql(Criteria());
}
