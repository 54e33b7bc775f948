// The demo network: the same seed gives the same database, the data has the shapes the module
// relies on, and every report statement finds something to show. Compiled with GBK literals.
#include "schema/demo/DemoNetwork.h"
#include "contracts/Host.h"
#include "pickers/ufrm_EmployeeSelect.h"
#include "platform/rtl/Exception.h"
#include "platform/text/SqlQuote.h"
#include "reports/TotalReceiveSql.h"
#include "tests/schema/ReportShapes.h"
#include "tests/schema/ScratchDatabase.h"
#include "tests/shell/TestHost.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// PreviousMonth below takes the same year and month as literals, and the volume and partition
// tests spell out 2024-2 and 202402, so moving this date means changing all of them together.
const demo::DemoDate kReference{2024, 3, 15}; // the previous month is February of a leap year
const shapes::Period kFebruary = shapes::PreviousMonth(2024, 3);

// Folds only the bytes a to z, whatever the locale. Col applies it to both names, as PostgreSQL
// reports unquoted column names in lower case.
std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// A missing column marks the test as failed but does not stop it: the caller goes on with column
// 0, so later failures in the same test may be mere consequences.
std::size_t Col(const TDataPacket& p, const std::string& name) {
    for (std::size_t i = 0; i < p.Fields.size(); ++i) {
        if (Upper(p.Fields[i].Name) == Upper(name)) {
            return i;
        }
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// Back ends may return the same count or sum as an integer, a double or text, so all three are
// read. Null counts as 0, while text that does not start with a number makes std::stod throw.
double Num(const TValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) {
        return static_cast<double>(*i);
    }
    if (auto d = std::get_if<double>(&v)) {
        return *d;
    }
    if (auto s = std::get_if<std::string>(&v)) {
        return std::stod(*s);
    }
    return 0;
}

// Null becomes the empty string. Numbers go through double and get six decimals, so an integer 5
// reads "5.000000": fit for comparing values with each other, not with a literal "5".
std::string Str(const TValue& v) {
    if (auto s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return IsNullValue(v) ? std::string() : std::to_string(Num(v));
}

std::vector<std::string> Column(const TDataPacket& p, const std::string& name) {
    std::vector<std::string> values;
    const std::size_t c = Col(p, name);
    for (const TRow& row : p.Rows) {
        values.push_back(Str(row[c]));
    }
    return values;
}

double Sum(const TDataPacket& p, const std::string& name) {
    double sum = 0;
    const std::size_t c = Col(p, name);
    for (const TRow& row : p.Rows) {
        sum += Num(row[c]);
    }
    return sum;
}

// For statements that return a single number. A result without rows throws from at(0) and does not
// pass as a count of 0.
std::int64_t Count(db::Database& d, const std::string& sql) {
    return static_cast<std::int64_t>(Num(d.Query(sql).Rows.at(0).at(0)));
}

const char* const kTables[] = {"TAB_SITE",        "TAB_EMPLOYEE",  "TAB_EMPLOYEE_GROUP",
                               "TAB_SCAN_SEND",   "TAB_SCAN_COME", "TAB_SCAN_OTHER",
                               "TAB_ACCOUNT_LIST"};

// Every row of a table in the order of all its columns, hashed (FNV-1a) with the value kinds.
std::uint64_t TableDigest(db::Database& d, const std::string& table) {
    // The condition is never true, so no row is fetched, yet the result still describes the
    // columns.
    const std::size_t columns = d.Query("select * from " + table + " where 1=2").Fields.size();
    std::string order;
    for (std::size_t i = 1; i <= columns; ++i) {
        // Three columns give "1,2,3". Without a full order the server may return equal tables in
        // different row orders, and the digests would differ; rows that still tie are identical,
        // so their order does not matter.
        order += (i > 1 ? "," : "") + std::to_string(i);
    }
    const TDataPacket p = d.Query("select * from " + table + " order by " + order);
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        // Closes each text, so that "ab","c" and "a","bc" do not hash alike.
        h ^= 0xFF;
        h *= 1099511628211ULL;
    };
    for (const TRow& row : p.Rows) {
        for (const TValue& v : row) {
            char kind[8];
            // Null and the empty string both read as "" through Str; the variant index keeps them
            // apart.
            std::snprintf(kind, sizeof kind, "%zu", v.index());
            mix(kind);
            if (auto dbl = std::get_if<double>(&v)) {
                char text[40];
                // Seventeen significant digits tell any two different doubles apart, where the six
                // decimals of Str would hide small differences.
                std::snprintf(text, sizeof text, "%.17g", *dbl);
                mix(text);
            } else {
                mix(Str(v));
            }
        }
    }
    return h ^ p.Rows.size();
}

// A back end can be missing in two ways, a null pointer with the reason in why or an Exception;
// both come back as null with why filled, ready for GTEST_SKIP.
std::shared_ptr<db::Database> OpenOrSkip(const std::string& name, std::string& why) {
    try {
        return scratch::Open(name, why);
    } catch (const Exception& e) {
        why = e.Message;
        return nullptr;
    }
}

// Replace keeps its default here; a test that wants to overwrite tables sets it on the result.
demo::DemoOptions Options(std::uint64_t seed, std::int64_t scans) {
    demo::DemoOptions o;
    o.Seed = seed;
    o.ReferenceDate = kReference;
    o.ScansPerMonth = scans;
    return o;
}

TEST(DemoGenerator, SameSeedGivesTheSameDatabase) {
    std::string why;
    auto a = OpenOrSkip("same_a", why);
    if (!a) {
        GTEST_SKIP() << why;
    }
    auto b = OpenOrSkip("same_b", why);
    auto c = OpenOrSkip("other_seed", why);
    // The first database opened, so the back end is available; failing to open the others is an
    // error and no reason to skip.
    ASSERT_TRUE(b && c) << why;

    const demo::DemoSummary sa = demo::BuildDemoNetwork(*a, Options(7, 3000));
    const demo::DemoSummary sb = demo::BuildDemoNetwork(*b, Options(7, 3000));
    demo::BuildDemoNetwork(*c, Options(8, 3000));

    EXPECT_EQ(sa.SendScans, sb.SendScans);
    EXPECT_EQ(sa.AccountRows, sb.AccountRows);
    // Ties the summary to the stored rows, so two equal summaries that both misreport the tables
    // do not pass.
    EXPECT_EQ(Count(*a, "select count(1) from TAB_SCAN_SEND"), sa.SendScans);
    EXPECT_EQ(Count(*a, "select count(1) from TAB_ACCOUNT_LIST"), sa.AccountRows);
    for (const char* table : kTables) {
        EXPECT_EQ(TableDigest(*a, table), TableDigest(*b, table)) << table;
    }
    // Another seed gives other people and other scans (the site list itself is fixed).
    EXPECT_NE(TableDigest(*a, "TAB_EMPLOYEE"), TableDigest(*c, "TAB_EMPLOYEE"));
    EXPECT_NE(TableDigest(*a, "TAB_SCAN_SEND"), TableDigest(*c, "TAB_SCAN_SEND"));
}

TEST(DemoGenerator, RefusesToOverwriteTablesUnlessReplacing) {
    std::string why;
    auto d = OpenOrSkip("replace", why);
    if (!d) {
        GTEST_SKIP() << why;
    }
    demo::BuildDemoNetwork(*d, Options(1, 500));
    const std::int64_t sends = Count(*d, "select count(1) from TAB_SCAN_SEND");
    EXPECT_TRUE(demo::HasDemoTables(*d));

    EXPECT_THROW(demo::BuildDemoNetwork(*d, Options(2, 500)), Exception);
    // The refused build used another seed but the same scan setting; the tables must still hold
    // the rows of the first one.
    EXPECT_EQ(Count(*d, "select count(1) from TAB_SCAN_SEND"), sends);

    // Asks for 1000 scans a month after 500. If rows of the first build survived the replacement,
    // the table would hold more than the new summary says.
    demo::DemoOptions replace = Options(2, 1000);
    replace.Replace = true;
    const demo::DemoSummary s = demo::BuildDemoNetwork(*d, replace);
    EXPECT_EQ(Count(*d, "select count(1) from TAB_SCAN_SEND"), s.SendScans);
    EXPECT_EQ(Count(*d, "select count(1) from TAB_SITE"), s.Sites);
}

TEST(DemoGenerator, BadOptionsLeaveTheDatabaseUntouched) {
    std::string why;
    auto d = OpenOrSkip("bad_options", why);
    if (!d) {
        GTEST_SKIP() << why;
    }
    demo::DemoOptions noDay = Options(1, 100);
    // 2023 is no leap year, so this day does not exist.
    noDay.ReferenceDate = {2023, 2, 29};
    EXPECT_THROW(demo::BuildDemoNetwork(*d, noDay), Exception);
    EXPECT_THROW(demo::BuildDemoNetwork(*d, Options(1, -1)), Exception);
    EXPECT_FALSE(demo::HasDemoTables(*d));
}

TEST(DemoGenerator, AFailedBuildLeavesNothingBehind) {
    std::string why;
    auto d = OpenOrSkip("failed_build", why);
    if (!d) {
        GTEST_SKIP() << why;
    }
    // A table under an index's name makes the very last step fail, after every row is in.
    d->Execute("create table TAB_SCAN_SEND_I4 (X varchar(1))");
    EXPECT_THROW(demo::BuildDemoNetwork(*d, Options(1, 500)), Exception);
    // The failure must end the transaction as well as undo the tables. The blocking table was
    // created before the build and is not one HasDemoTables may count.
    EXPECT_FALSE(d->InTransaction());
    EXPECT_FALSE(demo::HasDemoTables(*d));
}

TEST(DemoGenerator, ReferenceDatesAreRead) {
    const demo::DemoDate d = demo::ParseDemoDate("2024-2-9");
    // Packs the three parts into one number, 2024 * 10000 + 2 * 100 + 9 = 20240209, and shows that
    // one-digit months and days are accepted.
    EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day, 20240209);
    for (const char* bad :
         {"", "2024-02", "2024-02-30", "2023-13-01", "2024-02-01x", "yesterday"}) {
        EXPECT_THROW(demo::ParseDemoDate(bad), Exception) << bad;
    }
}

