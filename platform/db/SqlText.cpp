#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <charconv>

namespace db {

namespace {

// ASCII classes, independent of the C locale (which may class GBK bytes as letters or blanks).
bool IsSpace(unsigned char c) {
    // The range from \t to \r also takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsWordByte(unsigned char c) {
    return IsAlnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

} // namespace

// Only a Word can match, so a quoted name "FROM" or a string 'FROM' is not taken for the keyword.
bool SqlToken::Is(std::string_view upperWord) const {
    return kind == Kind::Word && EqualsNoCase(text, upperWord);
}

std::vector<SqlToken> TokenizeSql(std::string_view sql) {
    std::vector<SqlToken> tokens;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        // The loop stops on the line feed itself, which the next round skips as a blank.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            continue;
        }
        const std::size_t start = i;
        SqlToken t;
        t.offset = start;
        if (c == '\'' || c == '"') {
            // A doubled quote continues the literal or name.
            ++i;
            while (i < n) {
                if (sql[i] == static_cast<char>(c)) {
                    // In 'a''b' the quote at offset 2 has a second one behind it, so i jumps to 4
                    // and the token ends after the quote at offset 5, six bytes long.
                    if (i + 1 < n && sql[i + 1] == static_cast<char>(c)) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            t.kind = c == '\'' ? SqlToken::Kind::String : SqlToken::Kind::QuotedName;
        } else if (IsDigit(c) ||
                   (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(sql[i + 1])))) {
            while (i < n && (IsDigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) {
                ++i;
            }
            // An exponent belongs to the number only when a digit follows it: 1e-5 is one token,
            // but 1em gives the number 1 and the word em, because i stays on the e.
            if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < n && (sql[j] == '+' || sql[j] == '-')) {
                    ++j;
                }
                if (j < n && IsDigit(static_cast<unsigned char>(sql[j]))) {
                    i = j;
                    while (i < n && IsDigit(static_cast<unsigned char>(sql[i]))) {
                        ++i;
                    }
                }
            }
            t.kind = SqlToken::Kind::Number;
        } else if (IsWordByte(c)) {
            while (i < n && IsWordByte(static_cast<unsigned char>(sql[i]))) {
                ++i;
            }
            t.kind = SqlToken::Kind::Word;
        } else {
            static constexpr std::string_view kTwoCharacterSymbols[] = {
                "||", "<=", ">=", "<>", "!=", "::"};
            t.kind = SqlToken::Kind::Symbol;
            // One byte is the default, so an unlisted symbol still moves the scan forward. At the
            // end of the text substr yields a single byte, which equals no pair.
            i += 1;
            for (std::string_view op : kTwoCharacterSymbols) {
                if (sql.substr(start, 2) == op) {
                    i = start + 2;
                    break;
                }
            }
        }
        t.text = sql.substr(start, i - start);
        tokens.push_back(t);
    }
    return tokens;
}

// The first byte decides which quote is removed, so this serves strings and quoted names alike.
// Input under two bytes gives an empty result, and without a closing quote the last byte is kept
// as content.
std::string UnquoteString(std::string_view literal) {
    std::string out;
    if (literal.size() < 2) {
        return out;
    }
    const char q = literal.front();
    const std::size_t end = literal.back() == q ? literal.size() - 1 : literal.size();
    out.reserve(end);
    for (std::size_t i = 1; i < end; ++i) {
        out += literal[i];
        // The first quote of a pair has just been copied and the second is stepped over: 'it''s'
        // becomes it's. The bound on end keeps the closing quote from counting as half of a pair.
        if (literal[i] == q && i + 1 < end && literal[i + 1] == q) {
            ++i;
        }
    }
    return out;
}

std::string TokenName(const SqlToken& token) {
    if (token.kind == SqlToken::Kind::QuotedName) {
        return UnquoteString(token.text);
    }
    return std::string(token.text);
}

