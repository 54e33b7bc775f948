/*
 * Checks how the desk turns site rows into a tree and what its SQL statements return. The tree
 * tests hand FillSiteTree packets built in memory and compare the flattened result; the statement
 * tests run against an SQLite file that the fixture fills anew for each test. Results are turned
 * from GBK into UTF-8 before they are compared with the literals here.
 */
#include "desk/HostData.h"
#include "DeskTestSupport.h"
#include "platform/ui/TreeView.h"
#include "schema/demo/DemoNetwork.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tree as lines "level kind text", one per node in tree order.
std::vector<std::string> Outline(TfcTreeNodes* nodes) {
    std::vector<std::string> lines;
    for (int i = 0; i < nodes->Count(); ++i) {
        TfcTreeNode* n = nodes->Item(i);
        // An EXPECT rather than an ASSERT, so the walk goes on past a node without a checkbox and
        // the message names it.
        EXPECT_EQ(n->CheckboxType(), tvctCheckbox) << gbk::toUtf8(n->Text());
        lines.push_back(std::to_string(n->Level()) + " " + gbk::toUtf8(n->StringData) + " " +
                        gbk::toUtf8(n->Text()));
    }
    return lines;
}

TEST(SiteTree, ProvincesThenSitesThenTheirOutlets) {
    // The two centres name themselves as superior and must still end up under their province
    // instead of below themselves. Rows also come before the site they hang on, so the fill cannot
    // rely on a parent being there already.
    const TDataPacket rows = {
        {{"SITE_NAME", TFieldType::ftString, 50},
         {"SITE_TYPE", TFieldType::ftString, 10},
         {"SUPERIOR_SITE", TFieldType::ftString, 50},
         {"PROVINCE", TFieldType::ftString, 30}},
        {
            {GText("广东中心"), GText("中心"), GText("广东中心"), GText("广东")},
            {GText("天河棠下"), GText("网点"), GText("广州天河"), GText("广东")}, // before its site
            {GText("广州天河"), GText("站点"), GText("广东中心"), GText("广东")},
            {GText("棠下一部"), GText("网点"), GText("天河棠下"),
             GText("广东")}, // an outlet's outlet
            {GText("南宁中心"), GText("中心"), GText("南宁中心"), GText("广西")},
            {GText("佛山禅城"), GText("站点"), GText("广东中心"), GText("广东")},
            {GText("无名站"), GText("站点"), GText("不在表中"),
             TValue()}, // unknown superior, no province
        }};
    TfcTreeView tree;
    // This node is missing from the expected outline: filling must clear what the tree held
    // before.
    tree.Items()->AddChild(nullptr, "stale");
    desk::FillSiteTree(tree.Items(), rows);
    // Provinces stand in the order of their first row. A centre is no parent: 广州天河 names 广东中心 as
    // superior but sits beside it at level 1. Below it follow 天河棠下 at 2 and 棠下一部 at 3. Outlets and
    // centres alike carry the kind 站点. A site with an unknown superior goes straight under its
    // province, and an empty province becomes 其他.
    const std::vector<std::string> expected = {
        "0 省份 广东",     "1 站点 广东中心", "1 站点 广州天河", "2 站点 天河棠下",
        "3 站点 棠下一部", "1 站点 佛山禅城", "0 省份 广西",     "1 站点 南宁中心",
        "0 省份 其他",     "1 站点 无名站",
    };
    EXPECT_EQ(Outline(tree.Items()), expected);
}

TEST(SiteTree, ACycleOfSuperiorsLosesNoSite) {
    // Each site names the other, so neither can be reached by going down from a site without a
    // superior. Both must then appear directly under the province, and the fill must come to an
    // end.
    const TDataPacket rows = {{{"SITE_NAME", TFieldType::ftString, 50},
                               {"SITE_TYPE", TFieldType::ftString, 10},
                               {"SUPERIOR_SITE", TFieldType::ftString, 50},
                               {"PROVINCE", TFieldType::ftString, 30}},
                              {{GText("甲"), GText("网点"), GText("乙"), GText("广东")},
                               {GText("乙"), GText("网点"), GText("甲"), GText("广东")}}};
    TfcTreeView tree;
    desk::FillSiteTree(tree.Items(), rows);
    EXPECT_EQ(Outline(tree.Items()),
              (std::vector<std::string>{"0 省份 广东", "1 站点 甲", "1 站点 乙"}));
}

