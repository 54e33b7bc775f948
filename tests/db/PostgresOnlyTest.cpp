// What only the PostgreSQL back end has to get right: the dialect schema it installs over orafce,
// result types from type OIDs, COPY escaping, reconnecting, and the database checks on connect.
// Runs when VELMORA_PG_URL names a server (scripts/pg-cluster start gives one).
#include "platform/data/FieldNames.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Postgres.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "tests/support/Values.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// The test is UTF-8 source; the database holds GBK.

std::string ServerUrl() {
    const char* url = std::getenv("VELMORA_PG_URL");
    // getenv gives null for an unset variable, and a std::string made from null is undefined
    // behaviour. Unset and set-but-empty both come back as "", which SetUp takes as the signal to
    // skip.
    return url ? url : "";
}

// The same server with another database: the URL's path replaced.
std::string UrlOfDatabase(const std::string& url, const std::string& database) {
    const std::size_t slash = url.rfind('/');
    return url.substr(0, slash + 1) + database;
}

// Holds one connection per test, opened in SetUp. The temporary tables and session settings the
// tests make belong to that session, so a test can pick table names without regard to the others.
class PostgresOnly : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test reaches the db pointer
        // while it is still null.
        if (ServerUrl().empty()) {
            GTEST_SKIP() << "VELMORA_PG_URL is not set";
        }
        db = db::OpenPostgres(ServerUrl());
    }

    // Reduces a result to one string for EXPECT_EQ: the first column of a single row. A null shows
    // as "<null>", which differs from an empty text and from the word null that some date cases
    // expect.
    std::string Text(const std::string& sql) {
        const TDataPacket p = db->Query(sql);
        // Another row count becomes text such as "<0 rows>", so a comparison fails with the reason
        // in view instead of indexing a row that is not there.
        if (p.Rows.size() != 1) {
            return "<" + std::to_string(p.Rows.size()) + " rows>";
        }
        return IsNullValue(p.Rows[0][0]) ? "<null>"
                                         : ValueToText(p.Rows[0][0], p.Fields[0].DataType);
    }

    // Shares its name with the namespace. In the tests db-> is this member while db:: still means
    // the namespace, because a name before :: is looked up among namespaces and types alone.
    std::shared_ptr<db::Database> db;
};

// Carries its own SQL quotes, so it is pasted into a call as it stands. ToDate and Shown use the
// same mask, so a date read and shown again comes back in one fixed form.
constexpr const char* kMask = "'yyyy-mm-dd hh24:mi:ss'";

// The text goes between the quotes unescaped, so it must not hold a quote itself.
std::string ToDate(const std::string& text) {
    return "to_date('" + text + "', " + kMask + ")";
}
// Formats on the server, which keeps the expected text independent of the session's date style. A
// null date stays null, hence the nvl around the empty and blank cases.
std::string Shown(const std::string& dateExpr) {
    return "to_char(" + dateExpr + ", " + kMask + ")";
}

TEST_F(PostgresOnly, OracleFunctionsResolveAsOracleHasThem) {
    const struct {
        std::string expr, expected;
    } cases[] = {
        // blanks around the text, unpadded numbers, a leap day, trailing parts left out
        {Shown(ToDate("2024-02-01 00:00:00 ")), "2024-02-01 00:00:00"},
        {Shown(ToDate(" 2024-2-1 0:0:0")), "2024-02-01 00:00:00"},
        {Shown(ToDate("2024-02-29 23:59:59")), "2024-02-29 23:59:59"},
        {Shown(ToDate("2024-3-5")), "2024-03-05 00:00:00"},
        {"nvl(" + Shown(ToDate("")) + ", 'null')", "null"},
        {"nvl(" + Shown(ToDate("   ")) + ", 'null')", "null"},
        // nvl where orafce alone finds no or several candidates
        {"nvl(null, 'x')", "x"},
        {"nvl(cast(null as double precision), 0)", "0"},
        {"nvl(cast(null as numeric), 1)", "1"},
        {G("nvl(cast('a' as varchar(5)), '空')"), "a"},
        {"instr(';' || '1001;1002;', ';1002;')", "6"},
        {"instr(';' || '100;', ';10;')", "0"},
        {"instr('abc', 'c', 1)", "3"},
        {Shown("trunc(" + ToDate("2024-02-01 13:14:15") + ")"), "2024-02-01 00:00:00"},
        {"to_char(" + ToDate("2024-02-01 13:14:15") + ", 'YYYY-MM')", "2024-02"},
        {"count(1)", "1"},
    };
    // The expected instr values are 1-based positions: in ;1001;1002; the text ;1002; starts at 6,
    // and ;100; does not contain ;10;, which gives 0. The delimiters keep a code from matching as
    // part of a longer one. count(1) giving 1 shows that dual has a single row.
    for (const auto& c : cases) {
        EXPECT_EQ(Text("select " + c.expr + " from dual"), c.expected) << c.expr;
    }
}

