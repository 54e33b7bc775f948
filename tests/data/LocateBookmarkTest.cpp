/*
 * Checks searching with Locate and returning to a row with a bookmark. The search cases run from a
 * table against a four-row dataset whose nulls, mixed case and repeated quantity tell the matching
 * rules apart. The bookmark tests change the order, the filter or the rows between taking a
 * bookmark and using it, since a bookmark stands for a row and not for a position.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

struct LocateCase {
    const char* fields;
    std::vector<std::string> values;
    TLocateOptions options;
    const char* found; // CODE of the row found, nullptr when not found
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

std::unique_ptr<TClientDataSet> people() {
    return makeDataSet({{S("A1"), S("Zhang San"), I(3), F(1.5)},
                        {S("b2"), S("Li Si"), I(1), F(2)},
                        {S("C3"), S("Zhang Wei"), I(2), kNull},
                        {S("D4"), kNull, I(2), F(0.25)}});
}

// The search starts with the cursor on the last row, so finding A1 proves that it begins at the
// top. Staying put also ends on D4, so the result and the scroll count separate a miss from a
// match there: a hit scrolls once even if the row was already current.
TEST_P(Locate, FindsTheFirstMatchingRowOrStays) {
    const LocateCase& c = GetParam();
    auto ds = people();
    ds->Last();
    int scrolls = 0;
    // Attached after Last, so that move is not counted.
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    bool found = ds->Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.found != nullptr);
    EXPECT_EQ(cur(*ds), c.found ? c.found : "D4");
    EXPECT_EQ(scrolls, found ? 1 : 0);
}

// The first flag ignores letter case and the second accepts a match on the beginning of a value.
constexpr TLocateOptions kExact{};
constexpr TLocateOptions kNocase{true, false};
constexpr TLocateOptions kPartial{false, true};
constexpr TLocateOptions kBoth{true, true};

// Field names ignore case and may have a space after the semicolon; values are strict unless an
// option says otherwise. All values must match in one row: 3 and "C3" both occur, but in different
// rows. Empty text matches null, so 2 with "" passes over C3 and finds D4. Text that is no number
// simply finds nothing in QTY.
INSTANTIATE_TEST_SUITE_P(Cases, Locate,
                         ::testing::Values(LocateCase{"CODE", {"b2"}, kExact, "b2"},
                                           LocateCase{"code", {"B2"}, kExact, nullptr},
                                           LocateCase{"CODE", {"B2"}, kNocase, "b2"},
                                           LocateCase{"NAME", {"Zhang"}, kExact, nullptr},
                                           LocateCase{"NAME", {"Zhang"}, kPartial, "A1"},
                                           LocateCase{"NAME", {"zhang w"}, kBoth, "C3"},
                                           LocateCase{"NAME", {"zhang w"}, kPartial, nullptr},
                                           LocateCase{"QTY;NAME", {"2", "Zhang Wei"}, kExact, "C3"},
                                           LocateCase{"QTY;NAME", {"2", ""}, kExact, "D4"},
                                           LocateCase{"QTY; CODE", {"3", "C3"}, kExact, nullptr},
                                           LocateCase{"PRICE", {"2"}, kExact, "b2"},
                                           LocateCase{"PRICE", {"0.25"}, kExact, "D4"},
                                           LocateCase{"PRICE", {""}, kExact, "C3"},
                                           LocateCase{"QTY", {"abc"}, kExact, nullptr},
                                           LocateCase{"QTY", {"1"}, kPartial, "b2"}));

// 0x81 0x41 and 0x81 0x61 are two characters whose second bytes read as 'A' and 'a'.
TEST(LocateNoCase, FoldsNoByteOfATwoByteCharacter) {
    // Folding byte by byte would make both names equal and stop at A1. Only the final x is a
    // letter of its own, so the search for X has to reach B2.
    auto ds = makeDataSet(
        {{S("A1"), S("\x81\x61x"), I(1), kNull}, {S("B2"), S("\x81\x41x"), I(2), kNull}});
    EXPECT_TRUE(ds->Locate("NAME", {"\x81\x41X"}, kNocase));
    EXPECT_EQ(cur(*ds), "B2");
    ds->First();
    EXPECT_TRUE(ds->Locate("NAME", {"\x81\x41"}, kBoth));
    EXPECT_EQ(cur(*ds), "B2");
    // Without the partial option the stored trailing x makes the value longer than the search
    // text, so nothing matches.
    EXPECT_FALSE(ds->Locate("NAME", {"\x81\x41"}, kNocase));
}

TEST(LocateErrors, NeedsOneValuePerKnownField) {
    auto ds = people();
    // A wrong number of values or an unknown field is a caller's mistake and throws, unlike a
    // search that merely finds nothing.
    EXPECT_THROW(ds->Locate("CODE;NAME", {"A1"}), Exception);
    EXPECT_THROW(ds->Locate("NOPE", {"A1"}), Exception);
}

TEST(Bookmarks, SurviveSortingFilteringAndInserting) {
    auto ds = people();
    ds->Locate("CODE", {"C3"});
    TBookmark c3 = ds->GetBookmark();
    ds->First();

    ds->SetSort({{"QTY", true}, {"CODE", false}});
    ds->GotoBookmark(c3);
    EXPECT_EQ(cur(*ds), "C3");

    // The filter hides only b2, whose quantity is 1, so the bookmarked C3 stays reachable.
    ds->SetFilter("QTY >= 2");
    ds->SetFiltered(true);
    ds->First();
    ds->GotoBookmark(c3);
    EXPECT_EQ(cur(*ds), "C3");

    ds->Insert();
    ds->FieldByName("CODE")->SetAsString("E5");
    ds->FieldByName("QTY")->SetAsInteger(9);
    ds->Post();
    // Post must leave the cursor on the new row, wherever the sort places it, or this bookmark
    // would belong to another row.
    TBookmark e5 = ds->GetBookmark();
    EXPECT_TRUE(ds->BookmarkValid(c3));
    ds->GotoBookmark(c3);
    EXPECT_EQ(cur(*ds), "C3");
    ds->GotoBookmark(e5);
    EXPECT_EQ(cur(*ds), "E5");
}

TEST(Bookmarks, ADeletedRowHasNone) {
    auto ds = people();
    ds->Next();
    TBookmark b2 = ds->GetBookmark();
    // Deleting b2 puts the cursor on the row that followed it. The refused GotoBookmark below must
    // not move it from there.
    ds->Delete();
    EXPECT_EQ(cur(*ds), "C3");
    EXPECT_FALSE(ds->BookmarkValid(b2));
    EXPECT_THROW(ds->GotoBookmark(b2), Exception);
    EXPECT_EQ(cur(*ds), "C3");
    EXPECT_FALSE(ds->BookmarkValid(kNoBookmark));
    ds->Insert();
    // A row being inserted has no bookmark until it is posted.
    EXPECT_EQ(ds->GetBookmark(), kNoBookmark);

    auto empty = makeDataSet({}); // walking an empty dataset and coming back is harmless
    TBookmark none = empty->GetBookmark();
    EXPECT_EQ(none, kNoBookmark);
    // kNoBookmark is not valid, yet going to it here is accepted, so walking code needs no special
    // case for an empty dataset.
    EXPECT_NO_THROW(empty->GotoBookmark(none));
}

TEST(Bookmarks, WalkAndComeBackWithControlsDisabled) {
    // How the shared routines join a column: remember, walk, return.
    auto ds = people();
    ds->Locate("CODE", {"C3"});
    ds->DisableControls();
    TBookmark here = ds->GetBookmark();
    std::string joined;
    ds->First();
    // The count is read once and the loop runs on the index, which also shows when to leave out
    // the separator: with 4 rows, only i = 0 to 2 add one.
    for (int i = 0, n = ds->RecordCount(); i < n; ++i) {
        joined += ds->FieldByName("CODE")->AsString() + (i < n - 1 ? ";" : "");
        ds->Next();
    }
    // Return to the row before enabling the controls, so that they refresh once, on the row the
    // user left.
    ds->GotoBookmark(here);
    ds->EnableControls();
    EXPECT_EQ(joined, "A1;b2;C3;D4");
    EXPECT_EQ(cur(*ds), "C3");
}

} // namespace
