#pragma once
// The bridge to the host's globals: its datasets, values, trees and server clock, read through the
// published properties of the host's main window (the main form of Application). The only way the
// module reaches the host's shared data.
#include "platform/rtl/DateTime.h"

#include <string>

class TClientDataSet;
class TfcTreeNodes;

// The host's dataset of that name itself (not a copy). Exception when there is none.
TClientDataSet* GetGlobalCds(const std::string& Name);
// Value receives the text of the host control of that name, or "" when there is none.
void GetGlobalValue(const std::string& Name, std::string& Value);
// The nodes of the host tree of that name (the host prepares it when asked). Exception when none.
TfcTreeNodes* GetGlobalTreeNodes(const std::string& Name);
// The server's date, hour and minute with the seconds of the local clock.
TDateTime GetServerDateTime();

// The lookup caches: the list index of the last hit of each kind, whatever name it was for, so a
// repeated lookup costs one comparison. 0 at load.
extern int GlobalCdsIndex;
extern int GlobalValueIndex;
extern int GlobalTreeIndex;
void ResetGlobalLookupCaches();
