#include "platform/db/LibPq.h"
#include "platform/db/SharedLibrary.h"

#include <atomic>

namespace db {
namespace {

std::atomic<bool> loaded{false};

LibPqApi resolveLibPq() {
    static SharedLibrary library("libpq.so.5", "PostgreSQL 客户端库", "libpq5");
    LibPqApi api;
#define VELMORA_LIBPQ_RESOLVE(name) library.Resolve(api.name, #name);
    VELMORA_LIBPQ_FUNCTIONS(VELMORA_LIBPQ_RESOLVE)
#undef VELMORA_LIBPQ_RESOLVE
    loaded = true;
    return api;
}

} // namespace

const LibPqApi& LibPq() {
    // A throwing initialiser leaves the static unset: the next call tries again.
    static const LibPqApi api = resolveLibPq();
    return api;
}

bool LibPqLoaded() {
    return loaded;
}

} // namespace db
