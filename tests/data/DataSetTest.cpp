/*
 * Checks how a client dataset moves its cursor, switches between browsing, editing and inserting,
 * fires its events, and passes changes on to a TDataSource and its TDataLink. Tests start from a
 * small dataset built in memory, make a few calls, then compare the state, the current row or a
 * recorded list. EventLog and RecordingLink turn callbacks into strings in order of arrival, so
 * one vector comparison covers both which calls came and their sequence. Notifications run from
 * dataset to source to link, so the link tests wire both joints first and clear whatever the
 * wiring itself recorded.
 */
#include "Fixtures.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

using State = TDataSetState;

// Records every dataset event by name.
struct EventLog {
    std::vector<std::string> names;
    // The handlers keep this log's address, so the log must stay in place while the dataset can
    // still fire them. A test that assigns its own handler afterwards replaces the recorder for
    // that one event.
    void Attach(TDataSet& ds) {
        // The handler stores only the pointer to the name, which is enough because the names
        // passed below are string literals and live as long as the program.
        auto on = [this](const char* name) {
            return [this, name](TDataSet*) { names.push_back(name); };
        };
        ds.BeforeInsert = on("BeforeInsert");
        ds.AfterInsert = on("AfterInsert");
        ds.OnNewRecord = on("OnNewRecord");
        ds.BeforeEdit = on("BeforeEdit");
        ds.AfterEdit = on("AfterEdit");
        ds.BeforePost = on("BeforePost");
        ds.AfterPost = on("AfterPost");
        ds.BeforeCancel = on("BeforeCancel");
        ds.AfterCancel = on("AfterCancel");
        ds.BeforeDelete = on("BeforeDelete");
        ds.AfterDelete = on("AfterDelete");
        ds.BeforeScroll = on("BeforeScroll");
        ds.AfterScroll = on("AfterScroll");
    }
};

// A control's link that records what the dataset tells it.
struct RecordingLink : TDataLink {
    std::vector<std::string> calls;
    // Lets a test play the control that writes its value back. It may stay empty, and UpdateData
    // tests for that because calling an empty std::function throws.
    std::function<void()> onUpdateData;
    void ActiveChanged() override { calls.push_back("Active"); }
    void DataSetChanged() override { calls.push_back("Changed"); }
    void DataSetScrolled() override { calls.push_back("Scrolled"); }
    void RecordChanged(TField* f) override {
        calls.push_back("Record:" + (f ? f->FieldName() : ""));
    }
    void EditingChanged() override { calls.push_back("Editing"); }
    void UpdateData() override {
        calls.push_back("UpdateData");
        if (onUpdateData) {
            onUpdateData();
        }
    }
};

// Eof is raised by a move that fails, not by standing on the last row. Two Next calls reach row 3
// with Eof still false; the third stays on C and raises it, and Prior clears it again.
TEST(DataSetNavigation, EofAndBofFollowTheCursor) {
    auto ds = abc();
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Next();
    ds->Next();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_FALSE(ds->Eof()); // on the last row, not past it
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(cur(*ds), "C");
    ds->Prior();
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(cur(*ds), "B");
    ds->First();
    ds->Prior();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(cur(*ds), "A");
    // Last raises Eof at once, unlike arriving on the same row with Next. MoveBy returns the
    // signed distance really moved: from row 3, -2 ends on row 1.
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(-2), -2);
    EXPECT_EQ(cur(*ds), "A");
    ds->SetRecNo(2);
    EXPECT_EQ(cur(*ds), "B");

    std::vector<std::string> seen;
    // The usual loop depends on the late Eof: if it were raised on arrival at C, the body would
    // skip that row.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        seen.push_back(cur(*ds));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(DataSetNavigation, EmptyAndClosedDataSets) {
    auto ds = makeDataSet({});
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->Bof());
    // Record numbers start at 1, so 0 means there is no current row. Reading a field then gives
    // empty text instead of failing.
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_EQ(cur(*ds), "");
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    // A closed dataset still answers Eof and RecordCount, so a loop condition ends quietly, but an
    // attempt to move throws.
    ds->Close();
    EXPECT_EQ(ds->State(), State::dsInactive);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecordCount(), 0);
    try {
        ds->First();
        ADD_FAILURE() << "a closed dataset moved";
    } catch (const Exception& e) {
        // The message is held in GBK and converted for comparison with this UTF-8 literal. It
        // includes the name that makeDataSet gives the dataset.
        EXPECT_EQ(gbk::toUtf8(e.Message), "数据集 cdsTest 没有打开：请先查询，再做这一步。");
    }
}

