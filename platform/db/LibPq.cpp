/*
 * Hands out libpq's function table; the file name fixes the library's ABI version, 5.
 */
#include "platform/db/LibPq.h"
#include "platform/db/SharedLibrary.h"

namespace db {

const LibPqApi& LibPq() {
    return FunctionTable<LibPqApi>::Get("libpq.so.5", "PostgreSQL 客户端库", "libpq5");
}

bool LibPqLoaded() {
    return FunctionTable<LibPqApi>::Loaded();
}

} // namespace db
