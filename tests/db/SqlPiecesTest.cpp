// The back-end neutral pieces: reading SQL text, result types from the select list, change-log
// statements, dates, URLs.
#include "platform/db/DateText.h"
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include "platform/db/StatementLog.h"
#include "platform/db/UpdateSql.h"
#include "platform/rtl/Exception.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <unistd.h>

using namespace db;

// Each pair holds a statement and the name expected, spelled as the statement spells it: tab_site
// stays in lower case and s.T keeps its qualifier. Several statements have a "from" that names no
// table, inside a hint, a line comment, a string literal or extract(year from d), and the search
// must pass over it. With a derived table the search goes on inside the parentheses.
TEST(SqlText, FirstTableAfterFrom) {
    const std::pair<const char*, const char*> cases[] = {
        {"Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE='x'", "TAB_EMPLOYEE_GROUP"},
        {"select /*+index(t,I)*/ a from /* from X */ tab_site t", "tab_site"},
        {"select a -- from X\n from T", "T"},
        {"select 'from X' as a from T", "T"},
        {"select extract(year from d) from T", "T"},
        {"select * from (select * from INNER_T) a", "INNER_T"},
        {"select * from s.T", "s.T"},
    };
    for (auto [sql, table] : cases) {
        EXPECT_EQ(FirstTableAfterFrom(sql), table) << sql;
    }
    // No FROM at all is an exception, not an empty name.
    EXPECT_THROW(FirstTableAfterFrom("select 1"), Exception);
}

TEST(SqlText, SplitsScriptsOutsideStringsAndComments) {
    // Five semicolons, but only three end a statement: one sits in the line comment and one in
    // 'p;q'. The comment comes after the first separator, so it opens the second piece instead of
    // closing the first.
    const auto parts = SplitSqlScript("create table a (x text); -- one; two\n"
                                      "insert into a values ('p;q');\n\n;  ");
    // The third separator has only blank lines before it and blanks after it, and neither gives a
    // piece. ASSERT, because the next lines index into the result.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "create table a (x text)");
    EXPECT_EQ(parts[1], "-- one; two\ninsert into a values ('p;q')");
}

TEST(SqlText, ShortensWithoutSplittingACharacter) {
    // "ab" then a two-byte character: a cut at 3 bytes must not keep its first byte alone.
    EXPECT_EQ(ShortenSql("ab\xD6\xD0xyz", 3), "ab...");
    // Text within the limit comes back as it is, without the dots. The limit counts only the text
    // kept: in the case above, limit 3 keeps 2 bytes and the dots bring the result to 5.
    EXPECT_EQ(ShortenSql("short", 300), "short");
}

TEST(SqlText, PlainNames) {
    EXPECT_TRUE(IsPlainSqlName("TAB_EMPLOYEE_GROUP"));
    // One qualifier is accepted, two are not: a.b.c is among the refused names below. Digits may
    // stand anywhere but at the start, as 1abc shows.
    EXPECT_TRUE(IsPlainSqlName("owner.T$1"));
    for (const char* bad : {"", "1abc", "a b", "a;drop", "a\"b", "a.b.c", "x--"}) {
        EXPECT_FALSE(IsPlainSqlName(bad)) << bad;
    }
}

