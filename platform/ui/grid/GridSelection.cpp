/*
 * Holds the selected rows twice: items_ keeps the order of selection and set_ answers Contains
 * quickly. Select, Clear and Refresh change both together and call OnChange only when the
 * selection really changed. The current-row methods fetch the dataset's bookmark and go through
 * Contains and Select.
 */
#include "platform/ui/grid/GridSelection.h"

#include "platform/text/Gbk.h"

#include <algorithm>

TBookmark TBMListEh::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception(gbk::fromUtf8("选中行序号超出范围（") + std::to_string(index) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return items_[static_cast<std::size_t>(index)];
}

void TBMListEh::Clear() {
    if (!items_.empty()) {
        items_.clear();
        set_.clear();
        Changed();
    }
}

bool TBMListEh::CurrentRowSelected() const {
    return dataSet_ && dataSet_->Active() && !dataSet_->IsEmpty() &&
           Contains(dataSet_->GetBookmark());
}

void TBMListEh::SetCurrentRowSelected(bool selected) {
    if (dataSet_ && dataSet_->Active() && !dataSet_->IsEmpty()) {
        Select(dataSet_->GetBookmark(), selected);
    }
}

void TBMListEh::Select(TBookmark bookmark, bool selected) {
    // Besides sparing a needless OnChange, this keeps duplicates out of items_ and ensures that
    // the find below hits when unselecting.
    if (bookmark == kNoBookmark || selected == Contains(bookmark)) {
        return;
    }
    if (selected) {
        items_.push_back(bookmark);
        set_.insert(bookmark);
    } else {
        items_.erase(std::find(items_.begin(), items_.end(), bookmark));
        set_.erase(bookmark);
    }
    Changed();
}

void TBMListEh::Refresh() {
    // Without an open dataset every bookmark counts as gone, so Refresh then empties the
    // selection.
    const auto gone = [this](TBookmark b) {
        return !dataSet_ || !dataSet_->Active() || !dataSet_->BookmarkValid(b);
    };
    const auto n = items_.size();
    items_.erase(std::remove_if(items_.begin(), items_.end(), gone), items_.end());
    if (items_.size() != n) {
        set_ = std::unordered_set<TBookmark>(items_.begin(), items_.end());
        Changed();
    }
}

void TBMListEh::Changed() {
    if (OnChange) {
        OnChange();
    }
}
