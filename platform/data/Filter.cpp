/*
 * Turns the text of a row filter into a tree of comparisons and decides with it which rows pass.
 * Construction parses the text, Bind looks up the field names and converts the literals, and
 * Matches walks the tree for one row. Bind has to run before Matches, because until then field
 * operands have no index and literals no value. Blank text leaves no tree, and then every row
 * passes. Text that cannot be read, unknown fields and unsuitable literals raise an Exception that
 * quotes the filter.
 */
#include "platform/data/Filter.h"

#include "platform/data/FieldNames.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge, IsNull, NotNull, And, Or, Not };

// An operand: a field (name, bound to its index) or a literal (its text as written, and the
// value it takes for the field it is compared with).
struct Operand {
    bool isField = false;
    std::string name; // field name, or the literal's text
    // Tells '12' from 12: bindLiteral converts quoted text to the field's own type, while a bare
    // number stays a number unless the field is a string.
    bool quoted = false;
    // Stays -1 until bindField finds the name; eval uses it as an index without checking.
    int field = -1;
    TValue value;
};

// The text comes without its quotes or brackets, and pos is the zero-based byte offset where the
// token starts.
struct Token {
    enum Kind { End, Name, Text, Number, Symbol } kind = End;
    std::string text;
    std::size_t pos = 0;
};

} // namespace

// A chain of "and" or of "or" is one node with a list of terms, so that a long chain makes the
// tree no deeper; only parentheses and "not" do, up to kMaxFilterDepth.
struct TRowFilter::Node {
    Op op = Op::Eq;
    Operand left, right;                      // of a comparison
    std::vector<std::unique_ptr<Node>> terms; // of and, or (two or more), not (one)
};

namespace {
// Bounds the recursion of the parser, and with it that of bindNode and eval, which go as deep as
// the tree.
constexpr int kMaxFilterDepth = 100;
} // namespace

namespace {

// Recursive descent with one token of lookahead: "or" binds loosest, then "and", then "not", then
// a comparison. So a = 1 or b = 2 and c = 3 becomes an Or of a = 1 and an And of the other two.
// The parser keeps only a reference to the text, which must outlive it.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) { Advance(); }

    std::unique_ptr<TRowFilter::Node> Parse() {
        auto node = ParseOr();
        // ParseOr stops at the first token it cannot use. Without this check a = 1 b would be
        // accepted and its tail ignored.
        if (tok_.kind != Token::End) {
            Fail(gbk::fromUtf8("多出了“") + tok_.text + gbk::fromUtf8("”"));
        }
        return node;
    }

private:
    using NodePtr = std::unique_ptr<TRowFilter::Node>;

    [[noreturn]] void Fail(const std::string& why) const {
        throw Exception(gbk::fromUtf8("无法读取筛选条件“") + s_ + gbk::fromUtf8("”：第 ") +
                        std::to_string(tok_.pos + 1) + gbk::fromUtf8(" 个字符处") + why +
                        gbk::fromUtf8("。请检查筛选条件的写法。"));
    }

    bool Keyword(const char* word) const {
        return tok_.kind == Token::Name && fieldnames::same(tok_.text, word);
    }