// One demo database for all statement shapes: building it is the slow part.
class DemoData : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests after it share this database and
    // only query it; one that wrote to it would change what the others see.
    static void SetUpTestSuite() {
        database_ = OpenOrSkip("shapes", why_);
        if (database_) {
            summary_ = demo::BuildDemoNetwork(*database_, Options(1, 20000));
        }
    }
    // Drops the last reference while the test program still runs, which removes the scratch
    // database, instead of leaving that to static destruction.
    static void TearDownTestSuite() { database_.reset(); }
    // Skipping here keeps each test body from running, so the bodies may use database_ without
    // checking it.
    void SetUp() override {
        if (!database_) {
            GTEST_SKIP() << why_;
        }
    }

    // For statements that must find something. The check does not stop the test: the empty packet
    // is still returned, and callers that index into it need at() or a check of their own.
    TDataPacket Rows(const std::string& sql) {
        TDataPacket p = database_->Query(sql);
        EXPECT_FALSE(p.Rows.empty()) << sql;
        return p;
    }

    std::vector<std::string> MemberCodes(const std::string& site) {
        // The qualified name is needed: this method hides the function of the same name in shapes
        // and would otherwise call itself.
        std::vector<std::string> codes = shapes::MemberCodes(*database_, site);
        EXPECT_FALSE(codes.empty()) << site;
        return codes;
    }

    std::string SameSites(const std::string& site) {
        return Str(Rows("select SAME_SITE from TAB_SITE where SITE_NAME=" + QuotedSql(site))
                       .Rows.at(0)
                       .at(0));
    }

    // Static because googletest creates a new fixture object for each test, while the database has
    // to outlive them.
    static inline std::shared_ptr<db::Database> database_;
    static inline std::string why_;
    static inline demo::DemoSummary summary_;
    const std::string central_ = demo::CentralSiteName();
    const std::string site_ = demo::ShowcaseSiteName();
};

