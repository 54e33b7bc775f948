// The entry point of the loadable extension libvelmora_sqlite. SQLite derives its name from the
// file's: "lib" dropped, the letters of "velmora_sqlite" kept, so `.load libvelmora_sqlite` in the
// sqlite3 shell finds it without naming it.
#include "platform/db/SqliteDialect.h"
#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT1

// SQLite finds the entry point by the library's file name, so it keeps SQLite's spelling.
extern "C" __attribute__((visibility("default"))) int
// NOLINTNEXTLINE(readability-identifier-naming)
sqlite3_velmorasqlite_init(sqlite3* db, char** errorOut, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    std::string error;
    std::string statement;
    const int rc = db::RegisterVelmoraDialect(db, &error, &statement);
    if (rc != SQLITE_OK && errorOut) {
        if (!statement.empty()) {
            error += "\nStatement: " + statement;
        }
        *errorOut = sqlite3_mprintf("%s", error.c_str());
    }
    return rc;
}
