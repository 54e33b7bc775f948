// The ODBC back end's pieces that need no server: connection strings, masked passwords, the
// servers it speaks to, the fields a driver's column descriptions give; and a refused or failed
// connection never shows the password.
#include "platform/db/Database.h"
#include "platform/db/OdbcText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

using namespace db;
using namespace db::odbc;

namespace {

// A bare name is prefixed with DSN=, while a target that already has attributes is kept as it
// stands. The added password is wrapped in braces so that a semicolon inside it does not end the
// value, and a closing brace is doubled: p}w;x becomes {p}}w;x}. A target that already ends in a
// semicolon gets no second one.
TEST(OdbcConnectionString, NamesTheDataSourceOrKeepsTheStringAndAddsAPassword) {
    struct Case {
        const char* target;
        std::optional<std::string> password;
        const char* expected;
    };
    const Case cases[] = {
        {"velmora", std::nullopt, "DSN=velmora"},
        {"velmora", "p}w;x", "DSN=velmora;PWD={p}}w;x}"},
        {"Driver=PostgreSQL ANSI;Server=h;", "s", "Driver=PostgreSQL ANSI;Server=h;PWD={s}"},
        {"DSN=ora;Pwd=own", "s", "DSN=ora;Pwd=own"}, // the string's own password wins
        {"DSN=ora;PASSWORD=own", "s", "DSN=ora;PASSWORD=own"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectionString(c.target, c.password), c.expected) << c.target;
    }
    // With no target there is nothing to connect to, so the call throws instead of returning an
    // empty DSN=.
    EXPECT_THROW(ConnectionString("", std::nullopt), Exception);
}

TEST(OdbcMaskSecrets, HidesEveryPasswordValue) {
    // The rows fix where a value ends. In {a;b}}c} neither the semicolon nor the doubled brace
    // closes it, so the whole value becomes *** and Port=1 survives. A line break also ends a
    // value, and a space before the equals sign does not hide the attribute.
    const std::pair<const char*, const char*> cases[] = {
        {"Driver=X;PWD=secret;UID=u", "Driver=X;PWD=***;UID=u"},
        {"odbc:DSN=x;pwd={a;b}}c};Port=1", "odbc:DSN=x;pwd=***;Port=1"},
        {"Password = abc", "Password =***"},
        {"DSN=x;PWD=a\nPWD=b", "DSN=x;PWD=***\nPWD=***"},
        {"DSN=x;UIDPWD=a", "DSN=x;UIDPWD=a"}, // not an attribute of that name
        {"DSN=velmora", "DSN=velmora"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(MaskSecrets(text), masked) << text;
    }
}

TEST(OdbcDialect, FollowsTheServersName) {
    EXPECT_EQ(DialectOf("Oracle"), Dialect::Oracle);
    EXPECT_EQ(DialectOf("PostgreSQL"), Dialect::Postgres);
    // An unrecognised or empty name gives nullopt, not a default dialect.
    EXPECT_EQ(DialectOf("Microsoft SQL Server"), std::nullopt);
    EXPECT_EQ(DialectOf(""), std::nullopt);
}

TEST(OdbcTypeOf, MapsTheDriversDescriptions) {
    struct Case {
        ColumnDescription column;
        TFieldType type;
        int size;
        bool open;
    };
    // Size decides between bounded and open text: 4000 is kept as the field size, while 8190 and 0
    // both give size 0 and open. Among decimals, 10 digits without a scale give an integer, but a
    // scale of 4 or a precision of 38 gives a float.
    const Case cases[] = {
        {{SQL_VARCHAR, 50, 0}, TFieldType::ftString, 50, false},
        {{SQL_LONGVARCHAR, 4000, 0}, TFieldType::ftString, 4000, false}, // varchar(4000)
        {{SQL_LONGVARCHAR, 8190, 0}, TFieldType::ftString, 0, true},     // text, a literal
        {{SQL_VARCHAR, 0, 0}, TFieldType::ftString, 0, true},
        {{SQL_DECIMAL, 10, 0}, TFieldType::ftInteger, 0, false}, // NUMBER(10)
        {{SQL_NUMERIC, 10, 4}, TFieldType::ftFloat, 0, false},
        {{SQL_DECIMAL, 38, 0}, TFieldType::ftFloat, 0, true}, // NUMBER without precision
        {{SQL_BIGINT, 19, 0}, TFieldType::ftInteger, 0, false},
        {{SQL_DOUBLE, 15, 0}, TFieldType::ftFloat, 0, false},
        {{SQL_TYPE_TIMESTAMP, 19, 0}, TFieldType::ftDateTime, 0, false},
    };
    for (const Case& c : cases) {
        const postgres::ColumnType t = TypeOf(c.column);
        EXPECT_EQ(t.type, c.type) << c.column.SqlType << " " << c.column.Size;
        EXPECT_EQ(t.size, c.size) << c.column.SqlType << " " << c.column.Size;
        // Size 0 alone does not mean open, since the integer and date rows have it too, so IsOpen
        // is checked separately.
        EXPECT_EQ(IsOpen(c.column), c.open) << c.column.SqlType << " " << c.column.Size;
    }
}

TEST(OdbcOpen, NeverShowsThePassword) {
    // In the URL it is refused before anything is sent.
    try {
        OpenDatabase("odbc:DSN=velmora;PWD=hunter2");
        FAIL() << "a password in the URL was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message.find("hunter2"), std::string::npos) << e.Message;
    }
    // From the environment, it stays out of a failed connection's message.
    ::setenv("VELMORA_ODBC_PASSWORD", "hunter2", 1);
    // Neither target needs a server: one names a missing data source, the other points at port 1
    // of this machine.
    for (const char* url : {"odbc:velmora_no_such_source",
                            "odbc:Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=1"}) {
        try {
            OpenDatabase(url);
            FAIL() << url << " connected";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message.find("hunter2"), std::string::npos) << e.Message;
            // The URL holds no password, so it must appear in full; without this check an empty
            // message would pass.
            EXPECT_NE(e.Message.find(url), std::string::npos) << e.Message;
        }
    }
    ::unsetenv("VELMORA_ODBC_PASSWORD");
}

TEST(OdbcOpen, RefusesAServerWhoseSqlItDoesNotSpeak) {
    // Debian's SQLite driver (libsqliteodbc) stands for any other server.
    const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!std::filesystem::exists(driver)) {
        GTEST_SKIP() << driver << " is not installed";
    }
    // The process id keeps test runs going on at the same time from sharing one file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("velmora-odbc-other-" + std::to_string(::getpid()));
    try {
        OpenDatabase("odbc:Driver=" + std::string(driver) + ";Database=" + file.string());
        FAIL() << "an SQLite server was accepted";
    } catch (const Exception& e) {
        // The message is converted to UTF-8 for readable output, but the Chinese phrase below is
        // searched for in the unconverted bytes, so that literal must be compiled in the message's
        // own encoding.
        const std::string text = gbk::toUtf8(e.Message);
        EXPECT_NE(text.find("SQLite"), std::string::npos) << text;
        EXPECT_NE(e.Message.find("请把数据源指向 Oracle 或 PostgreSQL"), std::string::npos) << text;
    }
    // Removing a file that was never created is not an error here.
    std::filesystem::remove(file);
}

} // namespace
