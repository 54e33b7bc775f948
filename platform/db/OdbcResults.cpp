/*
 * Turns the driver's results into packets and table descriptions. Fetch describes the columns,
 * settles the types the driver leaves open by analysing the statement's text, then reads the rows
 * cell by cell through ReadCell. That analysis asks TableColumns for the columns of a table, which
 * runs a query of its own and so comes back into Fetch; describing_ marks this inner pass.
 * ApplyTable builds on the same cached columns and adds the key columns from the driver's catalog
 * functions.
 */
#include "platform/db/DateText.h"
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcDatabase.h"
#include "platform/db/OdbcStatement.h"
#include "platform/db/OdbcWatch.h"
#include "platform/db/PostgresTypes.h"
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace db::odbc {

std::int64_t OdbcDatabase::Affected(SQLHSTMT stmt) {
    SQLLEN count = 0;
    // A driver that does not know the count reports a negative number, which becomes 0 here.
    if (!Succeeded(SQLRowCount(stmt, &count)) || count < 0) {
        return 0;
    }
    return count;
}

// Returns the number of rows read, or the number of rows affected when the statement has no result
// columns. Without a packet the rows are only counted.
std::int64_t OdbcDatabase::Fetch(SQLHSTMT stmt, const std::string& sql, TDataPacket* packet) {
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(stmt, &count))) {
        throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取语句的结果"));
    }
    if (count == 0) {
        return Affected(stmt);
    }
    std::vector<ColumnType> types;
    std::vector<TFieldDef> fields;
    std::vector<odbc::ColumnDescription> described;
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        odbc::ColumnDescription d;
        SQLULEN size = 0;
        SQLSMALLINT nullable = 0;
        if (!Succeeded(SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &d.SqlType, &size,
                                      &d.Digits, &nullable))) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取结果的列"));
        }
        d.Size = size;
        described.push_back(d);
        const ColumnType t = odbc::TypeOf(d);
        types.push_back(t);
        fields.push_back({reinterpret_cast<const char*>(name), t.type,
                          t.type == TFieldType::ftString ? t.size : 0});
    }
    // Where the driver leaves the type open, the statement's text tells it, as it does for the
    // PostgreSQL back end: '   ' as X is 3 bytes, 0 as weight2 a number, count(1) an integer.
    std::vector<ResultColumn> analysis;
    // The analysis can cost queries for the tables involved, so it is made at the first column
    // that needs it and used for the rest.
    bool analysed = false;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const bool open = odbc::IsOpen(described[f]);
        const bool computedInteger = types[f].type == TFieldType::ftInteger;
        if (!open && !computedInteger && fields[f].DataType != TFieldType::ftString) {
            continue;
        }
        // Without this stop, the query TableColumns sends would be analysed as well and could ask
        // for the same table again before its columns are in the cache.
        if (describing_) {
            break; // a table's own columns: the driver's description is the declaration
        }
        if (!analysed && packet) {
            analysis = AnalyzeSelectList(
                sql, [this](const std::string& table) { return TableColumns(table); });
            analysed = true;
        }
        // The analysis is matched to the columns by position, so it is used only when both have
        // the same number of columns. Otherwise the driver's types stand, apart from the default
        // size for open strings.
        const ResultColumn* a = analysis.size() == fields.size() ? &analysis[f] : nullptr;
        if (computedInteger) {
            if (a && a->DataType == TFieldType::ftFloat) {
                types[f] = {TFieldType::ftFloat, 0, ValueKind::Float};
            }
        } else if (fields[f].DataType == TFieldType::ftString) {
            // A size from the statement's text replaces the driver's; without one, a string whose
            // type is open gets the default size and any other keeps the size the driver gave.
            if (a && a->DataType == TFieldType::ftString && a->Size > 0) {
                types[f].size = a->Size;
            } else if (open) {
                types[f].size = kDefaultStringSize;
            }
        } else if (a && (a->DataType == TFieldType::ftInteger)) {
            types[f] = {TFieldType::ftInteger, 0, ValueKind::Integer};
        }
        // ReadCell converts by types while the caller sees fields, so the two must be kept in
        // step.
        fields[f].DataType = types[f].type;
        fields[f].Size = types[f].type == TFieldType::ftString ? types[f].size : 0;
    }
    std::int64_t rows = 0;
    std::string buffer;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!Succeeded(rc)) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取一行结果"));
        }
        ++rows;
        if (!packet) {
            continue;
        }
        TRow values;
        values.reserve(fields.size());
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // Fields count from 0 and ODBC columns from 1. The buffer is shared by all cells so
            // that its memory is reused.
            std::optional<TValue> v =
                ReadCell(stmt, static_cast<SQLUSMALLINT>(f + 1), types[f], fields[f].Name, buffer);
            // A field described with size 3 that receives a value of 5 bytes ends with size 5; it
            // never shrinks.
            if (v && fields[f].DataType == TFieldType::ftString) {
                // never shorter than the longest value
                fields[f].Size =
                    std::max(fields[f].Size, static_cast<int>(std::get<std::string>(*v).size()));
            }
            values.push_back(v ? std::move(*v) : TValue{});
        }
        packet->Rows.push_back(std::move(values));
    }
    // The fields are handed over last because any row may still widen a string. If a fetch fails
    // halfway, the packet has rows but not these fields.
    if (packet) {
        packet->Fields = std::move(fields);
    }
    return rows;
}

