#pragma once
// Empty databases for the schema tests, on the back end the test binary was built for: SQLite
// files in the temporary folder, or schemas of their own on the test server
// (tests/support/ServerSchema.h).
#include "platform/db/Database.h"
#include <memory>
#include <string>

namespace scratch {

const char* Backend(); // "sqlite", "postgresql" or "odbc"

// A fresh, empty database; removed again when the last reference goes. nullptr (and the reason
// in why) when the back end is not available here.
std::shared_ptr<db::Database> Open(const std::string& name, std::string& why);

} // namespace scratch
