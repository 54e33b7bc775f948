// The follow-car report's statements as text, for each input that switches a piece on or off.
#include "platform/text/Gbk.h"
#include "reports/FollowCarSql.h"

#include <gtest/gtest.h>

namespace {

// The two date expressions a period mode can choose. Statement splices the one it is given in four
// places, the select list and the group by of both scan selects, because a grouped select has to
// group by the same expression it shows.
const char* const kDay = "Trunc(a.scan_date)";
const char* const kMonth = "to_char(a.scan_date,'YYYY-MM')";

// The whole statement for the period 2024-2-01 to 2024-2-29 at the site, the date expression and
// the member list given, then the optional conditions.
std::string Statement(const std::string& site, const std::string& date, const std::string& members,
                      const std::string& optional) {
    // Both scan selects share this text. The period is fixed, so a case that changed StartText or
    // EndText could not match. The dates stand as typed, "2024-2-01" with its one-digit month, and
    // site must arrive as a quoted SQL literal.
    const std::string where =
        " where a.scan_date between to_date('2024-2-01 00:00:00','yyyy-mm-dd hh24:mi:ss')"
        " and to_date('2024-2-29 23:59:59','yyyy-mm-dd hh24:mi:ss')"
        " and a.SCAN_SITE=" +
        site;
    // These joins fit both halves of the union because each half names its scan table a.
    const std::string joins = " inner join tab_site b on b.site_name=a.scan_site"
                              " inner join tab_account_list c on a.bill_code=c.bill_code"
                              " and c.scan_site=b.superior_finance_center";
    // Arrivals and send confirmations are summed apart, each half filling the other's columns with
    // 0 so that the union lines up. The sum around it then folds the two rows of one man and date
    // into one: (3 come, 0 send) and (0 come, 2 send) give (3, 2). The ";" put around both the
    // list and the code makes instr match whole codes, so ";10;" is not found in ";100;". The
    // comparison is case-sensitive, so spellings such as Send_weight and send_weight must stay as
    // they are.
    return "select a.group_code,a.group_name,a.driver,e.employee_name,d.stat_date,d.come_piece,"
           "d.come_weight,nvl(a.arrive_money,0) as come_money,"
           "d.come_weight*nvl(a.arrive_money,0) as come_total,d.send_piece,d.send_weight,"
           "nvl(a.send_confirm_money,0) as send_money,"
           "d.send_weight*nvl(a.send_confirm_money,0) as Send_Total"
           " from tab_employee_group a inner join ("
           "select c.scan_man_code,c.stat_date,sum(c.come_piece) as come_piece,"
           "sum(c.come_weight) as come_weight,sum(c.send_piece) as send_piece,"
           "sum(c.send_weight) as Send_weight from ("
           "select /*+index(a,TAB_SCAN_COME_I3)*/ a.scan_man_code," +
           date +
           " as stat_date,sum(nvl(c.piece_number,1)) as come_piece,"
           "sum(nvl(c.settlement_weight,0)) as come_weight,0 as Send_piece,0 as send_weight"
           " from tab_scan_come a" +
           joins + where + " and a.scan_man_code in " + members +
           " and a.scan_date=(select /*+index(g,TAB_SCAN_COME_I)*/ min(g.scan_date) from "
           "tab_scan_come g where g.bill_code=a.bill_code and g.scan_site=a.scan_site)"
           " group by a.scan_man_code," +
           date +
           " union all "
           "select /*+index(a,TAB_SCAN_OTHER_P)*/ a.scan_man_code," +
           date +
           " as stat_date,0 as come_piece,0 as come_weight,sum(nvl(c.piece_number,1)) as "
           "Send_piece,sum(nvl(c.settlement_weight,0)) as Send_weight"
           " from tab_scan_other a" +
           joins + where + " and a.scan_type='发件确认' and a.scan_man_code in " + members +
           " and a.scan_date=(select /*+index(g,TAB_SCAN_OTHER_I)*/ min(g.scan_date) from "
           "tab_scan_other g where g.bill_code=a.bill_code and g.scan_site=a.scan_site)"
           " group by a.scan_man_code," +
           date +
           ") c group by c.scan_man_code,c.stat_date) d"
           " on instr(';'||a.personnel,';'||d.scan_man_code||';',1)>0"
           " inner join tab_employee e on d.scan_man_code=e.employee_code"
           " where a.OWNER_SITE=" +
           site + " and a.GROUP_TYPE='跟车组'" + optional;
}

// One input and the full statement it must give. The cases fill it by position, so the order of
// the fields matters.
struct TextCase {
    const char* Name;
    TFollowCarCriteria Criteria;
    std::string Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TextCase's namespace.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.Name;
}

TFollowCarCriteria Base() {
    TFollowCarCriteria c;
    c.StartText = "2024-2-01 00:00:00";
    c.EndText = "2024-2-29 23:59:59";
    c.LoginSite = "甲站";
    // 0002 is here twice on purpose of the check: the statement has to list the codes as given, in
    // order and with the repeat.
    c.MemberCodes = {"0001", "0002", "0002"};
    return c;
}

// Each call changes its own copy of Base(), so no case sees another's settings. The change must
// take its argument by reference, as the auto& lambdas do, or its edits would be lost.
template <class F> TFollowCarCriteria With(F change) {
    TFollowCarCriteria c = Base();
    change(c);
    return c;
}

// The SQL form of Base()'s MemberCodes. A case that sets its own codes passes its own list
// instead.
const std::string kMembers = "('0001','0002','0002')";

class FollowCarSqlText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FollowCarSqlText, HasEveryPieceInOrder) {
    const TextCase& c = GetParam();
    // Both sides are turned from GBK to UTF-8, so a mismatch is printed as readable text.
    EXPECT_EQ(gbk::toUtf8(BuildFollowCarSql(c.Criteria)), gbk::toUtf8(c.Expected));
}

