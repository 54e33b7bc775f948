#pragma once
// The filter of a client dataset: comparisons of fields with literals or other fields
// (=, <>, !=, <, <=, >, >=), "FIELD is [not] null", joined with and/or, "not" and parentheses.
// Literals are 'text' (a quote doubled inside) or numbers; names may be bracketed ([MY FIELD]).
// Keywords and field names ignore ASCII case; text compares by bytes. A comparison with a null
// value is false, as in SQL. Parentheses and "not" nest at most 100 deep; chains of and/or are
// not limited.
#include "platform/data/Value.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRowFilter {
public:
    // Reads the text; an Exception saying where when it cannot be read.
    explicit TRowFilter(const std::string& text);
    ~TRowFilter();
    TRowFilter(TRowFilter&&) noexcept;
    TRowFilter& operator=(TRowFilter&&) noexcept;

    // Resolves the field names and converts the literals to the fields' types; an Exception for
    // an unknown field or a literal that does not suit its field. Needed before Matches.
    void Bind(const std::vector<TFieldDef>& fields);
    bool Matches(const TRow& row) const;
    // The same over a row held elsewhere: read(field) gives the value of a field the filter names.
    using TFieldReader = std::function<const TValue&(std::size_t field)>;
    bool Matches(const TFieldReader& read) const;
    bool Empty() const; // a blank filter text: every row matches

    struct Node;

private:
    std::string text_;
    std::unique_ptr<Node> root_;
};
