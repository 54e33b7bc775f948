// The PostgreSQL back end's pure pieces, without a server: rewriting statement texts, and mapping
// type OIDs and column texts to fields and values.
#include "platform/db/PostgresText.h"
#include "platform/db/PostgresTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <gtest/gtest.h>

using namespace db;
using namespace db::postgres;

// Feeds statement texts, type OIDs and column texts straight into pure functions and compares what
// comes back, so no connection is needed. The PostgresText tests cover rewriting (like operators,
// placeholders) and classification (inserts fit for COPY, session settings). The PostgresTypes
// tests follow a column: TypeOf turns OID and modifier into a ColumnType, ReadValue uses that to
// parse the text, and AppendCopyValue goes the other way, from value to COPY text. The tests share
// no state and can run in any order.
TEST(PostgresText, LikeBecomesTheWholeCharacterOperator) {
    const struct {
        const char* sql;
        const char* expected; // nullptr: left as written
    } cases[] = {
        {"a like 'x%'", "a operator(velmora.~~~) ('x%')"},
        {"a not like 'x%'", "a operator(velmora.!~~~) ('x%')"},
        {"a LIKE 'x%' and b ILIKE 'y'", "a operator(velmora.~~~) ('x%') and b ILIKE 'y' escape ''"},
        {"n like '%' || 'b' || '%' and c = 1",
         "n operator(velmora.~~~) ('%' || 'b' || '%') and c = 1"},
        {"(b.N like '%'||a.m||'%') or (b.N1 like '%'||a.m||'%')",
         "(b.N operator(velmora.~~~) ('%'||a.m||'%')) or (b.N1 operator(velmora.~~~) "
         "('%'||a.m||'%'))"},
        {"select c like 'a%' flag from t", "select c operator(velmora.~~~) ('a%') flag from t"},
        {"(case when c like 'a' then 1 end) = 1",
         "(case when c operator(velmora.~~~) ('a') then 1 end) = 1"},
        {"n like (select 'a') -- c\n", "n operator(velmora.~~~) ((select 'a')) -- c\n"},
        {"upper(c) like upper('a') || '%'", "upper(c) operator(velmora.~~~) (upper('a') || '%')"},
        {"c like 'a'::text", "c operator(velmora.~~~) ('a'::text)"},
        {"c like t.pattern", "c operator(velmora.~~~) (t.pattern)"},
        {"c like 'a!%' escape '!'", nullptr},     // its own escape stays
        {"c like any (array['a'])", nullptr},     // a quantified pattern is no one operand
        {"c like", nullptr},                      // nothing to delimit
        {"c like 'a' @@ x", nullptr},             // an operator the reader does not know
        {"select 'c like d' from dual", nullptr}, // in a string, no keyword
    };
    // The pattern is put in parentheses because operator(...) and || have the same precedence in
    // PostgreSQL and group from the left: without them, n like '%' || 'b' would become (n like
    // '%') || 'b'. The rows also fix where the pattern ends: at and, at a closing parenthesis, at
    // a column alias, at then, or before a comment.
    for (const auto& c : cases) {
        // A null expectation falls back to the input, so such a row demands the text back
        // unchanged.
        EXPECT_EQ(RewriteLikes(c.sql), c.expected ? c.expected : c.sql) << c.sql;
    }
}

TEST(PostgresText, QuestionMarksBecomeNumberedOutsideStringsAndComments) {
    // Starts at a value no count can have, so the check for 2 proves that the call wrote it.
    int params = -1;
    // Of the five question marks only two are placeholders. The quoted and commented ones use up
    // no number, so the fourth mark becomes $2.
    EXPECT_EQ(DollarPlaceholders("select ?, '?', \"?\", ? -- ?\n", params),
              "select $1, '?', \"?\", $2 -- ?\n");
    EXPECT_EQ(params, 2);
    EXPECT_EQ(DollarPlaceholders("select 1", params), "select 1");
    // The count is set anew by the call, not added to the 2 left from before.
    EXPECT_EQ(params, 0);
}

