#pragma once
// A statement handle of the ODBC back end and the parameters bound to it.
#include "platform/data/Value.h"
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcErrors.h"
#include <string>
#include <vector>

namespace db::odbc {

// A statement handle, freed on every path.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle_))) {
            handle_ = SQL_NULL_HSTMT;
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
        if (handle_ != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, handle_);
        }
    }
    SQLHSTMT Handle() const { return handle_; }

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The values of one row bound to a statement's parameters; the buffers live as long as this.
class Bindings {
public:
    // false when the driver refused a binding; the statement's diagnostics tell why.
    bool Bind(SQLHSTMT stmt, const std::vector<TValue>& values);

private:
    std::vector<std::string> texts_;
    std::vector<std::int64_t> numbers_;
    std::vector<SQLLEN> lengths_;
};

} // namespace db::odbc
