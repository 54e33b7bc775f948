#pragma once
// Tfrm_ScanEmpRPT: the send scans of the scan groups over a period, counted per group and scanner
// and priced with each group's send price. A scanner belongs to every scan group of his scan site
// whose member lists hold his name; groups bound to one shift only narrow the scans when chosen,
// pricing goes through the groups of every shift. A scanner of no such group is listed as "空".
#include "reports/Ufrm_GroupScanRPT.h"

class Tfrm_ScanEmpRPT : public Tfrm_GroupScanRPT {
    Q_OBJECT
public:
    explicit Tfrm_ScanEmpRPT(TComponent* owner = nullptr);

    std::string BuildQuerySql() override;
};
