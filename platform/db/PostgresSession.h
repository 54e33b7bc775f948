#pragma once
// What every connection to a PostgreSQL server gets before the module's first statement, whichever
// client library carries it (libpq, or an ODBC driver): the session settings and the "velmora"
// schema that makes the module's Oracle statements run there. The statements are plain text; a
// caller runs them through its own connection.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db::postgres {

// The settings of a session, one statement each.
const std::vector<std::string>& SessionStatements();

// An Exception unless the server's encoding is SQL_ASCII, in which GBK bytes pass unchanged.
void CheckServerEncoding(std::string_view encoding, const std::string& url);

// Runs one statement through the caller's connection; Value returns the first column of the first
// row (nullopt without rows or for NULL). Both raise the connection's own errors.
struct SessionRunner {
    std::function<void(const std::string& sql)> Run;
    std::function<std::optional<std::string>(const std::string& sql)> Value;
};

// Installs (once per database, under a lock so that desks connecting together take turns) or
// upgrades the "velmora" schema and orafce. Opens and ends a transaction of its own.
void EnsureDialect(const SessionRunner& runner, const std::string& url);

} // namespace db::postgres
