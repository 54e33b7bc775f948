/*
 * Builds text conversion, search and copying on a few virtual primitives, so a derived list has to
 * supply little more than storage. Replacing the whole content runs between BeginUpdate and
 * EndUpdate, whose counter holds back OnChange until the outermost pair closes. TStringsList keeps
 * its items in a vector and calls Changed after each edit.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

std::string TStrings::Text() const {
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        text += Strings(i);
        text += "\r\n";
    }
    return text;
}

void TStrings::SetText(const std::string& text) {
    TStringList list;
    // TStringList does the splitting; Assign then replaces the items under one notification.
    list.SetText(text);
    Assign(list);
}

int TStrings::Add(const std::string& s) {
    Insert(Count(), s);
    return Count() - 1;
}

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameListItem(Strings(i), s, CaseSensitive)) {
            return i;
        }
    }
    return -1;
}

void TStrings::Assign(const TStringList& list) {
    BeginUpdate();
    Clear();
    for (const auto& s : list) {
        Insert(Count(), s);
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& list) {
    // Assigning a list to itself returns early and raises no OnChange.
    if (&list == this) {
        return;
    }
    Assign(list.ToStringList());
}

void TStrings::Changed() {
    if (updateCount_ == 0 && OnChange) {
        OnChange();
    }
}

void TStrings::EndUpdate() {
    // After two nested BeginUpdate calls the count goes 2, 1, 0, so only the second EndUpdate
    // notifies; an unmatched call does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        Changed();
    }
}

TStringList TStrings::ToStringList() const {
    TStringList list;
    for (int i = 0; i < Count(); ++i) {
        list.Add(Strings(i));
    }
    return list;
}

void TStrings::CheckIndex(int index, bool forInsert) const {
    // With 3 items, access accepts 0 to 2, while an insert also accepts 3, which appends.
    if (index < 0 || index > Count() || (!forInsert && index == Count())) {
        throw Exception(gbk::fromUtf8("列表序号超出范围（") + std::to_string(index) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
}

std::string TStringsList::Strings(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

void TStringsList::SetString(int index, const std::string& s) {
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)] = s;
    Changed();
}

void TStringsList::Insert(int index, const std::string& s) {
    CheckIndex(index, true);
    items_.insert(items_.begin() + index, s);
    Changed();
}

void TStringsList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
    Changed();
}
