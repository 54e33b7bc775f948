#pragma once
// What the desk's in-process tests share: the desk's application object (batch mode, so boxes
// are answered with their default button) and a demo database built once for the run.
#include "desk/DeskApplication.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "tests/support/Values.h"

class QAction;
class TDeskMainForm;
namespace desk {
class TModuleLibrary;
}

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

TDeskApplication& DeskApp();
// What the application has written since the last call (boxes "[CAPTION] TEXT", "error: ...").
std::string TakeDeskLog();

// A small demo network in a temporary SQLite file, the same for every test of the run.
std::shared_ptr<db::Database> DemoDatabase();

// The action of the desk's menus and tool bar with that caption (UTF-8); a failure without one.
QAction* ActionNamed(TDeskMainForm& main, const char* utf8);

// The desk's main window at the central site on the demo database (registered under the
// connection value), the application's main form and shown, with the built module loaded so
// that the menu opens its windows. The caller frees the window. database: another one than the
// demo database.
TDeskMainForm* ShowDeskWithModule(desk::TModuleLibrary& module, std::int32_t connection,
                                  std::optional<double> serverTime = std::nullopt,
                                  std::shared_ptr<db::Database> database = nullptr);
