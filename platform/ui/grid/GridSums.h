#pragma once
// The sum list of a TDBGridEh: footer sums and counts over the rows held in memory. The first
// footer that asks after a change has every summed field added up in one pass over the rows; the
// figures then stand until the values or the rows change (a sort keeps them), not per paint.
#include <functional>
#include <map>
#include <utility>
#include <vector>

class TDataSet;

class TDBGridEhSumList {
public:
    bool Active() const { return active_; }
    void SetActive(bool active);
    // Sums over the rows in memory rather than by walking the dataset; both give the same figures
    // here, the setting is kept for the designs that name it.
    bool VirtualRecords() const { return virtualRecords_; }
    void SetVirtualRecords(bool on) { virtualRecords_ = on; }

    void SetDataSet(TDataSet* dataSet);
    // The rows changed (values, appends, deletes, another dataset): sums are stale.
    void Invalidate() {
        sums_.clear();
        shownSums_.clear();
    }

    // The fields that the footers sum (dataset field indexes), asked when sums are wanted again,
    // so that one pass serves every footer.
    std::function<std::vector<int>()> SummedFields;

    // The sum of a field over all rows: null values and texts that are no number count nothing.
    double Sum(int fieldIndex);
    // The sum of a field's values each rounded to that many decimals, as a column shows them
    // (ShownUnits): a footer under amounts shown in cents is the sum of those cents.
    double ShownSum(int fieldIndex, int decimals);
    int RecordCount() const;

private:
    TDataSet* dataSet_ = nullptr;
    bool active_ = false;
    bool virtualRecords_ = false;
    std::map<int, double> sums_;                      // per field, while valid
    std::map<std::pair<int, int>, double> shownSums_; // per field and decimals, while valid
};
