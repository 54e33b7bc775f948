#pragma once
// The database the desk works on: the demo database in the user's data folder, built with the
// demo network on first run, or one named by URL.
#include "platform/db/Database.h"

#include <functional>
#include <memory>
#include <string>

namespace desk {

// The demo database's file: demo.db in the user's data folder (XDG_DATA_HOME/velmora, usually
// ~/.local/share/velmora).
std::string DefaultDemoPath();

// What the desk shows while the demo network is built: once at the start, then the share done
// (0 to 100) with a note (GBK).
struct TDemoProgress {
    std::function<void(const std::string& path)> Started;
    std::function<void(int percent, const std::string& note)> Progress;
    std::function<void()> Finished;
};

// Opens the demo database, creating the folder, the file and the demo network when they are not
// there yet (an earlier run that failed half-way left no tables, so it is built again).
std::shared_ptr<db::Database> OpenDemoDatabase(const std::string& path,
                                               const TDemoProgress& progress);

// Opens the database a URL names; it must hold the module's tables. An SQLite file must exist
// (a mistyped path creates no empty database), and a URL must carry no password: command lines
// are visible to every user of the machine.
std::shared_ptr<db::Database> OpenNamedDatabase(const std::string& url);

// Exception when the URL carries a password (postgresql://user:secret@host/db or password=...).
void CheckUrlCarriesNoPassword(const std::string& url);

} // namespace desk
