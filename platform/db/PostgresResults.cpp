/*
 * Turns server results into typed packets and reads table descriptions from the system catalog.
 * ReadPacket settles each column's type and size first, then converts the rows by them; where the
 * server leaves a type open it parses the statement's text, which may look tables up through
 * TableColumns. Those lookups are kept in columns_ until Execute or ExecuteScript clears it.
 * LoadTableInfo joins the columns with a key taken from a unique index.
 */
#include "platform/db/PostgresDatabase.h"
#include "platform/db/PostgresTypes.h"
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <string>
#include <vector>

namespace db::postgres {

TDataPacket PostgresDatabase::ReadPacket(const PGresult* r, const std::string& sql) {
    const int nf = PQnfields(r);
    const int nr = PQntuples(r);
    TDataPacket packet;
    std::vector<ColumnType> types;
    std::vector<ResultColumn> analysis; // read from the text only when the server leaves it open
    // Parses the statement at most once, and only when a column asks for it, since the parse can
    // cost catalog queries. Those run while r is still being read, which is fine because a
    // PGresult does not depend on later statements.
    auto analysed = [&, done = false](int f) mutable -> const ResultColumn* {
        if (!done) {
            analysis = AnalyzeSelectList(
                sql, [this](const std::string& table) { return TableColumns(table); });
            done = true;
        }
        // The list is matched to the result by position, so with a different number of columns it
        // is not used at all and the callers fall back to the server's type or the default size.
        return analysis.size() == static_cast<std::size_t>(nf) ? &analysis[f] : nullptr;
    };
    for (int f = 0; f < nf; ++f) {
        ColumnType t = TypeOf(PQftype(r, f), PQfmod(r, f));
        if (t.type == TFieldType::ftInteger && PQftable(r, f) == InvalidOid) {
            // A computed integer (0 as weight2, sum of integers) is a number to Oracle; the
            // select list tells whether it is an integer, as count(1) is.
            const ResultColumn* a = analysed(f);
            if (a && a->DataType == TFieldType::ftFloat) {
                t = {TFieldType::ftFloat, 0, ValueKind::Float};
            }
        } else if (t.type == TFieldType::ftString && t.size == 0) {
            // text and literals carry no length: the statement's text tells it ('   ' as X is
            // 3 bytes), else the largest list column; never less than the longest value.
            const ResultColumn* a = analysed(f);
            t.size = a && a->DataType == TFieldType::ftString && a->Size > 0 ? a->Size
                                                                             : kDefaultStringSize;
            // With a size of 3 from the text and a longest value of 5 bytes the field becomes 5. A
            // NULL has length 0 and changes nothing.
            for (int row = 0; row < nr; ++row) {
                t.size = std::max(t.size, PQgetlength(r, row, f));
            }
        }
        packet.Fields.push_back(
            {PQfname(r, f), t.type, t.type == TFieldType::ftString ? t.size : 0});
        // Keeps the corrected type, so that a computed integer turned into a float above is also
        // read as a float below.
        types.push_back(t);
    }
    packet.Rows.reserve(nr);
    for (int row = 0; row < nr; ++row) {
        TRow values;
        values.reserve(nf);
        for (int f = 0; f < nf; ++f) {
            // Tested before the value is read, because libpq hands back an empty string for NULL
            // as well.
            if (PQgetisnull(r, row, f)) {
                values.emplace_back();
                continue;
            }
            values.push_back(
                ReadValue({PQgetvalue(r, row, f), static_cast<std::size_t>(PQgetlength(r, row, f))},
                          types[f], packet.Fields[f].Name));
        }
        packet.Rows.push_back(std::move(values));
    }
    return packet;
}

// Asks the server afresh on each call, unlike TableColumns. A name that is not plain gives nullopt
// without a query, as does one to_regclass cannot find.
std::optional<Oid> PostgresDatabase::TableOid(const std::string& table) {
    if (!IsPlainSqlName(table)) {
        return std::nullopt;
    }
    const std::vector<TValue> params = {table};
    const Result r = Run("select pg_catalog.to_regclass($1)::oid", &params);
    if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0)) {
        return std::nullopt;
    }
    std::uint32_t oid = 0;
    ParseNumber(PQgetvalue(r.get(), 0, 0), oid);
    return oid;
}

