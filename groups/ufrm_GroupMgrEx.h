#pragma once
// Tfrm_GroupMgrEx: the maintenance window of the employee groups of the login site. A group
// carries three lists (member names, member codes, responsible sites), each stored over three
// columns of 4000 bytes; CheckNotice cuts a list from its memo into the three column values and
// GetNotice joins them back into the memo.
#include "framework/ufrm_BasicBoot.h"

#include <string>

class TMemo;
class TDataSet;

class Tfrm_GroupMgrEx : public Tfrm_BasicBoot {
    Q_OBJECT
public:
    explicit Tfrm_GroupMgrEx(TComponent* owner = nullptr);

    // The memo's list with every line ended by CR LF, cut into Part1, Part2 and Part3 of
    // ChunkLength bytes each (a cut may split a character; joining the parts restores it). A list
    // longer than MaxLength bytes is refused with a warning box: false, and the parts stay empty.
    bool CheckNotice(TMemo* Memo, std::string& Part1, std::string& Part2, std::string& Part3,
                     int MaxLength, int ChunkLength);
    // Shows the list of the dataset's current row: the three columns joined. The memo stays
    // empty when the dataset is closed or has no rows.
    void GetNotice(TMemo* Memo, TDataSet* DataSet, const std::string& Field1,
                   const std::string& Field2, const std::string& Field3);
};
