/*
 * Drives a TClientDataSetEx against an in-memory connection and checks both what reaches that
 * connection and what the dataset keeps afterwards. The dataset knows its connection only by a
 * number, which ConnectionRegistry resolves, so the fixture registers the fake under 41 before a
 * test and removes it after. The fake records query texts and applied change logs, and a non-empty
 * failure string makes it throw instead. Tests hold the same fake through the fixture, so they can
 * switch a failure on between two dataset calls.
 */
#include "Fixtures.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

class FakeConnection : public IConnection {
public:
    std::vector<std::string> queries;
    // Handed out for any query text, so a test tells queries apart by the recorded texts and not
    // by the rows. The values must follow the column order of groupFields().
    TDataPacket result{groupFields(),
                       {{S("A"), S("Alpha"), I(1), F(0.5)}, {S("B"), S("Beta"), I(2), kNull}}};
    std::string failQueryWith;
    std::string failApplyWith;
    struct Applied {
        std::string commandText;
        std::vector<TFieldDef> fields;
        std::vector<TUpdateRecord> updates;
    };
    std::vector<Applied> applied;

    TDataPacket Query(const std::string& sql) override {
        // Recorded before the failure check, so a query that throws still counts as sent.
        queries.push_back(sql);
        if (!failQueryWith.empty()) {
            throw Exception(failQueryWith);
        }
        return result;
    }
    std::int64_t Execute(const std::string&) override { return 0; }
    void ApplyUpdates(const std::string& commandText, const std::vector<TFieldDef>& fields,
                      const std::vector<TUpdateRecord>& updates) override {
        // Checked before recording, so a refused log leaves applied as it was.
        if (!failApplyWith.empty()) {
            throw Exception(failApplyWith);
        }
        applied.push_back({commandText, fields, updates});
    }
    TDateTime ServerDateTime() override { return 0; }
};

class RemoteDataSet : public ::testing::Test {
protected:
    void SetUp() override { ConnectionRegistry::Register(41, connection); }
    void TearDown() override { ConnectionRegistry::Unregister(41); }

    // Sets everything Open() needs but does not open, so no query has been sent when it returns.
    std::unique_ptr<TClientDataSetEx> Bound(const std::string& sql = "select * from T") {
        auto ds = std::make_unique<TClientDataSetEx>();
        ds->SetName("cdsData");
        ds->BindConnection(41);
        ds->CommandText = sql;
        return ds;
    }

    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
};

TEST_F(RemoteDataSet, OpenSendsTheCommandTextAndLoadsTheRows) {
    auto ds = Bound("Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE='x'");
    ds->Open();
    EXPECT_EQ(
        connection->queries,
        (std::vector<std::string>{"Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE='x'"}));
    EXPECT_EQ(column(*ds, "CODE"), (std::vector<std::string>{"A", "B"}));
    ds->Close();
    ds->Open(); // every open asks again
    EXPECT_EQ(connection->queries.size(), 2u);
}

TEST_F(RemoteDataSet, AssignedDataDoesNotQuery) {
    auto ds = Bound();
    ds->SetData(abc()->Data());
    EXPECT_TRUE(connection->queries.empty());
    EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(RemoteDataSet, OpenErrorsNameTheDataSet) {
    struct Case {
        const char* what;
        std::function<void(TClientDataSetEx&)> prepare;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {"unbound", [](auto&) {}, "没有指定数据库连接"},
        {"nothing registered",
         [](auto& d) {
             d.BindConnection(99);
             d.CommandText = "select 1 from dual";
         },
         "找不到数据库连接（连接号 99）"},
        {"empty command",
         [](auto& d) {
             d.BindConnection(41);
             d.CommandText = "  ";
         },
         "查询语句是空的"},
        {"server error",
         [this](auto& d) {
             d.BindConnection(41);
             d.CommandText = "select";
             // The failure text stays set for the rest of the test, so a case that reaches the
             // server and is placed after this one would fail with it too.
             connection->failQueryWith = "ORA-00936: missing expression";
         },
         "ORA-00936"},
    };
    for (const Case& c : cases) {
        TClientDataSetEx ds;
        ds.SetName("cdsData");
        c.prepare(ds);
        try {
            ds.Open();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            const std::string text = gbk::toUtf8(e.Message);
            EXPECT_NE(text.find(c.messagePart), std::string::npos) << c.what << ": " << text;
            // The server's own text is passed on, and only the errors raised before a query is
            // sent must name the dataset.
            if (std::string(c.what) != "server error") {
                EXPECT_NE(e.Message.find("cdsData"), std::string::npos) << c.what;
            }
        }
        EXPECT_FALSE(ds.Active()) << c.what;
        EXPECT_EQ(ds.FieldCount(), 0) << c.what;
    }
}

TEST_F(RemoteDataSet, ApplyUpdatesSendsTheLogAndMergesIt) {
    auto ds = Bound();
    ds->Open();
    EXPECT_EQ(ds->ApplyUpdates(0), 0); // nothing to send
    EXPECT_TRUE(connection->applied.empty());

    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("x");
    ds->Post();
    ds->Append();
    // No Post() follows: this row is still being inserted when ApplyUpdates() is called.
    ds->FieldByName("CODE")->SetAsString("C");
    // A pending row is posted before the log goes.
    EXPECT_EQ(ds->ApplyUpdates(0), 0);
    ASSERT_EQ(connection->applied.size(), 1u);
    const auto& a = connection->applied[0];
    EXPECT_EQ(a.commandText, "select * from T");
    EXPECT_EQ(a.fields, groupFields());
    // One entry per changed row in the order of the changes: the edit of A, then the new row C.
    ASSERT_EQ(a.updates.size(), 2u);
    EXPECT_EQ(a.updates[0].kind, TUpdateRecord::Kind::Modify);
    EXPECT_EQ(a.updates[1].kind, TUpdateRecord::Kind::Insert);
    EXPECT_EQ(ds->ChangeCount(), 0);
}

TEST_F(RemoteDataSet, FailedApplyKeepsTheLog) {
    auto ds = Bound();
    ds->Open();
    ds->Delete();
    connection->failApplyWith = "row changed by another user";
    // Even with -1 as the error limit the failure arrives as an exception, and the delete stays in
    // the log.
    EXPECT_THROW(ds->ApplyUpdates(-1), Exception);
    EXPECT_EQ(ds->ChangeCount(), 1);
    EXPECT_EQ(ds->PendingUpdates().at(0).kind, TUpdateRecord::Kind::Delete);

    // TearDown() unregisters 41 once more, so Unregister() has to accept a number that is already
    // gone.
    ConnectionRegistry::Unregister(41);
    EXPECT_THROW(ds->ApplyUpdates(0), Exception);
    EXPECT_EQ(ds->ChangeCount(), 1);
}

} // namespace
