#pragma once
// The one error every back end (SQLite, PostgreSQL, ODBC) raises for what the database did or
// refused. Its message is the text a user reads (the database's own words, followed by the
// statement); the kind, the native code and the statement are for the code that decides what to
// do about it, so nobody has to read the message to tell a duplicate key from a lost connection.
#include "platform/rtl/Exception.h"
#include <string>

namespace db {

enum class DatabaseErrorKind {
    ConnectionLost,    // the server went away or cannot be reached any more
    StatementRejected, // the database refused the statement: syntax, missing table, constraint
    DuplicateKey,      // a row would get the key of a row that already exists
    UpdateConflict,    // the row to change or delete was changed or deleted meanwhile
    Timeout,           // no answer, or no end of the statement, within the set time
    Cancelled,         // the user stopped the statement while it ran (the wait hook said no)
    Busy,              // another program held the database locked for longer than the wait
};

class DatabaseError : public Exception {
public:
    DatabaseError(DatabaseErrorKind kind, std::string message, std::string nativeCode = {},
                  std::string statement = {})
        : Exception(std::move(message)), kind_(kind), nativeCode_(std::move(nativeCode)),
          statement_(std::move(statement)) {}

    DatabaseErrorKind Kind() const { return kind_; }
    // SQLite: the extended result code in decimal; PostgreSQL: the SQLSTATE. Empty when the
    // database itself reported nothing (a conflict is found by counting rows).
    const std::string& NativeCode() const { return nativeCode_; }
    // The statement as it was sent; empty when the error belongs to none.
    const std::string& Statement() const { return statement_; }

private:
    DatabaseErrorKind kind_;
    std::string nativeCode_;
    std::string statement_;
};

} // namespace db