    // Replaces tok_ with the token that starts at or after pos_ and leaves pos_ just behind it. At
    // the end of the text it gives End however often it is called.
    void Advance() {
        std::size_t i = pos_;
        // The cast matters: bytes from 0x80 up may be negative as char, which isspace does not
        // accept.
        while (i < s_.size() && std::isspace(static_cast<unsigned char>(s_[i]))) {
            ++i;
        }
        // The position is set before the token is scanned, so a Fail on the way points at the
        // token's start.
        tok_ = Token{};
        tok_.pos = i;
        if (i >= s_.size()) {
            pos_ = i;
            return;
        }
        unsigned char c = static_cast<unsigned char>(s_[i]);
        if (c == '\'') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= s_.size()) {
                    pos_ = i;
                    Fail(gbk::fromUtf8("的文字缺少结尾的引号"));
                }
                if (s_[i] == '\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (i + 1 < s_.size() && s_[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s_[i++];
            }
            tok_.kind = Token::Text;
            tok_.text = std::move(text);
        } else if (c == '[') {
            std::size_t close = s_.find(']', i);
            if (close == std::string::npos) {
                Fail(gbk::fromUtf8("的字段名缺少结尾的“]”"));
            }
            tok_.kind = Token::Name;
            tok_.text = s_.substr(i + 1, close - i - 1);
            // A minus belongs to the number when a digit or a point follows, as the grammar has no
            // subtraction: a=-5 reads as a, = and -5.
            i = close + 1;
        } else if (std::isdigit(c) || c == '.' ||
                   (c == '-' && i + 1 < s_.size() &&
                    (std::isdigit(static_cast<unsigned char>(s_[i + 1])) || s_[i + 1] == '.'))) {
            std::size_t start = i++;
            // A sign is taken only right after e, so 1e-5 is one token. The form is not checked
            // here: 1.2.3 is also one token, left for bindLiteral to convert.
            while (i < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[i])) || s_[i] == '.' ||
                    s_[i] == 'e' || s_[i] == 'E' ||
                    ((s_[i] == '-' || s_[i] == '+') && (s_[i - 1] == 'e' || s_[i - 1] == 'E')))) {
                ++i;
            }
            tok_.kind = Token::Number;
            tok_.text = s_.substr(start, i - start);
        } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
            std::size_t start = i;
            while (i < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i])) ||
                                     s_[i] == '_' || static_cast<unsigned char>(s_[i]) >= 0x80)) {
                ++i;
            }
            tok_.kind = Token::Name;
            tok_.text = s_.substr(start, i - start);
        } else {
            // Two-character symbols must stand before their one-character beginnings, or <= would
            // be read as < followed by =.
            static const char* const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")"};
            for (const char* sym : symbols) {
                std::size_t n = std::char_traits<char>::length(sym);
                if (s_.compare(i, n, sym) == 0) {
                    tok_.kind = Token::Symbol;
                    tok_.text = sym;
                    i += n;
                    break;
                }
            }
            if (tok_.kind != Token::Symbol) {
                pos_ = i;
                tok_.text = std::string(1, s_[i]);
                Fail(gbk::fromUtf8("多出了“") + tok_.text + gbk::fromUtf8("”"));
            }
        }
        pos_ = i;
    }

    // Terms joined by the keyword: the term itself when there is only one.
    template <class Term> NodePtr Chain(Op op, const char* keyword, Term term) {
        // A lone term is returned unwrapped, so And and Or nodes hold at least two terms; a and b
        // and c gives one node with three.
        NodePtr first = (this->*term)();
        if (!Keyword(keyword)) {
            return first;
        }
        auto n = std::make_unique<TRowFilter::Node>();
        n->op = op;
        n->terms.push_back(std::move(first));
        while (Keyword(keyword)) {
            Advance();
            n->terms.push_back((this->*term)());
        }
        return n;
    }

    NodePtr ParseOr() { return Chain(Op::Or, "or", &Parser::ParseAnd); }
    NodePtr ParseAnd() { return Chain(Op::And, "and", &Parser::ParseNot); }

    // A "not" or a parenthesis nests one level deeper.
    void Nest() {
        // Levels are counted while open, so side by side groups such as (a = 1) and (b = 2) reach
        // only depth 1. The hundredth level still parses, the next one fails.
        if (++depth_ > kMaxFilterDepth) {
            Fail(gbk::fromUtf8("括号和“not”嵌套超过 ") + std::to_string(kMaxFilterDepth) +
                 gbk::fromUtf8(" 层；请去掉多余的括号"));
        }
    }

    NodePtr ParseNot() {
        if (Keyword("not")) {
            // Called before Advance so that the error points at the "not" itself.
            Nest();
            Advance();
            auto n = std::make_unique<TRowFilter::Node>();
            n->op = Op::Not;
            // The operand is another ParseNot, not a whole "and" chain: not a = 1 and b = 2
            // negates only the first comparison.
            n->terms.push_back(ParseNot());
            --depth_;
            return n;
        }
        if (tok_.kind == Token::Symbol && tok_.text == "(") {
            Nest();
            Advance();
            NodePtr inner = ParseOr();
            --depth_;
            if (!(tok_.kind == Token::Symbol && tok_.text == ")")) {
                Fail(gbk::fromUtf8("缺少“)”"));
            }
            Advance();
            // Parentheses leave no node of their own; they only shape the tree.
            return inner;
        }
        return ParseComparison();
    }

    Operand ParseOperand() {
        Operand o;
        switch (tok_.kind) {
        case Token::Name:
            o.isField = true;
            o.name = tok_.text;
            break;
        case Token::Text:
            o.name = tok_.text;
            o.quoted = true;
            break;
        case Token::Number:
            o.name = tok_.text;
            break;
        default:
            Fail(tok_.kind == Token::End
                     ? gbk::fromUtf8("缺少字段或值")
                     : gbk::fromUtf8("多出了“") + tok_.text + gbk::fromUtf8("”"));
        }
        Advance();
        return o;
    }

    NodePtr ParseComparison() {
        auto n = std::make_unique<TRowFilter::Node>();
        n->left = ParseOperand();
        if (Keyword("is")) {
            Advance();
            n->op = Op::IsNull;
            if (Keyword("not")) {
                Advance();
                n->op = Op::NotNull;
            }
            if (!Keyword("null")) {
                Fail(gbk::fromUtf8("应是 null"));
            }
            Advance();
        } else {
            if (tok_.kind != Token::Symbol) {
                Fail(gbk::fromUtf8("缺少比较符"));
            }
            // Refers into the current token, which Advance replaces, so the operator must be
            // chosen before moving on.
            const std::string& t = tok_.text;
            if (t == "=") {
                n->op = Op::Eq;
            } else if (t == "<>" || t == "!=") {
                n->op = Op::Ne;
            } else if (t == "<") {
                n->op = Op::Lt;
            } else if (t == "<=") {
                n->op = Op::Le;
            } else if (t == ">") {
                n->op = Op::Gt;
            } else if (t == ">=") {
                n->op = Op::Ge;
            } else {
                Fail(gbk::fromUtf8("缺少比较符"));
            }
            Advance();
            n->right = ParseOperand();
        }
        // At least one side must be a field, since a literal gets its type from the other side: 1
        // = 2 and 5 is null are refused. bindNode relies on this when it indexes the fields.
        if (!n->left.isField &&
            (n->op == Op::IsNull || n->op == Op::NotNull || !n->right.isField)) {
            Fail(gbk::fromUtf8("的比较缺少字段"));
        }
        return n;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
    Token tok_;
    int depth_ = 0;
};

