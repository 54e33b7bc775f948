#include "platform/db/LibOdbc.h"
#include "platform/db/SharedLibrary.h"

#include <atomic>

namespace db {
namespace {

std::atomic<bool> loaded{false};

LibOdbcApi resolveLibOdbc() {
    static SharedLibrary library("libodbc.so.2", "ODBC 驱动管理器", "libodbc2");
    LibOdbcApi api;
#define VELMORA_ODBC_RESOLVE(name) library.Resolve(api.name, #name);
    VELMORA_ODBC_FUNCTIONS(VELMORA_ODBC_RESOLVE)
#undef VELMORA_ODBC_RESOLVE
    loaded = true;
    return api;
}

} // namespace

const LibOdbcApi& LibOdbc() {
    // A throwing initialiser leaves the static unset: the next call tries again.
    static const LibOdbcApi api = resolveLibOdbc();
    return api;
}

bool LibOdbcLoaded() {
    return loaded;
}

} // namespace db
