#pragma once
// The record of a group's changes (TAB_EMPLOYEE_GROUP_HISTORY), shown by the desk in a window of
// its own beside the module's: read-only, newest change last, its grid exported and printed like
// any other. Reached from the current row of a window whose main dataset holds groups (the group
// window), from the menu or with Ctrl+H, and in batch mode with --history.
#include "desk/RowCommands.h"
#include "platform/text/ModuleText.h"

class QMenu;
class TDeskMainForm;
class TForm;

namespace desk {

// The record of the site's group of that code: when, who, what, the group's code and the old
// and new value of each column, the three columns of a list joined.
TModuleText GroupHistorySql(const TModuleText& site, const TModuleText& code);

// Opens the window of the record as the active window of the main window's session.
TForm* OpenGroupHistory(TDeskMainForm& main, const TModuleText& site, const TModuleText& code);

// The record of the active window's current group row; not done when it has none.
TCommandOutcome ShowHistoryOfCurrentGroup(TDeskMainForm& main);

// The menu entry of that command.
void AddGroupHistoryCommand(QMenu* menu, TDeskMainForm& main);

} // namespace desk
