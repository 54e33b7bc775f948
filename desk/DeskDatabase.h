#pragma once
// The database the desk works on: the demo database in the user's data folder, built with the
// demo network on first run, or one named by URL.
#include "platform/db/Database.h"
#include "platform/text/ModuleText.h"

#include <functional>
#include <memory>
#include <string>

namespace desk {

// The demo database's file: demo.db in the user's data folder (XDG_DATA_HOME/velmora, usually
// ~/.local/share/velmora).
std::string DefaultDemoPath();

// What the desk shows while the demo network is built: once at the start, then the share done
// (0 to 100) with a note. Paths are UTF-8. Waiting is called, before Started, when another desk is
// building the database and this one waits for it.
struct TDemoProgress {
    std::function<void(const std::string& path)> Waiting;
    std::function<void(const std::string& path)> Started;
    std::function<void(int percent, const TModuleText& note)> Progress;
    std::function<void()> Finished;
};

// Opens the demo database, creating the folder, the file and the demo network when they are not
// there yet. The network is built in a file beside it that takes the database's name only when
// complete, so a desk killed during its first start leaves no database or a working one; desks
// started together build it once, under a lock, the others waiting for it. Opening reads no more
// of the file than SQLite needs to open it; a file that SQLite reports as damaged, then or later,
// is an error that says how to rebuild it, never rebuilt by itself.
// rebuild: the existing file (damaged, say) is moved aside under a name with the time, kept, and
// a new demo database is built.
std::shared_ptr<db::Database> OpenDemoDatabase(const std::string& path,
                                               const TDemoProgress& progress, bool rebuild = false);

// The command that rebuilds the demo database (for messages).
constexpr const char* kRebuildDemoCommand = "velmora-desk --rebuild-demo";

// The SQLite file the desk opened and what to do (UTF-8) when SQLite finds it damaged: kept for
// the error display, which names the file and the remedy instead of a rejected statement.
void RememberSqliteFile(const std::string& path, const std::string& whatToDo);
// The text (UTF-8) for an error SQLite raised on finding the remembered file damaged (malformed,
// or no database at all): the file, SQLite's words and what to do; "" for any other error.
std::string DamageText(const db::DatabaseError& error);

// Opens the database a URL names; it must hold the module's tables. An SQLite file must exist
// (a mistyped path creates no empty database), and a URL must carry no password: command lines
// are visible to every user of the machine.
std::shared_ptr<db::Database> OpenNamedDatabase(const std::string& url);

// Exception when the URL carries a password (postgresql://user:secret@host/db or password=...).
void CheckUrlCarriesNoPassword(const std::string& url);

} // namespace desk
