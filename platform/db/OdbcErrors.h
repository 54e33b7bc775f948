#pragma once
// How the ODBC back end reads what the driver says: whether a call succeeded, and the
// diagnostics of a handle.
#include "platform/db/LibOdbc.h"
#include <string>

namespace db::odbc {

inline bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The driver's diagnostics of a handle: the first record's SQLSTATE and native code, and every
// record's text (passwords masked: some drivers echo the connection string).
struct Diagnostics {
    std::string State;
    SQLINTEGER Native = 0;
    std::string Text;
};

Diagnostics ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle);

} // namespace db::odbc