TEST(PostgresText, OnlyAPlainInsertOfPlaceholdersIsReadForCopy) {
    const struct {
        const char* sql;
        bool plain;
        const char* table;
        const char* columns;
        std::size_t params;
    } cases[] = {
        {"insert into T (a, b) values (?, ?)", true, "T", "a, b", 2},
        {"INSERT INTO s.T VALUES (?);", true, "s.T", "", 1},
        {"insert into \"T\" (\"a\") values (?)", true, "\"T\"", "\"a\"", 1},
        {"insert into T select ?", false, "", "", 0},
        {"insert into T values (?, 1)", false, "", "", 0},
        {"insert into T (a values (?)", false, "", "", 0},
        {"insert into T values (?); delete from T", false, "", "", 0},
        {"update T set a = ?", false, "", "", 0},
    };
    for (const auto& c : cases) {
        const std::optional<PlainInsert> insert = ReadPlainInsert(c.sql);
        ASSERT_EQ(insert.has_value(), c.plain) << c.sql;
        // For refused statements the table's other columns are only fillers and are not compared.
        // For accepted ones, names keep their case and quotes, and a missing column list gives an
        // empty text.
        if (insert) {
            EXPECT_EQ(insert->table, c.table) << c.sql;
            EXPECT_EQ(insert->columns, c.columns) << c.sql;
            EXPECT_EQ(insert->params, c.params) << c.sql;
        }
    }
}

