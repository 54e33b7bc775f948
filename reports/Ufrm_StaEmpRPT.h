#pragma once
// Tfrm_StaEmpRPT: the send scans credited to the platform groups over a period. A platform group
// is credited with every send scan at its own site whose previous-or-next station is on its site
// lists and whose shift is its shift, priced with its send price; scans that no group takes are
// listed per shift as "空". The scanner lookup is there but hidden, so it stays empty.
#include "reports/Ufrm_GroupScanRPT.h"

class Tfrm_StaEmpRPT : public Tfrm_GroupScanRPT {
    Q_OBJECT
public:
    explicit Tfrm_StaEmpRPT(TComponent* owner = nullptr);

    std::string BuildQuerySql() override;

    // A typed site that names no site is cleared, so the query then covers every site.
    void cbbScan_siteExit(TObject* Sender);
};
