#pragma once
// The PostgreSQL back end on libpq: a shared server with the orafce extension, in a database of
// encoding SQL_ASCII so that GBK bytes pass unchanged. On connecting it installs (once per
// database) and selects the schema "velmora", which adds to orafce what the module's Oracle
// statements need (to_date as Oracle reads dates, nvl for every argument they give it), and it
// sends each like without an ESCAPE clause with "escape ''", as Oracle has no escape character.
#include "platform/db/Database.h"
#include <functional>
#include <optional>
#include <string>

namespace db {

// Asked for a password when the server wants one that libpq's own sources (the URL, PGPASSWORD,
// the password file) did not give or that the server refused. Gets the URL without any password;
// returns the password, or nullopt to give up. A desk sets it to show its login box.
using PasswordPrompt = std::function<std::optional<std::string>(const std::string& url)>;
void SetPasswordPrompt(PasswordPrompt prompt);
// The prompt set last (empty when none); the ODBC back end asks through it as well.
const PasswordPrompt& CurrentPasswordPrompt();

// The schema's version; a database whose "velmora" schema is older gets it installed again.
inline constexpr int kPostgresDialectVersion = 4;

} // namespace db
