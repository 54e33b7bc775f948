// The membership tests of the scan and platform group reports match whole GBK characters on
// every back end: a name whose second byte is "_" (羅 is C1 5F) is no wildcard, and a name whose
// bytes straddle two characters of a list (形, D0 CE, inside 中文, D6 D0 CE C4) is not on it.
// Both statements run on SQLite and, with VELMORA_PG_URL and VELMORA_ODBC_URL, on PostgreSQL
// directly and through its ODBC driver, and give the same rows.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "reports/GroupScanSql.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/ServerSchema.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <tuple>
#include <unistd.h>

namespace {

// A result row: group code, group name, scanner or shift, price, scans.
using TRowOf = std::tuple<std::string, std::string, std::string, double, double>;

// Runs each test once per back end, the parameter being the back end's name. Every test builds and
// fills its own database, so none depends on rows left by another.
class GroupMatch : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why;
        if (GetParam() != "sqlite") {
            database_ = OpenServerSchema(GetParam(), "groupmatch", why);
            if (!database_) {
                // The skip returns from SetUp before anything is filled. TearDown still runs, so
                // it has to cope with a null database_ and an empty file_.
                GTEST_SKIP() << why;
            }
        } else {
            // The process id keeps test runs going on at the same time out of each other's file.
            file_ = std::filesystem::temp_directory_path() /
                    ("velmora-groupmatch-" + std::to_string(getpid()) + ".sqlite");
            // A file left by an earlier process with the same id would already hold the tables.
            // Removing one that does not exist is no error.
            std::filesystem::remove(file_);
            database_ = db::OpenDatabase("sqlite:" + file_.string());
        }
        database_->ExecuteScript(demo::SchemaScript(database_->Dialect()));
        Fill();
    }
    void TearDown() override {
        // The fixture lets go of the database before its file is deleted. On the server back ends
        // file_ is empty and there is nothing to delete.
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
        // Takes the man first, but the row holds the station first, in the column order of the
        // insert below. The bill number is the count of rows so far, so it stays unique across
        // calls: B0 to B7 here. PIECE is 1 in each row, so counting scans and summing pieces
        // agree.
        auto scan = [&](const std::string& man, const std::string& station, int times) {
            for (int i = 0; i < times; ++i) {
                scans.push_back({"B" + std::to_string(scans.size()), "甲站", station, man, "全部",
                                 std::int64_t{1}, "2024-02-10 08:00:00"});
            }
        };
        // The five scans at 丙站 test the scanner names. 丙站 is on no platform group's list, so in
        // the platform report they all count under 空.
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

    // Group name and shift are left unset, so the reports cover every group of the site. The tests
    // set them to narrow to one.
    static TGroupScanCriteria February() {
        TGroupScanCriteria c;
        c.StartDate = "2024-2-01 00:00:00";
        c.EndDate = "2024-2-29 23:59:59";
        c.Site = "甲站";
        return c;
    }

    std::vector<TRowOf> Rows(const std::string& sql, const char* third) {
        const TDataPacket packet = database_->Query(sql);
        // Finds a column by name without regard to case, since PostgreSQL folds unquoted names to
        // lower case and other back ends may not.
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
            // This failure does not stop the test. Index 0 only lets the rest of Rows go on, and
            // the test is already marked as failed.
            ADD_FAILURE() << "no column " << name;
            return std::size_t{0};
        };
        // A value that is not text, such as a null, becomes "?", which equals no expected name.
        auto text = [](const TValue& v) {
            return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?";
        };
        // Back ends may return the same figure as an integer or as a double, so both are compared
        // as double. Anything else becomes -1, which no expected row holds.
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
        // Sorting here and in SortedRows takes the order of the result out of the comparison.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::shared_ptr<db::Database> database_;
    std::filesystem::path file_;
};

// Reads a 0 or 1 in whichever numeric type the back end returns it. Anything else gives -1, which
// matches neither.
long long AsLong(const TValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    return std::holds_alternative<double>(v) ? static_cast<long long>(std::get<double>(v)) : -1;
}

