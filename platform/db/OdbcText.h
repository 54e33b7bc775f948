#pragma once
// The pieces of the ODBC back end that need no driver: the connection string a URL gives, the
// masking of passwords in any text shown or logged, the server dialects it speaks, and how a
// column's ODBC description becomes a field.
#include "platform/db/PostgresTypes.h"
#include <optional>
#include <string>
#include <string_view>

namespace db::odbc {

// odbc:NAME is the data source NAME; odbc:KEY=VALUE;... is a connection string as it stands. A
// password, when given, is added as PWD={...} unless the text names one itself. An Exception for
// an empty target.
std::string ConnectionString(std::string_view target, const std::optional<std::string>& password);

// The text with the value of every PWD= and PASSWORD= attribute (any case, braced or not)
// replaced by "***".
std::string MaskSecrets(std::string_view text);

// The servers whose SQL the back end knows, by the name the driver reports (SQL_DBMS_NAME).
enum class Dialect { Oracle, Postgres };
std::optional<Dialect> DialectOf(std::string_view dbmsName);

// A column as the driver describes it: its ODBC type, size (characters or digits) and decimal
// digits. Size 0 in a string field means the driver left the length open (a text or an unknown
// type), as does a number whose precision the driver does not know.
struct ColumnDescription {
    short SqlType = 0;
    unsigned long long Size = 0;
    short Digits = 0;
};
postgres::ColumnType TypeOf(const ColumnDescription& column);
// Whether the description leaves the field's exact type to the statement's text: a string of no
// known length, a number without a declared precision.
bool IsOpen(const ColumnDescription& column);

} // namespace db::odbc