// What a pooler in transaction mode keeps for the session and sends again with each transaction.
TEST(PostgresText, SessionSettingsAreToldFromTransactionAndOtherStatements) {
    // Name is the setting in lower case, with time zone folded to timezone, while Local keeps the
    // spelling of the statement: SET Session DateStyle gives datestyle and "set local DateStyle".
    // A reset has no Local, and a begin is handed back whole, leading blanks included.
    struct Case {
        const char* Sql;
        SessionSetting::KindType Kind;
        const char* Name;
        const char* Local;
    };
    // Several Other rows also start with set, so the first word does not decide the kind; settle
    // shows that it must match as a whole word.
    const Case cases[] = {
        {"set search_path to s1, public", SessionSetting::Set, "search_path",
         "set local search_path to s1, public"},
        {"SET Session DateStyle = 'ISO, YMD'", SessionSetting::Set, "datestyle",
         "set local DateStyle = 'ISO, YMD'"},
        {"set time zone 'UTC'", SessionSetting::Set, "timezone", "set local time zone 'UTC'"},
        {"reset synchronous_commit", SessionSetting::Reset, "synchronous_commit", ""},
        {"reset all", SessionSetting::Reset, "all", ""},
        {"  BEGIN", SessionSetting::Begin, "", "  BEGIN"},
        {"start transaction isolation level serializable", SessionSetting::Begin, "",
         "start transaction isolation level serializable"},
        {"set local statement_timeout = 1", SessionSetting::Other, "", ""},
        {"set transaction read only", SessionSetting::Other, "", ""},
        {"set constraints all deferred", SessionSetting::Other, "", ""},
        {"set role auditor", SessionSetting::Other, "", ""},
        {"set session authorization x", SessionSetting::Other, "", ""},
        {"settle", SessionSetting::Other, "", ""},
        {"select 1", SessionSetting::Other, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        const SessionSetting s = ReadSessionSetting(c.Sql);
        EXPECT_EQ(s.Kind, c.Kind);
        EXPECT_EQ(s.Name, c.Name);
        EXPECT_EQ(s.Local, c.Local);
    }
}

TEST(PostgresTypes, OidsAndModifiersGiveTheFieldType) {
    // numeric's typmod is ((precision << 16) | scale) + 4, varchar's the length + 4.
    const auto numeric = [](int precision, int scale) { return ((precision << 16) | scale) + 4; };
    // Worked example: numeric(10, 2) gives (10 << 16 | 2) + 4 = 655366; taking off 4 leaves 10 in
    // the high half and 2 in the low 16 bits. With scale 0, 18 digits always fit a signed 64-bit
    // integer, but 19 nines exceed its maximum of 9223372036854775807.
    const struct {
        std::uint32_t oid;
        int typmod;
        TFieldType type;
        int size;
        // Keeps apart what the field type merges: boolean and int8 are both ftInteger, yet their
        // texts ("t", "-12") have to be read differently.
        ValueKind kind;
    } cases[] = {
        {kNumericOid, numeric(10, 0), TFieldType::ftInteger, 0, ValueKind::Integer},
        {kNumericOid, numeric(18, 0), TFieldType::ftInteger, 0, ValueKind::Integer},
        {kNumericOid, numeric(19, 0), TFieldType::ftFloat, 0, ValueKind::Float}, // beyond int64
        {kNumericOid, numeric(10, 2), TFieldType::ftFloat, 0, ValueKind::Float},
        {kNumericOid, -1, TFieldType::ftFloat, 0, ValueKind::Float}, // numeric without precision
        {kVarcharOid, 30 + 4, TFieldType::ftString, 30, ValueKind::Text},
        {kBpcharOid, -1, TFieldType::ftString, 0, ValueKind::Text},
        {kTextOid, -1, TFieldType::ftString, 0, ValueKind::Text},
        {kBoolOid, -1, TFieldType::ftInteger, 0, ValueKind::Boolean},
        {kInt8Oid, -1, TFieldType::ftInteger, 0, ValueKind::Integer},
        {kTimestampTzOid, -1, TFieldType::ftDateTime, 0, ValueKind::TimestampTz},
        {kDateOid, -1, TFieldType::ftDateTime, 0, ValueKind::DateTime},
        {600, -1, TFieldType::ftString, 0, ValueKind::Text}, // point: shown as its text
    };
    for (const auto& c : cases) {
        const ColumnType t = TypeOf(c.oid, c.typmod);
        EXPECT_EQ(t.type, c.type) << c.oid << "/" << c.typmod;
        EXPECT_EQ(t.size, c.size) << c.oid << "/" << c.typmod;
        EXPECT_EQ(t.kind, c.kind) << c.oid << "/" << c.typmod;
    }
}

TEST(PostgresTypes, ColumnTextsAreReadIntoValues) {
    // The modifier -1 means none was given, so numeric is read as a float here. "C" is the column
    // name that the error text below must mention.
    const auto read = [](const char* text, std::uint32_t oid) {
        return ReadValue(text, TypeOf(oid, -1), "C");
    };
    EXPECT_EQ(read("-12", kInt4Oid), TValue(std::int64_t{-12}));
    EXPECT_EQ(read("t", kBoolOid), TValue(std::int64_t{1}));
    EXPECT_EQ(read("f", kBoolOid), TValue(std::int64_t{0}));
    EXPECT_EQ(read("2.5", kNumericOid), TValue(2.5));
    // Three characters, a\b, come back as they are: reading does not undo backslash escapes.
    EXPECT_EQ(read("a\\b", kTextOid), TValue(std::string("a\\b")));
    // A time with a zone is read as the local time it shows; the offset is dropped.
    for (const char* text : {"2024-03-01 08:00:00+08", "2024-03-01 08:00:00-05:30"}) {
        EXPECT_EQ(DateTimeToStr(std::get<double>(read(text, kTimestampTzOid))),
                  "2024-03-01 08:00:00")
            << text;
    }
    for (const auto& [text, oid] : {std::pair{"12x", kInt4Oid}, std::pair{"", kFloat8Oid},
                                    std::pair{"not a date", kTimestampOid}}) {
        try {
            read(text, oid);
            // FAIL returns from the test instead of throwing, so the catch below does not swallow
            // it.
            FAIL() << text << " was read";
        } catch (const Exception& e) {
            // The message is held in GBK and converted to match the UTF-8 literal. rfind with
            // position 0 tests only the beginning, leaving the rest of the wording free.
            EXPECT_EQ(gbk::toUtf8(e.Message).rfind("列 C 的值“", 0), 0u) << gbk::toUtf8(e.Message);
        }
    }
}

TEST(PostgresTypes, CopyValuesEscapeWhatEndsAFieldOrARow) {
    std::string row;
    // The empty TValue is the null; the last value is a text that looks like COPY's null marker.
    for (const TValue& v : {TValue{}, TValue(std::string("a\tb\\c\r\nd")), TValue(std::int64_t{7}),
                            TValue(1.5), TValue(std::string("\\N"))}) {
        AppendCopyValue(row, v);
        // The bar only makes the borders visible, since AppendCopyValue adds no separator itself.
        row += '|';
    }
    // Null is written as \N, while the text \N gets its backslash doubled, so the two stay
    // distinct. Raw tabs and line breaks would otherwise split the field or the row.
    EXPECT_EQ(row, "\\N|a\\tb\\\\c\\r\\nd|7|1.5|\\\\N|");
}
