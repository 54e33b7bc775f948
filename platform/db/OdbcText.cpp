#include "platform/db/OdbcText.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <cctype>
#include <sql.h>
#include <sqlext.h>

namespace db::odbc {

namespace {

constexpr unsigned long long kLongestColumn = 4000;

// The character types, narrow and wide.
bool IsText(short sqlType) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

// The position of the value of attribute key (upper-case) in a connection string, or npos.
std::size_t FindAttribute(std::string_view text, std::string_view key, std::size_t from = 0) {
    const std::string upper = UpperAscii(text);
    for (std::size_t p = from; (p = upper.find(key, p)) != std::string::npos; p += key.size()) {
        std::size_t before = p;
        while (before > 0 && (upper[before - 1] == ' ' || upper[before - 1] == '\t')) {
            --before;
        }
        std::size_t after = p + key.size();
        while (after < upper.size() && upper[after] == ' ') {
            ++after;
        }
        // Any byte that cannot be part of a keyword ends the one in front ("UIDPWD" is no PWD).
        const unsigned char prior =
            before == 0 ? ';' : static_cast<unsigned char>(upper[before - 1]);
        if (!std::isalnum(prior) && prior != '_' && prior < 0x80 && after < upper.size() &&
            upper[after] == '=') {
            return after + 1;
        }
    }
    return std::string::npos;
}

} // namespace

std::string ConnectionString(std::string_view target, const std::optional<std::string>& password) {
    while (!target.empty() && target.front() == ' ') {
        target.remove_prefix(1);
    }
    if (target.empty()) {
        throw Exception(
            gbk::fromUtf8("数据库地址“odbc:”没有写数据源：请写成 odbc:数据源名（odbc.ini "
                          "中的名字），或 odbc:Driver=驱动;Server=...。"));
    }
    std::string text = target.find('=') == std::string_view::npos ? "DSN=" + std::string(target)
                                                                  : std::string(target);
    if (password && FindAttribute(text, "PWD") == std::string::npos &&
        FindAttribute(text, "PASSWORD") == std::string::npos) {
        std::string braced;
        for (const char c : *password) {
            braced += c;
            if (c == '}') {
                braced += '}'; // a closing brace inside braces is doubled
            }
        }
        if (!text.empty() && text.back() != ';') {
            text += ';';
        }
        text += "PWD={" + braced + "}";
    }
    return text;
}

std::string MaskSecrets(std::string_view text) {
    std::string out(text);
    for (const std::string_view key : {"PWD", "PASSWORD"}) {
        for (std::size_t p = FindAttribute(out, key); p != std::string::npos;
             p = FindAttribute(out, key, p)) {
            std::size_t end = p;
            if (end < out.size() && out[end] == '{') {
                for (++end; end < out.size(); ++end) {
                    if (out[end] == '}') {
                        if (end + 1 < out.size() && out[end + 1] == '}') {
                            ++end;
                            continue;
                        }
                        ++end;
                        break;
                    }
                }
            } else {
                end = out.find_first_of(";\n", p);
                if (end == std::string::npos) {
                    end = out.size();
                }
            }
            out.replace(p, end - p, "***");
            p += 3;
        }
    }
    return out;
}

std::optional<Dialect> DialectOf(std::string_view dbmsName) {
    const std::string name = UpperAscii(dbmsName);
    if (name.find("ORACLE") != std::string::npos) {
        return Dialect::Oracle;
    }
    if (name.find("POSTGRES") != std::string::npos) {
        return Dialect::Postgres;
    }
    return std::nullopt;
}

bool IsOpen(const ColumnDescription& column) {
    if (IsText(column.SqlType)) {
        // No column of the module is longer than 4000 bytes (Oracle's VARCHAR2 limit); a longer
        // size is the driver's stand-in for "unknown" (8190 for PostgreSQL's text and literals).
        return column.Size == 0 || column.Size > kLongestColumn;
    }
    switch (column.SqlType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // A number without precision: drivers report it as the widest they have (PostgreSQL's
        // plain numeric, Oracle's NUMBER); count(1) is one too on Oracle.
        return column.Size == 0 || column.Size > 18;
    default:
        return false;
    }
}

postgres::ColumnType TypeOf(const ColumnDescription& column) {
    using postgres::ValueKind;
    if (IsText(column.SqlType)) {
        return {TFieldType::ftString, IsOpen(column) ? 0 : static_cast<int>(column.Size),
                ValueKind::Text};
    }
    switch (column.SqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return {TFieldType::ftInteger, 0, ValueKind::Integer};
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // Oracle's NUMBER(p) is an integer; up to 18 digits fit an int64.
        if (column.Digits == 0 && column.Size > 0 && column.Size <= 18) {
            return {TFieldType::ftInteger, 0, ValueKind::Integer};
        }
        return {TFieldType::ftFloat, 0, ValueKind::Float};
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return {TFieldType::ftFloat, 0, ValueKind::Float};
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME: // also ODBC 2's SQL_DATE
    case SQL_TIMESTAMP:
        return {TFieldType::ftDateTime, 0, ValueKind::DateTime};
    default:
        // Long texts, and anything else, as text of an open length.
        return {TFieldType::ftString, 0, ValueKind::Text};
    }
}

} // namespace db::odbc
