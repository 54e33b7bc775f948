#include "platform/ui/grid/GridSums.h"

#include "platform/data/DataSet.h"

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
    const double sum = dataSet_->SumFields({fieldIndex}).front();
    sums_[fieldIndex] = sum;
    return sum;
}

int TDBGridEhSumList::RecordCount() const {
    return active_ && dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}