// Null means no such table; a table without columns gives an empty list. The pointer leads into
// columns_, so it must not be used after a statement that clears the cache. Names differing only
// in ASCII case share one entry.
const std::vector<TFieldDef>* PostgresDatabase::TableColumns(const std::string& table) {
    const std::string key = UpperAscii(table);
    auto it = columns_.find(key);
    if (it == columns_.end()) {
        std::optional<std::vector<TFieldDef>> defs;
        if (IsPlainSqlName(table)) {
            // One round trip: the table's oid (null when there is no such table; a row without a
            // column for a table without columns) and its columns. A domain column reads as its
            // base type, as results report it.
            const std::vector<TValue> params = {table};
            const Result r = Run(
                "select c.oid, a.attname, case when t.typtype = 'd' then t.typbasetype else "
                "a.atttypid end, case when t.typtype = 'd' then t.typtypmod else a.atttypmod end "
                "from (select pg_catalog.to_regclass($1)::oid as oid) c "
                "left join (pg_catalog.pg_attribute a join pg_catalog.pg_type t "
                "on t.oid = a.atttypid) on a.attrelid = c.oid and a.attnum > 0 "
                "and not a.attisdropped order by a.attnum",
                &params);
            // A missing table still yields one row, with a null oid, so the row count alone does
            // not prove that the table exists.
            if (PQntuples(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0)) {
                defs.emplace();
            }
            for (int row = 0; defs && row < PQntuples(r.get()); ++row) {
                // The left join's filler row for a table without columns: defs stays present but
                // empty.
                if (PQgetisnull(r.get(), row, 1)) {
                    continue;
                }
                std::uint32_t type = 0;
                // PostgreSQL uses -1 for a type without a modifier, such as a varchar with no
                // length.
                int typmod = -1;
                ParseNumber(PQgetvalue(r.get(), row, 2), type);
                ParseNumber(PQgetvalue(r.get(), row, 3), typmod);
                const ColumnType t = TypeOf(type, typmod);
                defs->push_back({PQgetvalue(r.get(), row, 1), t.type,
                                 t.type == TFieldType::ftString
                                     ? (t.size > 0 ? t.size : kDefaultStringSize)
                                     : 0});
            }
        }
        // Misses are stored too, as nullopt, so an unknown or unusable name is not looked up again
        // until the cache is cleared.
        it = columns_.emplace(key, std::move(defs)).first;
    }
    return it->second ? &*it->second : nullptr;
}

TableInfo PostgresDatabase::LoadTableInfo(const std::string& table) {
    const std::vector<TFieldDef>* columns = TableColumns(table);
    // The columns may come from the cache while the oid is read now, so a table dropped in the
    // meantime is still reported as missing.
    const std::optional<Oid> oid = TableOid(table);
    if (!columns || !oid) {
        throw MissingTableError(table);
    }
    TableInfo info;
    info.Name = table;
    // Copied, so the result outlives a later clearing of columns_.
    info.Columns = *columns;
    // The primary key, else the first unique index on plain columns.
    const std::vector<TValue> params = {static_cast<std::int64_t>(*oid)};
    // Sorting indisprimary descending puts true first, and the oldest index oid breaks ties.
    // Partial and expression indexes are left out, as they do not identify every row by columns
    // alone. The ordinality keeps the index's own order: an indkey of "2 1" gives the second
    // column, then the first.
    const Result r = Run("with k as (select i.indrelid, i.indkey from pg_catalog.pg_index i "
                         "where i.indrelid = $1 and i.indisunique and i.indpred is null "
                         "and i.indexprs is null order by i.indisprimary desc, i.indexrelid "
                         "limit 1) "
                         "select a.attname from k, unnest(k.indkey::int2[]) with ordinality "
                         "u(attnum, ord) join pg_catalog.pg_attribute a on a.attnum = u.attnum "
                         "where a.attrelid = k.indrelid order by u.ord",
                         &params);
    // Without a suitable index there are no rows and KeyColumns stays empty, which is not an error
    // here.
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        info.KeyColumns.emplace_back(PQgetvalue(r.get(), row, 0));
    }
    return info;
}

} // namespace db::postgres