// The statements on a database of three sites, one of them with a quote in its name.
class HostSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = db::OpenDatabase("sqlite:" + folder_.filePath("host.db").toStdString());
        database_->ExecuteScript(demo::SchemaScript(database_->Backend()));
        // Doubled quotes are SQL's escape, so the first site's SAME_SITE is stored as
        // ('广东中心','广州中心'). The other two have null there, which makes the statement build their
        // list itself.
        database_->Execute(G("insert into TAB_SITE (SITE_CODE, SITE_NAME, SITE_TYPE, "
                             "SUPERIOR_FINANCE_CENTER, SAME_SITE) values "
                             "('1', '广东中心', '中心', '广东中心', '(''广东中心'',''广州中心'')'),"
                             "('2', 'O''Hare站', '站点', '广东中心', null),"
                             "('3', '广州中心', '中心', '广州中心', null)"));
        // Employee 0002 goes in before 0001, so a result in code order cannot simply be the order
        // of insertion.
        database_->Execute(G("insert into TAB_EMPLOYEE (EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE, "
                             "DEPT_NAME) values ('0002', '李四', 'O''Hare站', '操作部'),"
                             "('0001', '张三', 'O''Hare站', '扫描部'),"
                             "('0003', '王五', '广东中心', '操作部')"));
    }

    // Each value is read as text whatever its field type, so numbers and names can be compared in
    // one table of strings.
    std::vector<std::vector<std::string>> Rows(const TModuleText& sql) {
        const TDataPacket packet = database_->Query(sql.Gbk());
        std::vector<std::vector<std::string>> rows;
        for (const TRow& row : packet.Rows) {
            std::vector<std::string> texts;
            for (const TValue& v : row) {
                texts.push_back(gbk::toUtf8(ValueToText(v, TFieldType::ftString)));
            }
            rows.push_back(texts);
        }
        return rows;
    }

    // Declared before the database because members are destroyed in reverse: the database is let
    // go first, then the folder with its file is removed.
    QTemporaryDir folder_;
    std::shared_ptr<db::Database> database_;
};

TEST_F(HostSqlTest, AllSiteGivesEverySiteAnInList) {
    const TDataPacket packet = database_->Query(desk::AllSiteSql().Gbk());
    // An ASSERT, as the lines below index three fields.
    ASSERT_EQ(packet.Fields.size(), 3u);
    // Names come as the back end folds them; the module finds fields in any letter case.
    EXPECT_TRUE(gbk::equalsIgnoreAsciiCase(packet.Fields[0].Name, "site_name"));
    EXPECT_TRUE(gbk::equalsIgnoreAsciiCase(packet.Fields[1].Name, "same_site"));
    EXPECT_TRUE(gbk::equalsIgnoreAsciiCase(packet.Fields[2].Name, "SUPERIOR_FINANCE_CENTER"));
    // A stored list comes back as it is. Without one the site's own name becomes the list, with
    // its quotes doubled: O'Hare站 gives ('O''Hare站').
    EXPECT_EQ(Rows(desk::AllSiteSql()),
              (std::vector<std::vector<std::string>>{
                  {"广东中心", "('广东中心','广州中心')", "广东中心"},
                  {"O'Hare站", "('O''Hare站')", "广东中心"}, // ready for an SQL in-list
                  {"广州中心", "('广州中心')", "广州中心"}}));
}

TEST_F(HostSqlTest, EmployeesOfTheLoginSiteOnly) {
    // The name is passed as plain text, and quoting it is the statement's work. 王五 belongs to
    // another site and stays out.
    EXPECT_EQ(Rows(desk::LoginSiteEmployeeSql(TModuleText::FromUtf8("O'Hare站"))),
              (std::vector<std::vector<std::string>>{{"0001", "张三", "O'Hare站", "扫描部"},
                                                     {"0002", "李四", "O'Hare站", "操作部"}}));
    // The whole text has to be compared as a site name, which matches nothing. If its quotes ended
    // the literal, the condition would hold for other rows too.
    EXPECT_TRUE(Rows(desk::LoginSiteEmployeeSql(TModuleText::FromUtf8("' or '1'='1"))).empty());
}

TEST_F(HostSqlTest, SitesAndTreeRows) {
    EXPECT_EQ(Rows(desk::SiteSql()), (std::vector<std::vector<std::string>>{
                                         {"1", "广东中心"}, {"2", "O'Hare站"}, {"3", "广州中心"}}));
    EXPECT_EQ(Rows(desk::LoginSitesSql()).size(), 3u);
    EXPECT_EQ(Rows(desk::SiteTreeSql()).size(), 3u);
}

} // namespace
