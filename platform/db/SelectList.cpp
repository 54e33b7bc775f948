/*
 * Works out the names and types of a query's result columns from its text, and maps declared
 * column types to field types. Parser descends recursively over the tokens: for each SELECT it
 * marks the item ranges, reads the FROM clause into a Scope, and only then types the items against
 * it. Scopes are linked to the enclosing query's, so that nested queries can use outer names. An
 * expression that cannot be read costs one column its type, while a failure in the query's
 * structure empties the whole result. The positions pos_ and end_ are shared by the methods, which
 * have to restore them around nested reads.
 */
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include <algorithm>
#include <charconv>

namespace db {

namespace {

// Thrown wherever the text leaves the grammar read here. Item catches it and goes on with a column
// of unknown type; AnalyzeSelectList catches the rest and returns an empty list.
struct ParseError {};

// Each nested query, parenthesis, sign or CASE is one level of the parser's own recursion; past
// kMaxSelectListDepth the reader gives up as on any text it does not read, rather than run out
// of stack.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) {
        if (++depth_ > kMaxSelectListDepth) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back here. It has to balance, as Item catches the error and parsing goes on
            // with the same counter.
            --depth_;
            throw ParseError{};
        }
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// One entry of a FROM clause. A subquery comes with its columns filled in; a table starts as
// pending, and Parser::Columns fills it in or clears known. The fields are mutable because this
// happens during lookups through const scopes.
struct Source {
    std::string alias; // empty when none
    std::string table; // empty for a subquery
    // A table's columns are asked for when an item first needs them (Parser::Columns): a
    // count(1) over a catalog view needs no description of the view.
    mutable std::vector<ResultColumn> columns;
    mutable bool known = true;    // false for a table the database does not have
    mutable bool pending = false; // a table whose columns have not been asked for yet
};

// The names visible in one SELECT. parent leads to the enclosing query's scope, which lives in
// that query's SelectCore call and so outlasts the nested one.
struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
};

bool IsClauseWord(const SqlToken& t) {
    static constexpr std::string_view kWords[] = {
        "WHERE", "GROUP", "HAVING", "ORDER",  "UNION", "INTERSECT", "MINUS", "EXCEPT", "JOIN",
        "LEFT",  "RIGHT", "FULL",   "INNER",  "CROSS", "NATURAL",   "ON",    "USING",  "CONNECT",
        "START", "FOR",   "LIMIT",  "OFFSET", "FETCH", "WINDOW",    "OUTER", "FROM",   "SELECT"};
    // A quoted name is no clause word, so a table or alias written "ORDER" in double quotes
    // remains a name.
    if (t.kind != SqlToken::Kind::Word) {
        return false;
    }
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [&](std::string_view w) { return t.Is(w); });
}

bool IsSetOperator(const SqlToken& t) {
    return t.Is("UNION") || t.Is("INTERSECT") || t.Is("MINUS") || t.Is("EXCEPT");
}

// Words that end an expression rather than name a column alias.
bool IsReservedAfterExpression(const SqlToken& t) {
    // Without this test the last word of "a is null" would be taken for an alias.
    return t.Is("END") || t.Is("NULL") || t.Is("AS") || IsClauseWord(t) || t.Is("AND") ||
           t.Is("OR") || t.Is("NOT") || t.Is("IS") || t.Is("IN") || t.Is("LIKE") ||
           t.Is("BETWEEN") || t.Is("THEN") || t.Is("ELSE") || t.Is("WHEN");
}

bool IsNumeric(TFieldType t) {
    return t == TFieldType::ftInteger || t == TFieldType::ftFloat;
}

ResultColumn Typed(TFieldType type, int size = 0) {
    ResultColumn c;
    c.DataType = type;
    // A size is kept for strings only; other types have 0.
    c.Size = type == TFieldType::ftString ? size : 0;
    return c;
}

// The bytes a value takes as text, for concatenations.
int TextSize(const ResultColumn& c) {
    switch (c.DataType) {
    case TFieldType::ftString:
        return c.Size;
    case TFieldType::ftDateTime:
        return 19;
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
        return 40;
    default:
        return kDefaultStringSize;
    }
}