// The network sizes are lower bounds, so a larger network still passes. The central site is the
// exception: its name must be stored exactly once.
TEST_F(DemoData, NetworkHasCentresSitesOutletsAndSimilarSites) {
    EXPECT_EQ(central_, "广东中心");
    EXPECT_GE(summary_.Sites, 90);
    EXPECT_GE(summary_.Employees, 1400);
    EXPECT_GE(Count(*database_, "select count(distinct PROVINCE) from TAB_SITE"), 3);
    EXPECT_GE(Count(*database_, "select count(1) from TAB_SITE where SITE_TYPE='中心'"), 10);
    EXPECT_GE(Count(*database_, "select count(1) from TAB_SITE where SITE_TYPE='网点' and "
                                "SUPERIOR_SITE=" +
                                    QuotedSql(site_)),
              2);
    EXPECT_EQ(
        Count(*database_, "select count(1) from TAB_SITE where SITE_NAME=" + QuotedSql(central_)),
        1);
    const std::string same = SameSites(site_);
    // The stored text has the form ('A','B'), with parentheses and quotes included, and must name
    // the site itself.
    EXPECT_EQ(same.front(), '(');
    EXPECT_EQ(same.back(), ')');
    EXPECT_NE(same.find(QuotedSql(site_)), std::string::npos);
    // A similar-site list is ready for an in-list as it stands.
    EXPECT_GE(Count(*database_, "select count(1) from TAB_SITE where SITE_NAME in " + same), 2);
    // Namesakes at one site, which the name-matching reports must cope with.
    EXPECT_FALSE(Rows("select EMPLOYEE_NAME from TAB_EMPLOYEE where OWNER_SITE=" +
                      QuotedSql(site_) + " group by EMPLOYEE_NAME having count(1) > 1")
                     .Rows.empty());
}

