#pragma once
// A schema of a test's own on the PostgreSQL server of the tests, reached directly (VELMORA_PG_URL)
// or through its ODBC driver (VELMORA_ODBC_URL), first on the search path, so that suites sharing
// the server never see each other's tables.
#include "platform/db/Database.h"
#include <memory>
#include <string>

// "postgresql" or "odbc"; dropped with everything in it when the last reference goes. nullptr
// (and the reason in why) when the back end's URL is not set.
std::shared_ptr<db::Database> OpenServerSchema(const std::string& backend, const std::string& name,
                                               std::string& why);
