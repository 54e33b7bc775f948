#pragma once
// Lists of the run-time library.
#include <cstddef>
#include <string>
#include <vector>

// A list of untyped pointers, as the host hands out its datasets, controls and trees.
class TList {
public:
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index); // Exception on a bad index
    void Clear();
    int IndexOf(const void* item) const;
    int Remove(const void* item);
    int Count() const { return static_cast<int>(items_.size()); }
    void* Items(int index) const; // Exception on a bad index

private:
    std::vector<void*> items_;
};

// Whether two items of a string list match: the same bytes, or with caseSensitive false the same
// but for the case of ASCII letters. The one rule of every string list.
bool SameListItem(const std::string& a, const std::string& b, bool caseSensitive);

// A list of GBK strings. Matching (IndexOf) is case-sensitive unless CaseSensitive is false, in
// which case ASCII letters are compared without regard to case.
class TStringList {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> items) : items_(std::move(items)) {}

    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index); // Exception on a bad index
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const; // Exception on a bad index
    void SetString(int index, const std::string& s);
    const std::string& operator[](int index) const { return Strings(index); }
    int IndexOf(const std::string& s) const;

    bool CaseSensitive = false;

    // Every item followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, CR or LF; a final line break adds no empty item.
    void SetText(const std::string& text);
    // Items joined with the delimiter, nothing after the last.
    std::string DelimitedText(char delimiter) const;

    const std::vector<std::string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::string> items_;
};
