#pragma once
// The desk from start to end: the database, the login, the main window with its globals, the
// module, then the user's session (or the batch actions), and the orderly way out.
#include "desk/DeskOptions.h"

class TDeskApplication;

// The exit status: 0, or 1 when the desk could not start, or a batch run showed an error.
int RunDesk(const TDeskOptions& options, TDeskApplication& app);
