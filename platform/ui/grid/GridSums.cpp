#include "platform/ui/grid/GridSums.h"

#include "platform/data/DataSet.h"

#include <charconv>
#include <cmath>

namespace {
double NumberOf(const TValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        // The whole text must be the number (blanks around it aside), in the C notation whatever
        // the locale.
        const char* first = s->data();
        const char* last = first + s->size();
        while (first < last && *first == ' ') {
            ++first;
        }
        while (last > first && last[-1] == ' ') {
            --last;
        }
        if (first < last && *first == '+') {
            ++first;
        }
        double x = 0;
        const auto res = std::from_chars(first, last, x);
        if (res.ec == std::errc() && res.ptr == last) {
            return x;
        }
    }
    return 0;
}
} // namespace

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
    // Compensated (Neumaier) summation: a million prices with two decimals add up to the figure
    // a user checks by hand, not to one off in the sixth decimal.
    double sum = 0;
    double lost = 0;
    const int n = dataSet_->RecordCount();
    for (int row = 0; row < n; ++row) {
        const double x = NumberOf(dataSet_->RowValue(row, fieldIndex));
        const double t = sum + x;
        lost += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    sums_[fieldIndex] = sum + lost;
    return sum + lost;
}

int TDBGridEhSumList::RecordCount() const {
    return active_ && dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}
