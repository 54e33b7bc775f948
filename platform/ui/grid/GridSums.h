#pragma once
// The sum list of a TDBGridEh: footer sums and counts over the rows held in memory. Sums are
// computed when a footer asks for them after a change, once per field, not on every paint.
#include <map>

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
    void Invalidate() { sums_.clear(); }

    // The sum of a field over all rows: null values and texts that are no number count nothing.
    double Sum(int fieldIndex);
    int RecordCount() const;

private:
    TDataSet* dataSet_ = nullptr;
    bool active_ = false;
    bool virtualRecords_ = false;
    std::map<int, double> sums_; // per field, while valid
};
