#pragma once
// The free routines every window shares: delimited lists, component paths, the save keystroke,
// tree pre-checks, lookup-combo and date-range validation, and a site's group of similar sites
// for SQL. None keeps state between calls; results come back through the output arguments.
#include "platform/text/SqlQuote.h"

#include <string>

class TComponent;
class TDataSet;
class TStringList;
class TfcTreeView;
class TDBLookupComboboxEh;

// The field's values over all records, each but the last followed by Separator. The cursor and
// the controls are as they were afterwards, also when reading a value fails.
void JoinFieldValues(TDataSet* DataSet, const std::string& FieldName, const std::string& Separator,
                     std::string& Result);

// The pieces of Text that a Delimiter ends: "a;;b" gives "a" and "" (b has no delimiter after it
// and is dropped). The lists of the module put a delimiter after every item.
void SplitString(TStringList& List, const std::string& Text, const std::string& Delimiter);

// The names of the component and its owners up to the first unnamed one, each followed by ".":
// "frm_GroupMgrEx.dtvw1.DataViewGrid.".
void GetComponentPath(const TComponent* Component, std::string& Path);

// Types Ctrl+S into whatever has the keyboard focus: the host's save command.
void SendCtrlS();

// Checks every node of the tree whose text the list holds (by the list's own matching), except
// the province nodes. Marks are only ever set here, never cleared.
void CheckTreeNodesInList(const TStringList& List, TfcTreeView* Tree);

// For the exit of a lookup combo that is unbound (or whose row is being edited): a text that
// names a list row by its list, key or index field becomes that row's key; any other text is
// cleared and the focus stays in the combo.
void ValidateLookupCombo(TDBLookupComboboxEh* Combo);

// True when the range is rejected: a text that is no date-time, an end before the start, or more
// than MaxDays days between them. Each rejection shows its warning box unless ShowMessages is off.
bool CheckDateRange(const std::string& StartText, const std::string& EndText, int MaxDays,
                    bool ShowMessages);

// The SQL in-list of the site's group of similar sites, from the host's "AllSite" dataset; the
// site alone, as a quoted literal in parentheses, when it has none.
void GetSameSite(const std::string& SiteName, std::string& Result);
