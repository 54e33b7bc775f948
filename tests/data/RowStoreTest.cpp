// The column store behind client datasets, checked against the plain reading of the same rows:
// sorts against a stable sort of the values themselves, sums against the dataset's generic sum.
#include "tests/data/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>

namespace {

using Codes = std::vector<std::string>;

// TXT (a few ASCII and GBK texts), N (small integers), X (floats with -0 and negatives), and a
// unique CODE; every field but CODE has nulls.
std::vector<TFieldDef> mixedFields() {
    return {{"CODE", TFieldType::ftString, 10},
            {"TXT", TFieldType::ftString, 20},
            {"N", TFieldType::ftInteger, 0},
            {"X", TFieldType::ftFloat, 0}};
}

std::vector<TRow> mixedRows(int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const char* const texts[] = {"a", "ab", "B", "", "\xB0\xA1", "\xB0\xA1z", "\xD6\xD0", "zz"};
    const double floats[] = {-2.5, -0.0, 0.0, 1.0, 1e300, -1e-300};
    std::vector<TRow> rows;
    for (int i = 0; i < count; ++i) {
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Now and then a text of its own, so the column's texts outgrow their first table.
        TValue txt = pick(5) == 0   ? TValue()
                     : pick(3) == 0 ? S(texts[pick(8)])
                                    : TValue("t" + std::to_string(i));
        rows.push_back({TValue("r" + std::to_string(i)), txt,
                        pick(6) == 0 ? TValue() : I(pick(7) - 3),
                        pick(6) == 0 ? TValue() : F(floats[pick(6)])});
    }
    return rows;
}

// The order a sort must give: stable on the values, nulls first, descending reversing a key.
std::vector<std::string> expectedOrder(const TDataSet& ds, const std::vector<TSortKey>& keys) {
    std::vector<TRow> rows;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        TRow row;
        for (int f = 0; f < ds.FieldCount(); ++f) {
            row.push_back(ds.RowValue(r, f));
        }
        rows.push_back(std::move(row));
    }
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (const TSortKey& k : keys) {
            const int f = ds.FieldByName(k.FieldName)->Index();
            const int c = CompareValues(rows[a][static_cast<std::size_t>(f)],
                                        rows[b][static_cast<std::size_t>(f)]);
            if (c != 0) {
                return k.Descending ? c > 0 : c < 0;
            }
        }
        return false;
    });
    std::vector<std::string> codes;
    for (std::size_t i : order) {
        codes.push_back(std::get<std::string>(rows[i][0]));
    }
    return codes;
}

TEST(ColumnStoreSort, AgreesWithAStableSortOfTheValues) {
    const std::vector<std::vector<TSortKey>> sorts = {
        {{"TXT", false}},
        {{"TXT", true}},
        {{"X", false}},
        {{"N", true}, {"X", false}},
        {{"TXT", false}, {"N", true}},
        {{"N", false}, {"TXT", true}, {"X", true}},
        // More keys than one pass codes at once.
        {{"N", false}, {"X", true}, {"TXT", false}, {"N", true}, {"CODE", true}},
    };
    auto ds = makeDataSet(mixedRows(400, 7), mixedFields());
    // Edited and appended rows bring texts the store has not seen in its first ranking.
    ds->First();
    ds->Edit();
    ds->FieldByName("TXT")->SetAsString("\xB0\xA1"
                                        "a");
    ds->Post();
    ds->Append();
    ds->FieldByName("CODE")->SetAsString("new");
    ds->FieldByName("TXT")->SetAsString("A");
    ds->Post();
    for (const auto& keys : sorts) {
        ds->SetSort({});
        const std::vector<std::string> want = expectedOrder(*ds, keys);
        ds->SetSort(keys);
        EXPECT_EQ(column(*ds, "CODE"), want) << keys.size() << " keys, first " << keys[0].FieldName;
    }
}

TEST(ColumnStoreSort, RepeatsInAColumnOfNearlyAllDistinctTextsStillTie) {
    // Past some thousands of texts nearly all new, a column stores repeats again, under ids of
    // their own; equal texts must still sort, filter and sum as equal.
    std::vector<TRow> rows;
    for (int i = 0; i < 20000; ++i) {
        const int n = i < 18000 ? i : (i * 7) % 18000;
        rows.push_back(
            {TValue("r" + std::to_string(i)), TValue(std::to_string(n)), I(i % 5), kNull});
    }
    auto ds = makeDataSet(std::move(rows), mixedFields());
    const std::vector<TSortKey> keys = {{"TXT", false}, {"N", true}};
    const std::vector<std::string> want = expectedOrder(*ds, keys);
    ds->SetSort(keys);
    EXPECT_EQ(column(*ds, "CODE"), want);
    ds->SetFilter("TXT = '7'"); // rows 7 and 18001
    ds->SetFiltered(true);
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r7", "r18001"}));
    EXPECT_EQ(ds->SumFields({1}), std::vector<double>{14.0});
}

TEST(ColumnStoreSort, LeastIntegerStillSortsAfterNull) {
    // The least integer is the one value whose code would equal a null's.
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    auto ds = makeDataSet({{S("a"), S("x"), I(0), kNull},
                           {S("b"), S("x"), I(kLeast), kNull},
                           {S("c"), S("x"), kNull, kNull}});
    ds->SetIndexFieldNames("QTY");
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"c", "b", "a"}));
    ds->SetSort({{"QTY", true}});
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"a", "b", "c"}));
}

TEST(ColumnStoreSums, AgreeWithTheGenericSum) {
    std::vector<TRow> rows = mixedRows(300, 11);
    // Texts that are numbers count by them, the rest and nulls add nothing.
    rows[0][1] = S(" 12.5 ");
    rows[1][1] = S("+3");
    rows[2][1] = S("1e3");
    rows[3][1] = S("0x10");
    auto ds = makeDataSet(rows, mixedFields());
    const std::vector<int> fields = {1, 2, 3, 2, 0};
    auto same = [&](const char* when) {
        EXPECT_EQ(ds->SumFields(fields), ds->TDataSet::SumFields(fields)) << when;
    };
    same("loaded");
    ds->SetSort({{"X", true}});
    ds->SetFilter("N > -2");
    ds->SetFiltered(true);
    same("sorted and filtered");
    ds->SetRecNo(5);
    ds->Edit();
    ds->FieldByName("N")->SetAsInteger(1000);
    ds->FieldByName("TXT")->SetAsString("7");
    same("a row in edit");
    ds->Cancel();
    ds->Append();
    ds->FieldByName("N")->SetAsInteger(50);
    same("a row being inserted is not counted");
    EXPECT_THROW(ds->SumFields({9}), Exception);
}

} // namespace
