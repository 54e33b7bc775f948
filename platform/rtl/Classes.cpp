/*
 * Implements the pointer list and the string list over vectors, with indexes from 0. Methods that
 * take an index pass it through checkIndex first, so a bad one raises an Exception and leaves the
 * list as it was. Searches return the first match or -1.
 */
#include "platform/rtl/Classes.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <algorithm>

namespace {

[[noreturn]] void indexError(int index) {
    throw Exception(gbk::fromUtf8("列表序号超出范围（") + std::to_string(index) +
                    gbk::fromUtf8("）。请把这条信息告诉管理员。"));
}

// Accepts 0 to count - 1. Insert passes Count() + 1, so a list of three takes positions 0 to 3,
// the last meaning append.
void checkIndex(int index, int count) {
    if (index < 0 || index >= count) {
        indexError(index);
    }
}

} // namespace

int TList::Add(void* item) {
    items_.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    checkIndex(index, Count() + 1); // after the last is a place too
    items_.insert(items_.begin() + index, item);
}

// Drops the pointer only; the object it points to is not freed, here or in Clear.
void TList::Delete(int index) {
    checkIndex(index, Count());
    items_.erase(items_.begin() + index);
}

void TList::Clear() {
    items_.clear();
}

int TList::IndexOf(const void* item) const {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Removes the first occurrence only and returns the index it had, or -1 when the item is absent.
int TList::Remove(const void* item) {
    const int index = IndexOf(item);
    if (index >= 0) {
        Delete(index);
    }
    return index;
}

void* TList::Items(int index) const {
    checkIndex(index, Count());
    return items_[static_cast<std::size_t>(index)];
}

int TStringList::Add(const std::string& s) {
    items_.push_back(s);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
    checkIndex(index, Count() + 1); // after the last is a place too
    items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
    checkIndex(index, Count());
    items_.erase(items_.begin() + index);
}

// The reference points into the list, so it must not be kept across a call that adds, removes or
// replaces items.
const std::string& TStringList::Strings(int index) const {
    checkIndex(index, Count());
    return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetString(int index, const std::string& s) {
    checkIndex(index, Count());
    items_[static_cast<std::size_t>(index)] = s;
}

bool SameListItem(const std::string& a, const std::string& b, bool caseSensitive) {
    return caseSensitive ? a == b : gbk::equalsIgnoreAsciiCase(a, b);
}

int TStringList::IndexOf(const std::string& s) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (SameListItem(items_[i], s, CaseSensitive)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TStringList::Text() const {
    std::string out;
    for (const std::string& item : items_) {
        out += item;
        out += "\r\n";
    }
    return out;
}

// Replaces the whole content. "a\r\nb\n\nc" gives "a", "b", an empty item and "c".
void TStringList::SetText(const std::string& text) {
    items_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            items_.push_back(text.substr(start, i - start));
            // Skips the LF of a CR LF pair, which would otherwise end an extra empty item.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Takes a last line that has no line break; after a final break start equals the size and
    // nothing is added.
    if (start < text.size()) {
        items_.push_back(text.substr(start));
    }
}

// An empty list and a list of one empty item both give an empty text.
std::string TStringList::DelimitedText(char delimiter) const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) {
            out.push_back(delimiter);
        }
        out += items_[i];
    }
    return out;
}