TEST(DataSetStates, RefusedAndHarmlessOperations) {
    struct Case {
        const char* what;
        std::function<void(TClientDataSet&)> prepare;
        std::function<void(TClientDataSet&)> op;
        bool throws;
        State after;
    };
    // Starting a change on a closed or read-only dataset throws and leaves the state alone. Post
    // and Cancel with nothing pending do nothing, Post even when closed. Edit during an insert
    // keeps dsInsert, so the pending row stays a new one.
    const std::vector<Case> cases = {
        {"edit closed", [](auto& d) { d.Close(); }, [](auto& d) { d.Edit(); }, true,
         State::dsInactive},
        {"insert closed", [](auto& d) { d.Close(); }, [](auto& d) { d.Insert(); }, true,
         State::dsInactive},
        {"append closed", [](auto& d) { d.Close(); }, [](auto& d) { d.Append(); }, true,
         State::dsInactive},
        {"edit read-only", [](auto& d) { d.ReadOnly = true; }, [](auto& d) { d.Edit(); }, true,
         State::dsBrowse},
        {"insert read-only", [](auto& d) { d.ReadOnly = true; }, [](auto& d) { d.Insert(); }, true,
         State::dsBrowse},
        {"append read-only", [](auto& d) { d.ReadOnly = true; }, [](auto& d) { d.Append(); }, true,
         State::dsBrowse},
        {"delete read-only", [](auto& d) { d.ReadOnly = true; }, [](auto& d) { d.Delete(); }, true,
         State::dsBrowse},
        {"post browsing", [](auto&) {}, [](auto& d) { d.Post(); }, false, State::dsBrowse},
        {"cancel browsing", [](auto&) {}, [](auto& d) { d.Cancel(); }, false, State::dsBrowse},
        {"post closed", [](auto& d) { d.Close(); }, [](auto& d) { d.Post(); }, false,
         State::dsInactive},
        {"edit twice", [](auto& d) { d.Edit(); }, [](auto& d) { d.Edit(); }, false, State::dsEdit},
        {"edit while inserting", [](auto& d) { d.Insert(); }, [](auto& d) { d.Edit(); }, false,
         State::dsInsert},
    };
    for (const Case& c : cases) {
        // Each case gets its own dataset, so a state or ReadOnly flag set by one cannot affect the
        // next.
        auto ds = abc();
        c.prepare(*ds);
        if (c.throws) {
            EXPECT_THROW(c.op(*ds), Exception) << c.what;
        } else {
            EXPECT_NO_THROW(c.op(*ds)) << c.what;
        }
        EXPECT_EQ(ds->State(), c.after) << c.what;
        // A closed dataset reports 0 rows, so the count is compared only while it is active. It is
        // 3 even for the case that ends in dsInsert, because a pending row is not counted until it
        // is posted.
        if (ds->Active()) {
            EXPECT_EQ(ds->RecordCount(), 3) << c.what;
        }
    }
}

// With no row to edit, Edit falls through to an insert, so callers must not assume dsEdit
// afterwards. Delete has no such fallback and throws.
TEST(DataSetStates, EditingAnEmptyDataSetStartsANewRow) {
    auto ds = makeDataSet({});
    ds->Edit();
    EXPECT_EQ(ds->State(), State::dsInsert);
    EXPECT_THROW(makeDataSet({})->Delete(), Exception);
}

// Next first posts the pending edit of A and then moves to B, which is why the new name is still
// there after going back to the first row.
TEST(DataSetStates, MovingWhileEditingPostsFirst) {
    auto ds = abc();
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("Changed");
    ds->Next();
    EXPECT_EQ(ds->State(), State::dsBrowse);
    EXPECT_EQ(cur(*ds), "B");
    ds->First();
    EXPECT_EQ(cur(*ds, "NAME"), "Changed");

    // A new row nobody filled in is dropped, not posted.
    ds->Insert();
    // The one change left in the log is the earlier edit of A; the abandoned insert adds neither a
    // row nor a change.
    ds->Next();
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->ChangeCount(), 1);
}