// Reads one cell of the current row; an empty optional means NULL, which is distinct from an empty
// string.
std::optional<TValue> OdbcDatabase::ReadCell(SQLHSTMT stmt, SQLUSMALLINT column,
                                             const ColumnType& type, const std::string& name,
                                             std::string& buffer) {
    SQLLEN indicator = 0;
    if (type.kind == ValueKind::DateTime) {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!Succeeded(
                SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator))) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取日期"));
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        // The fraction is in nanoseconds and is rounded to milliseconds: 123600000 plus 500000,
        // divided by 1000000, gives 124.
        return CivilToDateTime({ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                static_cast<int>((ts.fraction + 500000) / 1000000)});
    }
    // Everything else as its text, GBK bytes unchanged, read in pieces of any length.
    buffer.clear();
    char piece[4096];
    for (;;) {
        // Each call continues where the previous one stopped, and the indicator tells the bytes
        // that were left before it.
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!Succeeded(rc)) {
            throw Failure(SQL_HANDLE_STMT, stmt, gbk::fromUtf8("无法读取值"));
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        // A full piece holds one byte less than its size because of the closing zero. A value of
        // 10000 bytes arrives as 4095, 4095 and 1810 bytes, with indicators of 10000, 5905 and
        // 1810.
        const std::size_t got =
            indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece)
                ? sizeof piece - 1
                : static_cast<std::size_t>(indicator);
        buffer.append(piece, got);
        // SQL_SUCCESS means the value is complete; SQL_SUCCESS_WITH_INFO means it was cut and more
        // follows.
        if (rc == SQL_SUCCESS) {
            break;
        }
    }
    if (type.kind == ValueKind::Text) {
        return buffer;
    }
    // Oracle writes a fraction below one without its zero (".5").
    if (type.kind == ValueKind::Float && !buffer.empty() && buffer[0] == '.') {
        // ".5" becomes "0.5" here, and "-.5" becomes "-0.5" below, before the text is parsed.
        buffer.insert(0, 1, '0');
    } else if (type.kind == ValueKind::Float && buffer.rfind("-.", 0) == 0) {
        buffer.insert(1, 1, '0');
    }
    return postgres::ReadValue(buffer, type, name);
}

// Returns a pointer into the cache, or null when there is no such table. Execute and ExecuteScript
// clear the cache, so the pointer must not be kept across them.
const std::vector<TFieldDef>* OdbcDatabase::TableColumns(const std::string& table) {
    const std::string key = UpperAscii(table);
    auto it = columns_.find(key);
    if (it == columns_.end()) {
        std::optional<std::vector<TFieldDef>> defs;
        // The name is pasted into the statement below, so only a plain one gets that far. Any
        // other is remembered as having no columns.
        if (IsPlainSqlName(table)) {
            // The driver describes the table as the server resolves its name (the search path,
            // the user's own schema), without reading a row.
            TDataPacket p;
            describing_ = true;
            try {
                // The condition is never true, so only the column descriptions come back.
                Run("select * from " + table + " where 1=2", nullptr, &p);
                defs = std::move(p.Fields);
            } catch (const DatabaseError& e) {
                describing_ = false;
                // A refusal is no such table; a lost connection or a timeout is no answer, and
                // nothing to remember.
                if (e.Kind() != DatabaseErrorKind::StatementRejected) {
                    throw;
                }
            }
            describing_ = false;
        }
        // A refused table is stored too, as an empty optional, so that it is not asked for again
        // until the cache is cleared. The key is in upper case, so spellings that differ only in
        // case share one entry.
        it = columns_.emplace(key, std::move(defs)).first;
    }
    return it->second ? &*it->second : nullptr;
}

