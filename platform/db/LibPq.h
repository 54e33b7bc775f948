#pragma once
// libpq reached through a table of its functions, resolved on the first PostgreSQL URL: a program
// that opens only SQLite never loads libpq.so.5 and its dependency tree. The types and constants
// are libpq-fe.h's own; only the calls go through the table. LibPqCalls.h turns the back end's
// plain PQ... calls into calls through it.
//
// Another client library is reached the same way: a SharedLibrary (SharedLibrary.h), a list of
// its functions as below, a table of them (VELMORA_FUNCTION_TABLE), got through FunctionTable on
// first use and, for code written against the library's header, a header of call macros such as
// LibPqCalls.h.
#include "platform/db/SharedLibrary.h"

#include <libpq-fe.h>

// Every libpq function the back end calls. One that is missing here fails to link, as the program
// no longer links libpq itself: add it to the list.
#define VELMORA_LIBPQ_FUNCTIONS(X)                                                                 \
    X(PQbackendPID)                                                                                \
    X(PQcancel)                                                                                    \
    X(PQclear)                                                                                     \
    X(PQclientEncoding)                                                                            \
    X(PQcmdStatus)                                                                                 \
    X(PQcmdTuples)                                                                                 \
    X(PQconnectPoll)                                                                               \
    X(PQconnectStartParams)                                                                        \
    X(PQconnectdbParams)                                                                           \
    X(PQconnectionNeedsPassword)                                                                   \
    X(PQconnectionUsedPassword)                                                                    \
    X(PQconsumeInput)                                                                              \
    X(PQdb)                                                                                        \
    X(PQerrorMessage)                                                                              \
    X(PQescapeIdentifier)                                                                          \
    X(PQescapeLiteral)                                                                             \
    X(PQexec)                                                                                      \
    X(PQexecParams)                                                                                \
    X(PQexecPrepared)                                                                              \
    X(PQfinish)                                                                                    \
    X(PQflush)                                                                                     \
    X(PQfmod)                                                                                      \
    X(PQfname)                                                                                     \
    X(PQfreeCancel)                                                                                \
    X(PQfreemem)                                                                                   \
    X(PQftable)                                                                                    \
    X(PQftype)                                                                                     \
    X(PQgetCancel)                                                                                 \
    X(PQgetCopyData)                                                                               \
    X(PQgetResult)                                                                                 \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQhost)                                                                                      \
    X(PQisBusy)                                                                                    \
    X(PQisnonblocking)                                                                             \
    X(PQlibVersion)                                                                                \
    X(PQnfields)                                                                                   \
    X(PQnparams)                                                                                   \
    X(PQntuples)                                                                                   \
    X(PQparameterStatus)                                                                           \
    X(PQport)                                                                                      \
    X(PQprepare)                                                                                   \
    X(PQputCopyData)                                                                               \
    X(PQputCopyEnd)                                                                                \
    X(PQreset)                                                                                     \
    X(PQresultErrorField)                                                                          \
    X(PQresultErrorMessage)                                                                        \
    X(PQresultStatus)                                                                              \
    X(PQsendPrepare)                                                                               \
    X(PQsendQuery)                                                                                 \
    X(PQsendQueryParams)                                                                           \
    X(PQsendQueryPrepared)                                                                         \
    X(PQserverVersion)                                                                             \
    X(PQsetClientEncoding)                                                                         \
    X(PQsetNoticeProcessor)                                                                        \
    X(PQsetSingleRowMode)                                                                          \
    X(PQsetnonblocking)                                                                            \
    X(PQsocket)                                                                                    \
    X(PQstatus)                                                                                    \
    X(PQtransactionStatus)                                                                         \
    X(PQuser)

namespace db {

struct LibPqApi {
    VELMORA_FUNCTION_TABLE(VELMORA_LIBPQ_FUNCTIONS)
};

// The table, loading libpq.so.5 on the first call; an Exception (GBK) that says what to install
// when it cannot be loaded, and again at every call until it can.
const LibPqApi& LibPq();

// True once libpq has been loaded into the process.
bool LibPqLoaded();

} // namespace db
