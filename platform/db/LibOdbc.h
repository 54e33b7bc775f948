#pragma once
// The ODBC driver manager reached through a table of its functions, resolved on the first ODBC URL
// as libpq is (LibPq.h): a desk on SQLite or PostgreSQL never loads libodbc.so.2. The types and
// constants are sql.h's own; LibOdbcCalls.h turns the back end's plain SQL... calls into calls
// through the table.
#include "platform/db/SharedLibrary.h"

#include <sql.h>
#include <sqlext.h>

// Every driver-manager function the back end calls. One that is missing here fails to link, as
// the program does not link libodbc itself: add it to the list.
#define VELMORA_ODBC_FUNCTIONS(X)                                                                  \
    X(SQLAllocHandle)                                                                              \
    X(SQLBindParameter)                                                                            \
    X(SQLCancel)                                                                                   \
    X(SQLDescribeCol)                                                                              \
    X(SQLDisconnect)                                                                               \
    X(SQLDriverConnect)                                                                            \
    X(SQLEndTran)                                                                                  \
    X(SQLExecDirect)                                                                               \
    X(SQLExecute)                                                                                  \
    X(SQLFetch)                                                                                    \
    X(SQLFreeHandle)                                                                               \
    X(SQLFreeStmt)                                                                                 \
    X(SQLGetConnectAttr)                                                                           \
    X(SQLGetData)                                                                                  \
    X(SQLGetDiagRec)                                                                               \
    X(SQLGetInfo)                                                                                  \
    X(SQLNumParams)                                                                                \
    X(SQLNumResultCols)                                                                            \
    X(SQLPrepare)                                                                                  \
    X(SQLPrimaryKeys)                                                                              \
    X(SQLRowCount)                                                                                 \
    X(SQLSetConnectAttr)                                                                           \
    X(SQLSetEnvAttr)                                                                               \
    X(SQLSetStmtAttr)                                                                              \
    X(SQLStatistics)

namespace db {

struct LibOdbcApi {
    VELMORA_FUNCTION_TABLE(VELMORA_ODBC_FUNCTIONS)
};

// The table, loading libodbc.so.2 on the first call; an Exception (GBK) that says what to install
// when it cannot be loaded, and again at every call until it can.
const LibOdbcApi& LibOdbc();

// True once the driver manager has been loaded into the process.
bool LibOdbcLoaded();

} // namespace db
