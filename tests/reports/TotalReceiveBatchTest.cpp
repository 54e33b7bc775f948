// The volume report as a script runs it: velmora-desk --batch on a fresh demo database, a week of
// February 2024 without filters and with each filter, the grid exported as CSV. Every exported
// cell is checked against sums made here over the accounting rows, and every row and column
// centre against the site table.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

const char* const kFirstDay = "2024-02-05";
const char* const kLastDay = "2024-02-11";

struct TCell {
    double Weight = 0;
    long long Pieces = 0;
};
using TPair = std::pair<std::string, std::string>; // sending, dispatch centre

class TotalReceiveBatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home_ = new TDemoHome; }
    static void TearDownTestSuite() { delete home_; }

    // The desk with the report open on the week, the filters typed (as a user types them: the
    // first day's edit shows a trailing blank), the query run and the grid exported; the CSV's
    // lines (GBK).
    static std::vector<std::string> RunReport(const std::string& send,
                                              const std::string& dispatch) {
        QStringList actions{"--set", QString("DBDateTimeEditEh1=") + kFirstDay + " ", "--set",
                            QString("DBDateTimeEditEh2=") + kLastDay};
        if (!send.empty()) {
            actions << "--set"
                    << "DBEditEh1=" + gbk::toQString(send);
        }
        if (!dispatch.empty()) {
            actions << "--set"
                    << "DBEditEh2=" + gbk::toQString(dispatch);
        }
        std::vector<std::string> lines =
            FileLines(home_->ExportReport("广东中心", "frm_TotalReceive000", actions));
        for (std::string& line : lines) {
            line = gbk::fromUtf8(line);
        }
        return lines;
    }

    // The centres, in the order the site table gives them to the report's own statement.
    static std::vector<std::string> Centers() {
        std::vector<std::string> centers;
        for (const TRow& r :
             home_->Database().Query("select distinct SUPERIOR_SITE from TAB_SITE").Rows) {
            centers.push_back(AsText(r[0]));
        }
        return centers;
    }

    // The week's sums per pair of centres, over the accounting rows themselves.
    static std::map<TPair, TCell> WeekSums() {
        const std::vector<std::string> list = Centers();
        const std::set<std::string> centers(list.begin(), list.end());
        std::map<TPair, TCell> sums;
        const TDataPacket rows = home_->Database().Query(
            "select SEND_SITE, DISPATCH_SITE, SETTLEMENT_WEIGHT, PIECE_NUMBER, CREATE_DATE from "
            "TAB_ACCOUNT_LIST");
        const std::string first = std::string(kFirstDay) + " 00:00:00";
        const std::string last = std::string(kLastDay) + " 23:59:59";
        for (const TRow& r : rows.Rows) {
            // Dates read back as day counts; compare them as the stored text does.
            const std::string when = FormatDateTime("yyyy-mm-dd hh:nn:ss", AsNumber(r[4]));
            const std::string send = AsText(r[0]);
            const std::string dispatch = AsText(r[1]);
            if (when < first || when > last || !centers.count(send) || !centers.count(dispatch)) {
                continue;
            }
            TCell& cell = sums[{send, dispatch}];
            cell.Weight += AsNumber(r[2]);
            cell.Pieces += static_cast<long long>(AsNumber(r[3]));
        }
        return sums;
    }

    // Checks the export: one row per expected row centre, the expected column centres, and every
    // cell equal to the week's sums (0 for a pair without rows). Returns the cells checked.
    static int CheckExport(const std::vector<std::string>& lines,
                           const std::vector<std::string>& columns,
                           const std::vector<std::string>& rows) {
        EXPECT_FALSE(lines.empty());
        if (lines.empty()) {
            return 0;
        }
        std::string header = "CENTER_NAME";
        for (std::size_t n = 1; n <= columns.size(); ++n) {
            header += ",weight" + std::to_string(n) + ",piece" + std::to_string(n);
        }
        EXPECT_EQ(lines[0], header);
        const std::map<TPair, TCell> sums = WeekSums();
        std::vector<std::string> shownRows;
        int cells = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> f = CsvFields(lines[i]);
            EXPECT_EQ(f.size(), 1 + 2 * columns.size()) << gbk::toUtf8(lines[i]);
            if (f.size() != 1 + 2 * columns.size()) {
                continue;
            }
            shownRows.push_back(f[0]);
            for (std::size_t n = 0; n < columns.size(); ++n) {
                const auto it = sums.find({columns[n], f[0]});
                const TCell expected = it == sums.end() ? TCell{} : it->second;
                EXPECT_NEAR(std::stod(f[1 + 2 * n]), expected.Weight, 0.005)
                    << gbk::toUtf8(columns[n]) << " -> " << gbk::toUtf8(f[0]);
                EXPECT_EQ(std::stoll(f[2 + 2 * n]), expected.Pieces)
                    << gbk::toUtf8(columns[n]) << " -> " << gbk::toUtf8(f[0]);
                ++cells;
            }
        }
        EXPECT_EQ(shownRows, rows);
        return cells;
    }

    static TDemoHome* home_;
};

TDemoHome* TotalReceiveBatchTest::home_ = nullptr;

TEST_F(TotalReceiveBatchTest, AWeekOfTheWholeNetworkIsFullAndAgreesWithTheAccountingRows) {
    const std::vector<std::string> centers = Centers();
    ASSERT_GE(centers.size(), 10u);
    EXPECT_EQ(CheckExport(RunReport("", ""), centers, centers),
              static_cast<int>(centers.size() * centers.size()));
    // The demo network has a transfer between every two centres every day.
    const std::map<TPair, TCell> sums = WeekSums();
    EXPECT_EQ(sums.size(), centers.size() * centers.size());
}

TEST_F(TotalReceiveBatchTest, EachFilterNarrowsTheTableToItsCentre) {
    const std::vector<std::string> centers = Centers();
    const std::string send = "广州中心";
    const std::string dispatch = "湛江粤西转运中心"; // longer than the skeleton's twelve bytes
    ASSERT_NE(std::find(centers.begin(), centers.end(), dispatch), centers.end());
    EXPECT_EQ(CheckExport(RunReport(send, ""), {send}, centers), static_cast<int>(centers.size()));
    EXPECT_EQ(CheckExport(RunReport("", dispatch), centers, {dispatch}),
              static_cast<int>(centers.size()));
}

} // namespace
