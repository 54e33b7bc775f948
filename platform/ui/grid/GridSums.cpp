/*
 * Adds up the figures that grid footers show and caches them until they are declared stale. Sum
 * and ShownSum look in their own map first and go to the dataset only on a miss; a change of
 * dataset or active state empties both maps. An inactive list, a missing or closed dataset or a
 * field index out of range gives 0, and nothing is cached for it.
 */
#include "platform/ui/grid/GridSums.h"

#include "platform/data/DataSet.h"
#include "platform/ui/grid/GridColumns.h"
#include "platform/ui/grid/VectorState.h"

#include <algorithm>
#include <cmath>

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
    // The asked field goes in even when SummedFields does not name it; it is not cached yet, so
    // the filter below keeps it.
    fields.push_back(fieldIndex);
    const int fieldCount = dataSet_->FieldCount();
    std::erase_if(fields, [this, fieldCount](int f) {
        return f < 0 || f >= fieldCount || sums_.count(f) != 0;
    });
    std::sort(fields.begin(), fields.end());
    // Two footers may sum the same field: 5, 2, 5 becomes 2, 5.
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    ClearUpperVectorState();
    const std::vector<double> sums = dataSet_->SumFields(fields);
    for (std::size_t k = 0; k < fields.size() && k < sums.size(); ++k) {
        sums_[fields[k]] = sums[k];
    }
    // Should SumFields return fewer figures than asked, this lookup enters 0 for the field.
    return sums_[fieldIndex];
}

double TDBGridEhSumList::ShownSum(int fieldIndex, int decimals) {
    if (!active_ || !dataSet_ || !dataSet_->Active() || fieldIndex < 0 ||
        fieldIndex >= dataSet_->FieldCount()) {
        return 0;
    }
    const std::pair<int, int> key(fieldIndex, decimals);
    if (auto it = shownSums_.find(key); it != shownSums_.end()) {
        return it->second;
    }
    // Whole units add up exactly; a value too large for them adds as it is.
    ClearUpperVectorState();
    std::int64_t units = 0;
    double rest = 0;
    const int n = dataSet_->RecordCount();
    for (int row = 0; row < n; ++row) {
        const double value = SumNumberOf(dataSet_->RowValue(row, fieldIndex));
        if (const std::optional<std::int64_t> shown = ShownUnits(value, decimals)) {
            units += *shown;
        } else {
            rest += value;
        }
    }
    // With 2 decimals, 1.25 and 2.50 count as 125 and 250 units, and 375 / 100 gives 3.75.
    const double sum = static_cast<double>(units) / std::pow(10.0, decimals) + rest;
    shownSums_[key] = sum;
    return sum;
}

int TDBGridEhSumList::RecordCount() const {
    return active_ && dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}