// No name generator is given, so the tests are numbered from 0 in this order, and the spaces in
// the case names do no harm. Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FollowCarSqlText,
    ::testing::Values(
        TextCase{"every group by day", Base(), Statement("'甲站'", kDay, kMembers, "")},
        TextCase{"by month", With([](auto& c) { c.Mode = TFollowCarPeriodMode::ByMonth; }),
                 Statement("'甲站'", kMonth, kMembers, "")},
        TextCase{"one group", With([](auto& c) {
                     // The two fields land in different places: GroupCode becomes a condition on
                     // the outer select, while MemberCodes fills the list in both scan selects.
                     c.GroupCode = "F01";
                     c.MemberCodes = {"0001"};
                 }),
                 Statement("'甲站'", kDay, "('0001')", " and a.group_code='F01'")},
        TextCase{"a driver", With([](auto& c) { c.Driver = "司机甲"; }),
                 Statement("'甲站'", kDay, kMembers, " and a.driver='司机甲'")},
        TextCase{"similar sites", With([](auto& c) { c.SameSites = "('甲站','甲二站')"; }),
                 Statement("'甲站'", kDay, kMembers, " and a.OWNER_SITE in ('甲站','甲二站')")},
        TextCase{"a site", With([](auto& c) { c.SiteText = "乙站"; }),
                 Statement("'甲站'", kDay, kMembers, " and a.OWNER_SITE='乙站'")},
        TextCase{"a follow-car employee", With([](auto& c) {
                     // The code shows up twice over: as the member list of the scans, and in an
                     // instr condition that keeps the groups whose personnel list holds it.
                     c.EmployeeCode = "0002";
                     c.MemberCodes = {"0002"};
                 }),
                 Statement("'甲站'", kDay, "('0002')",
                           " and instr(';'||a.personnel,';'||'0002'||';',1)>0")},
        TextCase{"every optional piece, in order", With([](auto& c) {
                     c.Mode = TFollowCarPeriodMode::ByMonth;
                     c.GroupCode = "F01";
                     c.Driver = "司机甲";
                     // SameSites is already an SQL list with its brackets and quotes and goes in
                     // unchanged, whereas SiteText is a bare name that gets quoted. With both set,
                     // both conditions appear.
                     c.SameSites = "('甲站')";
                     c.SiteText = "甲站";
                     c.EmployeeCode = "0001";
                     c.MemberCodes = {"0001"};
                 }),
                 Statement("'甲站'", kMonth, "('0001')",
                           " and a.group_code='F01' and a.driver='司机甲'"
                           " and a.OWNER_SITE in ('甲站') and a.OWNER_SITE='甲站'"
                           " and instr(';'||a.personnel,';'||'0001'||';',1)>0")},
        TextCase{"quotes in every user value", With([](auto& c) {
                     c.StartText = "2024-2-01 00:00:00";
                     // A quote inside a value is doubled within the literal: O'1 becomes 'O''1'.
                     // The site literal is needed three times, once in each scan select and once
                     // for OWNER_SITE.
                     c.LoginSite = "奥'站";
                     c.MemberCodes = {"O'1"};
                     c.GroupCode = "G'1";
                     c.Driver = "欧'文";
                     c.SiteText = "奥'站";
                     c.EmployeeCode = "O'1";
                 }),
                 Statement("'奥''站'", kDay, "('O''1')",
                           " and a.group_code='G''1' and a.driver='欧''文'"
                           " and a.OWNER_SITE='奥''站'"
                           " and instr(';'||a.personnel,';'||'O''1'||';',1)>0")}));

// A plain TEST that runs once, without the fixture or its cases. The expected text includes the
// two spaces before "where".
TEST(FollowCarSqlText, TheGroupListIsItsPiecesJoined) {
    EXPECT_EQ(BuildFollowCarGroupListSql("甲站"),
              "Select GROUP_CODE, GROUP_NAME, PERSONNEL from TAB_Employee_Group t  where "
              "t.OWNER_SITE='甲站' and t.GROUP_TYPE='跟车组'");
    EXPECT_EQ(BuildFollowCarGroupListSql("奥'站"),
              "Select GROUP_CODE, GROUP_NAME, PERSONNEL from TAB_Employee_Group t  where "
              "t.OWNER_SITE='奥''站' and t.GROUP_TYPE='跟车组'");
}

} // namespace