TEST_F(DemoData, GroupListsAreStoredAsTheGroupWindowStoresThem) {
    const TDataPacket groups = Rows("select * from TAB_EMPLOYEE_GROUP");
    std::set<std::string> types;
    bool overflowNames = false, overflowCodes = false;
    for (const TRow& row : groups.Rows) {
        types.insert(Str(row[Col(groups, "GROUP_TYPE")]));
        for (const char* list : {"EMPLOYEE_NAME", "PERSONNEL", "SITE_NAMES"}) {
            const std::string p1 = Str(row[Col(groups, list)]);
            const std::string p2 = Str(row[Col(groups, std::string(list) + "1")]);
            const std::string p3 = Str(row[Col(groups, std::string(list) + "2")]);
            // A list runs over three columns, the plain name and the same name with 1 and 2
            // appended. Only the joined text is meaningful, as a cut can fall inside an item.
            const std::string whole = p1 + p2 + p3;
            if (whole.empty()) {
                continue;
            }
            EXPECT_EQ(whole.substr(whole.size() - 3), ";\r\n") << list;
            // A column may be used only when the one before it is filled to exactly 4000 bytes: a
            // list of 9000 bytes lies as 4000, 4000 and 1000.
            EXPECT_TRUE(p2.empty() || p1.size() == 4000) << list;
            EXPECT_TRUE(p3.empty() || p2.size() == 4000) << list;
            // Records that some list really overflowed; without such a list the two size checks
            // above would pass without testing anything.
            overflowNames |= list == std::string("EMPLOYEE_NAME") && !p2.empty();
            overflowCodes |= list == std::string("PERSONNEL") && !p2.empty();
        }
    }
    // Equality also rejects a fourth type, not just a missing one.
    EXPECT_EQ(types, (std::set<std::string>{"扫描组", "站台组", "跟车组"}));
    EXPECT_TRUE(overflowNames && overflowCodes) << "no list runs into its second column";
}

