#include "reports/TotalReceiveSql.h"

#include "platform/text/SqlQuote.h"

namespace {
// The model under which every back end reads the day texts with the time of day appended.
const char* const kDateModel = ",'yyyy-mm-dd hh24:mi:ss')";
} // namespace

std::string BuildCenterListSql(const std::string& center) {
    std::string sql = "select distinct SUPERIOR_SITE from TAB_SITE";
    if (!center.empty()) {
        sql += " where SUPERIOR_SITE=" + QuotedSql(center);
    }
    return sql;
}

std::string BuildPairSumSql(const TTotalReceiveCriteria& c) {
    std::string sql;
    sql += "select /*+index(t,TAB_ACCOUNT_LIST_I2)*/ "
           "t.send_site,t.dispatch_site,sum(t.settlement_weight) as "
           "settlement_weight,sum(t.piece_number) as piece_number  from tab_account_list t "
           "where t.create_date between to_date(";
    // Each day text and its time of day make one literal, so a quote in the text stays inside it.
    sql += QuotedSql(c.StartText + " 00:00:00 ");
    sql += kDateModel;
    sql += " and ";
    sql += "to_date(";
    sql += QuotedSql(c.EndText + " 23:59:59");
    sql += kDateModel;
    if (!c.SendCenter.empty()) {
        sql += " and t.send_site=" + QuotedSql(c.SendCenter);
    }
    if (!c.DispatchCenter.empty()) {
        sql += " and t.dispatch_site=" + QuotedSql(c.DispatchCenter);
    }
    sql += " and t.send_site in (select distinct(a.superior_site) from tab_site a )";
    sql += " and t.dispatch_site in (select distinct(a.superior_site) from tab_site a )";
    sql += " group by send_site,dispatch_site";
    return sql;
}

std::string WeightFieldName(int n) {
    return "weight" + std::to_string(n);
}

std::string PieceFieldName(int n) {
    return "piece" + std::to_string(n);
}

std::string BuildCrossTableSkeletonSql(int pairCount) {
    std::string sql = "select  '            ' as CENTER_NAME ";
    for (int n = 1; n <= pairCount; ++n) {
        sql += ", 0.0 as " + WeightFieldName(n);
        sql += ", 0.0 as " + PieceFieldName(n);
    }
    sql += " from dual t where 1=2 ";
    return sql;
}