TEST_F(PostgresOnly, ToDateKeepsTimesInsideADaylightSavingGap) {
    // In this zone the clocks jump from 02:00 to 03:00 on 2024-03-10, so 02:30 does not exist
    // there. A to_date that passed through a time with zone would shift it by an hour.
    db->Execute("set timezone = 'America/New_York'");
    EXPECT_EQ(Text("select " + Shown(ToDate("2024-03-10 02:30:00"))), "2024-03-10 02:30:00");
    db->Execute("reset timezone");
}

TEST_F(PostgresOnly, ToDateRejectsWhatIsNoDate) {
    // A leap February still has no 30th, and hour 24 is refused although PostgreSQL's own
    // timestamp input takes 24:00:00 as the next midnight.
    for (const char* text : {"2024-02-30 00:00:00", "2024-01-01 24:00:00", "abc"}) {
        try {
            db->Query("select " + ToDate(text));
            ADD_FAILURE() << text << " was accepted";
        } catch (const Exception& e) {
            EXPECT_FALSE(e.Message.empty());
        }
    }
}

TEST_F(PostgresOnly, LikeHasNoEscapeCharacterUnlessOneIsGiven) {
    // 擻 is 0x94 0x5C in GBK: its second byte is the backslash, PostgreSQL's default escape.
    db->Execute("create temp table t_like (name varchar(30), code char(6))");
    // The C++ source doubles the backslash; the stored code is a\b, padded with blanks to six
    // characters. That is why the patterns on code end in %.
    db->Execute(G("insert into t_like values ('张擻三', 'a\\b'), ('李四', 'a%b')"));
    const struct {
        const char* condition;
        const char* names;
    } cases[] = {
        {"name like '%' || '张擻' || '%'", "张擻三"},
        {"name not like '%擻%'", "李四"},
        {"name ilike '%擻%'", "张擻三"},
        {"code like 'a\\b%'", "张擻三"},
        {"code like 'a\\%'", "张擻三"},
        {"code like 'a!%b%' escape '!'", "李四"},
        {"code like 'a\\%b%' escape '\\'", "李四"},
        {"(case when code like 'a\\b%' then 1 else 0 end) = 1", "张擻三"},
        {"upper(code) like upper('a\\') || '%' and name is not null", "张擻三"},
        {"name like (select '%' || '擻' || '%') -- a comment\n", "张擻三"},
        {"'ABC' like 'a%'", ""},
    };
    // The pattern a\% tells the two readings apart: with no escape it means a, a backslash and any
    // tail, and finds a\b. With backslash as escape it would mean exactly a% and find neither row.
    // Once escape '\' is written out, a\%b% does mean a literal percent sign and finds a%b.
    for (const auto& c : cases) {
        // string_agg puts the matching names into one sorted string, so a missing or extra row
        // shows up. Over no rows it gives null, which nvl turns into the empty text the last case
        // expects. The condition stands last in the statement, so one ending in a comment hides
        // nothing after it.
        EXPECT_EQ(Text(G((std::string("select nvl(string_agg(name, ',' order by name), '') "
                                      "from t_like where ") +
                          c.condition)
                             .c_str())),
                  G(c.names))
            << c.condition;
    }
    // in the select list, before an alias
    EXPECT_EQ(Text("select code like 'a\\b%' flag from t_like where code like 'a\\b%'"), "1");
}

