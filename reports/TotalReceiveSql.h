#pragma once
// The statements of the network-wide volume report, built from what its query panel holds. The
// window fills the criteria and sends what these return; tests and benchmarks call them directly.
#include <string>

struct TTotalReceiveCriteria {
    std::string StartText;      // the first day as its date edit shows it
    std::string EndText;        // the last day, likewise
    std::string SendCenter;     // "" for every sending centre
    std::string DispatchCenter; // "" for every dispatch centre
};

// The centres (distinct superior sites) of the network, or the one of that name: "" for all.
std::string BuildCenterListSql(const std::string& center);

// The settled weight and pieces of the period's accounted waybills per pair of sending and
// dispatch centre, one row per pair, narrowed by the centre filters.
std::string BuildPairSumSql(const TTotalReceiveCriteria& c);

// The field names of the n-th column centre's pair (n from 1).
std::string WeightFieldName(int n);
std::string PieceFieldName(int n);

// A statement without rows whose columns are those of the cross table: CENTER_NAME, then
// weightn and piecen for n from 1 to pairCount.
std::string BuildCrossTableSkeletonSql(int pairCount);