namespace {

// Two tables in the Oracle spelling of the schema.
const std::map<std::string, std::vector<TFieldDef>>& Tables() {
    // Static, because the lookups return pointers into these vectors; they have to outlive each
    // call. The keys are upper case, so a lookup must convert the name it is given first.
    static const std::map<std::string, std::vector<TFieldDef>> tables = {
        {"TAB_EMPLOYEE_GROUP",
         {{"GROUP_CODE", TFieldType::ftString, 20},
          {"GROUP_NAME", TFieldType::ftString, 50},
          {"SEND_CONFIRM_MONEY", TFieldType::ftFloat, 0},
          {"EMPLOYEE_NAME", TFieldType::ftString, 4000}}},
        {"TAB_SCAN_SEND",
         {{"SCAN_MAN", TFieldType::ftString, 30},
          {"SCAN_SITE", TFieldType::ftString, 50},
          {"PIECE", TFieldType::ftInteger, 0},
          {"OPERA_DATE", TFieldType::ftDateTime, 0}}},
    };
    return tables;
}

std::vector<ResultColumn> Analyze(const std::string& sql) {
    // The lookup answers with a table's columns, or nullptr for a table it does not know, such as
    // dual. UpperAscii lets tab_scan_send in a query find the key TAB_SCAN_SEND.
    return AnalyzeSelectList(sql, [](const std::string& table) -> const std::vector<TFieldDef>* {
        auto it = Tables().find(UpperAscii(table));
        return it == Tables().end() ? nullptr : &it->second;
    });
}

void ExpectColumns(const std::string& sql,
                   const std::vector<std::tuple<std::string, TFieldType, int>>& expected) {
    const auto columns = Analyze(sql);
    // Guards the indexing below. A failed ASSERT returns from this helper only, so the calling
    // test goes on with its next query.
    ASSERT_EQ(columns.size(), expected.size()) << sql;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, type, size] = expected[i];
        EXPECT_EQ(columns[i].Name, name) << sql << " column " << i;
        EXPECT_EQ(columns[i].DataType, type) << sql << " column " << i;
        EXPECT_EQ(columns[i].Size, size) << sql << " column " << i;
    }
}

} // namespace

TEST(SelectList, LiteralsGiveTheirTypeAndByteLength) {
    // The types come from the text alone: twelve blanks give a string of size 12. A whole number
    // such as 0 is ftFloat like 0.0, unlike count(1), which is ftInteger in the tests below.
    ExpectColumns("select  '            ' as CENTER_NAME , 0.0 as weight1, 0 as piece1 "
                  "from dual t where 1=2 ",
                  {{"CENTER_NAME", TFieldType::ftString, 12},
                   {"weight1", TFieldType::ftFloat, 0},
                   {"piece1", TFieldType::ftFloat, 0}});
}

TEST(SelectList, ColumnsFunctionsAndSubqueries) {
    // The scan group report's levels: names resolve through the aliases of derived tables.
    ExpectColumns(
        "select a.GROUP_CODE,a.GROUP_NAME, a.SCAN_MAN,a.send_money,   sum(a.send_count) as "
        "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as "
        "send_Total  from (select  a.SCAN_MAN,a.scan_site, a.send_count,a.Send_piece, "
        "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'XX') as GROUP_CODE, "
        "nvl(b.GROUP_NAME,'XX') as GROUP_NAME  from ( select /*+index(a,I4)*/  "
        "a.SCAN_MAN,a.scan_site, sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  "
        "from tab_scan_send a group by a.scan_man,a.scan_site ) a left join TAB_EMPLOYEE_GROUP b "
        " on b.EMPLOYEE_NAME like '%'||a.scan_man||'%' ) a group by a.GROUP_CODE",
        {{"GROUP_CODE", TFieldType::ftString, 20},
         {"GROUP_NAME", TFieldType::ftString, 50},
         {"SCAN_MAN", TFieldType::ftString, 30},
         {"send_money", TFieldType::ftFloat, 0},
         {"send_count", TFieldType::ftFloat, 0},
         {"Send_piece", TFieldType::ftFloat, 0},
         {"send_Total", TFieldType::ftFloat, 0}});
    // The star expands to the table's four columns in their declared order. The format 'YYYY-MM'
    // yields 7 characters, hence size 7, and SCAN_MAN || '-' is 30 + 1 = 31. Expressions without
    // an alias have an empty name. A direct count is ftInteger, while a sum over a count, as in
    // the query above, is ftFloat.
    ExpectColumns("select t.*, count(1) c, to_char(t.OPERA_DATE, 'YYYY-MM') m, "
                  "trunc(t.OPERA_DATE), t.SCAN_MAN || '-' from tab_scan_send t",
                  {{"SCAN_MAN", TFieldType::ftString, 30},
                   {"SCAN_SITE", TFieldType::ftString, 50},
                   {"PIECE", TFieldType::ftInteger, 0},
                   {"OPERA_DATE", TFieldType::ftDateTime, 0},
                   {"c", TFieldType::ftInteger, 0},
                   {"m", TFieldType::ftString, 7},
                   {"", TFieldType::ftDateTime, 0},
                   {"", TFieldType::ftString, 31}});
    // In a union the first branch gives the name and the longer branch the size: the literal has
    // 55 bytes against the column's 50. The parentheses after distinct do not cost the column its
    // name.
    ExpectColumns("select distinct(a.SCAN_SITE) from tab_scan_send a "
                  "union all select 'a much longer text than fifty bytes, for the union size' "
                  "from dual",
                  {{"SCAN_SITE", TFieldType::ftString, 55}});
}

