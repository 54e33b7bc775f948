// Both reports as a script runs them: velmora-desk --batch on a fresh demo database, the previous
// month of the server's date at a normal site and at the central site (over the whole network),
// the grid exported as CSV. Each exported row is checked against a count made directly on the
// scan and group tables: a scanner (or station) that two groups list counts in full in both.
#include "ExpectSameRows.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

namespace {

const char* const kFirst = "2024-02-01 00:00:00";
const char* const kLast = "2024-02-29 23:59:59";

// Group code, group name, scanner or shift.
using TRowKey = std::tuple<std::string, std::string, std::string>;
struct TRowValue {
    long long Count = 0;
    double Money = 0;
};
using TReport = std::map<TRowKey, TRowValue>;

// The export keyed by its first three columns, texts back in GBK as the tables hold them.
TReport ReadExport(const QString& path, const std::string& thirdField) {
    const std::vector<std::string> lines = FileLines(path);
    EXPECT_FALSE(lines.empty()) << path.toStdString();
    if (lines.empty()) {
        return {};
    }
    EXPECT_EQ(lines[0],
              "group_code,group_name," + thirdField + ",send_count,send_money,send_Total");
    TReport report;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::vector<std::string> f = CsvFields(line);
        EXPECT_EQ(f.size(), 6u) << line;
        if (f.size() != 6) {
            continue;
        }
        const TRowKey key{gbk::fromUtf8(f[0]), gbk::fromUtf8(f[1]), gbk::fromUtf8(f[2])};
        EXPECT_EQ(report.count(key), 0u) << "one row per group and " << thirdField << ": " << line;
        report[key] = {std::stoll(f[3]), std::stod(f[4])};
    }
    return report;
}

// Whether a stored list holds the name: at a character boundary of the GBK text, as the
// statement's like does.
bool ListHolds(const std::string& list, const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (std::size_t i = 0; i + name.size() <= list.size();
         i += static_cast<unsigned char>(list[i]) >= 0x81 ? 2 : 1) {
        if (list.compare(i, name.size(), name) == 0) {
            return true;
        }
    }
    return false;
}

struct TGroup {
    std::string Code, Name, Site, Shift;
    double Money = 0;
    std::string Lists[3];
};

class ReportBatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home_ = new TDemoHome; }
    static void TearDownTestSuite() { delete home_; }

    static std::vector<TGroup> Groups(const char* type) {
        std::vector<TGroup> groups;
        const TDataPacket rows = home_->Database().Query(
            "select GROUP_CODE, GROUP_NAME, OWNER_SITE, CLASS_TYPE, SEND_CONFIRM_MONEY, " +
            std::string(type[0] == 'E' ? "EMPLOYEE_NAME, EMPLOYEE_NAME1, EMPLOYEE_NAME2"
                                       : "SITE_NAMES, SITE_NAMES1, SITE_NAMES2") +
            " from TAB_EMPLOYEE_GROUP where GROUP_TYPE = '" +
            (type[0] == 'E' ? "扫描组" : "站台组") + "'");
        for (const TRow& r : rows.Rows) {
            groups.push_back({AsText(r[0]),
                              AsText(r[1]),
                              AsText(r[2]),
                              AsText(r[3]),
                              AsNumber(r[4]),
                              {AsText(r[5]), AsText(r[6]), AsText(r[7])}});
        }
        return groups;
    }

    // The counted scans of the period grouped by site and the given columns.
    static TDataPacket Counts(const std::string& columns, const std::string& site) {
        std::string sql = "select SCAN_SITE, " + columns +
                          ", count(*) from TAB_SCAN_SEND where OPERA_DATE >= '" + kFirst +
                          "' and OPERA_DATE <= '" + kLast + "' and coalesce(BL_CHECKING_ID, 0) = 0";
        if (!site.empty()) {
            sql += " and SCAN_SITE = '" + site + "'";
        }
        return home_->Database().Query(sql + " group by SCAN_SITE, " + columns);
    }

    // The scans of a site (every site when empty) priced as the report prices them: each
    // scanner's scans go to every scan group of all shifts there that lists him, each station's
    // scans of a shift to every platform group of that shift there that lists the station; what
    // no group takes goes once to "空". Type "EMPLOYEE" or "SITE", as Groups takes it.
    static TReport ExpectedReport(const char* type, const std::string& site) {
        const bool platform = type[0] == 'S';
        const std::vector<TGroup> groups = Groups(type);
        TReport report;
        for (const TRow& r :
             Counts(platform ? "PRE_OR_NEXT_STATION, CLASSTYPE" : "SCAN_MAN", site).Rows) {
            const std::string scanSite = AsText(r[0]);
            const std::string listed = AsText(r[1]); // the scanner or the station
            const std::string shift = platform ? AsText(r[2]) : std::string("全部");
            const std::string third = platform ? shift : listed;
            const auto n = static_cast<long long>(AsNumber(r[platform ? 3 : 2]));
            bool priced = false;
            for (const TGroup& g : groups) {
                if (g.Site == scanSite && g.Shift == shift &&
                    (ListHolds(g.Lists[0], listed) || ListHolds(g.Lists[1], listed) ||
                     ListHolds(g.Lists[2], listed))) {
                    TRowValue& v = report[{g.Code, g.Name, third}];
                    v.Count += n;
                    v.Money = g.Money;
                    priced = true;
                }
            }
            if (!priced) {
                report[{"空", "空", third}].Count += n;
            }
        }
        return report;
    }

    static void ExpectSame(const TReport& actual, const TReport& expected) {
        ExpectSameRows(
            actual, expected,
            [](const TRowKey& key) {
                return gbk::toUtf8(std::get<0>(key) + " " + std::get<1>(key) + " " +
                                   std::get<2>(key));
            },
            [](const TRowValue& a, const TRowValue& e, const std::string& label) {
                EXPECT_EQ(a.Count, e.Count) << label;
                EXPECT_NEAR(a.Money, e.Money, 1e-9) << label;
            });
    }

    // Keys (the third column) that two or more groups other than "空" take in full.
    static std::set<std::string> SharedByGroups(const TReport& report) {
        std::map<std::string, int> groups;
        for (const auto& [key, value] : report) {
            if (std::get<0>(key) != "空") {
                ++groups[std::get<2>(key)];
            }
        }
        std::set<std::string> shared;
        for (const auto& [third, n] : groups) {
            if (n > 1) {
                shared.insert(third);
            }
        }
        return shared;
    }

    static bool HasUnpriced(const TReport& report) {
        for (const auto& [key, value] : report) {
            if (std::get<0>(key) == "空") {
                return true;
            }
        }
        return false;
    }

    static TDemoHome* home_;
};

