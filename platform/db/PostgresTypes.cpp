/*
 * Translates in both directions between a PostgreSQL server's text and field values. TypeOf turns
 * a type OID and modifier into a ColumnType, and its kind then selects the branch by which
 * ReadValue parses that column's text. In the other direction, AppendCopyValue writes null itself
 * and leaves numbers to ParamValue.
 */
#include "platform/db/PostgresTypes.h"
#include "platform/db/DateText.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

namespace db::postgres {

ColumnType TypeOf(std::uint32_t oid, int typmod) {
    switch (oid) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return {TFieldType::ftInteger, 0, ValueKind::Integer};
    case kBoolOid:
        return {TFieldType::ftInteger, 0, ValueKind::Boolean};
    case kFloat4Oid:
    case kFloat8Oid:
        return {TFieldType::ftFloat, 0, ValueKind::Float};
    case kNumericOid: {
        // typmod is ((precision << 16) | scale) + 4. Oracle's NUMBER(p) is an integer; up to 18
        // digits fit an int64.
        if (typmod >= 4) {
            // numeric(10,2) arrives as (10 << 16 | 2) + 4 = 655366 and gives precision 10 and
            // scale 2, hence a float field. A numeric without precision has -1 and skips this
            // block.
            const int precision = ((typmod - 4) >> 16) & 0xFFFF;
            const int scale = (typmod - 4) & 0x7FF;
            if (scale == 0 && precision <= 18) {
                return {TFieldType::ftInteger, 0, ValueKind::Integer};
            }
        }
        return {TFieldType::ftFloat, 0, ValueKind::Float};
    }
    case kDateOid:
    case kTimestampOid:
        return {TFieldType::ftDateTime, 0, ValueKind::DateTime};
    case kTimestampTzOid:
        return {TFieldType::ftDateTime, 0, ValueKind::TimestampTz};
    case kVarcharOid:
    case kBpcharOid:
        // Characters are bytes in an SQL_ASCII database.
        return {TFieldType::ftString, typmod > 4 ? typmod - 4 : 0, ValueKind::Text};
    case kTextOid:
    case kUnknownOid:
    default:
        return {TFieldType::ftString, 0, ValueKind::Text};
    }
}

TValue ReadValue(std::string_view text, const ColumnType& column, const std::string& name) {
    switch (column.kind) {
    case ValueKind::Text:
        return std::string(text);
    case ValueKind::Integer: {
        std::int64_t i = 0;
        if (ParseNumber(text, i)) {
            return i;
        }
        break;
    }
    case ValueKind::Boolean:
        return std::int64_t{text == "t" ? 1 : 0};
    case ValueKind::Float: {
        double d = 0;
        if (ParseNumber(text, d)) {
            return d;
        }
        break;
    }
    case ValueKind::DateTime:
    case ValueKind::TimestampTz: {
        std::string_view civil = text;
        // Searching from position 19 steps over the hyphens of the date: in 2024-01-01
        // 08:00:00.5+08 the plus at 21 is found and 2024-01-01 08:00:00.5 is kept.
        if (column.kind == ValueKind::TimestampTz && civil.size() > 19) {
            // The session's local time; the zone offset after it is dropped.
            const std::size_t zone = civil.find_first_of("+-", 19);
            if (zone != std::string_view::npos) {
                civil = civil.substr(0, zone);
            }
        }
        if (const auto t = ParseDateText(civil)) {
            return CivilToDateTime(*t);
        }
        break;
    }
    }
    // Reached by a parse that failed; ParseNumber refuses text with anything left over, so 12a
    // ends up here and not as 12.
    throw Exception(
        gbk::fromUtf8("列 ") + name + gbk::fromUtf8(" 的值“") + std::string(text) +
        gbk::fromUtf8(column.type == TFieldType::ftDateTime ? "”不是能显示的日期" : "”不是数字") +
        gbk::fromUtf8("。请检查这一列中的数据。"));
}

// The value has to be non-null: std::get throws std::bad_variant_access when v holds neither a
// string nor a number.
std::string ParamValue(const TValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*i);
    }
    return FloatToText(std::get<double>(v));
}

void AppendCopyValue(std::string& out, const TValue& v) {
    if (IsNullValue(v)) {
        out += "\\N";
        return;
    }
    const auto* s = std::get_if<std::string>(&v);
    if (!s) {
        out += ParamValue(v);
        return;
    }
    // Escaping goes byte by byte, so the second byte of 擻 (94 5C) is doubled too, which suits a
    // server that reads the row as SQL_ASCII bytes.
    for (const char c : *s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace db::postgres