// The first field whose name matches wins. The name is kept, so a later Bind can look it up again
// among other fields.
void bindField(Operand& o, const std::vector<TFieldDef>& fields, const std::string& text) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fieldnames::same(fields[i].Name, o.name)) {
            o.field = static_cast<int>(i);
            return;
        }
    }
    throw Exception(gbk::fromUtf8("筛选条件“") + text + gbk::fromUtf8("”中的字段“") + o.name +
                    gbk::fromUtf8("”不存在：请检查字段名。"));
}

// A literal takes the type of the field it is compared with.
void bindLiteral(Operand& lit, const TFieldDef& field, const std::string& text) {
    TFieldDef def = field;
    def.Size = 0; // a literal is never cut
    try {
        if (lit.quoted) {
            lit.value = ConvertValue(TValue(lit.name), def);
        } else if (field.DataType == TFieldType::ftString) {
            lit.value = lit.name; // a number compared with text compares as its text
        } else {
            // A number stays a number (1.5 against an integer field, a day count for a date).
            try {
                // Float is tried only when the integer conversion throws. If it throws too, the
                // error leaves the inner handler and reaches the outer catch, which names the
                // literal and the field.
                lit.value = ConvertValue(TValue(lit.name), TFieldDef{"", TFieldType::ftInteger, 0});
            } catch (const EConvertError&) {
                lit.value = ConvertValue(TValue(lit.name), TFieldDef{"", TFieldType::ftFloat, 0});
            }
        }
    } catch (const EConvertError&) {
        throw Exception(gbk::fromUtf8("筛选条件“") + text + gbk::fromUtf8("”中的“") + lit.name +
                        gbk::fromUtf8("”不是字段“") + field.Name +
                        gbk::fromUtf8("”能取的值：请检查这个值。"));
    }
}

