/*
 * Rewrites statement texts and recognises a few statement forms, working on the text alone.
 * RewriteLikes and DollarPlaceholders walk the tokens, whose offsets point into the source: they
 * copy the source between the places they change, so the rest keeps its spelling. RewriteLikes
 * relies on LikeRewriter to find where a pattern ends, and leaves that LIKE as it stands when it
 * gets no answer. ReadPlainInsert checks the whole token sequence against one form, while
 * ReadSessionSetting looks at the leading words; both report other statements through their
 * result, as nullopt or Other.
 */
#include "platform/db/PostgresText.h"
#include "platform/db/SqlText.h"
#include <cctype>
#include <string_view>
#include <vector>

namespace db::postgres {

namespace {

// Delimits the pattern of a LIKE by reading operands and operators.
class LikeRewriter {
public:
    // Keeps a reference to the tokens, so the vector has to outlive the reader.
    explicit LikeRewriter(const std::vector<SqlToken>& tokens) : t_(tokens) {}

    // The index of the pattern's last token, for the LIKE at index like; nullopt to leave it.
    std::optional<std::size_t> PatternEnd(std::size_t like) const {
        // Walks the tokens in two states, operand expected or operand just read. In "a like '%' ||
        // b and c", '%' is an operand, "||" asks for another, b is that one, and AND ends the
        // pattern, so the index of b is returned.
        std::size_t i = like + 1;
        // LIKE ANY, ALL and SOME take a set of patterns instead of one operand.
        if (i < t_.size() && (t_[i].Is("ANY") || t_[i].Is("ALL") || t_[i].Is("SOME"))) {
            return std::nullopt;
        }
        bool operand = true; // an operand is expected next
        while (i < t_.size()) {
            const SqlToken& x = t_[i];
            if (operand) {
                if (x.IsSymbol("+") || x.IsSymbol("-")) {
                    // A sign leaves the state as it is: the operand itself is still to come.
                    ++i;
                } else if (x.IsSymbol("(")) {
                    if (!Skip(i, "(", ")")) {
                        return std::nullopt;
                    }
                    operand = false;
                } else if (x.kind != SqlToken::Kind::Symbol) {
                    if (x.Is("CASE")) {
                        if (!Skip(i, "CASE", "END")) {
                            return std::nullopt;
                        }
                    } else if (x.kind == SqlToken::Kind::Word && IsClauseWord(x)) {
                        // A clause word where an operand is due means there is no pattern here
                        // that could be delimited.
                        return std::nullopt;
                    } else {
                        ++i;
                        // a typed literal: date '2024-01-01'
                        if (x.kind == SqlToken::Kind::Word && i < t_.size() &&
                            t_[i].kind == SqlToken::Kind::String) {
                            ++i;
                        }
                    }
                    operand = false;
                } else {
                    return std::nullopt;
                }
                continue;
            }
            // Only a parenthesis right after a non-symbol token is an argument list. The token
            // before exists, since an operand has been read by now.
            if (x.IsSymbol("(") && t_[i - 1].kind != SqlToken::Kind::Symbol) { // a call
                if (!Skip(i, "(", ")")) {
                    return std::nullopt;
                }
            } else if (x.IsSymbol("[")) {
                if (!Skip(i, "[", "]")) {
                    return std::nullopt;
                }
            } else if (x.IsSymbol(".") || x.Is("COLLATE")) {
                // What follows "." or COLLATE belongs to the operand, so the state stays "operand
                // read" and a further ".", "[" or "::" may follow.
                if (++i >= t_.size() || t_[i].kind == SqlToken::Kind::String ||
                    t_[i].kind == SqlToken::Kind::Number) {
                    return std::nullopt;
                }
                ++i;
            } else if (x.IsSymbol("::")) {
                if (++i >= t_.size() || t_[i].kind != SqlToken::Kind::Word) {
                    return std::nullopt;
                }
                ++i;
                // Type names of two words, as in double precision or character varying; a length
                // such as the (10) of varchar(10) may come after them.
                if (i < t_.size() && (t_[i].Is("PRECISION") || t_[i].Is("VARYING"))) {
                    ++i;
                }
                if (i < t_.size() && t_[i].IsSymbol("(") && !Skip(i, "(", ")")) {
                    return std::nullopt;
                }
            } else if (IsBinaryOperator(x)) {
                ++i;
                operand = true;
            } else if (x.kind == SqlToken::Kind::Word || IsEndSymbol(x)) {
                return i - 1; // AND, THEN, ESCAPE, an alias, ")", "=" ...
            } else {
                return std::nullopt; // an operator this reader does not know
            }
        }
        // The text ran out with an operand still due: nothing after LIKE, or a trailing operator
        // as in "like 'a' ||".
        if (operand) {
            return std::nullopt;
        }
        return t_.size() - 1;
    }

private:
    // Moves i past the group that opens at i; false when it never closes.
    bool Skip(std::size_t& i, std::string_view open, std::string_view close) const {
        // Expects i on the opening token. Nested groups are counted, so for "(a, (b))" depth goes
        // 1, 2, 1, 0 and i ends behind the outer parenthesis. On false i stands at the end of the
        // tokens, and the callers give up.
        int depth = 0;
        for (; i < t_.size(); ++i) {
            const bool word = open.front() != '(' && open.front() != '[';
            if (word ? t_[i].Is(open) : t_[i].IsSymbol(open)) {
                ++depth;
            } else if ((word ? t_[i].Is(close) : t_[i].IsSymbol(close)) && --depth == 0) {
                ++i;
                return true;
            }
        }
        return false;
    }
    static bool IsBinaryOperator(const SqlToken& x) {
        // Operators that continue the pattern: each calls for another operand on its right.
        for (std::string_view op : {"||", "+", "-", "*", "/", "%", "^"}) {
            if (x.IsSymbol(op)) {
                return true;
            }
        }
        return false;
    }
    static bool IsEndSymbol(const SqlToken& x) {
        // LIKE binds tighter than the comparisons, so in "a like b = c" the pattern is b alone.
        for (std::string_view op : {")", ",", ";", "=", "<", ">", "<=", ">=", "<>", "!="}) {
            if (x.IsSymbol(op)) {
                return true;
            }
        }
        return false;
    }
    static bool IsClauseWord(const SqlToken& x) {
        // Looked at only where an operand is due; once an operand has been read, a word other than
        // COLLATE ends the pattern whatever it is.
        for (std::string_view w : {"AND", "OR", "NOT", "ESCAPE", "THEN", "ELSE", "WHEN", "END",
                                   "FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION"}) {
            if (x.Is(w)) {
                return true;
            }
        }
        return false;
    }