TDemoHome* ReportBatchTest::home_ = nullptr;

TEST_F(ReportBatchTest, TheScanReportOfANormalSiteAgreesWithTheScanTable) {
    const std::string site = demo::ShowcaseSiteName();
    const TReport report =
        ReadExport(home_->ExportReport(site, "frm_ScanEmpRPT000", {}), "SCAN_MAN");
    ExpectSame(report, ExpectedReport("EMPLOYEE", site));
    EXPECT_FALSE(SharedByGroups(report).empty()) << "a scanner priced by two groups";
    EXPECT_TRUE(HasUnpriced(report)) << "a scanner of no group";
}

TEST_F(ReportBatchTest, TheScanReportOfTheWholeNetworkAgreesWithTheScanTable) {
    const TReport report =
        ReadExport(home_->ExportReport(demo::CentralSiteName(), "frm_ScanEmpRPT000",
                                       {"--set", "cbbScan_site="}),
                   "SCAN_MAN");
    ExpectSame(report, ExpectedReport("EMPLOYEE", ""));
    EXPECT_FALSE(SharedByGroups(report).empty());
}

TEST_F(ReportBatchTest, ThePlatformReportOfANormalSiteAgreesWithTheScanTable) {
    const std::string site = demo::ShowcaseSiteName();
    const TReport report =
        ReadExport(home_->ExportReport(site, "frm_StaEmpRPT000", {}), "CLASSTYPE");
    ExpectSame(report, ExpectedReport("SITE", site));
    EXPECT_TRUE(HasUnpriced(report)) << "scans that no platform group takes";
}

TEST_F(ReportBatchTest, ThePlatformReportOfTheWholeNetworkAgreesWithTheScanTable) {
    const TReport report =
        ReadExport(home_->ExportReport(demo::CentralSiteName(), "frm_StaEmpRPT000",
                                       {"--set", "cbbScan_site="}),
                   "CLASSTYPE");
    ExpectSame(report, ExpectedReport("SITE", ""));
    EXPECT_TRUE(HasUnpriced(report)) << "scans that no platform group takes";
}

// A site typed at the central site that is not on the list: the scan report's lookup has no check
// of its own, so the text is used as typed and the report is empty; the platform report's check
// clears it, which a script hears as an error naming the control.
TEST_F(ReportBatchTest, ASiteNotOnTheListEmptiesTheScanReportAndIsRefusedByThePlatformReport) {
    const std::string unknown = "火星站";
    const TReport scan =
        ReadExport(home_->ExportReport(demo::CentralSiteName(), "frm_ScanEmpRPT000",
                                       {"--set", gbk::toQString("cbbScan_site=" + unknown)}),
                   "SCAN_MAN");
    EXPECT_TRUE(scan.empty());
    const TDeskRun refused = RunDesk(DeskEnvironment(home_->Folder()),
                                     DeskBatchArgs(home_->Url(), demo::CentralSiteName(),
                                                   {"--open", "frm_StaEmpRPT000", "--set",
                                                    gbk::toQString("cbbScan_site=" + unknown)}));
    EXPECT_EQ(refused.Status, 1) << refused.Err;
    EXPECT_NE(refused.Err.find(gbk::toUtf8("cbbScan_site")), std::string::npos) << refused.Err;
}

} // namespace
