#pragma once
// The Oracle dialect the module's statements use, taught to one SQLite connection: nvl, to_date,
// to_char, trunc, instr, substr and length over GBK characters, a case-sensitive GBK like (with and
// without ESCAPE) in place of SQLite's own, the temporary table dual, and velmora_os_user(), the
// operating-system user that the record of group changes names. The back end calls it on
// every connection it opens; the loadable extension libvelmora_sqlite (SqliteExtension.cpp) calls
// it on the connection that loads it, so the sqlite3 shell runs the same statements alike.
#include <string>

struct sqlite3;

namespace db {

// SQLITE_OK, or SQLite's result code with its message in *error (when error is not null) and,
// when one of the dialect's statements failed, that statement in *statement (when not null).
int RegisterVelmoraDialect(sqlite3* db, std::string* error, std::string* statement = nullptr);

} // namespace db