// The type of a choice between values (nvl, case, union): the first that is known; strings
// take the largest size among the choices.
ResultColumn Choose(const std::vector<ResultColumn>& options) {
    // Starts unknown, so a NULL among the choices is passed over: nvl(null, 'abc') is a string.
    // Without options, or with unknown ones alone, the result stays unknown. The options' names
    // are not carried over.
    ResultColumn result;
    for (const ResultColumn& o : options) {
        if (result.DataType == TFieldType::ftUnknown) {
            result = Typed(o.DataType, o.Size);
        }
    }
    if (result.DataType == TFieldType::ftString) {
        for (const ResultColumn& o : options) {
            // An unknown option counts as 0 here, since TextSize would give it the default size
            // and swamp the others. A number counts with its text size: for 'abc' and a number the
            // result is 40, not 3.
            result.Size =
                std::max(result.Size, o.DataType == TFieldType::ftUnknown ? 0 : TextSize(o));
        }
    } else if (IsNumeric(result.DataType)) {
        // Even a choice among integers is a float, since a later option may have a fraction that
        // the first one does not show.
        result.DataType = TFieldType::ftFloat;
    }
    return result;
}

class Parser {
public:
    Parser(std::string_view sql, const TableColumnsFn& columns)
        : tokens_(TokenizeSql(sql)), columns_(columns) {}