TEST_F(PostgresOnly, ResultTypesComeFromTheServerAndTheSelectList) {
    // The two numeric columns differ in scale: numeric(10) has no decimals and is expected as an
    // integer field, numeric(10,4) as a float.
    db->Execute(
        "create temp table t_types (s varchar(20), c char(4), i numeric(10), "
        "f numeric(10,4), d timestamp(0), x text, n integer, b bigint, r double precision)");
    // The condition 1=2 returns no rows, so names, types and sizes must come from the description
    // of the result and the select list, not from values.
    const TDataPacket p =
        db->Query(G("select t.*, '            ' as CENTER_NAME, 0.0 as weight1, 7 as Piece1, "
                    "nvl(t.s, '空') as GROUP_CODE from t_types t where 1=2"));
    // A number literal is a number, as Oracle's NUMBER: never an integer field.
    const std::vector<TFieldDef> expected = {
        {"s", TFieldType::ftString, 20},         {"c", TFieldType::ftString, 4},
        {"i", TFieldType::ftInteger, 0},         {"f", TFieldType::ftFloat, 0},
        {"d", TFieldType::ftDateTime, 0},        {"x", TFieldType::ftString, 4000},
        {"n", TFieldType::ftInteger, 0},         {"b", TFieldType::ftInteger, 0},
        {"r", TFieldType::ftFloat, 0},           {"CENTER_NAME", TFieldType::ftString, 12},
        {"weight1", TFieldType::ftFloat, 0},     {"Piece1", TFieldType::ftFloat, 0},
        {"GROUP_CODE", TFieldType::ftString, 0},
    };
    // Stops the test on a mismatch, since the loop below indexes p.Fields by the positions of
    // expected.
    ASSERT_EQ(p.Fields.size(), expected.size());
    EXPECT_TRUE(p.Rows.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(fieldnames::same(p.Fields[i].Name, expected[i].Name)) << p.Fields[i].Name;
        EXPECT_EQ(p.Fields[i].DataType, expected[i].DataType) << expected[i].Name;
        // A size of 0 in the expected list means no exact size is demanded. For a string such as
        // GROUP_CODE, the size must still hold at least 2 bytes, one Chinese character in GBK.
        if (expected[i].Size) {
            EXPECT_EQ(p.Fields[i].Size, expected[i].Size) << expected[i].Name;
        } else if (expected[i].DataType == TFieldType::ftString) {
            EXPECT_GE(p.Fields[i].Size, 2) << expected[i].Name;
        }
    }
}

TEST_F(PostgresOnly, ValuesAreReadIntoTheirTypes) {
    const TDataPacket p = db->Query(
        G("select cast(12 as numeric(10)) as i, cast(2.5 as numeric(10,4)) as f, "
          "to_date('2024-02-01 13:14:15', 'yyyy-mm-dd hh24:mi:ss') as d, '广东中心' as s, "
          "cast(null as integer) as z, 1 = 1 as t, repeat('x', 5000) as long_text"));
    ASSERT_EQ(p.Rows.size(), 1u);
    const TRow& r = p.Rows[0];
    EXPECT_EQ(r[0], TValue(std::int64_t{12}));
    EXPECT_EQ(r[1], TValue(2.5));
    // A date value is held as a double; std::get throws if the column was read as text instead.
    EXPECT_EQ(DateTimeToStr(std::get<double>(r[2])), "2024-02-01 13:14:15");
    EXPECT_EQ(r[3], TValue(G("广东中心")));
    EXPECT_EQ(p.Fields[3].Size, 8); // bytes of GBK
    EXPECT_TRUE(IsNullValue(r[4]));
    // A boolean of the server arrives as the integer 1, not as its text form t.
    EXPECT_EQ(r[5], TValue(std::int64_t{1}));
    // a text longer than the default string size keeps all of it
    EXPECT_EQ(p.Fields[6].Size, 5000);
}

