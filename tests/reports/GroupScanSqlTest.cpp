// The scan and platform reports' statements, byte for byte, for each kind of criteria: the
// windows, the demo data's tests and the benchmarks all send what these builders return.
#include "reports/GroupScanSql.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Spells out the expected report SQL and compares it with what BuildScanEmpSql, BuildStaEmpSql and
// BuildGroupListSql return. A report statement is a fixed head, the period, the conditions a case
// adds and a fixed tail; the head opens the nested selects that the tail closes, so the two must
// change together. The Oracle test writes no SQL of its own: it rebuilds the expected text from
// the plain statement by putting the guard before each membership test. No database is opened, so
// spacing and letter case count as much as meaning.
const char* const kScanHead =
    "select a.GROUP_CODE,a.GROUP_NAME, a.SCAN_MAN,a.send_money,   sum(a.send_count) as "
    "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as send_Total "
    " from ("
    "select  a.SCAN_MAN,a.scan_site, a.CLASSTYPE, a.send_count,a.Send_piece, "
    "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as GROUP_CODE, "
    "nvl(b.GROUP_NAME,'空') as GROUP_NAME  from ("
    " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.SCAN_MAN,a.scan_site, a.CLASSTYPE,  "
    "sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from tab_scan_send a ";

// The inner grouping leaves one row per scanner, site and shift before the join, so a scanner
// listed by two groups is counted in full in both: 3 scans give 3 under each group, not 3 shared
// out. The left join keeps a scanner that no group lists, and the nvl calls in the head then turn
// the missing group into 空 at price 0. Only groups whose CLASS_TYPE is 全部 can price here.
const char* const kScanTail = " group by a.scan_man,a.scan_site,a.classtype "
                              " ) a "
                              " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site "
                              " and b.CLASS_TYPE='全部' and b.GROUP_TYPE='扫描组'"
                              " and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') "
                              " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') "
                              " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%'))"
                              " ) a "
                              " group by a.GROUP_CODE,a.GROUP_NAME,a.SCAN_MAN,a.send_money ";

// The station is carried through both inner selects because the tail joins on it, but the
// outermost select drops it: the counts of a group's stations are summed into one row per group,
// shift and price.
const char* const kPlatformHead =
    "select a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money,   sum(a.send_count) as "
    "send_count, sum(a.Send_piece) as Send_piece, sum((a.send_count*a.send_money)) as send_Total "
    " from ("
    "select  a.scan_site, a.CLASSTYPE,a.pre_or_next_station, a.send_count,a.Send_piece,  "
    "nvl(b.SEND_CONFIRM_MONEY,0) as send_money,nvl(b.GROUP_CODE,'空') as "
    "GROUP_CODE,nvl(b.GROUP_NAME,'空') as GROUP_NAME from ("
    " select /*+index(a,TAB_SCAN_SEND_I4)*/  a.scan_site,a.pre_or_next_station, a.CLASSTYPE,  "
    "sum(nvl(a.PIECE,1)) as Send_piece,  count(1) as send_count  from tab_scan_send a ";

// The group's shift must equal the scan's here, unlike in the scan tail. A group of 全部 therefore
// prices only scans whose CLASSTYPE itself reads 全部. The list test opens with "((", where
// kPlatformStations has "( (", and the Oracle test below has to look for both spellings.
const char* const kPlatformTail = " group by a.scan_site,a.pre_or_next_station,a.classtype "
                                  " ) a "
                                  " left join TAB_EMPLOYEE_GROUP b  on b.OWNER_SITE=a.scan_site "
                                  " and b.CLASS_TYPE=a.CLASSTYPE and b.GROUP_TYPE='站台组'"
                                  " and ((b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') "
                                  " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') "
                                  " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%')) "
                                  " ) a "
                                  " group by a.GROUP_CODE,a.GROUP_NAME,a.CLASSTYPE,a.send_money ";

// The dates stand exactly as the criteria give them, with the month as a single digit, so they
// must match the StartDate and EndDate the test sets. The nvl lets a scan with a null
// bl_checking_id count like one with 0.
const char* const kFebruary = " where a.OPERA_DATE between  to_date('2024-2-01 00:00:00', "
                              "'yyyy-mm-dd hh24:mi:ss')  and to_date('2024-2-29 23:59:59', "
                              "'yyyy-mm-dd hh24:mi:ss')  and nvl(a.bl_checking_id,0)=0 ";

// The parenthesis opened here is closed by the last one of kScanMembers or kPlatformStations. An
// exists keeps or drops a scan and never multiplies it; pricing is left to the join in the tail,
// which still looks at every group and not just the chosen one.
const char* const kExists =
    " and  exists(select /*+index(b,TAB_EMPLOYEE_GROUP_U)*/ 1 from TAB_EMPLOYEE_GROUP b ";