TEST(SelectList, UnknownsAreReportedNotGuessed) {
    // An unknown type does not drop the column: it keeps its place and name, so the column count
    // stays right. The last item fails differently from the others: its table is known but has no
    // such column.
    ExpectColumns("select null as n, some_function(1) f, x.nope from tab_scan_send x",
                  {{"n", TFieldType::ftUnknown, 0},
                   {"f", TFieldType::ftUnknown, 0},
                   {"nope", TFieldType::ftUnknown, 0}});
    // A star over a table the database does not have leaves the column count open.
    EXPECT_TRUE(Analyze("select * from NO_SUCH_TABLE").empty());
    // A statement that is no select gives the same empty list as the star that could not be
    // expanded.
    EXPECT_TRUE(Analyze("update t set a = 1").empty());
}

// A table is described only when an item needs its columns: each description is a round trip
// to a server, and a count over a catalog view needs none.
TEST(SelectList, TablesAreDescribedOnlyWhenAnItemNeedsThem) {
    // The expected lists hold the table names as the statement spells them, in the order they are
    // asked for. The unqualified SCAN_MAN is found in the first table, so the second is not asked.
    // A star needs both tables. a.* followed by a.PIECE asks once, so a description is used again
    // within one analysis.
    const struct {
        const char* sql;
        std::vector<std::string> described;
    } cases[] = {
        {"select count(1) from tab_scan_send a, tab_employee_group b", {}},
        {"select count(1), (select count(1) from tab_scan_send) from dual", {}},
        {"select b.GROUP_NAME, count(1) from tab_scan_send a, tab_employee_group b",
         {"tab_employee_group"}},
        {"select SCAN_MAN from tab_scan_send a, tab_employee_group b", {"tab_scan_send"}},
        {"select * from tab_scan_send a, tab_employee_group b",
         {"tab_scan_send", "tab_employee_group"}},
        {"select a.*, a.PIECE from tab_scan_send a", {"tab_scan_send"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> described;
        // Records each request before answering it, so a table asked for twice would appear twice
        // and fail the comparison.
        AnalyzeSelectList(c.sql, [&](const std::string& table) -> const std::vector<TFieldDef>* {
            described.push_back(table);
            auto it = Tables().find(UpperAscii(table));
            return it == Tables().end() ? nullptr : &it->second;
        });
        EXPECT_EQ(described, c.described) << c.sql;
    }
    // Leaving tab_scan_send undescribed does not cost the count its type.
    ExpectColumns("select b.GROUP_NAME, count(1) n from tab_scan_send a, tab_employee_group b",
                  {{"GROUP_NAME", TFieldType::ftString, 50}, {"n", TFieldType::ftInteger, 0}});
}

// Nesting up to the limit is read; one level more and the reader gives up (the database then
// types the column) instead of running out of stack. Each query and each parenthesis, sign or
// CASE is one level.
TEST(SelectList, NestingStopsAtTheDepthLimit) {
    // Builds the nested text; n = 0 gives an empty string.
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    // One level is already taken by the outer query, so this many nested items reach the limit
    // exactly and one more passes it.
    const int inner = kMaxSelectListDepth - 1; // below the statement's own query
    const auto parens = [&](int n) {
        return "select " + repeat("(", n) + "1" + repeat(")", n) + " as x from dual";
    };
    // The blank after each sign matters: two minus signs side by side would start a line comment
    // and hide the rest of the statement.
    const auto signs = [&](int n) { return "select " + repeat("- ", n) + "1 as x from dual"; };
    const auto cases = [&](int n) {
        return "select " + repeat("case when 1=1 then ", n) + "1" + repeat(" end", n) +
               " as x from dual";
    };
    // Here the levels are queries: n wrappers and the innermost select make n + 1, so n = inner
    // again lands on the limit.
    const auto subqueries = [&](int n) {
        return repeat("select * from (", n) + "select GROUP_CODE from tab_employee_group" +
               repeat(") t", n);
    };
    // Each lambda has a type of its own; std::function lets the three share one array.
    const std::function<std::string(int)> shapes[] = {parens, signs, cases};
    for (const auto& shape : shapes) {
        // Labels a failure with the shape at one level, since the full statement may be long.
        SCOPED_TRACE(shape(1));
        ExpectColumns(shape(inner), {{"x", TFieldType::ftFloat, 0}});
        // Past the limit only the type is lost: the column is still reported under its alias x.
        ExpectColumns(shape(inner + 1), {{"x", TFieldType::ftUnknown, 0}});
    }
    ExpectColumns(subqueries(inner), {{"GROUP_CODE", TFieldType::ftString, 20}});
    // When the query itself is too deep, the columns behind the star are not known, so the list is
    // empty instead of holding one unknown column.
    EXPECT_TRUE(Analyze(subqueries(inner + 1)).empty());
    // The parentheses are never closed, so the reader must cope with both the depth and the
    // missing end. It still reports one item, without name or type.
    ExpectColumns("select " + repeat("(", 100000) + "1", {{"", TFieldType::ftUnknown, 0}});
}

TEST(SelectList, DeclaredTypes) {
    // A scale of zero, written or implied, makes a number an integer: NUMBER(10) and
    // numeric(12,0). NUMBER(38) is a float all the same, as 38 digits do not fit a 64-bit integer.
    // A bare NUMBER is a float too. TEXT declares no length and takes the default size.
    const std::tuple<const char*, TFieldType, int> cases[] = {
        {"VARCHAR2(50)", TFieldType::ftString, 50},
        {"varchar2(50 byte)", TFieldType::ftString, 50},
        {"character varying(20)", TFieldType::ftString, 20},
        {"TEXT", TFieldType::ftString, kDefaultStringSize},
        {"NUMBER", TFieldType::ftFloat, 0},
        {"NUMBER(10,4)", TFieldType::ftFloat, 0},
        {"NUMBER(10)", TFieldType::ftInteger, 0},
        {"numeric(12,0)", TFieldType::ftInteger, 0},
        {"NUMBER(38)", TFieldType::ftFloat, 0},
        {"integer", TFieldType::ftInteger, 0},
        {"double precision", TFieldType::ftFloat, 0},
        {"DATE", TFieldType::ftDateTime, 0},
        {"timestamp without time zone", TFieldType::ftDateTime, 0},
    };
    for (auto [declared, type, size] : cases) {
        const auto t = FieldFromDeclaredType(declared);
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(t) << declared;
        EXPECT_EQ(t->DataType, type) << declared;
        EXPECT_EQ(t->Size, size) << declared;
    }
    // An empty or unsupported declaration gives no field at all, so a caller has to test the
    // result before using it.
    EXPECT_FALSE(FieldFromDeclaredType(""));
    EXPECT_FALSE(FieldFromDeclaredType("BLOB"));
}

namespace {

// The last list holds the key columns. DescribeRow names them in this order, OWNER_SITE first,
// although the table declares GROUP_CODE first.
TableInfo GroupTable() {
    return {"TAB_EMPLOYEE_GROUP",
            {{"GROUP_CODE", TFieldType::ftString, 20},
             {"OWNER_SITE", TFieldType::ftString, 50},
             {"SEND_CONFIRM_MONEY", TFieldType::ftFloat, 0},
             {"CREATED", TFieldType::ftDateTime, 0}},
            {"OWNER_SITE", "GROUP_CODE"}};
}

// The packet has a computed column the table lacks.
const std::vector<TFieldDef> kFields = {{"group_code", TFieldType::ftString, 20},
                                        {"OWNER_SITE", TFieldType::ftString, 50},
                                        {"SEND_CONFIRM_MONEY", TFieldType::ftFloat, 0},
                                        {"EXTRA", TFieldType::ftString, 5},
                                        {"CREATED", TFieldType::ftDateTime, 0}};

} // namespace

TEST(UpdateSql, StatementsUseParametersAndOriginalValues) {
    // The same table and fields in both placeholder styles: question marks go by position, dollar
    // signs carry a number.
    const UpdateSqlBuilder q(GroupTable(), kFields, PlaceholderStyle::Question);
    const UpdateSqlBuilder d(GroupTable(), kFields, PlaceholderStyle::Dollar);
    const TDateTime created = CivilToDateTime({2024, 3, 5, 10, 20, 30, 0});

    // A record carries the original values, the new values and the changed flags, each in the
    // order of kFields. An insert has only new values, a delete only original ones.
    TUpdateRecord insert{TUpdateRecord::Kind::Insert, {}, {"G1", "S'1", 2.5, "x", created}, {}};
    auto sql = q.Build(insert);
    ASSERT_TRUE(sql);
    // The column names are the table's: the packet's group_code becomes GROUP_CODE. EXTRA is not
    // in the table, so five values give four placeholders.
    EXPECT_EQ(sql->Text, "INSERT INTO TAB_EMPLOYEE_GROUP (GROUP_CODE, OWNER_SITE, "
                         "SEND_CONFIRM_MONEY, CREATED) VALUES (?, ?, ?, ?)");
    // The quote in S'1 stays as it is, since the value never enters the statement text. The date
    // goes from its numeric form to the stored text form.
    EXPECT_EQ(sql->Params, (std::vector<TValue>{"G1", "S'1", 2.5, "2024-03-05 10:20:30"}));

    // An empty string is written and matched as NULL, as Oracle stores it.
    TUpdateRecord modify{TUpdateRecord::Kind::Modify,
                         {"G1", "S1", TValue{}, "x", created},
                         {"G1", "S1", 3.0, "y", created},
                         {false, false, true, true, false}};
    sql = d.Build(modify);
    ASSERT_TRUE(sql);
    // The flags mark SEND_CONFIRM_MONEY and EXTRA, and only the first is a table column. The WHERE
    // clause compares the original value of each table column, changed or not, so a row altered
    // since it was read no longer matches. The NULL original becomes IS NULL and uses up no
    // number, which is why CREATED gets $4 and not $5.
    EXPECT_EQ(sql->Text,
              "UPDATE TAB_EMPLOYEE_GROUP SET SEND_CONFIRM_MONEY = $1 WHERE GROUP_CODE "
              "= $2 AND OWNER_SITE = $3 AND SEND_CONFIRM_MONEY IS NULL AND CREATED = $4");
    // The parameters must follow the order of the placeholders: the new value for SET first, then
    // the originals.
    EXPECT_EQ(sql->Params, (std::vector<TValue>{3.0, "G1", "S1", "2024-03-05 10:20:30"}));

    TUpdateRecord del{TUpdateRecord::Kind::Delete, {"G1", "", 1.0, "x", TValue{}}, {}, {}};
    sql = q.Build(del);
    ASSERT_TRUE(sql);
    // An original empty string is matched both as NULL and as '', because the row may hold either.
    // Neither test takes a parameter, nor does the NULL date, so four conditions need only two
    // values.
    EXPECT_EQ(sql->Text, "DELETE FROM TAB_EMPLOYEE_GROUP WHERE GROUP_CODE = ? AND (OWNER_SITE IS "
                         "NULL OR OWNER_SITE = '') AND SEND_CONFIRM_MONEY = ? AND CREATED IS NULL");
    EXPECT_EQ(sql->Params, (std::vector<TValue>{"G1", 1.0}));

    // A change of a computed column alone changes nothing in the table.
    TUpdateRecord computed{TUpdateRecord::Kind::Modify,
                           {"G1", "S1", 1.0, "x", created},
                           {"G1", "S1", 1.0, "y", created},
                           {false, false, false, true, false}};
    // No statement is built, so callers must expect an empty result and not take it for a failure.
    EXPECT_FALSE(q.Build(computed));

    EXPECT_EQ(q.DescribeRow(modify), "TAB_EMPLOYEE_GROUP (OWNER_SITE=S1, GROUP_CODE=G1)");
}

TEST(UpdateSql, RefusesWhatIsNoPlainName) {
    // The table name goes into the statement unquoted and cannot be a parameter, so the
    // constructor checks it before any text is built.
    EXPECT_THROW(UpdateSqlBuilder({"T; drop table x", GroupTable().Columns, {}}, kFields,
                                  PlaceholderStyle::Question),
                 Exception);
    // OTHER is a plain name, but it is the packet's only field and the table has no such column,
    // which leaves nothing to write. A single extra field beside matching ones, like EXTRA, is
    // accepted.
    EXPECT_THROW(UpdateSqlBuilder(GroupTable(), {{"OTHER", TFieldType::ftString, 1}},
                                  PlaceholderStyle::Question),
                 Exception);
}

TEST(DateText, OracleToDateIsLenientLikeOracle) {
    // Accepted although the format has two digits everywhere: single digits, blanks around and
    // between the parts, a slash for a dash, and a missing time, which means midnight.
    const std::pair<const char*, const char*> good[] = {
        {"2024-02-01 00:00:00", "2024-02-01 00:00:00"},
        {"2024-2-1 0:00:00", "2024-02-01 00:00:00"},
        {"2024-2-29 23:59:59", "2024-02-29 23:59:59"},
        {"  2024-01-15  00:00:00 ", "2024-01-15 00:00:00"}, // the volume report's blanks
        {"2024-01-15", "2024-01-15 00:00:00"},
        {"2024/01/15 8:5:3", "2024-01-15 08:05:03"},
    };
    for (auto [text, expected] : good) {
        std::string error;
        const auto t = OracleToDate(text, kOracleDateFormat, error);
        ASSERT_TRUE(t) << text << ": " << error;
        EXPECT_EQ(FormatCivil(*t), expected) << text;
    }
    // Leniency covers the spelling, not the value: a 29 February outside a leap year, month 13 and
    // hour 24 are refused. So are a year alone, trailing text and fractions of a second.
    for (const char* bad : {"abc", "2023-02-29 00:00:00", "2024-13-01", "2024-01-01 24:00:00",
                            "2024-01-01 00:00:00 x", "2024", "2024-01-01 00:00:00.5"}) {
        std::string error;
        EXPECT_FALSE(OracleToDate(bad, kOracleDateFormat, error)) << bad;
        // The message has to quote the rejected text, so that a user can see which input was
        // meant.
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(OracleToDate("2024-01-01", "yyyy-mon-dd", error));
}

TEST(DateText, StoredFormRoundTrips) {
    const TDateTime dt = CivilToDateTime({2024, 2, 29, 23, 59, 59, 0});
    EXPECT_EQ(FormatDateText(dt), "2024-02-29 23:59:59");
    // The stored form has no fraction, so 600 ms round up, and the carry runs through minute,
    // hour, day and month into the next year. Rounding the seconds alone would give 23:59:60.
    EXPECT_EQ(FormatDateText(CivilToDateTime({2024, 12, 31, 23, 59, 59, 600})),
              "2025-01-01 00:00:00");
    // Day zero is 30 December 1899. 1 January 1900 is two days later and noon adds half a day,
    // hence 2.5 below.
    EXPECT_DOUBLE_EQ(CivilToDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(CivilToDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
    // Unlike OracleToDate, this parser accepts a fraction and keeps it as milliseconds.
    const auto parsed = ParseDateText("2024-2-29 23:59:59.250");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->msec, 250);
    EXPECT_FALSE(ParseDateText("2024-02-30 00:00:00"));
    // The format elements work in either case, and mi is the minute where mm is the month.
    EXPECT_EQ(OracleToChar({2024, 3, 5, 14, 7, 9, 0}, "YYYY-MM"), "2024-03");
    EXPECT_EQ(OracleToChar({2024, 3, 5, 14, 7, 9, 0}, "yyyy/mm/dd hh24:mi:ss"),
              "2024/03/05 14:07:09");
}

namespace {

// The header, params and error are whole lines with their "-- " prefix; the statement is the text
// put back together, without the indent.
struct LoggedEntry {
    std::string header, statement, params, error;
};

// Reads a statement log the way its format is documented: frame lines begin with "-- " or are
// blank, statement lines begin with the indent, and a lone CR inside a statement line is a line
// break with the indent after it too.
std::vector<LoggedEntry> ReadStatementLog(const std::string& text) {
    std::vector<LoggedEntry> entries;
    const std::string indent(kStatementLogIndent);
    bool open = false;
    std::vector<std::string> statementLines;
    // Ends the current entry and rebuilds its statement. It does nothing when no entry is open, so
    // repeated blank lines and the final call do no harm.
    const auto close = [&] {
        if (open) {
            std::string statement;
            for (std::size_t i = 0; i < statementLines.size(); ++i) {
                // The line feed goes between lines, not after the last one. A statement that ends
                // in a line feed is therefore logged with one more line that holds only the
                // indent.
                statement += (i ? "\n" : "") + statementLines[i];
            }
            for (std::size_t at = 0;
                 (at = statement.find("\r" + indent, at)) != std::string::npos;) {
                statement.erase(at + 1, indent.size());
                // Steps past the CR that was kept. Otherwise the same CR would match again and
                // lose blanks that belong to the statement, if those look like an indent.
                ++at;
            }
            entries.back().statement = statement;
            statementLines.clear();
        }
        open = false;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        // On a last line without a line feed, lf is npos and the count is huge; substr cuts it at
        // the end of the text.
        const std::string line = text.substr(start, lf - start);
        // Without the test for npos, lf + 1 would wrap to 0 and the loop would start over for
        // ever.
        start = lf == std::string::npos ? text.size() : lf + 1;
        // Must be the first test: a statement line that reads "-- error:" or is blank differs from
        // a frame line only by its indent.
        if (line.rfind(indent, 0) == 0) {
            // EXPECT and not ASSERT in this function, because a fatal assertion cannot be used
            // where a value is returned.
            EXPECT_TRUE(open) << "a statement line outside an entry: " << line;
            statementLines.push_back(line.substr(indent.size()));
        } else if (line.empty()) {
            close();
        } else if (line.rfind("-- params:", 0) == 0) {
            entries.back().params = line;
        } else if (line.rfind("-- error:", 0) == 0) {
            entries.back().error = line;
        } else {
            // A header may come only after a blank line has closed the entry before it.
            EXPECT_FALSE(open) << "a header inside an entry: " << line;
            EXPECT_EQ(line.rfind("-- ", 0), 0u) << line;
            entries.push_back({line, {}, {}, {}});
            open = true;
        }
    }
    // The text may end without a blank line, and the last statement would then be missing.
    close();
    return entries;
}

} // namespace

// A statement's own line breaks, blank lines and header-like lines stay inside its entry: read
// back, the log holds one entry per statement, each statement byte for byte as sent.
TEST(StatementLog, StatementsWithLineBreaksReadBackAsOneEntryEach) {
    // The second and fifth lines are blank, the third has the form of a header and the fourth
    // looks like a statement of its own. Written without the indent, this would read back as more
    // than one entry.
    const std::string forged = "select * from TAB_EMPLOYEE_GROUP where GROUP_NAME like '%x\n"
                               "\n"
                               "-- 2026-12-20 04:30:00.123 sqlite 0.100 ms 1 rows\n"
                               "delete from TAB_EMPLOYEE_GROUP\n"
                               "\n"
                               "%'";
    // Between them they cover CR LF pairs, a lone CR, a CR or a line feed at the very end, and a
    // plain single line.
    const std::string statements[] = {
        forged,
        "select 1\r\n\r\n-- error: none\rfrom dual\r",
        "select '    indented' from dual\n",
        "select 1 from dual",
    };
    const std::string path =
        ::testing::TempDir() + "velmora-statement-log-" + std::to_string(::getpid()) + ".log";
    // Entries left over from an earlier run under the same process id would upset the count below.
    std::remove(path.c_str());
    ::setenv("VELMORA_SQL_LOG", path.c_str(), 1);
    // Built after the variable is set, and last used before it is unset, so the path holds
    // whenever the log reads it.
    StatementLog log("sqlite");
    const std::vector<TValue> params = {std::string("a\n\n-- fake"), TValue()};
    const std::string error = "near \"x\":\n\nsyntax error";
    for (const std::string& sql : statements) {
        log.Write(0, 0.5, sql, &params, 1, &error);
    }
    // The connection text is hostile in the same way as the statements, with a blank line and a
    // header-like line.
    log.Connected("sqlite:/tmp/x\n\n-- forged.db");
    ::unsetenv("VELMORA_SQL_LOG");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, since a failed ASSERT would leave the test and the file behind.
    std::remove(path.c_str());

    const std::vector<LoggedEntry> entries = ReadStatementLog(text);
    // Four statements and the connect entry make five.
    ASSERT_EQ(entries.size(), std::size(statements) + 1) << text;
    for (std::size_t i = 0; i < std::size(statements); ++i) {
        EXPECT_EQ(entries[i].statement, statements[i]) << text;
        // Parameters and errors stay on one frame line, so their line breaks are written as a
        // backslash and an n. Parameters count from 1, and a null is written without quotes.
        EXPECT_EQ(entries[i].params, "-- params: 1='a\\n\\n-- fake', 2=NULL");
        EXPECT_EQ(entries[i].error, "-- error: near \"x\":\\n\\nsyntax error");
    }
    EXPECT_NE(entries.back().header.find(" sqlite connect"), std::string::npos);
    // The connection text is logged as the entry's statement, so its line breaks survive as they
    // are.
    EXPECT_EQ(entries.back().statement, "sqlite:/tmp/x\n\n-- forged.db");
}

TEST(StatementLog, UrlsLoseTheirPasswords) {
    // The user name stays. A password among the options goes together with one separator, so that
    // no stray "&" or double blank remains, whether it comes first or last. The SQLite path has a
    // colon and an at sign too, but holds no password and must not change.
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://u:secret@h:5432/db", "postgresql://u@h:5432/db"},
        {"postgresql://u@h/db?password=secret&sslmode=disable",
         "postgresql://u@h/db?sslmode=disable"},
        {"postgresql://h/db?sslmode=disable&password=secret", "postgresql://h/db?sslmode=disable"},
        {"host=h password=secret dbname=d", "host=h dbname=d"},
        {"sqlite:/tmp/a:b@c.db", "sqlite:/tmp/a:b@c.db"},
    };
    for (auto [url, expected] : cases) {
        EXPECT_EQ(RedactUrl(url), expected) << url;
    }
}
