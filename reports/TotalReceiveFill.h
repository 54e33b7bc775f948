#pragma once
// The cross table of the volume report: one row per dispatch centre, a weight and a pieces column
// per sending centre, each cell the pair's sums or 0. A network of n centres has n * n cells over
// up to n * n pairs, so the pairs are indexed once and each cell costs one hashed lookup.
#include "platform/data/Value.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDataSet;
class TClientDataSet;

// The pair sums by sending and dispatch centre (exact, case-sensitive names). A pair held twice
// keeps its first row, as a search from the first row would find it.
class TPairSums {
public:
    struct TSums {
        TValue Weight, Pieces;
    };

    // Reads every row of an open dataset with the fields send_site, dispatch_site,
    // settlement_weight and piece_number (any letter case). A row whose centre is null is no pair.
    explicit TPairSums(const TDataSet& pairs);

    // nullptr when the pair has no row.
    const TSums* Find(std::string_view sendCenter, std::string_view dispatchCenter) const;
    std::size_t Count() const { return index_.size(); }

private:
    struct TKey {
        std::string_view Send, Dispatch;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& k) const noexcept;
    };
    struct TEntry {
        std::string Send, Dispatch;
        TSums Sums;
    };

    std::vector<TEntry> entries_; // the keys' texts; never grows once indexed
    std::unordered_map<TKey, const TSums*, TKeyHash> index_;
};

// Replaces the rows of table, which has the skeleton's columns (CENTER_NAME, then weightn and
// piecen for n = 1 .. columnCenters.size()), by one row per row centre in order: CENTER_NAME the
// centre, weightn and piecen the sums of the pair (n-th column centre, row centre), 0 where the
// pair has no row. CENTER_NAME is widened to the longest row centre, so no name is cut. No rows
// without column centres. The table is open afterwards and holds no pending changes.
void FillCrossTable(TClientDataSet& table, const std::vector<std::string>& columnCenters,
                    const std::vector<std::string>& rowCenters, const TPairSums& sums);
