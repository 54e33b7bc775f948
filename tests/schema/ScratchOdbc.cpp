// Scratch databases on the server the data source VELMORA_ODBC_URL reaches: schemas of their own,
// first on the search path, as tests of other suites share the server's database.
#include "tests/schema/ScratchDatabase.h"
#include "tests/support/ServerSchema.h"

namespace scratch {

const char* Backend() {
    return "odbc";
}

std::shared_ptr<db::Database> Open(const std::string& name, std::string& why) {
    return OpenServerSchema(Backend(), name, why);
}

} // namespace scratch