// Of the three closing parentheses at the end, the first ends the last like, the second the
// or-list and the third the exists. No space follows, so whatever comes next has to begin with
// one.
const char* const kScanMembers = " and ( (b.EMPLOYEE_NAME like '%'||a.scan_man||'%') "
                                 " or (b.EMPLOYEE_NAME1 like '%'||a.scan_man||'%') "
                                 " or (b.EMPLOYEE_NAME2 like '%'||a.scan_man||'%')))";
// Same shape as kScanMembers, but it ends with a space. The tail starts with one too, so a
// platform statement with a group has two spaces before "group by".
const char* const kPlatformStations = " and ( (b.SITE_NAMES like '%'||a.PRE_OR_NEXT_STATION||'%') "
                                      " or (b.SITE_NAMES1 like '%'||a.PRE_OR_NEXT_STATION||'%') "
                                      " or (b.SITE_NAMES2 like '%'||a.PRE_OR_NEXT_STATION||'%'))) ";

enum class Report { Scan, Platform };

struct SqlCase {
    const char* Name;
    Report Kind;
    TGroupScanCriteria Criteria; // the period is always February 2024
    std::string Middle;          // what stands between the period and the fixed tail
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SqlCase. It makes a failing case show its name.
void PrintTo(const SqlCase& c, std::ostream* os) {
    *os << c.Name;
}

class GroupScanSql : public ::testing::TestWithParam<SqlCase> {};

TEST_P(GroupScanSql, IsTheStatementTheWindowsSend) {
    // A copy, because GetParam returns a const reference and the dates still have to be filled in.
    SqlCase c = GetParam();
    c.Criteria.StartDate = "2024-2-01 00:00:00";
    c.Criteria.EndDate = "2024-2-29 23:59:59";
    const bool scan = c.Kind == Report::Scan;
    // The first piece is made a std::string so that each + joins text; two bare char pointers
    // cannot be added.
    const std::string expected = std::string(scan ? kScanHead : kPlatformHead) + kFebruary +
                                 c.Middle + (scan ? kScanTail : kPlatformTail);
    const std::string sql = scan ? BuildScanEmpSql(c.Criteria) : BuildStaEmpSql(c.Criteria);
    // Both sides are turned into UTF-8 so that a failure prints readable Chinese.
    EXPECT_EQ(gbk::toUtf8(sql), gbk::toUtf8(expected));
}

const std::string kScanGroup = " and b.GROUP_TYPE='扫描组'";
const std::string kPlatformGroup = " and b.GROUP_TYPE='站台组'";

// A case's middle keeps the builder's order: site, shift, group, scanner. SameSites goes in as it
// stands, already quoted and bracketed, and counts only when Site is set. A GroupShift of 全部 adds
// no CLASSTYPE condition, while 晚班 adds one on the scans. Each quote inside a value is doubled, so
// 奥'站 becomes '奥''站'.
INSTANTIATE_TEST_SUITE_P(
    Criteria, GroupScanSql,
    ::testing::Values(
        SqlCase{"every site", Report::Scan, {}, ""},
        SqlCase{"one site", Report::Scan, {.Site = "甲站"}, " and a.SCAN_SITE='甲站'"},
        SqlCase{"similar sites replace the site",
                Report::Scan,
                {.Site = "甲站", .SameSites = "('甲站','甲二站')"},
                " and a.SCAN_SITE in ('甲站','甲二站')"},
        SqlCase{"similar sites without a site are no condition",
                Report::Scan,
                {.SameSites = "('甲站')"},
                ""},
        SqlCase{"a group of every shift",
                Report::Scan,
                {.GroupName = "扫描二组", .GroupShift = "全部"},
                std::string(kExists) +
                    " where b.GROUP_NAME='扫描二组'  and b.OWNER_SITE=a.scan_site" + kScanGroup +
                    kScanMembers},
        SqlCase{"a group bound to a shift, then a scanner",
                Report::Scan,
                {.Site = "甲站", .GroupName = "晚班组", .GroupShift = "晚班", .Scanner = "张三"},
                std::string(" and a.SCAN_SITE='甲站' and a.CLASSTYPE='晚班'") + kExists +
                    " where b.GROUP_NAME='晚班组'  and b.OWNER_SITE=a.scan_site" + kScanGroup +
                    kScanMembers + " and a.scan_man='张三'"},
        SqlCase{"quotes in site, group, shift and scanner",
                Report::Scan,
                {.Site = "奥'站", .GroupName = "欧'组", .GroupShift = "午'班", .Scanner = "欧'文"},
                std::string(" and a.SCAN_SITE='奥''站' and a.CLASSTYPE='午''班'") + kExists +
                    " where b.GROUP_NAME='欧''组'  and b.OWNER_SITE=a.scan_site" + kScanGroup +
                    kScanMembers + " and a.scan_man='欧''文'"},
        SqlCase{
            "platform: one site", Report::Platform, {.Site = "甲站"}, " and a.SCAN_SITE='甲站'"},
        SqlCase{"platform: a group bound to a shift",
                Report::Platform,
                {.GroupName = "站台晚班组", .GroupShift = "晚班"},
                std::string(" and a.CLASSTYPE='晚班'") + kExists +
                    " where b.GROUP_NAME='站台晚班组'  and b.OWNER_SITE=a.scan_site" +
                    kPlatformGroup + kPlatformStations},
        SqlCase{"platform: quotes in site and group",
                Report::Platform,
                {.Site = "奥'站", .GroupName = "欧'站台组", .GroupShift = "全部"},
                std::string(" and a.SCAN_SITE='奥''站'") + kExists +
                    " where b.GROUP_NAME='欧''站台组'  and b.OWNER_SITE=a.scan_site" +
                    kPlatformGroup + kPlatformStations}));

// On Oracle a missing scanner or station joins into '%%', which every list matches; the statement
// then asks for the name to be present before each membership test, and changes nothing else.
TEST(GroupScanOracleSql, AMissingNameTiesToNoGroup) {
    // Column must be spelled as the guard spells it, since the search is case-sensitive: the
    // platform statement also has the same column in lower case.
    struct OracleCase {
        Report Kind;
        TGroupScanCriteria Criteria;
        const char* Column;
    };
    // Each report comes once without a group and once with one, so that both possible numbers of
    // guards occur.
    const OracleCase cases[] = {
        {Report::Scan, {}, "a.scan_man"},
        {Report::Scan, {.Site = "甲站", .GroupName = "晚班组", .GroupShift = "晚班"}, "a.scan_man"},
        {Report::Platform, {}, "a.PRE_OR_NEXT_STATION"},
        {Report::Platform,
         {.GroupName = "站台晚班组", .GroupShift = "晚班"},
         "a.PRE_OR_NEXT_STATION"},
    };
    // Taken by value because OracleNulls is switched on in the copy, after the plain statement has
    // been built from the same criteria.
    for (OracleCase c : cases) {
        const bool scan = c.Kind == Report::Scan;
        const std::string plain = scan ? BuildScanEmpSql(c.Criteria) : BuildStaEmpSql(c.Criteria);
        c.Criteria.OracleNulls = true;
        const std::string oracle = scan ? BuildScanEmpSql(c.Criteria) : BuildStaEmpSql(c.Criteria);
        // The guard goes in front of every membership test, in the group's exists and the join.
        const std::string guard = std::string(" and ") + c.Column + " is not null";
        // Walks the plain statement from front to back. Where a membership test opens, the guard
        // and the whole opening are added and p jumps past it; otherwise one byte is copied.
        // Everything outside the guards must therefore equal the plain text.
        std::string expected;
        // The scan report opens its test the same way in the exists and in the join, so one
        // spelling serves both; the platform report needs two.
        const std::string tests[] = {" and ( (b.EMPLOYEE_NAME like", " and ( (b.SITE_NAMES like",
                                     " and ((b.SITE_NAMES like"};
        for (std::size_t p = 0; p < plain.size();) {
            const auto at = std::find_if(std::begin(tests), std::end(tests), [&](auto& t) {
                return plain.compare(p, t.size(), t) == 0;
            });
            if (at != std::end(tests)) {
                expected += guard + *at;
                p += at->size();
            } else {
                expected += plain[p++];
            }
        }
        EXPECT_EQ(gbk::toUtf8(oracle), gbk::toUtf8(expected));
        // The join's test is there in every statement; the exists comes only with a group name.
        const std::size_t guards = c.Criteria.GroupName.empty() ? 1 : 2;
        std::size_t found = 0;
        // Counted apart from the comparison above. If no opening matched, expected would equal the
        // plain text, and a builder that ignored OracleNulls would pass without this count.
        for (std::size_t p = oracle.find(guard); p != std::string::npos;
             p = oracle.find(guard, p + 1)) {
            ++found;
        }
        EXPECT_EQ(found, guards) << gbk::toUtf8(oracle);
    }
}

// The site name alone picks the form. 甲'站 gets its own groups, with its quote doubled; 广东中心 gets
// the groups of the type at every site, so no OWNER_SITE condition appears, and five named columns
// replace t.*.
TEST(GroupListSql, IsTheLoginSitesGroupsOrTheNetworksForTheCentralSite) {
    EXPECT_EQ(BuildGroupListSql("甲'站", "扫描组"),
              "Select t.* from TAB_Employee_Group t  where "
              "t.OWNER_SITE='甲''站' and t.GROUP_TYPE='扫描组'");
    EXPECT_EQ(BuildGroupListSql("广东中心", "站台组"),
              "select GROUP_CODE,GROUP_NAME,PERSONNEL,SITE_NAMES,CLASS_TYPE from "
              "TAB_EMPLOYEE_GROUP where GROUP_TYPE='站台组'");
}

} // namespace