std::vector<TRowOf> SortedRows(std::vector<TRowOf> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A scan group's members and a platform group's stations are whole names on the list: the rows
// of every group, then of the one group chosen (of every shift).
TEST_P(GroupMatch, MembersAndStationsAreWholeNamesOnTheList) {
    struct Case {
        std::string (*Build)(const TGroupScanCriteria&);
        const char* Third;
        const char* Group;
        std::vector<TRowOf> All, InGroup;
    };
    const Case cases[] = {
        {BuildScanEmpSql,
         "SCAN_MAN",
         "一组",
         {{"S2", "二组", "羅小明", 2, 2},
          {"S2", "二组", "李四", 2, 1},
          {"S1", "一组", "刘小明", 1, 1},
          {"空", "空", "形", 0, 1},
          {"空", "空", "赵六", 0, 3}},
         {{"S1", "一组", "刘小明", 1, 1}}},
        {BuildStaEmpSql,
         "CLASSTYPE",
         "站台一组",
         {{"P1", "站台一组", "全部", 3, 1}, {"空", "空", "全部", 0, 7}},
         {{"P1", "站台一组", "全部", 3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Third);
        EXPECT_EQ(Rows(c.Build(February()), c.Third), SortedRows(c.All));
        TGroupScanCriteria inGroup = February();
        inGroup.GroupName = c.Group;
        inGroup.GroupShift = "全部";
        EXPECT_EQ(Rows(c.Build(inGroup), c.Third), SortedRows(c.InGroup));
    }
}

// Random texts and patterns of characters that mislead a byte-wise like (second bytes 5F and 5C,
// straddling pairs, lone lead bytes, 80 and FF, "%", "_"): the same statement gives SQLite's
// answers on PostgreSQL, for like and not like.
TEST(GroupMatchTexts, LikeAnswersAsOnSqlite) {
    std::string why;
    const std::shared_ptr<db::Database> postgres = OpenServerSchema("postgresql", "likepairs", why);
    if (!postgres) {
        GTEST_SKIP() << why;
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("velmora-likepairs-" + std::to_string(getpid()) + ".sqlite");
    // The table is created below without a check, so a leftover file would make that fail.
    std::filesystem::remove(file);
    const std::shared_ptr<db::Database> sqlite = db::OpenDatabase("sqlite:" + file.string());
    // Pieces are joined with no regard for character bounds, so a lone \xCD followed by "_" makes
    // a pair whose second byte is 5F, just as \xC1\x5F does.
    const char* const pieces[] = {"\xD6\xD0", "\xCE\xC4", "\xD0\xCE", "\xC1\x5F", "\xC1\xF5",
                                  "\x94\x5C", "\xB0\xA1", "a",        "_",        "%",
                                  ";",        "\\",       "\xCD",     "\x81",     "0",
                                  "\xFF",     "\x80",     "\xB0"};
    // The fixed seed gives the same pairs on every run of a build, so a failure can be repeated.
    std::mt19937 random(7);
    // Joins 0 to most pieces, so empty strings occur too. At two bytes a piece, text(8) is at most
    // 16 bytes, well within varchar(40).
    auto text = [&](int most) {
        std::string s;
        for (int n = static_cast<int>(random() % static_cast<unsigned>(most + 1)); n > 0; --n) {
            s += pieces[random() % std::size(pieces)];
        }
        return s;
    };
    std::vector<TRow> pairs;
    for (std::int64_t id = 0; id < 2000; ++id) {
        const std::string t = text(8);
        std::string p = random() % 2 ? "%" + text(3) + "%" : text(4);
        // Random patterns seldom match, so about a third are cut from the text itself, 1 to 3
        // bytes from any offset. From D6 D0 CE C4, offset 1 and length 2 give %D0 CE%, which
        // straddles two characters.
        if (random() % 3 == 0 && t.size() > 2) {
            p = "%" + t.substr(random() % t.size(), 1 + random() % 3) + "%";
        }
        pairs.push_back({id, t, p});
    }
    const char* const select = "select id, case when t like p then 1 else 0 end as yes, case when "
                               "t not like p then 1 else 0 end as no from like_pairs order by id";
    std::vector<TDataPacket> results;
    // The order matters: results[0] is SQLite's answer and results[1] PostgreSQL's. Ordering by id
    // makes row i of both belong to pairs[i].
    for (const auto& database : {sqlite, postgres}) {
        database->Execute("create table like_pairs (id integer, t varchar(40), p varchar(40))");
        database->Begin();
        database->ExecuteBatch("insert into like_pairs (id, t, p) values (?, ?, ?)", pairs);
        database->Commit();
        results.push_back(database->Query(select));
    }
    // These stop the test before the loop indexes rows that are not there.
    ASSERT_EQ(results[0].Rows.size(), pairs.size());
    ASSERT_EQ(results[1].Rows.size(), pairs.size());
    int matches = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const TRow &lite = results[0].Rows[i], &pg = results[1].Rows[i];
        EXPECT_EQ(AsLong(pg[1]), AsLong(lite[1]))
            << std::get<std::string>(pairs[i][1]) << " like " << std::get<std::string>(pairs[i][2]);
        // PostgreSQL's "not like" is held against the opposite of SQLite's "like", so it must be
        // the exact complement: where SQLite says 1, it must say 0.
        EXPECT_EQ(AsLong(pg[2]), 1 - AsLong(lite[1])) << "not like, " << i;
        matches += AsLong(lite[1]) == 1;
    }
    // Two back ends that never matched would agree as well, so more than a tenth of the 2000 pairs
    // must match.
    EXPECT_GT(matches, 200) << "the cases are not all misses";
    std::filesystem::remove(file);
}

// The parameter doubles as the test's name, so it must be made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, GroupMatch, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& info) { return info.param; });

} // namespace
