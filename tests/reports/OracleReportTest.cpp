// On an Oracle server the scan and platform windows send their statements with the guard on a
// missing scanner or station. The server is a stand-in that says it speaks Oracle and answers from
// the fixture's SQLite file, where the guard changes no row.
#include "ReportFixture.h"

#include "platform/data/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "reports/Ufrm_GroupScanRPT.h"

namespace {

// Wraps the fixture's database, handing queries and the server time on to it while naming its
// dialect oracle, which is what makes the windows ask for the guard. Batches, bound statements and
// table lookups throw, so a report that tried to write through them would fail. The test registers
// it under a connection number, opens both windows there, and compares the statement sent with the
// builder's and the row count with that of the unguarded statement.
class TOracleStandIn final : public db::Database {
public:
    explicit TOracleStandIn(std::shared_ptr<db::Database> fixture)
        : Database("sqlite", "oracle-stand-in", db::PlaceholderStyle::Question, {"", "", ""}),
          fixture_(std::move(fixture)) {}

    std::string Dialect() const override { return "oracle"; }
    TDataPacket Query(const std::string& sql) override { return fixture_->Query(sql); }
    std::int64_t Execute(const std::string& sql) override { return fixture_->Execute(sql); }
    TDateTime ServerDateTime() override { return fixture_->ServerDateTime(); }
    void ExecuteBatch(const std::string&, const std::vector<TRow>&) override {
        throw Exception("the stand-in is read-only");
    }
    bool InTransaction() const override { return false; }

protected:
    db::TableInfo ApplyTable(const std::string&) override {
        throw Exception("the stand-in is read-only");
    }
    std::int64_t ExecuteBound(const db::BoundSql&) override {
        throw Exception("the stand-in is read-only");
    }

private:
    std::shared_ptr<db::Database> fixture_;
};

constexpr std::int32_t kOracleConnection = 15;

using OracleReportTest = ReportTest;

TEST_F(OracleReportTest, TheGroupWindowsGuardAMissingNameOnOracle) {
    // Registered before any window opens, as the windows are given only the number.
    ConnectionRegistry::Register(kOracleConnection, std::make_shared<TOracleStandIn>(database));
    LoadAs("甲站");
    const struct {
        const char* Exec;
        std::string (*Build)(const TGroupScanCriteria&);
    } windows[] = {{"frm_ScanEmpRPT000", BuildScanEmpSql}, {"frm_StaEmpRPT000", BuildStaEmpSql}};
    for (const auto& window : windows) {
        SCOPED_TRACE(window.Exec);
        auto* w = OpenWindow<Tfrm_GroupScanRPT>(kOracleConnection, window.Exec);
        ASSERT_NE(w, nullptr);
        // Drops what opening the window sent, so that the statement taken below comes from the
        // query.
        TakeStatements();
        Query(w);
        EXPECT_TRUE(host->App->Errors.empty());
        TGroupScanCriteria criteria{.StartDate = kFebruaryStart,
                                    .EndDate = kFebruaryEnd,
                                    .Site = "甲站",
                                    .OracleNulls = true};
        EXPECT_EQ(TakeReportStatement(), window.Build(criteria));
        // The unguarded statement runs straight on the fixture to give the row count to match. The
        // check for more than zero rows keeps two empty results from passing as agreement.
        criteria.OracleNulls = false;
        const TDataPacket plain = database->Query(window.Build(criteria));
        EXPECT_EQ(w->cdsData->RecordCount(), static_cast<int>(plain.Rows.size()));
        EXPECT_GT(plain.Rows.size(), 0u);
    }
    // The registry is reached through static calls and does not belong to the fixture, so the
    // entry is taken out by hand.
    ConnectionRegistry::Unregister(kOracleConnection);
}

} // namespace
