#pragma once
// The cross table of the volume report: one row per dispatch centre, a weight and a pieces column
// per sending centre, each cell the pair's sums or 0. A network of n centres has n * n cells over
// up to n * n pairs, so the centres' names are given ids once, the pairs are indexed by the two
// ids in a dense square, and each cell costs one lookup there.
#include "platform/data/Value.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    enum TSum { kWeight, kPieces };
    static constexpr int kNoCenter = -1;
    static constexpr int kNoPair = -1;

    // Reads every row of an open dataset with the fields send_site, dispatch_site,
    // settlement_weight and piece_number (any letter case). A row whose centre is null is no pair.
    // The pairs are between centres, of which a network has hundreds, so the square of their ids
    // stays the size of the cross table they fill.
    explicit TPairSums(const TDataSet& pairs);

    // The id of a centre that the pairs name, kNoCenter for any other.
    int CenterId(std::string_view center) const;
    // The pair of those ids, kNoPair when it has no row or an id is kNoCenter. Pairs are numbered
    // by sending centre, then dispatch centre, so a sending centre's pairs lie side by side.
    int PairAt(int sendId, int dispatchId) const {
        if (sendId < 0 || dispatchId < 0) {
            return kNoPair;
        }
        return square_[static_cast<std::size_t>(sendId) * side_ +
                       static_cast<std::size_t>(dispatchId)];
    }
    // A sum of a pair as the statement gave it.
    TValue Value(int pair, TSum which) const;
    // The same as a float when it is a number (most are), else nullopt.
    std::optional<double> Number(int pair, TSum which) const {
        const std::size_t i = Index(pair, which);
        switch (kinds_[i]) {
        case TKind::Float:
            return std::bit_cast<double>(bits_[i]);
        case TKind::Integer:
            return static_cast<double>(std::bit_cast<std::int64_t>(bits_[i]));
        default:
            return std::nullopt;
        }
    }
    // nullopt when the pair has no row.
    std::optional<TSums> Find(std::string_view sendCenter, std::string_view dispatchCenter) const;
    std::size_t Count() const { return kinds_.size() / 2; }

private:
    // A sum in eight bytes and a kind, where a TValue takes forty: a large network's sums then
    // stay in the cache while its table is filled.
    enum class TKind : std::uint8_t { Null, Integer, Float, Other };
    static std::size_t Index(int pair, TSum which) {
        return 2 * static_cast<std::size_t>(pair) + static_cast<std::size_t>(which);
    }
    void SetSum(std::size_t i, const TValue& value);
    int AddCenter(std::string_view center);
    std::size_t Slot(std::string_view center) const; // the centre's slot, or the free one for it
    void Grow();

    std::vector<std::string> names_;   // by id
    std::vector<std::int32_t> slots_;  // open addressing by the name's hash: an id, or -1 free
    std::size_t side_ = 0;             // the centres named
    std::vector<std::int32_t> square_; // by sending id, then dispatch id: the pair, or -1
    std::vector<TKind> kinds_;         // two a pair: its weight, then its pieces
    std::vector<std::uint64_t> bits_;  // the double's or integer's bits, or an index into others_
    std::vector<TValue> others_;       // a sum that is no number (a text, from some drivers)
};

// Replaces the rows of table, which has the skeleton's columns (CENTER_NAME, then weightn and
// piecen for n = 1 .. columnCenters.size()), by one row per row centre in order: CENTER_NAME the
// centre, weightn and piecen the sums of the pair (n-th column centre, row centre), 0 where the
// pair has no row. CENTER_NAME is widened to the longest row centre, so no name is cut. No rows
// without column centres. The table is open afterwards and holds no pending changes.
void FillCrossTable(TClientDataSet& table, const std::vector<std::string>& columnCenters,
                    const std::vector<std::string>& rowCenters, const TPairSums& sums);
