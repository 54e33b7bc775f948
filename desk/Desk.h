#pragma once
// The desk from start to end: the database, the login, the main window with its globals, the
// module, then the user's session (or the batch actions), and the orderly way out.
#include "desk/DeskOptions.h"

class TDeskApplication;

// The desk's exit statuses.
constexpr int kExitDone = 0;    // a batch run did every action and showed no error or warning
constexpr int kExitError = 1;   // the desk could not start, or an error was shown
constexpr int kExitUsage = 2;   // a command line the desk cannot read
constexpr int kExitRefused = 3; // a batch run ended on a warning box: a check refused an action

int RunDesk(const TDeskOptions& options, TDeskApplication& app);
