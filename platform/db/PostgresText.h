#pragma once
// The rewriting of statement texts the PostgreSQL back end does before sending them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace db::postgres {

// In an SQL_ASCII database PostgreSQL's like works on bytes: a GBK character whose second byte
// is "_" (羅 is C1 5F) acts as a wildcard, and a match may begin inside a character ('中文' like
// '%形%': 形 is the end of 中 and the start of 文). So "A like B" is sent as "A <kLikeOperator>
// (B)", and "A not like B" with kNotLikeOperator: the dialect schema's operators match whole
// characters as the SQLite back end's like does, with no escape character, as Oracle has it.
// ILIKE, which nothing of ours sends, gets "escape ''" after its pattern (PostgreSQL's default
// escape, the backslash, is the second byte of some GBK characters: 擻 is 94 5C). A pattern with
// its own ESCAPE, and one the small reader of operands and operators cannot delimit, is left as
// written.
inline constexpr const char* kLikeOperator = "operator(velmora.~~~)";
inline constexpr const char* kNotLikeOperator = "operator(velmora.!~~~)";
std::string RewriteLikes(const std::string& sql);

// "?" placeholders (outside strings and comments) as $1, $2, ...; the count in params.
std::string DollarPlaceholders(const std::string& sql, int& params);

// The parts of "insert into T [(a, b)] values (?, ?)"; nullopt for any other statement.
struct PlainInsert {
    std::string table;   // as written
    std::string columns; // "a, b" as written; empty when the statement names none
    std::size_t params = 0;
};
std::optional<PlainInsert> ReadPlainInsert(const std::string& sql);

// What a statement does to a session's settings: "begin"/"start transaction" (Text the statement),
// "set [session] NAME = | to VALUE" (Name in lower case, "timezone" for "time zone"; Local the same
// as "set local"), "reset NAME" or "reset all" (Name "all"); Other for anything else, a "set
// local", "set transaction", "set constraints" and "set role" among them.
struct SessionSetting {
    enum KindType { Other, Begin, Set, Reset };
    KindType Kind = Other;
    std::string Name;
    std::string Local;
};
SessionSetting ReadSessionSetting(std::string_view sql);

} // namespace db::postgres
