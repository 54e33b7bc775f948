#pragma once
// TfrmFollowCarEmpRPT: the follow-car group report of the login site. For every follow-car group
// and member it shows, per day or per month of a period of at most 31 days, the pieces and settled
// weight of the member's arrivals and send confirmations at the site, and what the group's prices
// make of them. Members are found by the codes on the groups' first code column; the statement
// itself is built by BuildFollowCarSql from what the query panel holds.
#include "framework/ufrm_BasicBoot.h"
#include "reports/FollowCarSql.h"

#include <string>

class TPanel;
class TWorkPanel;
class TGroupBox;
class TLabel;
class TRadioButton;
class TDBDateTimeEditEh;
class TDBLookupComboboxEh;
class TCheckBox;
class TComboBox;
class TButton;
class TDataView;
class TDataSource;
class TClientDataSet;
class TClientDataSetEx;

class TfrmFollowCarEmpRPT : public Tfrm_BasicBoot {
    Q_OBJECT
public:
    explicit TfrmFollowCarEmpRPT(TComponent* owner);

    TPanel* pnl1;
    TWorkPanel* WorkPanel1;
    TGroupBox* grp1;
    TRadioButton* rb1; // by day
    TRadioButton* rb2; // by month
    TLabel* lbl1;
    TLabel* lbl2;
    TDBDateTimeEditEh* dtpStartDate;
    TDBDateTimeEditEh* dtpEndDate;
    TLabel* Label3;
    TDBLookupComboboxEh* cbbScan_site;
    TCheckBox* chk3;
    TLabel* lbl3;
    TComboBox* cbbGroup;
    TLabel* lbl7;
    TDBLookupComboboxEh* DBLookupComboboxEh2; // driver
    TLabel* lbl4;
    TDBLookupComboboxEh* DBLookupComboboxEh1; // follow-car employee
    TButton* btnQuery;                        // hidden: the host starts the query through it
    TDataView* dtvw1;
    TClientDataSetEx* cdsData; // the result, read-only
    TClientDataSet* cdsEMP;    // the login site's employees, for the driver
    TDataSource* dsEMP;
    TClientDataSet* cds1; // the same, for the follow-car employee and his code
    TDataSource* ds1;
    TClientDataSetEx* cdsGroup; // the follow-car groups with their member codes

    // The login site's name, read once at creation.
    std::string LoginSite;

    // After the base form's creation work: the site list, the previous calendar month of the
    // server's date, the two employee copies and the group list.
    void FormCreate(TObject* Sender);
    // Registers the data view, the result and the query button with the base form.
    void FormShow(TObject* Sender);
    // Replaces the result by the statement for the query panel; no statement leaves it closed.
    // The screen shows the host's busy cursor meanwhile.
    void btnQueryClick(TObject* Sender);
    void DBLookupComboboxEh1Exit(TObject* Sender);
    void DBLookupComboboxEh2Exit(TObject* Sender);

    // The statement for the query panel in that mode (1 by day, 2 by month); empty when the
    // period is rejected (its message shown) or there are no members to report on.
    void BuildQuerySql(int Mode, std::string& Sql);

private:
    void LoadGroups();
    // The member codes for the group text and the chosen employee; false when no statement is to
    // be sent.
    bool FillMembers(const std::optional<std::string>& employeeCode, TFollowCarCriteria& criteria);
};
