// The Oracle DDL defines what the other servers' scripts define: the same statements as the
// SQLite script once its byte-length qualifiers are read away, so the three cannot drift apart.
#include "platform/db/SqlText.h"
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The script's tokens, upper-cased, without comments and blanks.
std::vector<std::string> Tokens(const std::string& script) {
    std::vector<std::string> out;
    for (const db::SqlToken& t : db::TokenizeSql(script)) {
        out.push_back(db::UpperAscii(t.text));
    }
    return out;
}

TEST(OracleSchema, DeclaresTheSqliteTablesWithByteLengths) {
    const std::string oracle = ReadFile(VELMORA_SCHEMA_DIR "/oracle.sql");
    const std::string sqlite = ReadFile(VELMORA_SCHEMA_DIR "/sqlite.sql");
    // Every string column counts bytes.
    EXPECT_FALSE(std::regex_search(oracle, std::regex("VARCHAR2\\(\\d+\\)")));
    EXPECT_EQ(Tokens(std::regex_replace(oracle, std::regex("(VARCHAR2\\(\\d+) BYTE\\)"), "$1)")),
              Tokens(sqlite));
    // Split where a bulk load splits it.
    EXPECT_NE(oracle.find("\n-- indexes"), std::string::npos);
}

} // namespace