TEST(DataSetEvents, OrderOfTheEditingEvents) {
    auto ds = abc();
    EventLog log;
    log.Attach(*ds);
    // Append moves the cursor to the new row, so the scroll pair interleaves with the insert pair,
    // and OnNewRecord runs before AfterInsert. Post stays on its row and fires no scroll event.
    ds->Append();
    ds->FieldByName("CODE")->SetAsString("D");
    ds->Post();
    EXPECT_EQ(log.names,
              (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord",
                                        "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}));
    log.names.clear();
    ds->Edit();
    ds->Cancel();
    // Delete leaves the cursor on a different row, so it scrolls too: BeforeScroll comes before
    // AfterDelete, and AfterScroll comes last.
    ds->Delete();
    EXPECT_EQ(log.names, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforeCancel",
                                                   "AfterCancel", "BeforeDelete", "BeforeScroll",
                                                   "AfterDelete", "AfterScroll"}));
}

TEST(DataSetEvents, AbortInBeforePostKeepsTheRowBeingInserted) {
    auto ds = abc();
    EventLog log;
    log.Attach(*ds);
    bool refuse = true;
    // Replaces the recorder for BeforePost only; AfterPost is still logged, which the zero count
    // below relies on. The flag is captured by reference, so clearing it later lets the same
    // handler pass.
    ds->BeforePost = [&](TDataSet*) {
        if (refuse) {
            Abort();
        }
    };
    ds->Insert();
    ds->FieldByName("CODE")->SetAsString("X");
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(ds->State(), State::dsInsert);
    EXPECT_EQ(cur(*ds), "X");
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "AfterPost"), 0);
    EXPECT_THROW(ds->Next(), EAbort); // moving posts, and the post is refused again
    EXPECT_EQ(ds->State(), State::dsInsert);

    refuse = false;
    // The refused row kept its typed value, so this posts the same row and the count goes from 3
    // to 4.
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(cur(*ds), "X");
}

TEST(DataSetEvents, AfterInsertDefaultsCountAsAChange) {
    auto ds = abc();
    // A new row left untouched is dropped on moving away. A value written here marks the row as
    // changed, so First posts it and the count is 4 instead of 3.
    ds->AfterInsert = [](TDataSet* d) { d->FieldByName("NAME")->SetAsString("site"); };
    ds->OnNewRecord = [](TDataSet* d) { d->FieldByName("QTY")->SetAsInteger(0); };
    ds->Append();
    EXPECT_EQ(ds->FieldByName("QTY")->AsString(), "0");
    ds->First(); // posts: AfterInsert set a value
    EXPECT_EQ(ds->RecordCount(), 4);
}

TEST(DataSetEvents, RequiredFieldStopsThePost) {
    auto ds = abc();
    ds->FieldByName("CODE")->Required = true;
    ds->Append();
    ds->FieldByName("NAME")->SetAsString("n");
    // CODE is still null, so the post is refused and the dataset stays in dsInsert with the row
    // pending.
    EXPECT_THROW(ds->Post(), Exception);
    EXPECT_EQ(ds->State(), State::dsInsert);
}

TEST(DataSource, StateAndDataChangesReachSourcesAndLinks) {
    auto ds = abc();
    TDataSource src;
    std::vector<std::string> seen;
    src.OnStateChange = [&](TDataSource* s) {
        // The state is logged as its enum number: 2 appears after Edit and 1 after Post, for
        // dsEdit and dsBrowse.
        seen.push_back("state:" + std::to_string(static_cast<int>(s->State())));
    };
    src.OnDataChange = [&](TDataSource*, TField* f) {
        seen.push_back(f ? "data:" + f->FieldName() : "data");
    };
    RecordingLink link;
    link.SetDataSource(&src);
    src.SetDataSet(ds.get());
    ASSERT_TRUE(link.Active());
    link.calls.clear();
    seen.clear();

    // Next gives "data" and "Scrolled", Edit gives "state:2" and "Editing", and the assignment
    // gives "data:NAME" and "Record:NAME". Post first asks the link for UpdateData, which the
    // source does not report, then announces the state change and finally the data change.
    ds->Next();
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("x");
    ds->Post();
    EXPECT_EQ(seen, (std::vector<std::string>{"data", "state:2", "data:NAME", "state:1", "data"}));
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Scrolled", "Editing", "Record:NAME",
                                                    "UpdateData", "Editing", "Changed"}));
    link.calls.clear();
    ds->Close();
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Active"}));
    EXPECT_FALSE(link.Active());
}

TEST(DataSource, ControlsWriteTheirValueBeforeThePost) {
    auto ds = abc();
    TDataSource src;
    src.SetDataSet(ds.get());
    RecordingLink link;
    link.SetDataSource(&src);
    std::string seenInBeforePost;
    // Post calls UpdateData on the links before it fires BeforePost. In the opposite order the
    // handler would still see "Alpha", and validation there would miss what the user had just
    // typed.
    link.onUpdateData = [&] { ds->FieldByName("NAME")->SetAsString("typed"); };
    ds->BeforePost = [&](TDataSet* d) { seenInBeforePost = d->FieldByName("NAME")->AsString(); };
    ds->Edit();
    ds->Post();
    EXPECT_EQ(seenInBeforePost, "typed");
    EXPECT_EQ(cur(*ds, "NAME"), "typed");
}

