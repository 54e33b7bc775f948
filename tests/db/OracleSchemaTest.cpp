// The Oracle DDL defines what the other servers' scripts define: the same statements as the
// SQLite script once its byte-length qualifiers are read away, so the three cannot drift apart.
// The part after "-- access" (the record of changes) is each server's own trigger language.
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

// The script up to its "-- access" line.
std::string Shared(const std::string& script) {
    const std::size_t access = script.find("\n-- access");
    EXPECT_NE(access, std::string::npos);
    return script.substr(0, access);
}

TEST(OracleSchema, DeclaresTheSqliteTablesWithByteLengths) {
    const std::string oracle = Shared(ReadFile(VELMORA_SCHEMA_DIR "/oracle.sql"));
    const std::string sqlite = Shared(ReadFile(VELMORA_SCHEMA_DIR "/sqlite.sql"));
    // Every string column counts bytes.
    EXPECT_FALSE(std::regex_search(oracle, std::regex("VARCHAR2\\(\\d+\\)")));
    EXPECT_EQ(Tokens(std::regex_replace(oracle, std::regex("(VARCHAR2\\(\\d+) BYTE\\)"), "$1)")),
              Tokens(sqlite));
    // Split where a bulk load splits it.
    EXPECT_NE(oracle.find("\n-- indexes"), std::string::npos);
}

} // namespace
