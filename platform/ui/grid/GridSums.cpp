/*
 * Adds up dataset fields on demand and keeps the results in sums_ by field index. A lookup that
 * misses computes the missing sums together, and switching the list on or off or changing the
 * dataset empties the cache.
 */
#include "platform/ui/grid/GridSums.h"

#include "platform/data/DataSet.h"

#include <algorithm>

void TDBGridEhSumList::SetActive(bool active) {
    active_ = active;
    Invalidate();
}

void TDBGridEhSumList::SetDataSet(TDataSet* dataSet) {
    dataSet_ = dataSet;
    Invalidate();
}

double TDBGridEhSumList::Sum(int fieldIndex) {
    if (!active_ || !dataSet_ || !dataSet_->Active() || fieldIndex < 0 ||
        fieldIndex >= dataSet_->FieldCount()) {
        return 0;
    }
    if (auto it = sums_.find(fieldIndex); it != sums_.end()) {
        return it->second;
    }
    // Every summed field not yet known, this one included, in one pass.
    std::vector<int> fields = SummedFields ? SummedFields() : std::vector<int>();
    fields.push_back(fieldIndex);
    const int fieldCount = dataSet_->FieldCount();
    // Sums already known are not computed again. Asking for 5 with SummedFields giving {7, 5, 7}
    // and 7 cached leaves just {5}.
    std::erase_if(fields, [this, fieldCount](int f) {
        return f < 0 || f >= fieldCount || sums_.count(f) != 0;
    });
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    const std::vector<double> sums = dataSet_->SumFields(fields);
    // sums[k] belongs to fields[k]. If fewer sums come back, the return below stores and gives 0
    // for the missing field.
    for (std::size_t k = 0; k < fields.size() && k < sums.size(); ++k) {
        sums_[fields[k]] = sums[k];
    }
    return sums_[fieldIndex];
}

int TDBGridEhSumList::RecordCount() const {
    return active_ && dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}
