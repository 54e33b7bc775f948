/*
 * Gives a test a connection whose unqualified table names land in a schema of its own.
 * OpenServerSchema creates the schema and returns the connection under a second shared_ptr; the
 * deleter of that one, DropSchema, holds the real owner and drops the schema before letting the
 * connection go.
 */
#include "tests/support/ServerSchema.h"
#include "platform/rtl/Exception.h"
#include <cstdlib>
#include <unistd.h>

namespace {

struct DropSchema {
    std::shared_ptr<db::Database> database;
    std::string schema;
    void operator()(db::Database*) {
        try {
            // A drop inside an open transaction would be lost if that never commits, and a failed
            // transaction refuses further statements.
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

std::shared_ptr<db::Database> OpenServerSchema(const std::string& backend, const std::string& name,
                                               std::string& why) {
    const char* variable = backend == "odbc" ? "VELMORA_ODBC_URL" : "VELMORA_PG_URL";
    const char* url = std::getenv(variable);
    if (!url || !*url) {
        why = std::string(variable) + " is not set";
        return nullptr;
    }
    std::shared_ptr<db::Database> database = db::OpenDatabase(url);
    const std::string schema = "velmora_s_" + name + "_" + backend + "_" + std::to_string(getpid());
    // Process ids recur, so an earlier run may have left this name behind.
    database->Execute("drop schema if exists " + schema + " cascade");
    database->Execute("create schema " + schema);
    const TDataPacket path = database->Query("select current_setting('search_path')");
    const std::string rest = std::get<std::string>(path.Rows.at(0).at(0));
    database->Execute("set search_path to " + schema + ", " + rest);
    // Taken first because the next line moves database into the deleter.
    db::Database* raw = database.get();
    return std::shared_ptr<db::Database>(raw, DropSchema{std::move(database), schema});
}