TEST_F(DemoData, PickerAndGroupListsFindRows) {
    // The employee picker asks for the login site's employees as the host publishes the site.
    TTestHost testHost;
    // BuildEmployeeSql takes no site argument and reads the one the host publishes, so the value
    // must be in place before the call.
    testHost.Main->AddValue(host::kSiteValue, site_);
    const TDataPacket employees = Rows(Tfrm_EmployeeSelect::BuildEmployeeSql());
    const std::vector<std::string> owners = Column(employees, "OWNER_SITE");
    EXPECT_GE(std::set<std::string>(owners.begin(), owners.end()).size(), 2u)
        << "the outlets' employees belong to the tree";

    const std::vector<std::string> types =
        Column(Rows(shapes::GroupWindowSql(site_)), "GROUP_TYPE");
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()).size(), 3u);
    for (const char* type : {"扫描组", "站台组"}) {
        const std::size_t own = Rows(BuildGroupListSql(site_, type)).Rows.size();
        const std::size_t all = Rows(BuildGroupListSql(central_, type)).Rows.size();
        // With 3 groups of its own at the site, the central site must list at least 31.
        EXPECT_GT(all, own * 10) << type << ": the central site lists the network's groups";
    }
}

TEST_F(DemoData, FollowCarReportCountsArrivalsAndSendConfirmations) {
    for (const std::string& site : {site_, central_}) {
        // MemberCodes is the fixture's method here, so a site whose follow-car groups have no
        // members fails before the report is judged.
        const TDataPacket p =
            Rows(BuildFollowCarSql(shapes::FollowCarInPeriod(site, MemberCodes(site), kFebruary)));
        EXPECT_GT(Sum(p, "come_piece"), 0) << site;
        EXPECT_GT(Sum(p, "come_total"), 0) << site;
        EXPECT_GT(Sum(p, "send_piece"), 0) << site;
        EXPECT_GT(Sum(p, "Send_Total"), 0) << site;
    }
}

TEST_F(DemoData, ScanGroupReportPricesGroupsAndListsOthers) {
    struct Case {
        std::string label, login, siteText, sameSites;
    };
    // An empty site text stands for every site and an empty similar-site list for no such filter.
    // The last case sets both, with the list exactly as TAB_SITE stores it.
    const Case cases[] = {
        {"normal site, all groups", site_, site_, {}},
        {"central site, every site", central_, {}, {}},
        {"central site, similar sites", central_, central_, SameSites(central_)},
    };
    for (const Case& c : cases) {
        TGroupScanCriteria criteria = shapes::InPeriod(kFebruary);
        criteria.Site = c.siteText;
        criteria.SameSites = c.sameSites;
        const TDataPacket p = Rows(BuildScanEmpSql(criteria));
        const std::vector<std::string> codes = Column(p, "GROUP_CODE");
        const std::set<std::string> distinct(codes.begin(), codes.end());
        EXPECT_TRUE(distinct.count("空")) << c.label << ": scanners in no group";
        // The code for scanners in no group is one of the three, so at least two real groups must
        // appear.
        EXPECT_GE(distinct.size(), 3u) << c.label;
        EXPECT_GT(Sum(p, "send_Total"), 0) << c.label;
    }
    // Filtering by a group (and by the shift of a shift-bound one) still finds scans.
    for (const auto& [name, shift] :
         {std::pair{"扫描一组", "全部"}, std::pair{"晚班扫描组", "晚班"}}) {
        TGroupScanCriteria criteria = shapes::InPeriod(kFebruary);
        criteria.Site = site_;
        criteria.GroupName = name;
        criteria.GroupShift = shift;
        EXPECT_GT(Sum(Rows(BuildScanEmpSql(criteria)), "send_count"), 0) << name;
    }
}

TEST_F(DemoData, PlatformGroupReportCreditsStations) {
    // The empty text asks for every site, as in the scan report.
    for (const std::string& siteText : {site_, std::string()}) {
        TGroupScanCriteria criteria = shapes::InPeriod(kFebruary);
        criteria.Site = siteText;
        const TDataPacket p = Rows(BuildStaEmpSql(criteria));
        const std::vector<std::string> codes = Column(p, "GROUP_CODE");
        const std::set<std::string> distinct(codes.begin(), codes.end());
        EXPECT_TRUE(distinct.count("空")) << siteText;
        EXPECT_GE(distinct.size(), 3u) << siteText;
        EXPECT_GT(Sum(p, "send_Total"), 0) << siteText;
    }
    TGroupScanCriteria midday = shapes::InPeriod(kFebruary);
    midday.Site = site_;
    midday.GroupName = "站台午班组";
    midday.GroupShift = "午班";
    // Rows fails on an empty result, so this loop cannot pass merely by having nothing to check.
    for (const std::string& shift : Column(Rows(BuildStaEmpSql(midday)), "CLASSTYPE")) {
        EXPECT_EQ(shift, "午班");
    }
}

