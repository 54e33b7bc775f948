#pragma once
// A report read back from the desk's export against the sums a test computed itself: the same
// keys, and for each key the figures as compare checks them.
#include <gtest/gtest.h>
#include <map>
#include <string>

// label(key) names a row in the messages (UTF-8); compare(actual, expected, label) checks its
// figures.
template <class TKey, class TFigures, class TLabel, class TCompare>
void ExpectSameRows(const std::map<TKey, TFigures>& actual,
                    const std::map<TKey, TFigures>& expected, TLabel label, TCompare compare) {
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [key, figures] : expected) {
        const auto it = actual.find(key);
        const std::string name = label(key);
        if (it == actual.end()) {
            ADD_FAILURE() << "missing row " << name;
            continue;
        }
        compare(it->second, figures, name);
    }
}