    std::vector<ResultColumn> Statement() {
        std::vector<ResultColumn> result = Query(nullptr);
        // Semicolons may close the statement. Other tokens left over mean that the query was not
        // understood to its end, so no columns are reported.
        while (pos_ < tokens_.size() && tokens_[pos_].IsSymbol(";")) {
            ++pos_;
        }
        if (pos_ != tokens_.size()) {
            throw ParseError{};
        }
        return result;
    }

private:
    const SqlToken& Peek(std::size_t ahead = 0) const {
        // Stands in for the token past the end: an empty symbol that matches no word or symbol the
        // parser asks for, so looking ahead needs no bounds check.
        static const SqlToken end{SqlToken::Kind::Symbol, "", 0};
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end;
    }
    bool AtEnd() const { return pos_ >= tokens_.size(); }
    void Expect(std::string_view symbol) {
        if (!Peek().IsSymbol(symbol)) {
            throw ParseError{};
        }
        ++pos_;
    }
    bool AcceptWord(std::string_view word) {
        if (Peek().Is(word)) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Skips to the next token at parenthesis depth 0 for which stop() holds (or the end, or an
    // unmatched ")").
    template <class Stop> void SkipUntil(Stop stop) {
        int depth = 0;
        while (!AtEnd()) {
            const SqlToken& t = Peek();
            // Tested before the token is consumed, so pos_ stays on the token that stopped the
            // skip. An unmatched ")" belongs to the caller, which expects it after a subquery.
            if (depth == 0 && (t.IsSymbol(")") || stop(t))) {
                return;
            }
            if (t.IsSymbol("(")) {
                ++depth;
            } else if (t.IsSymbol(")")) {
                --depth;
            }
            ++pos_;
        }
    }

    std::vector<ResultColumn> Query(const Scope* outer) {
        // A subquery in FROM, in parentheses or in an expression comes back through here, so this
        // guard bounds the nesting of queries.
        const DepthGuard guard(depth_);
        std::vector<ResultColumn> result = QueryTerm(outer);
        while (IsSetOperator(Peek())) {
            ++pos_;
            AcceptWord("ALL");
            AcceptWord("DISTINCT");
            std::vector<ResultColumn> next = QueryTerm(outer);
            // The parts of a union have to agree in their number of columns, or merging them by
            // position would make no sense.
            if (next.size() != result.size()) {
                throw ParseError{};
            }
            for (std::size_t i = 0; i < result.size(); ++i) {
                ResultColumn merged = Choose({result[i], next[i]});
                // The first query names the columns of a union, and Choose has dropped the name.
                // For "select 'ab' x ... union select 'abcd' y ..." the result is x, a string of
                // size 4.
                merged.Name = result[i].Name;
                result[i] = merged;
            }
        }
        if (Peek().Is("ORDER")) {
            // The sort keys add no columns. The skip also ends at the ")" of an enclosing
            // subquery.
            SkipUntil([](const SqlToken& t) { return t.IsSymbol(";"); });
        }
        return result;
    }

    std::vector<ResultColumn> QueryTerm(const Scope* outer) {
        // A parenthesised query may be one part of a union or the whole query, and may itself hold
        // unions.
        if (Peek().IsSymbol("(")) {
            ++pos_;
            std::vector<ResultColumn> inner = Query(outer);
            Expect(")");
            return inner;
        }
        return SelectCore(outer);
    }

    std::vector<ResultColumn> SelectCore(const Scope* outer) {
        if (!AcceptWord("SELECT")) {
            throw ParseError{};
        }
        if (!AcceptWord("DISTINCT") && !AcceptWord("UNIQUE")) {
            AcceptWord("ALL");
        }

        // The items are read after the FROM clause, which defines the names they use.
        std::vector<std::pair<std::size_t, std::size_t>> items;
        // Cuts the list at commas outside parentheses. With "select" as token 0, "select a, f(b,
        // c) x from t" gives the ranges [1, 2) and [3, 10): the comma between b and c is at depth
        // 1. A FROM inside parentheses, as in extract(year from d), does not end the list either.
        std::size_t start = pos_;
        int depth = 0;
        while (!AtEnd()) {
            const SqlToken& t = Peek();
            if (depth == 0 && (t.Is("FROM") || t.IsSymbol(")") || t.IsSymbol(";") ||
                               IsSetOperator(t) || t.Is("ORDER"))) {
                break;
            }
            if (t.IsSymbol("(")) {
                ++depth;
            } else if (t.IsSymbol(")")) {
                --depth;
            } else if (depth == 0 && t.IsSymbol(",")) {
                items.emplace_back(start, pos_);
                start = pos_ + 1;
            }
            ++pos_;
        }
        items.emplace_back(start, pos_);

        Scope scope;
        // Lets items of this query use columns of the one around it.
        scope.parent = outer;
        if (AcceptWord("FROM")) {
            FromClause(scope);
        }
        // WHERE, GROUP BY, HAVING: their subqueries define no result columns.
        SkipUntil(
            [](const SqlToken& t) { return IsSetOperator(t) || t.Is("ORDER") || t.IsSymbol(";"); });

        // The end of this SELECT. Reading the items goes back in the tokens, and the caller has to
        // continue from here.
        const std::size_t after = pos_;
        std::vector<ResultColumn> result;
        for (auto [b, e] : items) {
            // An empty range comes from a missing item, as in "select from t" or "select a,, b".
            if (b == e) {
                throw ParseError{};
            }
            Item(b, e, scope, result);
        }
        pos_ = after;
        return result;
    }

    void FromClause(Scope& scope) {
        for (;;) {
            scope.sources.push_back(TableRef(scope));
            // ON and USING conditions are skipped; the next source follows a "," or a join.
            SkipUntil([](const SqlToken& t) {
                // ON and USING do not stop the skip, so it runs over the join condition up to the
                // next join, comma or clause. SELECT does not stop it either.
                return t.IsSymbol(",") || t.IsSymbol(";") ||
                       (IsClauseWord(t) && !t.Is("ON") && !t.Is("USING") && !t.Is("SELECT"));
            });
            if (Peek().IsSymbol(",")) {
                ++pos_;
                continue;
            }
            bool join = false;
            // Reads the words of a join up to JOIN: for "left outer join b" it takes LEFT, OUTER
            // and JOIN and stops on b, the next table. When no JOIN follows, as at WHERE, the
            // sources are complete.
            while (Peek().Is("LEFT") || Peek().Is("RIGHT") || Peek().Is("FULL") ||
                   Peek().Is("INNER") || Peek().Is("CROSS") || Peek().Is("NATURAL") ||
                   Peek().Is("OUTER") || Peek().Is("JOIN")) {
                join = join || Peek().Is("JOIN");
                ++pos_;
                if (join) {
                    break;
                }
            }
            if (!join) {
                return;
            }
        }
    }

    Source TableRef(const Scope& scope) {
        Source source;
        if (Peek().IsSymbol("(")) {
            ++pos_;
            // The subquery gets the scope around this query, not this one: it does not see the
            // other sources of the same FROM.
            source.columns = Query(scope.parent);
            Expect(")");
        } else if (Peek().kind == SqlToken::Kind::Word ||
                   Peek().kind == SqlToken::Kind::QuotedName) {
            source.table = TokenName(Peek());
            ++pos_;
            if (Peek().IsSymbol(".") && (Peek(1).kind == SqlToken::Kind::Word ||
                                         Peek(1).kind == SqlToken::Kind::QuotedName)) {
                source.table += "." + TokenName(Peek(1));
                pos_ += 2;
            }
            source.pending = true;
        } else {
            throw ParseError{};
        }
        AcceptWord("AS");
        // The word after a table is its alias unless it begins something else: in "from emp where"
        // WHERE is no alias, in "from emp e" e is.
        if ((Peek().kind == SqlToken::Kind::Word && !IsClauseWord(Peek()) &&
             !IsReservedAfterExpression(Peek())) ||
            Peek().kind == SqlToken::Kind::QuotedName) {
            source.alias = TokenName(Peek());
            ++pos_;
        }
        return source;
    }

    static const Source* FindSource(const Scope& scope, const std::string& qualifier) {
        for (const Source& s : scope.sources) {
            // An alias hides the table's name: after "from emp e" the qualifier emp finds nothing,
            // e does. The first match wins.
            if (!s.alias.empty() ? EqualsNoCase(s.alias, qualifier)
                                 : EqualsNoCase(s.table, qualifier)) {
                return &s;
            }
        }
        return nullptr;
    }

    void Item(std::size_t b, std::size_t e, const Scope& scope, std::vector<ResultColumn>& out) {
        // "*" and "t.*" stand for the columns of the sources; a source of unknown columns
        // leaves the count of the result unknown.
        if (e - b == 1 && tokens_[b].IsSymbol("*")) {
            for (const Source& s : scope.sources) {
                // Unlike an unreadable expression, which still takes one place, a "*" over unknown
                // columns would shift the items after it, so the whole list is given up.
                if (!Columns(s).known) {
                    throw ParseError{};
                }
                out.insert(out.end(), s.columns.begin(), s.columns.end());
            }
            return;
        }
        if (e - b == 3 && tokens_[b + 1].IsSymbol(".") && tokens_[b + 2].IsSymbol("*")) {
            const Source* s = FindSource(scope, TokenName(tokens_[b]));
            if (!s || !Columns(*s).known) {
                throw ParseError{};
            }
            out.insert(out.end(), s->columns.begin(), s->columns.end());
            return;
        }

        std::string alias;
        std::size_t exprEnd = e;
        const SqlToken& last = tokens_[e - 1];
        // A lone word is the column itself, so an alias needs at least two tokens. Without AS the
        // token before it also has to be one that can close an expression: in "a + b" and "t.b"
        // the symbol before b keeps it in the expression, in "f(a) b" the ")" makes it the alias.
        if (e - b >= 2 &&
            (last.kind == SqlToken::Kind::QuotedName ||
             (last.kind == SqlToken::Kind::Word && !IsReservedAfterExpression(last)))) {
            const SqlToken& before = tokens_[e - 2];
            if (before.Is("AS")) {
                alias = TokenName(last);
                exprEnd = e - 2;
            } else if (before.IsSymbol(")") || before.kind == SqlToken::Kind::String ||
                       before.kind == SqlToken::Kind::Number ||
                       before.kind == SqlToken::Kind::QuotedName ||
                       (before.kind == SqlToken::Kind::Word &&
                        !IsReservedAfterExpression(before))) {
                alias = TokenName(last);
                exprEnd = e - 1;
            }
        }

        ResultColumn column;
        const std::size_t saved = pos_;
        // Reads the expression in place, bounded by end_, and puts pos_ back afterwards. For
        // "price * 2 total" the range ends before total, and the column becomes a float named
        // total.
        pos_ = b;
        end_ = exprEnd;
        try {
            column = Expression(scope);
            // Tokens left over, as in "a = b" where "=" is not read, mean that the type found
            // covers just a part of the item.
            if (pos_ != exprEnd) {
                column = ResultColumn{};
            }
        } catch (const ParseError&) {
            column = ResultColumn{};
        }
        end_ = tokens_.size();
        pos_ = saved;
        if (!alias.empty()) {
            column.Name = alias;
        }
        out.push_back(column);
    }

    // Expressions, within [pos_, end_).
    bool InExpr() const { return pos_ < end_; }
    const SqlToken& Cur() const {
        // Running off the end of the item is an error, so an incomplete expression cannot read
        // into the next item or the FROM clause.
        if (!InExpr()) {
            throw ParseError{};
        }
        return tokens_[pos_];
    }

    ResultColumn Expression(const Scope& scope) {
        // Works from left to right. "||", "+" and "-" share this level, while "*" and "/" are
        // bound tighter by Term.
        ResultColumn left = Term(scope);
        while (InExpr()) {
            const SqlToken& t = Cur();
            if (t.IsSymbol("||")) {
                ++pos_;
                ResultColumn right = Term(scope);
                // Sizes add up, 'ab' || 'cde' being 5 bytes, but stay within kDefaultStringSize.
                left = Typed(TFieldType::ftString,
                             std::min(TextSize(left) + TextSize(right), kDefaultStringSize));
            } else if (t.IsSymbol("+") || t.IsSymbol("-")) {
                const bool minus = t.IsSymbol("-");
                ++pos_;
                ResultColumn right = Term(scope);
                // A date plus or minus something that is not a date stays a date, and so does a
                // number plus a date. The difference of two dates is a number and falls to the
                // last branch.
                if (left.DataType == TFieldType::ftDateTime &&
                    right.DataType != TFieldType::ftDateTime) {
                    left = Typed(TFieldType::ftDateTime);
                } else if (!minus && right.DataType == TFieldType::ftDateTime) {
                    left = Typed(TFieldType::ftDateTime);
                } else {
                    left = Typed(TFieldType::ftFloat);
                }
            } else {
                break;
            }
        }
        return left;
    }

    ResultColumn Term(const Scope& scope) {
        ResultColumn left = Unary(scope);
        while (InExpr() && (Cur().IsSymbol("*") || Cur().IsSymbol("/"))) {
            ++pos_;
            // The right operand is read for its tokens alone; a product or quotient is a float
            // whatever its operands are.
            Unary(scope);
            left = Typed(TFieldType::ftFloat);
        }
        return left;
    }

    ResultColumn Unary(const Scope& scope) {
        if (Cur().IsSymbol("-") || Cur().IsSymbol("+")) {
            // Signs recurse, so a long run such as "- - - 1" counts against the depth limit too.
            const DepthGuard guard(depth_);
            ++pos_;
            ResultColumn v = Unary(scope);
            // A signed number becomes a float; other types, unknown among them, pass through.
            return IsNumeric(v.DataType) ? Typed(TFieldType::ftFloat) : v;
        }
        return Primary(scope);
    }

    ResultColumn Primary(const Scope& scope) {
        const SqlToken& t = Cur();
        switch (t.kind) {
        case SqlToken::Kind::Number:
            ++pos_;
            return Typed(TFieldType::ftFloat);
        case SqlToken::Kind::String:
            ++pos_;
            // A literal's length in bytes; '' is Oracle's NULL but still a one-byte field.
            return Typed(TFieldType::ftString,
                         std::max<int>(1, static_cast<int>(UnquoteString(t.text).size())));
        case SqlToken::Kind::Symbol:
            if (t.IsSymbol("(")) {
                const DepthGuard guard(depth_);
                ++pos_;
                ResultColumn v;
                if (Cur().Is("SELECT")) {
                    // The items of the nested query set end_ and leave it at the end of all
                    // tokens. Without the restore the outer expression would run past its own
                    // item.
                    const std::size_t saveEnd = end_;
                    end_ = tokens_.size();
                    std::vector<ResultColumn> sub = Query(&scope);
                    end_ = saveEnd;
                    // A scalar subquery has the type of its first column. The name is dropped, so
                    // the inner column's name does not become the outer item's.
                    v = sub.empty() ? ResultColumn{} : sub.front();
                    v.Name.clear();
                } else {
                    v = Expression(scope);
                }
                if (!Cur().IsSymbol(")")) {
                    throw ParseError{};
                }
                ++pos_;
                return v;
            }
            throw ParseError{};
        case SqlToken::Kind::QuotedName:
        case SqlToken::Kind::Word:
            break;
        }

        if (t.Is("NULL")) {
            ++pos_;
            // NULL has no type of its own; Choose takes the type from the other choices.
            return ResultColumn{};
        }
        if (t.Is("CASE")) {
            return Case(scope);
        }
        // A typed literal such as date '2024-01-01'. Without a string after it the word is read as
        // a function or column name.
        if ((t.Is("DATE") || t.Is("TIMESTAMP")) && pos_ + 1 < end_ &&
            tokens_[pos_ + 1].kind == SqlToken::Kind::String) {
            pos_ += 2;
            return Typed(TFieldType::ftDateTime);
        }
        // Quoted names are not taken for functions, nor are qualified ones: after "pkg.f" the "("
        // is left over, and Item makes the column unknown.
        if (pos_ + 1 < end_ && tokens_[pos_ + 1].IsSymbol("(") && t.kind == SqlToken::Kind::Word) {
            return Function(scope);
        }

        // A column: name or qualifier.name.
        std::string qualifier, name = TokenName(t);
        ++pos_;
        if (InExpr() && Cur().IsSymbol(".")) {
            ++pos_;
            if (!(Cur().kind == SqlToken::Kind::Word || Cur().kind == SqlToken::Kind::QuotedName)) {
                throw ParseError{};
            }
            qualifier = name;
            name = TokenName(Cur());
            ++pos_;
        }
        ResultColumn c = Resolve(scope, qualifier, name);
        // The name is set even when nothing was found, so an unresolved column still has a name in
        // the result.
        c.Name = name;
        return c;
    }

    ResultColumn Resolve(const Scope& scope, const std::string& qualifier,
                         const std::string& name) const {
        // Searches from the innermost query outwards, so a nested query's own columns hide those
        // around it.
        for (const Scope* s = &scope; s; s = s->parent) {
            if (!qualifier.empty()) {
                if (const Source* src = FindSource(*s, qualifier)) {
                    // The nearest source with this qualifier decides, even when it lacks the
                    // column; outer scopes are not tried after that.
                    return FindColumn(*src, name);
                }
                continue;
            }
            for (const Source& src : s->sources) {
                ResultColumn c = FindColumn(src, name);
                // A column of unknown type counts as not found, and the search goes on with the
                // next source.
                if (c.DataType != TFieldType::ftUnknown) {
                    return c;
                }
            }
        }
        if (qualifier.empty()) {
            // Tried after the sources, so a table column named SYSDATE or ROWNUM takes precedence.
            if (EqualsNoCase(name, "SYSDATE")) {
                return Typed(TFieldType::ftDateTime);
            }
            if (EqualsNoCase(name, "ROWNUM")) {
                return Typed(TFieldType::ftInteger);
            }
        }
        return ResultColumn{};
    }

    // The source, its table's columns read first if they have not been yet.
    const Source& Columns(const Source& source) const {
        if (source.pending) {
            // Cleared before asking, so this source's table is asked for once, whether or not the
            // database has it. The definitions are copied into the source, which does not hold on
            // to the pointer.
            source.pending = false;
            if (const std::vector<TFieldDef>* defs = columns_ ? columns_(source.table) : nullptr) {
                for (const TFieldDef& d : *defs) {
                    ResultColumn c = Typed(d.DataType, d.Size);
                    c.Name = d.Name;
                    source.columns.push_back(c);
                }
            } else {
                // Also reached when no column function was given. columns stays empty, so lookups
                // find nothing and "*" is refused.
                source.known = false;
            }
        }
        return source;
    }

    ResultColumn FindColumn(const Source& src, const std::string& name) const {
        for (const ResultColumn& c : Columns(src).columns) {
            if (EqualsNoCase(c.Name, name)) {
                return c;
            }
        }
        return ResultColumn{};
    }

    ResultColumn Case(const Scope& scope) {
        const DepthGuard guard(depth_);
        ++pos_; // CASE
        std::vector<ResultColumn> results;
        int depth = 0;
        // Conditions are passed token by token and only the expressions after THEN and ELSE are
        // read. "case when a > 1 then 'yes' else 'no' end" yields strings of 3 and 2 bytes and so
        // a string of size 3. Inside parentheses the keywords are ignored, as they belong to
        // something nested.
        while (InExpr()) {
            const SqlToken& t = Cur();
            if (t.IsSymbol("(")) {
                ++depth;
            } else if (t.IsSymbol(")")) {
                --depth;
            } else if (depth == 0 && t.Is("CASE")) {
                // A nested CASE inside a condition: skip it whole.
                Case(scope);
                // The inner call has consumed its own END; advancing again would lose the token
                // after it.
                continue;
            } else if (depth == 0 && (t.Is("THEN") || t.Is("ELSE"))) {
                ++pos_;
                results.push_back(Expression(scope));
                continue;
            } else if (depth == 0 && t.Is("END")) {
                ++pos_;
                return Choose(results);
            }
            ++pos_;
        }
        // The item ended before END.
        throw ParseError{};
    }

    ResultColumn Function(const Scope& scope) {
        const std::string name = UpperAscii(Cur().text);
        // Primary has checked that the next token is "(".
        pos_ += 2; // name (
        std::vector<ResultColumn> args;
        // Gets an entry for each argument, so that its indexes match those of args.
        std::vector<std::string> literalArgs; // the text of string-literal arguments
        if (!Cur().IsSymbol(")")) {
            for (;;) {
                if (Cur().Is("DISTINCT") || Cur().Is("ALL")) {
                    ++pos_;
                }
                if (Cur().IsSymbol("*")) {
                    ++pos_;
                    // The "*" of count(*) has no type but still takes an argument's place.
                    args.push_back(ResultColumn{});
                    literalArgs.emplace_back();
                } else {
                    const bool literal = Cur().kind == SqlToken::Kind::String;
                    const std::string text = literal ? UnquoteString(Cur().text) : std::string();
                    args.push_back(Expression(scope));
                    literalArgs.push_back(text);
                }
                if (Cur().IsSymbol(",")) {
                    ++pos_;
                    continue;
                }
                break;
            }
        }
        if (!Cur().IsSymbol(")")) {
            throw ParseError{};
        }
        ++pos_;
        // An analytic clause: count(1) over (partition by ...)
        if (InExpr() && Cur().Is("OVER")) {
            ++pos_;
            if (!Cur().IsSymbol("(")) {
                throw ParseError{};
            }
            int depth = 0;
            // The first token is "(", so the loop runs until its match. An unclosed clause makes
            // Cur() throw at the end of the item.
            do {
                if (Cur().IsSymbol("(")) {
                    ++depth;
                } else if (Cur().IsSymbol(")")) {
                    --depth;
                }
                ++pos_;
            } while (depth > 0);
        }
        // A missing argument reads as an unknown column instead of an index out of range.
        auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : ResultColumn{}; };

        if (name == "COUNT" || name == "INSTR" || name == "LENGTH" || name == "LENGTHB") {
            return Typed(TFieldType::ftInteger);
        }
        if (name == "SUM" || name == "AVG" || name == "TO_NUMBER" || name == "ABS" ||
            name == "CEIL" || name == "FLOOR" || name == "MOD" || name == "POWER" ||
            name == "SIGN" || name == "STDDEV" || name == "VARIANCE") {
            return Typed(TFieldType::ftFloat);
        }
        if (name == "MIN" || name == "MAX") {
            // Type and size are those of the argument; the name is not, as max(a) is no longer the
            // column a.
            ResultColumn c = arg(0);
            c.Name.clear();
            return c;
        }
        if (name == "NVL" || name == "COALESCE" || name == "IFNULL") {
            return Choose(args);
        }
        if (name == "NVL2") {
            return Choose({arg(1), arg(2)});
        }
        if (name == "DECODE") {
            std::vector<ResultColumn> results;
            // The results are at 2, 4 and so on, and an even count means a default at the end.
            // decode(x, 1, 'a', 2, 'bcd', 'zz') has 6 arguments: 'a' and 'bcd' come from the loop,
            // 'zz' is the default, and the type is a string of 3 bytes.
            for (std::size_t i = 2; i < args.size(); i += 2) {
                results.push_back(args[i]);
            }
            if (args.size() >= 4 && args.size() % 2 == 0) {
                results.push_back(args.back());
            }
            return Choose(results);
        }
        if (name == "TO_DATE" || name == "LAST_DAY" || name == "ADD_MONTHS") {
            return Typed(TFieldType::ftDateTime);
        }
        if (name == "TRUNC" || name == "ROUND") {
            // Dates stay dates, as both functions accept them; an argument of unknown type is
            // taken for a number.
            return Typed(arg(0).DataType == TFieldType::ftDateTime ? TFieldType::ftDateTime
                                                                   : TFieldType::ftFloat);
        }
        if (name == "TO_CHAR") {
            if (args.size() >= 2 && !literalArgs[1].empty()) {
                // A literal format gives the size by its length: 'yyyy-mm-dd' gives 10.
                return Typed(TFieldType::ftString, static_cast<int>(literalArgs[1].size()));
            }
            return Typed(TFieldType::ftString, TextSize(arg(0)));
        }
        if (name == "SUBSTR" || name == "UPPER" || name == "LOWER" || name == "TRIM" ||
            name == "LTRIM" || name == "RTRIM") {
            // Sized by the whole first argument; the length given to SUBSTR does not narrow it.
            return Typed(TFieldType::ftString, TextSize(arg(0)));
        }
        if (name == "LPAD" || name == "RPAD") {
            return Typed(TFieldType::ftString, kDefaultStringSize);
        }
        if (name == "REPLACE" || name == "CONCAT") {
            return Typed(TFieldType::ftString, kDefaultStringSize);
        }
        // An unlisted function leaves the type unknown, but its tokens have been consumed, so the
        // expression around it can still be read.
        return ResultColumn{};
    }

    std::vector<SqlToken> tokens_;
    const TableColumnsFn& columns_;
    std::size_t pos_ = 0;
    // The end of the expression being read. Item sets it before it calls Expression, the way into
    // all the expression methods.
    std::size_t end_ = static_cast<std::size_t>(-1);
    int depth_ = 0;
};

int ParseSize(std::string_view s) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Text that does not start with a number, or a number too large for an int, gives -1, which
    // the callers' tests for a positive size reject. Characters after the digits are ignored.
    return r.ec == std::errc() ? v : -1;
}

} // namespace