void bindNode(TRowFilter::Node& n, const std::vector<TFieldDef>& fields, const std::string& text) {
    // Only and, or and not have terms; a node without them is a comparison.
    if (!n.terms.empty()) {
        for (const auto& term : n.terms) {
            bindNode(*term, fields, text);
        }
        return;
    }
    if (n.left.isField) {
        bindField(n.left, fields, text);
    }
    if (n.op == Op::IsNull || n.op == Op::NotNull) {
        return;
    }
    if (n.right.isField) {
        bindField(n.right, fields, text);
    }
    // Literals come after both fields, because each needs the index just found for the other side:
    // in 5 < price the 5 is bound by the definition of price.
    if (!n.left.isField) {
        bindLiteral(n.left, fields[static_cast<std::size_t>(n.right.field)], text);
    }
    if (!n.right.isField) {
        bindLiteral(n.right, fields[static_cast<std::size_t>(n.left.field)], text);
    }
}

// row(field) gives a field's value: a stored row's, or a reader's over another store.
template <class Row> const TValue& operandValue(const Operand& o, const Row& row) {
    // Hands out a reference, so row must return one as well; a value returned by copy would be
    // gone before the caller reads it.
    return o.isField ? row(static_cast<std::size_t>(o.field)) : o.value;
}

// And and Or stop at the first term that decides them, so later fields may not be read at all.
template <class Row> bool eval(const TRowFilter::Node& n, const Row& row) {
    switch (n.op) {
    case Op::And:
        return std::all_of(n.terms.begin(), n.terms.end(),
                           [&](const auto& term) { return eval(*term, row); });
    case Op::Or:
        return std::any_of(n.terms.begin(), n.terms.end(),
                           [&](const auto& term) { return eval(*term, row); });
    case Op::Not:
        return !eval(*n.terms.front(), row);
    case Op::IsNull:
        return IsNullValue(operandValue(n.left, row));
    case Op::NotNull:
        return !IsNullValue(operandValue(n.left, row));
    default:
        break;
    }
    // Both references are held at once, so a reader must keep the left value alive while it
    // fetches the right one.
    const TValue& l = operandValue(n.left, row);
    const TValue& r = operandValue(n.right, row);
    // A null on either side makes every comparison false, even <>. "not" then turns that into
    // true: where a is null, a <> 1 rejects the row but not a = 1 accepts it.
    if (IsNullValue(l) || IsNullValue(r)) {
        return false;
    }
    int c = CompareValues(l, r);
    switch (n.op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Le:
        return c <= 0;
    case Op::Gt:
        return c > 0;
    case Op::Ge:
        return c >= 0;
    default:
        return false;
    }
}

bool blank(const std::string& s) {
    for (char c : s) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

TRowFilter::TRowFilter(const std::string& text) : text_(text) {
    if (!blank(text)) {
        root_ = Parser(text_).Parse();
    }
}

// Defaulted here because Node is complete only in this file, and destroying the tree needs its
// full definition.
TRowFilter::~TRowFilter() = default;
TRowFilter::TRowFilter(TRowFilter&&) noexcept = default;
TRowFilter& TRowFilter::operator=(TRowFilter&&) noexcept = default;

// May be repeated for another field list, since indexes and values are worked out afresh from the
// kept names. If it throws, the nodes visited earlier keep their new bindings.
void TRowFilter::Bind(const std::vector<TFieldDef>& fields) {
    if (root_) {
        bindNode(*root_, fields, text_);
    }
}

bool TRowFilter::Matches(const TRow& row) const {
    // The explicit return type is needed: without it the lambda would return a copy and
    // operandValue a dangling reference. The row must hold its values in the order of the fields
    // given to Bind.
    return !root_ || eval(*root_, [&row](std::size_t f) -> const TValue& { return row[f]; });
}

// The same test for rows kept in another form; read receives the field's index in the list given
// to Bind.
bool TRowFilter::Matches(const TFieldReader& read) const {
    return !root_ || eval(*root_, read);
}

bool TRowFilter::Empty() const {
    return !root_;
}