TableInfo OdbcDatabase::ApplyTable(const std::string& name) {
    const std::vector<TFieldDef>* columns = TableColumns(name);
    if (!columns) {
        throw MissingTableError(name);
    }
    TableInfo info;
    info.Name = name;
    info.Columns = *columns;
    // The catalog functions want the stored spelling and the schema the name resolves to.
    std::string schema;
    std::string stored;
    if (dialect_ == odbc::Dialect::Postgres) {
        const std::vector<TValue> params = {name};
        TDataPacket p;
        // The server resolves the name itself; to_regclass gives null for an unknown one, so no
        // row comes back and stored stays empty.
        Run("select n.nspname, c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
            "on n.oid = c.relnamespace where c.oid = pg_catalog.to_regclass(?)::oid",
            &params, &p);
        if (p.Rows.size() == 1) {
            schema = std::get<std::string>(p.Rows[0][0]);
            stored = std::get<std::string>(p.Rows[0][1]);
        }
    } else {
        // "hr.orders" gives schema HR and table ORDERS; a bare "orders" takes the connected user's
        // name as its schema.
        const std::size_t dot = name.find('.');
        schema = dot == std::string::npos ? UpperAscii(InfoText(link_->dbc, SQL_USER_NAME))
                                          : UpperAscii(name.substr(0, dot));
        stored = UpperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
    }
    // Without a stored name the catalog cannot be asked, so the columns are returned without keys.
    if (stored.empty()) {
        return info;
    }
    auto keyColumns = [&](bool primary) {
        std::vector<std::string> keys;
        Statement stmt(link_->dbc);
        auto* s = reinterpret_cast<SQLCHAR*>(schema.data());
        auto* t = reinterpret_cast<SQLCHAR*>(stored.data());
        const auto sl = static_cast<SQLSMALLINT>(schema.size());
        const auto tl = static_cast<SQLSMALLINT>(stored.size());
        const SQLRETURN rc = Watched(nullptr, stmt.Handle(), [&] {
            return primary ? SQLPrimaryKeys(stmt.Handle(), nullptr, 0, s, sl, t, tl)
                           : SQLStatistics(stmt.Handle(), nullptr, 0, s, sl, t, tl,
                                           SQL_INDEX_UNIQUE, SQL_QUICK);
        });
        // A driver that refuses the catalog call yields no keys instead of an error; the table's
        // columns are still useful.
        if (!Succeeded(rc)) {
            return keys;
        }
        // SQLPrimaryKeys: COLUMN_NAME is column 4, in KEY_SEQ order. SQLStatistics: the first
        // unique index's columns (INDEX_NAME 6, COLUMN_NAME 9), a table statistic row skipped.
        std::string firstIndex;
        while (Succeeded(SQLFetch(stmt.Handle()))) {
            char column[256] = {};
            char index[256] = {};
            SQLLEN columnLength = 0;
            SQLLEN indexLength = 0;
            SQLGetData(stmt.Handle(), primary ? 4 : 9, SQL_C_CHAR, column, sizeof column,
                       &columnLength);
            if (columnLength == SQL_NULL_DATA) {
                continue;
            }
            if (!primary) {
                SQLGetData(stmt.Handle(), 6, SQL_C_CHAR, index, sizeof index, &indexLength);
                if (indexLength == SQL_NULL_DATA) {
                    continue;
                }
                // The rows of one index come together, so a change of name ends the list: an index
                // on A and B followed by one on C gives A and B.
                if (firstIndex.empty()) {
                    firstIndex = index;
                } else if (firstIndex != index) {
                    break;
                }
            }
            keys.emplace_back(column);
        }
        return keys;
    };
    info.KeyColumns = keyColumns(true);
    // A table without a primary key is identified by its first unique index, if it has one.
    if (info.KeyColumns.empty()) {
        info.KeyColumns = keyColumns(false);
    }
    return info;
}

} // namespace db::odbc
