// The membership tests of the scan and platform group reports match whole GBK characters on
// every back end: a name whose second byte is "_" (羅 is C1 5F) is no wildcard, and a name whose
// bytes straddle two characters of a list (形, D0 CE, inside 中文, D6 D0 CE C4) is not on it.
// Both statements run on SQLite and, with VELMORA_PG_URL, on PostgreSQL, and give the same rows.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "reports/GroupScanSql.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/schema/ScratchDatabase.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>
#include <unistd.h>

namespace {

// A result row: group code, group name, scanner or shift, price, scans.
using TRowOf = std::tuple<std::string, std::string, std::string, double, double>;

class GroupMatch : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why;
        if (GetParam() == "postgresql") {
            database_ = scratch::Open("groupmatch", why);
            if (!database_) {
                GTEST_SKIP() << why;
            }
        } else {
            file_ = std::filesystem::temp_directory_path() /
                    ("velmora-groupmatch-" + std::to_string(getpid()) + ".sqlite");
            std::filesystem::remove(file_);
            database_ = db::OpenDatabase("sqlite:" + file_.string());
        }
        database_->ExecuteScript(demo::SchemaScript(database_->Backend()));
        Fill();
    }
    void TearDown() override {
        database_.reset();
        if (!file_.empty()) {
            std::filesystem::remove(file_);
        }
    }

    void Fill() {
        // 二组's list was cut at its column's end inside 王 (CD F5): it ends in a lone lead byte.
        database_->ExecuteBatch(
            "insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, OWNER_SITE, "
            "SEND_CONFIRM_MONEY, CLASS_TYPE, EMPLOYEE_NAME, SITE_NAMES) values (?,?,?,?,?,?,?,?)",
            {
                {"S1", "一组", "扫描组", "甲站", 1.0, "全部", "刘小明;中文;", {}},
                {"S2", "二组", "扫描组", "甲站", 2.0, "全部", "羅小明;李四;王\xCD", {}},
                {"P1", "站台一组", "站台组", "甲站", 3.0, "全部", {}, "刘湖;中文;乙\xD5"},
            });
        std::vector<TRow> scans;
        auto scan = [&](const std::string& man, const std::string& station, int times) {
            for (int i = 0; i < times; ++i) {
                scans.push_back({"B" + std::to_string(scans.size()), "甲站", station, man, "全部",
                                 std::int64_t{1}, "2024-02-10 08:00:00"});
            }
        };
        scan("羅小明", "丙站", 2);
        scan("形", "丙站", 1);
        scan("李四", "丙站", 1);
        scan("刘小明", "丙站", 1);
        scan("赵六", "羅湖", 1); // 羅湖 is not 刘湖
        scan("赵六", "形", 1);   // nor inside 中文
        scan("赵六", "刘湖", 1);
        database_->ExecuteBatch("insert into TAB_SCAN_SEND (BILL_CODE, SCAN_SITE, "
                                "PRE_OR_NEXT_STATION, SCAN_MAN, CLASSTYPE, PIECE, OPERA_DATE) "
                                "values (?,?,?,?,?,?,?)",
                                scans);
    }

    static TGroupScanCriteria February() {
        TGroupScanCriteria c;
        c.StartDate = "2024-2-01 00:00:00";
        c.EndDate = "2024-2-29 23:59:59";
        c.Site = "甲站";
        return c;
    }

    std::vector<TRowOf> Rows(const std::string& sql, const char* third) {
        const TDataPacket packet = database_->Query(sql);
        auto column = [&](const char* name) {
            for (std::size_t i = 0; i < packet.Fields.size(); ++i) {
                std::string field = packet.Fields[i].Name;
                std::transform(field.begin(), field.end(), field.begin(), ::toupper);
                std::string wanted = name;
                std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::toupper);
                if (field == wanted) {
                    return i;
                }
            }
            ADD_FAILURE() << "no column " << name;
            return std::size_t{0};
        };
        auto text = [](const TValue& v) {
            return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?";
        };
        auto number = [](const TValue& v) {
            if (const auto* i = std::get_if<std::int64_t>(&v)) {
                return static_cast<double>(*i);
            }
            return std::holds_alternative<double>(v) ? std::get<double>(v) : -1.0;
        };
        const std::size_t code = column("GROUP_CODE"), name = column("GROUP_NAME"),
                          who = column(third), money = column("send_money"),
                          count = column("send_count");
        std::vector<TRowOf> rows;
        for (const TRow& r : packet.Rows) {
            rows.emplace_back(text(r[code]), text(r[name]), text(r[who]), number(r[money]),
                              number(r[count]));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::shared_ptr<db::Database> database_;
    std::filesystem::path file_;
};

std::vector<TRowOf> SortedRows(std::vector<TRowOf> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_P(GroupMatch, ScanGroupMembersAreWholeNamesOnTheList) {
    EXPECT_EQ(Rows(BuildScanEmpSql(February()), "SCAN_MAN"),
              SortedRows({{"S2", "二组", "羅小明", 2, 2},
                          {"S2", "二组", "李四", 2, 1},
                          {"S1", "一组", "刘小明", 1, 1},
                          {"空", "空", "形", 0, 1},
                          {"空", "空", "赵六", 0, 3}}));
    TGroupScanCriteria inGroup = February();
    inGroup.GroupName = "一组";
    inGroup.GroupShift = "全部";
    EXPECT_EQ(Rows(BuildScanEmpSql(inGroup), "SCAN_MAN"),
              SortedRows({{"S1", "一组", "刘小明", 1, 1}}));
}

TEST_P(GroupMatch, PlatformGroupStationsAreWholeNamesOnTheList) {
    EXPECT_EQ(Rows(BuildStaEmpSql(February()), "CLASSTYPE"),
              SortedRows({{"P1", "站台一组", "全部", 3, 1}, {"空", "空", "全部", 0, 7}}));
    TGroupScanCriteria inGroup = February();
    inGroup.GroupName = "站台一组";
    inGroup.GroupShift = "全部";
    EXPECT_EQ(Rows(BuildStaEmpSql(inGroup), "CLASSTYPE"),
              SortedRows({{"P1", "站台一组", "全部", 3, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupMatch, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
