// The follow-car report as a script runs it: velmora-desk --batch on a fresh demo database, the
// previous month of the server's date at a site with follow-car groups, by day and by month, the
// grid exported as CSV. The export is checked against a computation of its own over the scan,
// accounting, group and employee tables.
#include "ExpectSameRows.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <tuple>

namespace {

const char* const kFirst = "2024-02-01 00:00:00";
const char* const kLast = "2024-02-29 23:59:59";

// Group code, member name, day or month.
using TKey = std::tuple<std::string, std::string, std::string>;
struct TFigures {
    double ComePiece = 0, ComeWeight = 0, ComeTotal = 0;
    double SendPiece = 0, SendWeight = 0, SendTotal = 0;
    int Rows = 0; // exported rows added up: each amount is rounded to cents
};
using TReport = std::map<TKey, TFigures>;

double Number(const std::string& text) {
    return text.empty() ? 0 : std::stod(text);
}

// Rows of one member under one name on one date add up (two employees may share a name).
TReport ReadExport(const QString& path) {
    const std::vector<std::string> lines = FileLines(path);
    EXPECT_FALSE(lines.empty()) << path.toStdString();
    if (lines.empty()) {
        return {};
    }
    EXPECT_EQ(lines[0],
              "group_code,group_name,driver,employee_name,stat_date,Send_piece,send_weight,"
              "send_money,send_Total,come_piece,come_weight,come_money,come_Total");
    TReport report;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = CsvFields(lines[i]);
        EXPECT_EQ(f.size(), 13u) << lines[i];
        if (f.size() != 13) {
            continue;
        }
        // Money as the grid shows it, with two decimals; pieces whole.
        for (const std::size_t money : {7, 8, 11, 12}) {
            EXPECT_TRUE(f[money].empty() ||
                        std::regex_match(f[money], std::regex(R"(-?\d+\.\d\d)")))
                << lines[i];
        }
        for (const std::size_t pieces : {5, 9}) {
            EXPECT_TRUE(std::regex_match(f[pieces], std::regex(R"(\d*)"))) << lines[i];
        }
        TFigures& r = report[{f[0], gbk::fromUtf8(f[3]), f[4]}];
        ++r.Rows;
        r.SendPiece += Number(f[5]);
        r.SendWeight += Number(f[6]);
        r.SendTotal += Number(f[8]);
        r.ComePiece += Number(f[9]);
        r.ComeWeight += Number(f[10]);
        r.ComeTotal += Number(f[12]);
    }
    return report;
}

// The ";"-terminated items of a stored list.
std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1) {
        items.push_back(list.substr(start, end - start));
    }
    return items;
}

class FollowCarBatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home_ = new TDemoHome; }
    static void TearDownTestSuite() { delete home_; }

    static QString RunReport(const std::string& site, const QStringList& actions) {
        return home_->ExportReport(site, "frmFollowCarEmpRPT000", actions);
    }

    // Each bill's earliest scan at the site in its table counts when it lies in February, was
    // made by a member (a send confirmation also when no other type came first), with the
    // pieces and weight of the bill's accounting rows of the site's finance centre; the totals
    // go to every follow-car group of the site whose first code column lists the member, under
    // the member's name, on the scan's day (dateLength 10) or month (7).
    static TReport Expected(const std::string& site, std::size_t dateLength) {
        const std::string quoted = "'" + site + "'";
        const std::string centre = AsText(
            home_->Database()
                .Query("select SUPERIOR_FINANCE_CENTER from TAB_SITE where SITE_NAME=" + quoted)
                .Rows.at(0)
                .at(0));
        struct TGroup {
            std::string Code, Personnel;
            double ArriveMoney, SendMoney;
        };
        std::vector<TGroup> groups;
        std::set<std::string> members;
        for (const TRow& r : home_->Database()
                                 .Query("select GROUP_CODE, PERSONNEL, ARRIVE_MONEY, "
                                        "SEND_CONFIRM_MONEY from TAB_EMPLOYEE_GROUP where "
                                        "OWNER_SITE=" +
                                        quoted + " and GROUP_TYPE='跟车组'")
                                 .Rows) {
            groups.push_back({AsText(r[0]), AsText(r[1]), AsNumber(r[2], 0), AsNumber(r[3], 0)});
            for (const std::string& code : Items(AsText(r[1]))) {
                members.insert(code);
            }
        }
        std::map<std::string, std::string> names;
        for (const TRow& r : home_->Database()
                                 .Query("select EMPLOYEE_CODE, EMPLOYEE_NAME from TAB_EMPLOYEE")
                                 .Rows) {
            names[AsText(r[0])] = AsText(r[1]);
        }
        // Pieces and weight per bill.
        std::map<std::string, std::pair<double, double>> accounts;
        for (const TRow& r : home_->Database()
                                 .Query("select BILL_CODE, PIECE_NUMBER, SETTLEMENT_WEIGHT from "
                                        "TAB_ACCOUNT_LIST where SCAN_SITE='" +
                                        centre + "'")
                                 .Rows) {
            auto& a = accounts[AsText(r[0])];
            a.first += AsNumber(r[1], 1);
            a.second += AsNumber(r[2], 0);
        }
        // Per member code and date: come pieces, weight, send pieces, weight.
        std::map<std::pair<std::string, std::string>, std::array<double, 4>> scans;
        auto count = [&](const char* table, const char* typeColumn, int slot) {
            struct TScan {
                std::string Man, Date, Type;
            };
            std::map<std::string, std::vector<TScan>> byBill;
            for (const TRow& r :
                 home_->Database()
                     .Query(
                         std::string("select BILL_CODE, SCAN_MAN_CODE, "
                                     "strftime('%Y-%m-%d %H:%M:%S', SCAN_DATE), ") + // as stored +
                         typeColumn +
                         " from " + table + " where SCAN_SITE=" + quoted)
                     .Rows) {
                byBill[AsText(r[0])].push_back({AsText(r[1]), AsText(r[2]), AsText(r[3])});
            }
            for (const auto& [bill, list] : byBill) {
                std::string earliest = list.front().Date;
                for (const TScan& s : list) {
                    earliest = std::min(earliest, s.Date);
                }
                const auto account = accounts.find(bill);
                for (const TScan& s : list) {
                    if (s.Date != earliest || s.Date < kFirst || s.Date > kLast ||
                        (slot == 2 && s.Type != "发件确认") || !members.count(s.Man) ||
                        account == accounts.end()) {
                        continue;
                    }
                    auto& figures = scans[{s.Man, s.Date.substr(0, dateLength)}];
                    figures[slot] += account->second.first;
                    figures[slot + 1] += account->second.second;
                }
            }
        };
        count("TAB_SCAN_COME", "'到件'", 0);
        count("TAB_SCAN_OTHER", "SCAN_TYPE", 2);

        TReport report;
        for (const auto& [key, f] : scans) {
            const auto name = names.find(key.first);
            if (name == names.end()) {
                continue;
            }
            for (const TGroup& g : groups) {
                if ((";" + g.Personnel).find(";" + key.first + ";") == std::string::npos) {
                    continue;
                }
                TFigures& r = report[{g.Code, name->second, key.second}];
                r.ComePiece += f[0];
                r.ComeWeight += f[1];
                r.ComeTotal += f[1] * g.ArriveMoney;
                r.SendPiece += f[2];
                r.SendWeight += f[3];
                r.SendTotal += f[3] * g.SendMoney;
            }
        }
        return report;
    }

    static void ExpectSame(const TReport& actual, const TReport& expected) {
        ExpectSameRows(
            actual, expected,
            [](const TKey& key) {
                return std::get<0>(key) + " " + gbk::toUtf8(std::get<1>(key)) + " " +
                       std::get<2>(key);
            },
            [](const TFigures& a, const TFigures& e, const std::string& label) {
                EXPECT_EQ(a.ComePiece, e.ComePiece) << label;
                EXPECT_NEAR(a.ComeWeight, e.ComeWeight, 1e-6) << label;
                const double cents = 0.005 * a.Rows + 1e-9;
                EXPECT_NEAR(a.ComeTotal, e.ComeTotal, cents) << label;
                EXPECT_EQ(a.SendPiece, e.SendPiece) << label;
                EXPECT_NEAR(a.SendWeight, e.SendWeight, 1e-6) << label;
                EXPECT_NEAR(a.SendTotal, e.SendTotal, cents) << label;
            });
    }

    static TDemoHome* home_;
};

TDemoHome* FollowCarBatchTest::home_ = nullptr;

TEST_F(FollowCarBatchTest, ByDayAgreesWithTheScanTables) {
    const std::string site = demo::ShowcaseSiteName();
    const TReport report = ReadExport(RunReport(site, {}));
    ExpectSame(report, Expected(site, 10));
    EXPECT_EQ(std::get<2>(report.begin()->first).size(), 10u) << "a day as 2024-02-05";
    std::map<std::string, std::set<std::string>> groupsOf;
    for (const auto& [key, figures] : report) {
        groupsOf[std::get<1>(key)].insert(std::get<0>(key));
    }
    EXPECT_TRUE(std::any_of(groupsOf.begin(), groupsOf.end(), [](const auto& member) {
        return member.second.size() > 1;
    })) << "a member of both cars";
}

TEST_F(FollowCarBatchTest, ByMonthAgreesWithTheScanTables) {
    const std::string site = demo::ShowcaseSiteName();
    const TReport report = ReadExport(RunReport(site, {"--check", "rb2=1"}));
    ExpectSame(report, Expected(site, 7));
    EXPECT_EQ(std::get<2>(report.begin()->first), "2024-02");
}

} // namespace
