#pragma once
// The rows selected in a multi-select grid, as bookmarks: they stay with their rows when the
// rows are sorted or filtered.
#include "platform/data/DataSet.h"

#include <functional>
#include <unordered_set>
#include <vector>

class TBMListEh {
public:
    void SetDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }

    int Count() const { return static_cast<int>(items_.size()); }
    TBookmark Items(int index) const; // Exception on a bad index
    TBookmark operator[](int index) const { return Items(index); }
    bool Contains(TBookmark bookmark) const { return set_.count(bookmark) != 0; }
    void Clear();

    // The dataset's current row.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    // Selects or unselects one row.
    void Select(TBookmark bookmark, bool selected);
    // Drops the bookmarks of rows that no longer exist.
    void Refresh();

    std::function<void()> OnChange;

private:
    void Changed();
    TDataSet* dataSet_ = nullptr;
    std::vector<TBookmark> items_; // in the order of selection
    std::unordered_set<TBookmark> set_;
};
