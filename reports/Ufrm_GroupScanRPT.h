#pragma once
// Tfrm_GroupScanRPT: what the scan group report and the platform group report share. Both count
// the send scans of a period per employee group, price them with the groups' send prices and show
// the totals; they differ in how a scan is tied to a group (the scanner's name on the member
// lists, or the scan's previous-or-next station on the site lists) and in their grid's third
// column. This class builds the query panel, the grid frame and the two datasets, presets the
// period and the group list, and runs the query; each report turns the panel's criteria into its
// statement (reports/GroupScanSql.h).
//
// The login site decides the scope: "广东中心" may report on any site, widen a site to its
// similar sites and choose among the groups of the whole network; every other site reports on
// itself alone.
#include "framework/ufrm_BasicBoot.h"
#include "reports/GroupScanSql.h"

#include <string>

class TPanel;
class TWorkPanel;
class TGroupBox;
class TLabel;
class TDBDateTimeEditEh;
class TDBLookupComboboxEh;
class TCheckBox;
class TDBComboBoxEh;
class TButton;
class TDataView;
class TClientDataSetEx;

class Tfrm_GroupScanRPT : public Tfrm_BasicBoot {
    Q_OBJECT
public:
    TPanel* pnl1;
    TWorkPanel* WorkPanel1;
    TGroupBox* grp1;
    TLabel* lbl1;
    TLabel* lbl2;
    TDBDateTimeEditEh* dtpStartDate;
    TDBDateTimeEditEh* dtpEndDate;
    TLabel* Label3;
    TDBLookupComboboxEh* cbbScan_site;
    TCheckBox* chk3;
    TLabel* lbl3;
    TDBComboBoxEh* cbbGroup;
    TLabel* lbl4;
    TDBLookupComboboxEh* DBLookupComboboxEh1;
    TButton* btnQuery; // hidden: the host starts the query through it
    TDataView* dtvw1;
    TClientDataSetEx* cdsData;  // the result, read-only
    TClientDataSetEx* cdsGroup; // the groups behind cbbGroup

    // The login site's name, read once at creation.
    std::string LoginSite;

    // After the base form's creation work: the lookups' lists, the previous calendar month of the
    // server's date as the period, the scope of the login site and the group list.
    void FormCreate(TObject* Sender);
    // Registers the data view, the result and the query button with the base form.
    void FormShow(TObject* Sender);
    // Validates the period (at most 31 days; a rejected one leaves the previous result) and opens
    // cdsData on BuildQuerySql; a group text that names no group of the list leaves cdsData
    // closed, sending nothing. The screen shows the host's busy cursor meanwhile.
    void btnQueryClick(TObject* Sender);
    void DBLookupComboboxEh1Exit(TObject* Sender);

    // The report's statement for what the query panel holds now.
    virtual std::string BuildQuerySql() = 0;

protected:
    // groupType: the kind of group the report is about ("扫描组", "站台组"), which is also the
    // caption of the group combo's label.
    Tfrm_GroupScanRPT(TComponent* owner, const std::string& groupType);

    const std::string& GroupType() const { return groupType_; }

    // What the query panel holds now: the period, the site or its similar sites when chk3 is
    // ticked, the chosen group when cbbGroup names one of the list ("全部" or an unknown text
    // chooses none), and the scanner.
    TGroupScanCriteria Criteria() const;
    // True when cbbGroup holds a text other than "全部" (or blank) that names no group of the list.
    bool NamesNoGroup() const;
    // The grid's columns after the report's own three: the send count (summed, with the record
    // count's footer), the pieces (hidden), the price and the amount.
    void AddSendColumns();

private:
    void LoadGroups();

    std::string groupType_;
};