TEST_F(PostgresOnly, ServerErrorsCarryTheServersMessage) {
    try {
        db->Query(G("select * from 网点表"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        // This and the next check need a server that reports its messages in English.
        EXPECT_NE(e.Message.find(G("网点表")), std::string::npos) << e.Message; // bytes unchanged
        EXPECT_NE(e.Message.find("does not exist"), std::string::npos) << e.Message;
    }
    // The extended protocol takes one statement: nothing can ride along after a ";".
    EXPECT_THROW(db->Query("select 1; drop table if exists t_never"), Exception);
}

TEST_F(PostgresOnly, BatchLoadsEveryByteAndNull) {
    db->Execute("create temp table t_batch (s varchar(40), i numeric(10), f numeric(10,2), "
                "d timestamp(0))");
    // The texts hold what COPY's text format gives a meaning: tab parts columns, line ends part
    // rows, and backslash escapes. 擻 adds a backslash as the second byte of a character. Dates go
    // in as text, one of them unpadded, and nulls stand in different columns.
    const std::vector<TRow> rows = {
        {std::string("tab\there"), std::int64_t{1}, 1.25, std::string("2024-02-01 08:00:00")},
        {std::string("cr\r\nlf"), std::int64_t{2}, TValue{}, std::string("2024-2-1 9:00:00")},
        {G("back\\slash 张擻"), TValue{}, -3.5, TValue{}},
    };
    db->ExecuteBatch("insert into t_batch (s, i, f, d) values (?, ?, ?, ?)", rows); // COPY
    db->ExecuteBatch("insert into t_batch select ?, ?, ?, ?", rows);                // prepared
    // Both batches load the same three rows, and an ascending sort puts nulls last, so equal rows
    // lie in pairs: 0 and 1 with the tab, 2 and 3 with the line end, 4 and 5 with the null number.
    // The loop adds k to the start of a pair to check the copy from either path.
    const TDataPacket p = db->Query("select s, i, f, d from t_batch order by i, s");
    ASSERT_EQ(p.Rows.size(), 6u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(p.Rows[k][0], TValue(std::string("tab\there")));
        EXPECT_EQ(p.Rows[k][2], TValue(1.25));
        EXPECT_EQ(p.Rows[2 + k][0], TValue(std::string("cr\r\nlf")));
        EXPECT_TRUE(IsNullValue(p.Rows[2 + k][2]));
        EXPECT_EQ(DateTimeToStr(std::get<double>(p.Rows[2 + k][3])), "2024-02-01 09:00:00");
        EXPECT_EQ(p.Rows[4 + k][0], TValue(G("back\\slash 张擻")));
        EXPECT_TRUE(IsNullValue(p.Rows[4 + k][1]));
    }

    // A row of the wrong width stops the whole batch, whichever path runs it.
    const std::vector<TRow> bad = {{std::string("ok"), std::int64_t{9}, 1.0, TValue{}},
                                   {std::string("short")}};
    EXPECT_THROW(db->ExecuteBatch("insert into t_batch values (?, ?, ?, ?)", bad), Exception);
    EXPECT_THROW(db->ExecuteBatch("insert into t_batch select ?, ?, ?, ?", bad), Exception);
    // The bad batch starts with a complete row, so a count still at 6 shows that this row was not
    // kept either. No transaction may stay open after the failure.
    EXPECT_EQ(Text("select count(1) from t_batch"), "6");
    EXPECT_FALSE(db->InTransaction());

    // Without a column list the values fill the first columns and the rest take their defaults.
    db->Execute("create temp table t_default (a varchar(5), b varchar(5) default 'dflt')");
    db->ExecuteBatch("insert into t_default values (?)", {{std::string("x")}});
    EXPECT_EQ(Text("select a || b from t_default"), "xdflt");
}

TEST_F(PostgresOnly, ApplyUpdatesInsideATransactionUndoesOnlyItsOwnChanges) {
    // Created before Begin, so the final Rollback removes the rows but leaves the table for the
    // last count.
    db->Execute("create temp table t_apply (code varchar(10) primary key, name varchar(20))");
    db->Begin();
    db->Execute("insert into t_apply values ('A', 'kept')");
    const std::vector<TFieldDef> fields = {{"code", TFieldType::ftString, 10},
                                           {"name", TFieldType::ftString, 20}};
    TUpdateRecord insert{TUpdateRecord::Kind::Insert, {}, {std::string("B"), std::string("b")}, {}};
    // Claims the name was "old" while the row holds "kept", so the record no longer fits the row
    // it wants to change.
    TUpdateRecord stale{TUpdateRecord::Kind::Modify,
                        {std::string("A"), std::string("old")},
                        {std::string("A"), std::string("new")},
                        {false, true}};
    try {
        // The insert stands before the stale record, so B has already been applied when the
        // failure comes and must be taken back without ending the caller's transaction.
        db->ApplyUpdates("select * from t_apply", fields, {insert, stale});
        FAIL() << "the stale row was not reported";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("code=A"), std::string::npos) << e.Message;
    }
    EXPECT_TRUE(db->InTransaction());
    // B is gone, while A, written by the caller before the call, is still there. The Rollback that
    // follows then removes A as well.
    EXPECT_EQ(Text("select string_agg(code || '=' || name, ',') from t_apply"), "A=kept");
    db->Rollback();
    EXPECT_EQ(Text("select count(1) from t_apply"), "0");
}

// A write that meets a dropped session fails (it never repeats on its own); the next statement
// gets a new session. A read in that place runs once more (ServerRestartTest).
TEST_F(PostgresOnly, ReconnectsAfterTheServerDroppedTheSession) {
    const std::string pid = Text("select pg_backend_pid()");
    const auto other = db::OpenPostgres(ServerUrl());
    // The second argument makes the server wait up to 10000 ms for the session to end. Without it
    // the call returns once the signal is sent, and the next statement could still find the old
    // session alive.
    other->Query("select pg_terminate_backend(" + pid + ", 10000)");
    try {
        db->Execute("create temporary table t_lost (a integer)");
        FAIL() << "the lost session went unnoticed";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.Kind(), db::DatabaseErrorKind::ConnectionLost) << e.Message;
    }
    // The next statement gets a new session with the dialect selected again.
    EXPECT_EQ(Text("select nvl(null, 'x')"), "x");
    // A different process id proves a new session; the nvl check alone would also pass on the old
    // one.
    EXPECT_NE(Text("select pg_backend_pid()"), pid);
}

