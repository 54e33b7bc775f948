#pragma once
// How the PostgreSQL back end maps the server's types to fields and values, and values to the
// text the server reads: pure functions of the type OID and the text, testable without a server.
#include "platform/data/Value.h"
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace db::postgres {

// Type OIDs of the built-in types (fixed by the server's catalog).
enum : std::uint32_t {
    kBoolOid = 16,
    kInt8Oid = 20,
    kInt2Oid = 21,
    kInt4Oid = 23,
    kTextOid = 25,
    kOidOid = 26,
    kFloat4Oid = 700,
    kFloat8Oid = 701,
    kUnknownOid = 705,
    kBpcharOid = 1042,
    kVarcharOid = 1043,
    kDateOid = 1082,
    kTimestampOid = 1114,
    kTimestampTzOid = 1184,
    kNumericOid = 1700,
};

// How a column's text is read into a value.
enum class ValueKind { Text, Integer, Boolean, Float, DateTime, TimestampTz };

struct ColumnType {
    TFieldType type = TFieldType::ftString;
    int size = 0; // bytes, for strings; 0 when the server does not tell
    ValueKind kind = ValueKind::Text;
};

// The field type, size and reading of a column of type oid with modifier typmod.
ColumnType TypeOf(std::uint32_t oid, int typmod);

// The whole of s as a number of type T; false when it is none or has more after it.
template <typename T> bool ParseNumber(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// A column's text as the value its type calls for; an Exception naming the column when the text
// is not of that type.
TValue ReadValue(std::string_view text, const ColumnType& column, const std::string& name);

// A non-null value as the text of a parameter.
std::string ParamValue(const TValue& v);
// A value of a COPY text row: \N is null; backslash, tab and line ends are escaped.
void AppendCopyValue(std::string& out, const TValue& v);

} // namespace db::postgres
