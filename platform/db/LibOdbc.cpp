/*
 * Ties the table of ODBC functions to the library's file name and install hint.
 */
#include "platform/db/LibOdbc.h"
#include "platform/db/SharedLibrary.h"

namespace db {

const LibOdbcApi& LibOdbc() {
    return FunctionTable<LibOdbcApi>::Get("libodbc.so.2", "ODBC 驱动管理器", "libodbc2");
}

bool LibOdbcLoaded() {
    return FunctionTable<LibOdbcApi>::Loaded();
}

} // namespace db