TEST_F(PostgresOnly, PasswordsStayOutOfTheUrlAndTheLog) {
    // A writable array, because mkstemp replaces the X's in place. The descriptor is closed at
    // once, as just the file's name is needed.
    char path[] = "/tmp/velmora-pg-log.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("VELMORA_SQL_LOG", path, 1);
    std::string url = ServerUrl();
    const std::size_t at = url.find('@');
    // Needed before the insert, which throws for a position of npos. The URL must name a user
    // without a password, so that user@ becomes user:password@.
    ASSERT_NE(at, std::string::npos);
    url.insert(at, ":s3cret-pw"); // trust authentication ignores it
    {
        const auto withPassword = db::OpenPostgres(url);
        withPassword->Query("select 1");
        EXPECT_EQ(withPassword->Url().find("s3cret-pw"), std::string::npos);
    }
    // The variable belongs to the whole process; left set, it would also reach connections opened
    // by later tests.
    unsetenv("VELMORA_SQL_LOG");
    std::ifstream in(path);
    std::stringstream log;
    log << in.rdbuf();
    std::remove(path);
    // Shows that the log was written at all; in an empty log the missing password would prove
    // nothing.
    EXPECT_NE(log.str().find("select 1"), std::string::npos);
    EXPECT_EQ(log.str().find("s3cret-pw"), std::string::npos);
}

TEST_F(PostgresOnly, NewDatabaseGetsTheDialectAndAWrongEncodingIsRefused) {
    // The process id keeps test runs on one server from using each other's databases. A leftover
    // with the same name is dropped first. These statements cannot run inside a transaction block,
    // so no Begin may come before them.
    const std::string name = "velmora_t" + std::to_string(getpid());
    db->Execute("drop database if exists " + name + "_a");
    db->Execute("drop database if exists " + name + "_u");
    // Without orafce: the first connection installs it and the dialect schema.
    db->Execute("create database " + name +
                "_a template template0 encoding 'SQL_ASCII' lc_collate 'C' lc_ctype 'C'");
    // template0 is needed for an encoding that may differ from the default template's, and the C
    // locale goes with any encoding.
    db->Execute("create database " + name +
                "_u template template0 encoding 'UTF8' "
                "lc_collate 'C' lc_ctype 'C'");
    {
        const auto fresh = db::OpenPostgres(UrlOfDatabase(ServerUrl(), name + "_a"));
        EXPECT_EQ(ValueToText(fresh->Query("select nvl(null, 'x')").Rows.at(0).at(0),
                              TFieldType::ftString),
                  "x");
        // An older schema is installed again.
        fresh->Execute("comment on schema velmora is 'velmora dialect 0'");
        // With the function gone, the nvl query on the next connection can succeed only if the
        // schema really was installed again, not merely found.
        fresh->Execute("drop function velmora.nvl(text, text)");
    }
    {
        const auto again = db::OpenPostgres(UrlOfDatabase(ServerUrl(), name + "_a"));
        EXPECT_NO_THROW(again->Query("select nvl(null, 'x')"));
    }
    try {
        // The refusal has to come from opening the connection itself; no statement is run on it.
        db::OpenPostgres(UrlOfDatabase(ServerUrl(), name + "_u"));
        ADD_FAILURE() << "a UTF8 database was accepted";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("SQL_ASCII"), std::string::npos) << e.Message;
    }
    // force ends sessions still connected to the database, which would otherwise make the drop
    // fail. The fixture's own connection is to another database, so it can do this.
    db->Execute("drop database " + name + "_a with (force)");
    db->Execute("drop database " + name + "_u with (force)");
}

} // namespace
