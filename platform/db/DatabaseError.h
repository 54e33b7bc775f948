#pragma once
// The one error every back end (SQLite, PostgreSQL, ODBC) raises for what the database did or
// refused. The database's own words and the statement it refused are fields of their own, for
// the box that shows them apart; the message is the text a user reads where only it is shown
// (the database's words, followed by the statement). The kind and the native code are for the
// code that decides what to do about it, so nobody has to read the message to tell a duplicate
// key from a lost connection.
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
    // serverText: the database's words (inside the module's own where it adds some); the message
    // until ShowStatement adds the statement to it.
    DatabaseError(DatabaseErrorKind kind, std::string serverText, std::string nativeCode = {},
                  std::string statement = {})
        : Exception(serverText), kind_(kind), serverText_(std::move(serverText)),
          nativeCode_(std::move(nativeCode)), statement_(std::move(statement)) {}

    // Has the message follow the server's text with the statement as the user reads it (shown:
    // the statement, or its shortened form): "\nStatement: " and shown.
    DatabaseError& ShowStatement(std::string shown) {
        shownStatement_ = std::move(shown);
        Message = serverText_ + "\nStatement: " + shownStatement_;
        return *this;
    }

    DatabaseErrorKind Kind() const { return kind_; }
    // What the database said, without the statement.
    const std::string& ServerText() const { return serverText_; }
    // SQLite: the extended result code in decimal; PostgreSQL: the SQLSTATE. Empty when the
    // database itself reported nothing (a conflict is found by counting rows).
    const std::string& NativeCode() const { return nativeCode_; }
    // The statement as it was sent; empty when the error belongs to none.
    const std::string& Statement() const { return statement_; }
    // The statement as the message shows it; empty when the message shows none.
    const std::string& ShownStatement() const { return shownStatement_; }

private:
    DatabaseErrorKind kind_;
    std::string serverText_;
    std::string nativeCode_;
    std::string statement_;
    std::string shownStatement_;
};

} // namespace db
