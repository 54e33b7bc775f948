#pragma once
// Reading SQL text the way every back end needs it: tokens without comments (optimizer hints are
// comments), the table a change log is written to, statement splitting for scripts.
#include "platform/text/Blanks.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct SqlToken {
    enum class Kind { Word, QuotedName, String, Number, Symbol };
    Kind kind = Kind::Symbol;
    std::string_view text; // as written: a string keeps its quotes, a quoted name its "..."
    std::size_t offset = 0;

    bool Is(std::string_view upperWord) const; // a Word equal to upperWord, ASCII case ignored
    bool IsSymbol(std::string_view s) const { return kind == Kind::Symbol && text == s; }
};

// Blanks and comments (-- to the end of the line, /* ... */) are skipped. Bytes of 0x80 and above
// belong to words, so GBK names read as words. An unterminated string or comment ends the text.
std::vector<SqlToken> TokenizeSql(std::string_view sql);

// The value of a string literal token: quotes removed, doubled quotes made single.
std::string UnquoteString(std::string_view literal);
// The name of a Word (as written) or a QuotedName (quotes removed).
std::string TokenName(const SqlToken& token);

// The first table named after a FROM of a SELECT, skipping comments, hints and subqueries in
// front of it: "select * from /*+x*/ TAB t" gives "TAB"; a schema prefix is kept ("s.TAB").
// Raises an Exception when the text names no table.
std::string FirstTableAfterFrom(std::string_view sql);

// The first word of the statement, upper-cased ("SELECT", "INSERT", ...); "" when none.
std::string FirstKeyword(std::string_view sql);

// Whether the statement only reads: a SELECT, or a WITH, that holds no INSERT, UPDATE, DELETE,
// MERGE or INTO (PostgreSQL's data-changing WITH, SELECT INTO, FOR UPDATE are no plain reads).
bool IsReadOnlySql(std::string_view sql);

// The statements of a script, split at ";" outside strings and comments; empty ones dropped.
std::vector<std::string> SplitSqlScript(std::string_view script);

// A statement shortened for an error message: at most maxBytes, never ending in half a GBK
// character, "..." appended when cut.
std::string ShortenSql(std::string_view sql, std::size_t maxBytes = 300);

std::string UpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b); // ASCII letters only

// A plain SQL name (ASCII letters, digits, _, $, #; not starting with a digit), optionally
// schema-qualified with one ".". Names that are not are refused before they reach any SQL text.
bool IsPlainSqlName(std::string_view name);

} // namespace db
