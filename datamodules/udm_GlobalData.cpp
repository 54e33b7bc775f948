#include "datamodules/udm_GlobalData.h"

#include "contracts/Host.h"
#include "datamodules/pas_Func.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Component.h"

Tdm_GlobalData* dm_GlobalData = nullptr;

Tdm_GlobalData::Tdm_GlobalData(TComponent* owner)
    : TDataModule(owner), ds_AllSite(NewComponent<TDataSource>(this, "ds_AllSite")),
      cdsAllSite(NewComponent<TClientDataSetEx>(this, "cdsAllSite")),
      ds_site(NewComponent<TDataSource>(this, "ds_site")),
      cdssite(NewComponent<TClientDataSetEx>(this, "cdssite")),
      ds_employee(NewComponent<TDataSource>(this, "ds_employee")),
      employee(NewComponent<TClientDataSetEx>(this, "employee")) {
    SetName("dm_GlobalData");
    // The order holds for whatever data is assigned later; the copy brings its own fields.
    cdsAllSite->SetIndexFieldNames("SUPERIOR_FINANCE_CENTER");
    ds_AllSite->SetDataSet(cdsAllSite);
    ds_site->SetDataSet(cdssite);
    ds_employee->SetDataSet(employee);
    OnCreate = [this](TObject* Sender) { DataModuleCreate(Sender); };
}

// Copies taken once: the module never refreshes them nor writes back. A missing host dataset
// ends the handler (the data-module framework shows the error); later copies stay empty.
void Tdm_GlobalData::DataModuleCreate(TObject* Sender) {
    (void)Sender;
    cdsAllSite->SetData(GetGlobalCds(host::kAllSite)->Data());
    ds_AllSite->SetDataSet(cdsAllSite);
    cdssite->SetData(GetGlobalCds(host::kSite)->Data());
    ds_site->SetDataSet(cdssite);
    employee->SetData(GetGlobalCds(host::kLoginSiteEmployeeOwner)->Data());
}