TEST_F(DemoData, VolumeReportHasPairsBetweenCentres) {
    const TDataPacket centres = Rows(BuildCenterListSql({}));
    EXPECT_GE(centres.Rows.size(), 10u);
    // The month is written without a leading zero and the day with one, as the date edits show
    // them. Empty sender and receiver select all pairs.
    const TDataPacket pairs = Rows(BuildPairSumSql({"2024-2-01", "2024-2-29", {}, {}}));
    std::set<std::string> senders;
    for (const TRow& row : pairs.Rows) {
        senders.insert(Str(row[Col(pairs, "send_site")]));
    }
    EXPECT_GE(senders.size(), 9u);
    EXPECT_GT(Sum(pairs, "settlement_weight"), 0);
    EXPECT_GT(Sum(pairs, "piece_number"), 0);
    // One centre to another, as the filters of the window ask for it.
    const std::string from = Str(pairs.Rows[0][Col(pairs, "send_site")]);
    const std::string to = Str(pairs.Rows[0][Col(pairs, "dispatch_site")]);
    // Exactly one row shows that the statement sums by pair of centres and does not list single
    // scans.
    EXPECT_EQ(Rows(BuildPairSumSql({"2024-2-01", "2024-2-29", from, to})).Rows.size(), 1u);

    // Queried directly and not through Rows, which would report the intended lack of rows as a
    // failure.
    const TDataPacket skeleton =
        database_->Query(BuildCrossTableSkeletonSql(static_cast<int>(centres.Rows.size())));
    EXPECT_TRUE(skeleton.Rows.empty());
    // One leading column and two for each centre: 10 centres give 21. The assertion stops the test
    // here because the next line reads the first field.
    ASSERT_EQ(skeleton.Fields.size(), 1 + 2 * centres.Rows.size());
    EXPECT_EQ(skeleton.Fields[0].Size, 12);
}

// On PostgreSQL the send scans lie in month partitions: none falls into the default partition, and
// a report of February reads February's partition alone.
TEST_F(DemoData, SendScansLieInTheirMonthsPartitionsAndAPeriodReadsItsMonth) {
    // Made a std::string because comparing two char pointers would compare addresses, not text.
    if (std::string(scratch::Backend()) != "postgresql") {
        GTEST_SKIP() << "partitions are PostgreSQL's";
    }
    EXPECT_EQ(Count(*database_, "select count(1) from TAB_SCAN_SEND_DEFAULT"), 0);
    EXPECT_GT(Count(*database_, "select count(1) from TAB_SCAN_SEND_202402"), 0);
    // March must hold scans too; its absence from the plans below then comes from the period and
    // not from an empty month.
    EXPECT_GT(Count(*database_, "select count(1) from TAB_SCAN_SEND_202403"), 0);
    const std::string statements[] = {BuildScanEmpSql(shapes::InPeriod(kFebruary)),
                                      BuildStaEmpSql(shapes::InPeriod(kFebruary))};
    for (const std::string& sql : statements) {
        std::string plan;
        for (const TRow& row : database_->Query("explain " + sql).Rows) {
            // PostgreSQL returns the plan as one text line per row, joined here to be searched as
            // a whole.
            plan += Str(row.at(0)) + "\n";
        }
        // The plan shows names in lower case, as PostgreSQL folds unquoted names. Partitions ruled
        // out during planning are not mentioned in it at all.
        EXPECT_NE(plan.find("tab_scan_send_202402"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("tab_scan_send_202403"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("tab_scan_send_default"), std::string::npos) << plan;
    }
}

} // namespace