std::vector<ResultColumn> AnalyzeSelectList(std::string_view sql, const TableColumnsFn& columns) {
    try {
        Parser parser(sql, columns);
        // Only ParseError is turned into an empty list; an exception from the column function
        // passes through to the caller.
        return parser.Statement();
    } catch (const ParseError&) {
        return {};
    }
}

std::optional<DeclaredType> FieldFromDeclaredType(std::string_view declared) {
    // Split "NAME words (a, b)" into the upper-cased words and the numbers in parentheses.
    std::string words;
    std::vector<int> args;
    std::size_t i = 0;
    // Reads up to the first parenthesis and joins the words by single blanks. What follows the
    // closing parenthesis is ignored: "timestamp(6) with time zone" leaves TIMESTAMP and 6.
    while (i < declared.size() && declared[i] != '(') {
        const char c = declared[i++];
        if (c == ' ' || c == '\t') {
            if (!words.empty() && words.back() != ' ') {
                words += ' ';
            }
        } else {
            words += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    while (!words.empty() && words.back() == ' ') {
        words.pop_back();
    }
    if (i < declared.size()) {
        const std::size_t close = declared.find(')', i);
        // Without a closing parenthesis the rest of the text is taken.
        std::string_view inside = declared.substr(
            i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
        std::size_t start = 0;
        // For "10,2" start goes 0, 3, 5 and the loop ends with 10 and 2. The "<=" lets empty
        // parentheses through once, which adds a single -1.
        while (start <= inside.size()) {
            std::size_t comma = inside.find(',', start);
            if (comma == std::string_view::npos) {
                comma = inside.size();
            }
            std::string_view part = inside.substr(start, comma - start);
            while (!part.empty() && part.front() == ' ') {
                part.remove_prefix(1);
            }
            // "50 BYTE", "50 CHAR": the number counts.
            const std::size_t blank = part.find(' ');
            if (blank != std::string_view::npos) {
                part = part.substr(0, blank);
            }
            args.push_back(ParseSize(part));
            start = comma + 1;
        }
    }
    if (words.empty()) {
        return std::nullopt;
    }
    auto has = [&](std::string_view w) { return words.find(w) != std::string::npos; };
    auto starts = [&](std::string_view w) { return words.rfind(w, 0) == 0; };

    DeclaredType t;
    // The groups are tried in order and the first match decides. CHAR is looked for anywhere in
    // the words, so VARCHAR2 and NCHAR are strings too.
    if (has("CHAR") || has("TEXT") || has("CLOB") || starts("STRING")) {
        t.DataType = TFieldType::ftString;
        // A missing size, or one that is no number as in VARCHAR(MAX), falls back to the default.
        t.Size = !args.empty() && args[0] > 0 ? args[0] : kDefaultStringSize;
        return t;
    }
    if (starts("DATE") || starts("TIMESTAMP") || starts("DATETIME") || starts("TIME")) {
        t.DataType = TFieldType::ftDateTime;
        return t;
    }
    if (has("INT") || words == "SERIAL" || words == "BIGSERIAL" || words == "SMALLSERIAL") {
        t.DataType = TFieldType::ftInteger;
        return t;
    }
    if (starts("NUMBER") || starts("NUMERIC") || starts("DECIMAL")) {
        // NUMBER(p) and NUMBER(p,0) hold whole numbers; past 18 digits they outgrow 64 bits.
        const bool whole =
            !args.empty() && args[0] > 0 && args[0] <= 18 && (args.size() == 1 || args[1] == 0);
        t.DataType = whole ? TFieldType::ftInteger : TFieldType::ftFloat;
        return t;
    }
    if (has("FLOAT") || has("REAL") || has("DOUBLE")) {
        t.DataType = TFieldType::ftFloat;
        return t;
    }
    if (words == "BOOLEAN" || words == "BOOL") {
        t.DataType = TFieldType::ftInteger;
        return t;
    }
    return std::nullopt;
}

} // namespace db
