/*
 * Checks how a client data set records edits, inserts and deletes until they are cancelled, merged
 * or dropped by closing. Each test starts from a fresh data set made by abc(), with rows A, B and
 * C named Alpha, Beta and Gamma, changes it through the three helpers or directly, and compares
 * the pending updates or the rows left. The log holds the net effect per row, not a list of every
 * step.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

using Kind = TUpdateRecord::Kind;
using Step = std::function<void(TClientDataSet&)>;

// Makes the row current before editing it, and it stays so afterwards. A failed ASSERT leaves only
// this helper, and the calling test runs on.
void editName(TClientDataSet& ds, const char* code, const char* name) {
    ASSERT_TRUE(ds.Locate("CODE", {code}));
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString(name);
    ds.Post();
}

void insertRow(TClientDataSet& ds, const char* code) {
    ds.Append();
    ds.FieldByName("CODE")->SetAsString(code);
    ds.FieldByName("NAME")->SetAsString("new");
    ds.Post();
}

void deleteRow(TClientDataSet& ds, const char* code) {
    ASSERT_TRUE(ds.Locate("CODE", {code}));
    ds.Delete();
}

// In expected, the two texts after the kind are the original NAME and the current NAME; the side
// that a kind does not have is an empty text, as in Delete, "Alpha", "".
struct LogCase {
    const char* what;
    std::vector<Step> steps;
    // Per pending update: kind, then CODE and NAME of the original (modify, delete) and of the
    // current values (insert, modify).
    std::vector<std::tuple<Kind, std::string, std::string>> expected;
};

// An insert has no original row and a delete no current one. Such an empty row is read as null
// instead of being indexed, and so compares equal to the empty text of the table.
std::string text(const TRow& row, std::size_t f) {
    return ValueToText(row.empty() ? kNull : row[f], TFieldType::ftString);
}

// Several changes to one row fold into one update that keeps its first place. In "order of first
// change" row C is edited, D inserted, A deleted and C edited again: C still comes first, with the
// last value "y" and the loaded original "Gamma".
TEST(ChangeLog, CountsChangedRowsInTheOrderOfTheirFirstChange) {
    const std::vector<LogCase> cases = {
        {"one edit", {[](auto& d) { editName(d, "B", "x"); }}, {{Kind::Modify, "Beta", "x"}}},
        {"edited twice keeps the first original",
         {[](auto& d) { editName(d, "B", "x"); }, [](auto& d) { editName(d, "B", "y"); }},
         {{Kind::Modify, "Beta", "y"}}},
        {"an edit back to the loaded values is no change",
         {[](auto& d) { editName(d, "B", "x"); }, [](auto& d) { editName(d, "B", "Beta"); }},
         {}},
        {"a post that changed nothing",
         {[](auto& d) {
             d.Edit();
             d.Post();
         }},
         {}},
        {"insert", {[](auto& d) { insertRow(d, "D"); }}, {{Kind::Insert, "", "new"}}},
        {"insert edited again is one insert",
         {[](auto& d) { insertRow(d, "D"); }, [](auto& d) { editName(d, "D", "newer"); }},
         {{Kind::Insert, "", "newer"}}},
        {"insert then delete leaves nothing",
         {[](auto& d) { insertRow(d, "D"); }, [](auto& d) { deleteRow(d, "D"); }},
         {}},
        {"delete", {[](auto& d) { deleteRow(d, "A"); }}, {{Kind::Delete, "Alpha", ""}}},
        {"modified then deleted is one delete of the loaded row",
         {[](auto& d) { editName(d, "C", "x"); }, [](auto& d) { deleteRow(d, "C"); }},
         {{Kind::Delete, "Gamma", ""}}},
        {"order of first change",
         {[](auto& d) { editName(d, "C", "x"); }, [](auto& d) { insertRow(d, "D"); },
          [](auto& d) { deleteRow(d, "A"); }, [](auto& d) { editName(d, "C", "y"); }},
         {{Kind::Modify, "Gamma", "y"}, {Kind::Insert, "", "new"}, {Kind::Delete, "Alpha", ""}}},
        {"no log kept",
         {[](auto& d) { d.LogChanges = false; }, [](auto& d) { editName(d, "B", "x"); },
          [](auto& d) { insertRow(d, "D"); }, [](auto& d) { deleteRow(d, "A"); }},
         {}},
    };
    for (const LogCase& c : cases) {
        auto ds = abc();
        for (const Step& step : c.steps) {
            step(*ds);
        }
        std::vector<TUpdateRecord> updates = ds->PendingUpdates();
        EXPECT_EQ(ds->ChangeCount(), static_cast<int>(c.expected.size())) << c.what;
        // Has to stop the test on a mismatch, since the loop below indexes expected by the
        // position in updates.
        ASSERT_EQ(updates.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < updates.size(); ++i) {
            const auto& [kind, original, current] = c.expected[i];
            EXPECT_EQ(updates[i].kind, kind) << c.what;
            EXPECT_EQ(text(updates[i].original, 1), original) << c.what;
            EXPECT_EQ(text(updates[i].current, 1), current) << c.what;
        }
    }
}

TEST(ChangeLog, ModifyMarksTheChangedFields) {
    auto ds = abc();
    ds->Edit();
    ds->FieldByName("QTY")->SetAsInteger(7);
    ds->Post();
    std::vector<TUpdateRecord> u = ds->PendingUpdates();
    ASSERT_EQ(u.size(), 1u);
    // One flag per field in the order CODE, NAME, QTY, PRICE. Only QTY was set, from 3 to 7, so
    // only the third flag is on.
    EXPECT_EQ(u[0].changed, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(u[0].original[2], I(3));
    EXPECT_EQ(ds->UpdateStatus(), TUpdateStatus::usModified);
}

TEST(ChangeLog, CancelUpdatesRestoresTheLoadedRows) {
    auto ds = abc();
    editName(*ds, "A", "x");
    deleteRow(*ds, "B");
    insertRow(*ds, "D");
    // Editing C last makes it the current row, which the final check depends on.
    editName(*ds, "C", "y");
    ds->CancelUpdates();
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_EQ(column(*ds, "CODE"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(column(*ds, "NAME"), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(cur(*ds), "C"); // the current row stays when it survives
}

// Two layers are undone at once: the posted "x" and the "pending" that was still in the edit
// buffer. The result is the loaded name, not the last posted one.
TEST(ChangeLog, CancelUpdatesDiscardsARowBeingEdited) {
    auto ds = abc();
    editName(*ds, "A", "x");
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("pending");
    ds->CancelUpdates();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(cur(*ds, "NAME"), "Alpha");
}

TEST(ChangeLog, MergeKeepsTheValuesAndForgetsTheChanges) {
    auto ds = abc();
    editName(*ds, "A", "x");
    deleteRow(*ds, "B");
    insertRow(*ds, "D");
    ds->MergeChangeLog();
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_TRUE(ds->PendingUpdates().empty());
    EXPECT_EQ(column(*ds, "CODE"), (std::vector<std::string>{"A", "C", "D"}));
    // After the merge there is nothing to go back to: the cancel neither brings B back nor removes
    // D.
    ds->CancelUpdates();
    EXPECT_EQ(column(*ds, "NAME"), (std::vector<std::string>{"x", "Gamma", "new"}));
    // Changed again after the merge: the merged values are the new originals.
    editName(*ds, "A", "y");
    EXPECT_EQ(text(ds->PendingUpdates().at(0).original, 1), "x");
}

TEST(ChangeLog, CloseDiscardsPendingChanges) {
    auto ds = abc();
    // Taken before the edit, so that loading it again shows the original name and any change
    // surviving the close would stand out.
    std::string data = ds->Data();
    editName(*ds, "A", "x");
    ds->Close();
    EXPECT_EQ(ds->ChangeCount(), 0);
    ds->SetData(data);
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_EQ(cur(*ds, "NAME"), "Alpha");
}

} // namespace