    const std::vector<SqlToken>& t_;
};

} // namespace

std::string RewriteLikes(const std::string& sql) {
    // A cheap way out before tokenizing. ILIKE contains LIKE, so one search covers both; a hit
    // inside a string or a name is sorted out by the tokens below.
    if (UpperAscii(sql).find("LIKE") == std::string::npos) {
        return sql;
    }
    const std::vector<SqlToken> tokens = TokenizeSql(sql);
    const LikeRewriter reader(tokens);
    std::string out;
    // The offset in sql up to which the text has been dealt with; a LIKE that is skipped below
    // leaves it alone, so its text goes out with the next copy.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool like = tokens[i].Is("LIKE");
        if (!like && !tokens[i].Is("ILIKE")) {
            continue;
        }
        const std::optional<std::size_t> last = reader.PatternEnd(i);
        if (!last || (*last + 1 < tokens.size() && tokens[*last + 1].Is("ESCAPE"))) {
            continue;
        }
        // The byte just behind the pattern's last token. Blanks after the pattern stay outside
        // what is added here.
        const std::size_t end = tokens[*last].offset + tokens[*last].text.size();
        if (!like) {
            out.append(sql, copied, end - copied);
            out += " escape ''";
            copied = end;
            continue;
        }
        // The operator binds its left operand as LIKE does; the pattern goes in parentheses, as
        // the operator binds tighter than LIKE on its right.
        const bool negated = i > 0 && tokens[i - 1].Is("NOT");
        // With NOT the replacement starts at that word, as the negated operator stands for both:
        // "a not like b" becomes "a", kNotLikeOperator and "(b)".
        const std::size_t from = tokens[negated ? i - 1 : i].offset;
        out.append(sql, copied, from - copied);
        out += negated ? kNotLikeOperator : kLikeOperator;
        out += " (";
        // The token after LIKE exists, because PatternEnd has read at least one operand there.
        const std::size_t pattern = tokens[i + 1].offset;
        out.append(sql, pattern, end - pattern);
        out += ")";
        copied = end;
    }
    out.append(sql, copied, std::string::npos);
    return out;
}

std::string DollarPlaceholders(const std::string& sql, int& params) {
    std::string out;
    std::size_t copied = 0;
    // Counts from zero whatever the caller passed in. "a = ? and b = ?" gives "a = $1 and b = $2"
    // with params 2; a "?" within a string is part of that string's token and stays.
    params = 0;
    for (const SqlToken& t : TokenizeSql(sql)) {
        if (!t.IsSymbol("?")) {
            continue;
        }
        out.append(sql, copied, t.offset - copied);
        out += "$" + std::to_string(++params);
        copied = t.offset + 1;
    }
    out.append(sql, copied, std::string::npos);
    return out;
}

