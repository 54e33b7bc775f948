#pragma once
// Tdm_GlobalData: copies of three host datasets, taken once at load, and the data sources through
// which the report windows list sites and employees.
#include "platform/ui/Forms.h"

class TDataSource;
class TClientDataSetEx;

class Tdm_GlobalData : public TDataModule {
    Q_OBJECT
public:
    explicit Tdm_GlobalData(TComponent* owner = nullptr);

    TDataSource* ds_AllSite;
    TClientDataSetEx* cdsAllSite; // host "AllSite", ordered by SUPERIOR_FINANCE_CENTER
    TDataSource* ds_site;
    TClientDataSetEx* cdssite; // host "site"
    TDataSource* ds_employee;
    TClientDataSetEx* employee; // host "loginSiteEmployeeOwner"

    void DataModuleCreate(TObject* Sender);
};

extern Tdm_GlobalData* dm_GlobalData;
