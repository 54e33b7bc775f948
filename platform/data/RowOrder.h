#pragma once
// The order of a client dataset's rows: sort keys bound to the columns of a store, and the stable
// sort of row indexes on them.
#include "platform/data/RowStore.h"
#include <cstddef>
#include <vector>

namespace clientdata {

struct CompiledKey {
    std::size_t field;
    bool descending;
};

// Stable sort of rows (indexes into the store) on all the keys.
void sortRows(std::vector<int>& rows, const TRowStore& store, const std::vector<CompiledKey>& keys);

} // namespace clientdata