std::optional<PlainInsert> ReadPlainInsert(const std::string& sql) {
    const std::vector<SqlToken> t = TokenizeSql(sql);
    // Gives nullptr past the last token, so each step tests at() before it reads t[i], and a
    // statement cut short ends in nullopt.
    auto at = [&](std::size_t k) -> const SqlToken* { return k < t.size() ? &t[k] : nullptr; };
    auto isName = [](const SqlToken* tok) {
        return tok && (tok->kind == SqlToken::Kind::QuotedName ||
                       (tok->kind == SqlToken::Kind::Word && IsPlainSqlName(tok->text)));
    };
    // A token at index 1 implies one at index 0, which makes both reads valid.
    if (!at(1) || !t[0].Is("INSERT") || !t[1].Is("INTO") || !isName(at(2))) {
        return std::nullopt;
    }
    PlainInsert insert;
    std::size_t i = 2;
    insert.table = std::string(t[i++].text);
    if (at(i) && t[i].IsSymbol(".") && isName(at(i + 1))) {
        insert.table += "." + std::string(t[i + 1].text);
        i += 2;
    }
    if (at(i) && t[i].IsSymbol("(")) {
        for (++i;; ++i) { // name, then "," or ")"
            if (!isName(at(i))) {
                return std::nullopt;
            }
            // Names are joined with ", " whatever blanks the statement had: "(a,b)" is kept as "a,
            // b".
            insert.columns += (insert.columns.empty() ? "" : ", ") + std::string(t[i++].text);
            if (at(i) && t[i].IsSymbol(")")) {
                break;
            }
            if (!at(i) || !t[i].IsSymbol(",")) {
                return std::nullopt;
            }
        }
        ++i;
    }
    if (!at(i) || !t[i].Is("VALUES") || !at(i + 1) || !t[i + 1].IsSymbol("(")) {
        return std::nullopt;
    }
    // Values other than a bare "?" are refused, so params is also the number of values in the row.
    // "values (?, ?)" counts 2, "values (?, 1)" gives nullopt.
    for (i += 2;; ++i) { // "?", then "," or ")"
        if (!at(i) || !t[i].IsSymbol("?")) {
            return std::nullopt;
        }
        ++insert.params;
        ++i;
        if (at(i) && t[i].IsSymbol(")")) {
            break;
        }
        if (!at(i) || !t[i].IsSymbol(",")) {
            return std::nullopt;
        }
    }
    ++i;
    if (at(i) && t[i].IsSymbol(";")) {
        ++i;
    }
    // Tokens left over, such as a second row or a RETURNING clause, mean that the statement does
    // more than a plain insert.
    if (i != t.size()) {
        return std::nullopt;
    }
    return insert;
}

namespace {

// The next word (letters, digits, "_") after blanks, lower case; pos moves past it.
std::string NextWord(std::string_view sql, std::size_t& pos) {
    // The casts to unsigned char matter: the character functions are undefined for negative
    // values, which bytes above 127 are where char is signed. When no word character follows the
    // blanks the result is empty.
    while (pos < sql.size() && std::isspace(static_cast<unsigned char>(sql[pos]))) {
        ++pos;
    }
    std::string word;
    while (pos < sql.size() &&
           (std::isalnum(static_cast<unsigned char>(sql[pos])) || sql[pos] == '_')) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[pos++])));
    }
    return word;
}

} // namespace

SessionSetting ReadSessionSetting(std::string_view sql) {
    SessionSetting setting;
    std::size_t pos = 0;
    const std::string first = NextWord(sql, pos);
    if (first == "begin" || (first == "start" && NextWord(sql, pos) == "transaction")) {
        setting.Kind = SessionSetting::Begin;
        // For a begin, Local holds the statement itself, unchanged.
        setting.Local = std::string(sql);
        return setting;
    }
    if (first == "reset") {
        setting.Name = NextWord(sql, pos);
        if (!setting.Name.empty()) {
            setting.Kind = SessionSetting::Reset;
        }
        return setting;
    }
    if (first != "set") {
        return setting;
    }
    // Marks where the text for Local starts: behind "set", or behind "session" when that is there.
    // "SET SESSION Work_Mem = '4MB'" gives Name "work_mem" and Local "set local Work_Mem = '4MB'".
    std::size_t rest = pos;
    std::string name = NextWord(sql, pos);
    if (name == "session") {
        rest = pos;
        name = NextWord(sql, pos);
        if (name == "authorization" || name == "characteristics") {
            return setting;
        }
    }
    if (name.empty() || name == "local" || name == "transaction" || name == "constraints" ||
        name == "role") {
        return setting;
    }
    if (name == "time") {
        // Looks ahead on a copy of the position. Only Name becomes "timezone"; Local keeps the
        // "time zone" spelling, being cut from the source at rest.
        std::size_t after = pos;
        if (NextWord(sql, after) == "zone") {
            name = "timezone";
        }
    }
    setting.Kind = SessionSetting::Set;
    setting.Name = name;
    setting.Local = "set local" + std::string(sql.substr(rest));
    return setting;
}

} // namespace db::postgres
