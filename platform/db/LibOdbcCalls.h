#pragma once
// For the ODBC back end only (no other code may see these macros): its SQL... calls go through the
// table of LibOdbc.h, so the code reads as plain ODBC. The macros are object-like, so a call such
// as SQLFetch(s) becomes (::db::LibOdbc().SQLFetch)(s).
#include "platform/db/LibOdbc.h"

#define VELMORA_ODBC_CALL(name) (::db::LibOdbc().name)
#define SQLAllocHandle VELMORA_ODBC_CALL(SQLAllocHandle)
#define SQLBindParameter VELMORA_ODBC_CALL(SQLBindParameter)
#define SQLCancel VELMORA_ODBC_CALL(SQLCancel)
#define SQLDescribeCol VELMORA_ODBC_CALL(SQLDescribeCol)
#define SQLDisconnect VELMORA_ODBC_CALL(SQLDisconnect)
#define SQLDriverConnect VELMORA_ODBC_CALL(SQLDriverConnect)
#define SQLEndTran VELMORA_ODBC_CALL(SQLEndTran)
#define SQLExecDirect VELMORA_ODBC_CALL(SQLExecDirect)
#define SQLExecute VELMORA_ODBC_CALL(SQLExecute)
#define SQLFetch VELMORA_ODBC_CALL(SQLFetch)
#define SQLFreeHandle VELMORA_ODBC_CALL(SQLFreeHandle)
#define SQLFreeStmt VELMORA_ODBC_CALL(SQLFreeStmt)
#define SQLGetConnectAttr VELMORA_ODBC_CALL(SQLGetConnectAttr)
#define SQLGetData VELMORA_ODBC_CALL(SQLGetData)
#define SQLGetDiagRec VELMORA_ODBC_CALL(SQLGetDiagRec)
#define SQLGetInfo VELMORA_ODBC_CALL(SQLGetInfo)
#define SQLNumParams VELMORA_ODBC_CALL(SQLNumParams)
#define SQLNumResultCols VELMORA_ODBC_CALL(SQLNumResultCols)
#define SQLPrepare VELMORA_ODBC_CALL(SQLPrepare)
#define SQLPrimaryKeys VELMORA_ODBC_CALL(SQLPrimaryKeys)
#define SQLRowCount VELMORA_ODBC_CALL(SQLRowCount)
#define SQLSetConnectAttr VELMORA_ODBC_CALL(SQLSetConnectAttr)
#define SQLSetEnvAttr VELMORA_ODBC_CALL(SQLSetEnvAttr)
#define SQLSetStmtAttr VELMORA_ODBC_CALL(SQLSetStmtAttr)
#define SQLStatistics VELMORA_ODBC_CALL(SQLStatistics)