std::string FirstTableAfterFrom(std::string_view sql) {
    const auto tokens = TokenizeSql(sql);
    // A FROM counts when a SELECT opened the same parenthesis level ("extract(year from d)"
    // does not), and when a name follows it rather than a subquery.
    std::vector<bool> selectAtDepth{false};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.IsSymbol("(")) {
            selectAtDepth.push_back(false);
        } else if (t.IsSymbol(")")) {
            if (selectAtDepth.size() > 1) {
                selectAtDepth.pop_back();
            }
        } else if (t.Is("SELECT")) {
            selectAtDepth.back() = true;
        } else if (t.Is("FROM") && selectAtDepth.back() && i + 1 < tokens.size()) {
            const SqlToken& name = tokens[i + 1];
            if ((name.kind == SqlToken::Kind::Word && !name.Is("SELECT")) ||
                name.kind == SqlToken::Kind::QuotedName) {
                std::string table = TokenName(name);
                if (i + 3 < tokens.size() && tokens[i + 2].IsSymbol(".") &&
                    (tokens[i + 3].kind == SqlToken::Kind::Word ||
                     tokens[i + 3].kind == SqlToken::Kind::QuotedName)) {
                    table += "." + TokenName(tokens[i + 3]);
                }
                return table;
            }
        }
    }
    throw Exception(
        gbk::fromUtf8("命令文字的 FROM 之后没有表名，无法保存修改。请把这条信息告诉管理员。\n") +
        ShortenSql(sql));
}

std::string FirstKeyword(std::string_view sql) {
    // Reads only the head of the text: bulk loads send statements of many kilobytes.
    std::size_t i = 0;
    while (i < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        // Opening parentheses are skipped like blanks, so "(select ..." still gives SELECT.
        if (IsSpace(c) || c == '(') {
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::size_t end = i;
    // The digit test looks at the first byte, not the current one: text starting with a digit
    // gives "", while digits later in the word are accepted. At the end of the text the size check
    // fails first, so sql[i] is not read.
    while (end < sql.size() && IsWordByte(static_cast<unsigned char>(sql[end])) &&
           !IsDigit(static_cast<unsigned char>(sql[i]))) {
        ++end;
    }
    return UpperAscii(sql.substr(i, end - i));
}

bool IsReadOnlySql(std::string_view sql) {
    const std::string first = FirstKeyword(sql);
    if (first != "SELECT" && first != "WITH") {
        return false;
    }
    for (const SqlToken& t : TokenizeSql(sql)) {
        if (t.Is("INSERT") || t.Is("UPDATE") || t.Is("DELETE") || t.Is("MERGE") || t.Is("INTO")) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
    std::vector<std::string> statements;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        std::string_view piece = script.substr(start, end - start);
        // Tokenizing the piece again drops one that holds nothing but blanks and comments.
        if (!TokenizeSql(piece).empty()) {
            statements.emplace_back(piece);
        }
    };
    for (const SqlToken& t : TokenizeSql(script)) {
        if (t.IsSymbol(";")) {
            flush(t.offset);
            start = t.offset + 1;
        }
    }
    // The last statement may lack a semicolon, so the rest of the script is flushed as well.
    flush(script.size());
    // Pieces keep their leading blanks and comments; trim the blanks only.
    for (std::string& s : statements) {
        std::size_t b = 0;
        while (b < s.size() && IsSpace(static_cast<unsigned char>(s[b]))) {
            ++b;
        }
        std::size_t e = s.size();
        while (e > b && IsSpace(static_cast<unsigned char>(s[e - 1]))) {
            --e;
        }
        s = s.substr(b, e - b);
    }
    return statements;
}

std::string ShortenSql(std::string_view sql, std::size_t maxBytes) {
    if (sql.size() <= maxBytes) {
        return std::string(sql);
    }
    std::size_t cut = 0;
    // Walk whole GBK characters so the cut never leaves a lead byte alone.
    for (std::size_t i = 0; i < maxBytes;) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        // A lead byte that ends the text has no partner and counts as a single byte.
        const std::size_t len = (gbk::isLeadByte(c) && i + 1 < sql.size()) ? 2 : 1;
        // With maxBytes 4 and one ASCII letter followed by two double-byte characters, the cut
        // moves to 1, then 3, and stops because the next step would reach 5. The dots are added
        // after the cut, on top of those bytes.
        if (i + len > maxBytes) {
            break;
        }
        i += len;
        cut = i;
    }
    return std::string(sql.substr(0, cut)) + "...";
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return gbk::equalsIgnoreAsciiCase(a, b);
}

bool IsPlainSqlName(std::string_view name) {
    auto part = [](std::string_view p) {
        if (p.empty() || IsDigit(static_cast<unsigned char>(p[0]))) {
            return false;
        }
        for (unsigned char c : p) {
            // Narrower than IsWordByte: bytes of 0x80 and above are refused here.
            if (!(IsAlnum(c) || c == '_' || c == '$' || c == '#')) {
                return false;
            }
        }
        return true;
    };
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return part(name);
    }
    // Only the first dot separates. A second one falls into the right-hand part and fails there,
    // so "a.b.c" is refused, as are ".T" and "T." for their empty part.
    return part(name.substr(0, dot)) && part(name.substr(dot + 1));
}

} // namespace db
