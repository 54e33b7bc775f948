#pragma once
// What the desk's in-process tests share: the desk's application object (batch mode, so boxes
// are answered with their default button) and a demo database built once for the run.
#include "desk/DeskApplication.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "tests/support/Values.h"

#include <memory>
#include <string>

TDeskApplication& DeskApp();
// What the application has written since the last call (boxes "[CAPTION] TEXT", "error: ...").
std::string TakeDeskLog();

// A small demo network in a temporary SQLite file, the same for every test of the run.
std::shared_ptr<db::Database> DemoDatabase();

// GBK from the UTF-8 literals of the tests.
