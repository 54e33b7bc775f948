#pragma once
// The column types of a query's result, read from its text, so that a statement without rows
// still defines its fields the way the module expects: a string literal gives a string of its
// length in bytes ('            ' as CENTER_NAME: ftString 12), a number literal a number, a
// table column its declared type and size, count(...) an integer, sum/avg/arithmetic a number.
#include "platform/data/Value.h"
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The columns of a table with their declared types mapped (FieldFromDeclaredType), or nullptr
// when the database has no such table. Names are matched without regard to ASCII case.
using TableColumnsFn = std::function<const std::vector<TFieldDef>*(const std::string& table)>;

// One column of the result. DataType is ftUnknown when the text does not tell (a NULL literal,
// an unknown function, a name that resolves nowhere); the back end then decides from what the
// database reports. Name is the alias, or the column name for a column reference, as written.
struct ResultColumn {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0; // bytes, for strings
};

// How deep queries, parentheses, signs and CASE may nest in a text the reader analyses.
constexpr int kMaxSelectListDepth = 200;

// One entry per result column, "*" and "t.*" expanded through columns(). Empty when the text is
// not a SELECT that this reader understands, a star names an unknown table, or it nests deeper
// than kMaxSelectListDepth; callers then rely on the database alone.
std::vector<ResultColumn> AnalyzeSelectList(std::string_view sql, const TableColumnsFn& columns);

// A declared column type, Oracle, SQLite or PostgreSQL spelling: VARCHAR2(50) / character
// varying(50) -> ftString 50, NUMBER / numeric / double precision -> ftFloat, NUMBER(10) /
// integer / bigint -> ftInteger, DATE / timestamp -> ftDateTime. nullopt for an empty or unknown
// type.
struct DeclaredType {
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
};
std::optional<DeclaredType> FieldFromDeclaredType(std::string_view declared);

// The size given to a string whose length nothing tells: the largest list column.
constexpr int kDefaultStringSize = 4000;

} // namespace db
