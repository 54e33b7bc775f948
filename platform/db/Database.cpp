#include "platform/db/Database.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"

namespace db {

Database::Database(std::string backend, const std::string& url)
    : backend_(std::move(backend)), url_(RedactUrl(url)), log_(backend_) {}

void Database::ExecuteScript(const std::string& sql) {
    for (const std::string& statement : SplitSqlScript(sql))
        Execute(statement);
}

void Database::Begin() {
    Execute("BEGIN");
}
void Database::Commit() {
    Execute("COMMIT");
}
void Database::Rollback() {
    Execute("ROLLBACK");
}

std::shared_ptr<Database> OpenDatabase(const std::string& url) {
    constexpr std::string_view sqlite = "sqlite:";
    if (url.rfind(sqlite, 0) == 0) {
        std::string path = url.substr(sqlite.size());
        // sqlite:///abs/path and sqlite://rel are read as the path after the slashes' authority.
        if (path.rfind("//", 0) == 0)
            path = path.substr(2);
        if (path.empty())
            throw Exception("The database URL \"" + url + "\" names no file (sqlite:PATH).");
        return OpenSqlite(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#ifdef VELMORA_HAVE_POSTGRES
        return OpenPostgres(url);
#else
        throw Exception("This build has no PostgreSQL back end; \"" + RedactUrl(url) +
                        "\" cannot be opened.");
#endif
    }
    throw Exception("Unknown database URL \"" + RedactUrl(url) +
                    "\": use sqlite:PATH or postgresql://user@host:port/database.");
}

} // namespace db