TEST(DataSource, AutoEditThroughTheLink) {
    auto ds = abc();
    TDataSource src;
    src.SetDataSet(ds.get());
    RecordingLink link;
    link.SetDataSource(&src);
    src.AutoEdit = false;
    // The link answers false instead of throwing when AutoEdit is off or the dataset is read-only,
    // although calling Edit on a read-only dataset directly throws.
    EXPECT_FALSE(link.Edit());
    src.AutoEdit = true;
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(ds->State(), State::dsEdit);
    ds->Cancel();
    ds->ReadOnly = true;
    EXPECT_FALSE(link.Edit());
}

TEST(DataSource, DisabledControlsHearNothingUntilTheLastEnable) {
    auto ds = abc();
    TDataSource src;
    int states = 0, dataChanges = 0;
    src.OnStateChange = [&](TDataSource*) { ++states; };
    src.OnDataChange = [&](TDataSource*, TField*) { ++dataChanges; };
    src.SetDataSet(ds.get());
    RecordingLink link;
    link.SetDataSource(&src);
    link.calls.clear();
    // Only the state counter is reset after the wiring; the zero expected of dataChanges below
    // therefore covers the wiring as well.
    states = 0;

    // The calls nest: two disables need two enables, and the first enable still leaves the
    // controls disabled.
    ds->DisableControls();
    ds->DisableControls();
    EXPECT_EQ(ds->DisableCount(), 2);
    ds->Next();
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("x");
    ds->Post();
    EXPECT_EQ(dataChanges, 0);
    EXPECT_EQ(states, 2); // state changes still reach the data source
    EXPECT_TRUE(link.calls.empty());
    ds->EnableControls();
    EXPECT_TRUE(ds->ControlsDisabled());
    EXPECT_TRUE(link.calls.empty());
    ds->EnableControls();
    // The move, the edit and the post are not replayed one by one; the last enable sends a single
    // refresh.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Changed"}));
    EXPECT_EQ(dataChanges, 1);
    ds->EnableControls(); // one too many does nothing
    EXPECT_EQ(ds->DisableCount(), 0);
}

TEST(DataSource, StateHandlerMayEnableControlsWhenEditingEnds) {
    // The data view's rule: leaving the editing states with controls disabled enables them once.
    auto ds = abc();
    TDataSource src;
    src.SetDataSet(ds.get());
    RecordingLink link;
    link.SetDataSource(&src);
    // Append also triggers this handler, but in dsInsert it does nothing. When Post returns the
    // dataset to browsing, the handler enables the controls from inside that call, so Post must
    // cope with the disable count dropping to 0 midway.
    src.OnStateChange = [&](TDataSource* s) {
        TDataSet* d = s->DataSet();
        bool editing = d->State() == State::dsEdit || d->State() == State::dsInsert;
        if (!editing && d->ControlsDisabled()) {
            d->EnableControls();
        }
    };
    ds->DisableControls();
    ds->Append();
    ds->FieldByName("CODE")->SetAsString("D");
    EXPECT_TRUE(ds->ControlsDisabled());
    // Cleared here so that a "Changed" found below can only come from the post.
    link.calls.clear();
    ds->Post();
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_NE(std::find(link.calls.begin(), link.calls.end(), "Changed"), link.calls.end());
}

TEST(DataSource, SurvivesEitherSideBeingFreedFirst) {
    RecordingLink link;
    {
        // The link outlives both objects. The dataset goes first, which must clear the source's
        // pointer; the source goes at the closing brace, which must clear the link's.
        auto ds = abc();
        TDataSource src;
        src.SetDataSet(ds.get());
        link.SetDataSource(&src);
        ds.reset();
        EXPECT_EQ(src.DataSet(), nullptr);
        EXPECT_FALSE(link.Active());
    }
    EXPECT_EQ(link.DataSource(), nullptr);

    auto ds = abc();
    {
        // Here the source goes first, so it must detach from the dataset, or the Next below would
        // notify a destroyed object.
        TDataSource src;
        src.SetDataSet(ds.get());
    }
    EXPECT_NO_THROW(ds->Next());
}

} // namespace
