// Scratch databases through the ODBC back end: schemas of their own on the PostgreSQL server that
// the data source VELMORA_ODBC_URL reaches, first on the search path.
#include "platform/rtl/Exception.h"
#include "tests/schema/ScratchDatabase.h"
#include <cstdlib>
#include <unistd.h>

namespace scratch {

namespace {
struct DropSchema {
    std::shared_ptr<db::Database> database;
    std::string schema;
    void operator()(db::Database*) {
        try {
            if (database->InTransaction()) {
                database->Rollback();
            }
            database->Execute("drop schema " + schema + " cascade");
        } catch (const Exception&) {
            // the server is gone; the throw-away cluster goes with it
        }
        database.reset();
    }
};
} // namespace

const char* Backend() {
    return "odbc";
}

std::shared_ptr<db::Database> Open(const std::string& name, std::string& why) {
    const char* url = std::getenv("VELMORA_ODBC_URL");
    if (!url || !*url) {
        why = "VELMORA_ODBC_URL is not set";
        return nullptr;
    }
    std::shared_ptr<db::Database> database = db::OpenDatabase(url);
    const std::string schema = "velmora_o_" + name + "_" + std::to_string(getpid());
    database->Execute("drop schema if exists " + schema + " cascade");
    database->Execute("create schema " + schema);
    const TDataPacket path = database->Query("select current_setting('search_path')");
    const std::string rest = std::get<std::string>(path.Rows.at(0).at(0));
    database->Execute("set search_path to " + schema + ", " + rest);
    db::Database* raw = database.get();
    return std::shared_ptr<db::Database>(raw, DropSchema{std::move(database), schema});
}

} // namespace scratch
