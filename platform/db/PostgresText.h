#pragma once
// The rewriting of statement texts the PostgreSQL back end does before sending them.
#include <cstddef>
#include <optional>
#include <string>

namespace db::postgres {

// Oracle's like has no escape character; PostgreSQL's default one is the backslash, which GBK
// also uses as the second byte of some characters (擻 is 94 5C). So every LIKE and ILIKE without
// an ESCAPE clause gets "escape ''" after its pattern. The pattern is delimited by a small reader
// of operands and operators; one it cannot delimit is left as written.
std::string WithoutLikeEscape(const std::string& sql);

// "?" placeholders (outside strings and comments) as $1, $2, ...; the count in params.
std::string DollarPlaceholders(const std::string& sql, int& params);

// The parts of "insert into T [(a, b)] values (?, ?)"; nullopt for any other statement.
struct PlainInsert {
    std::string table;   // as written
    std::string columns; // "a, b" as written; empty when the statement names none
    std::size_t params = 0;
};
std::optional<PlainInsert> ReadPlainInsert(const std::string& sql);

} // namespace db::postgres
