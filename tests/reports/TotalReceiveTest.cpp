// The network-wide volume report: the statements it builds for each kind of input, and the cross
// table it fills on a small network of four centres (one with a long name, one with a quote in
// it), on SQLite and, when VELMORA_PG_URL names a server, on PostgreSQL, through libpq and, when
// VELMORA_ODBC_URL names a data source on it, through ODBC.
#include "ReportFixture.h"

#include "framework/frame_DataView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"
#include "reports/TotalReceiveFill.h"
#include "reports/TotalReceiveSql.h"
#include "reports/Ufrm_TotalReceive.h"
#include "schema/demo/DemoNetwork.h"
#include "shell/WindowDispatch.h"
#include "tests/support/ServerSchema.h"

#include <algorithm>
#include <map>
#include <random>
#include <regex>

namespace {

// ---- statements -------------------------------------------------------------------------------

// The pair statement's pieces, in the order they are joined.
const std::string kPairHead =
    "select /*+index(t,TAB_ACCOUNT_LIST_I2)*/ t.send_site,t.dispatch_site,sum(t.settlement_weight) "
    "as settlement_weight,sum(t.piece_number) as piece_number  from tab_account_list t where "
    "t.create_date between to_date('";
const std::string kPairTail =
    " and t.send_site in (select distinct(a.superior_site) from tab_site a )"
    " and t.dispatch_site in (select distinct(a.superior_site) from tab_site a )"
    " group by send_site,dispatch_site";

std::string PairSql(const std::string& start, const std::string& end, const std::string& filters) {
    return kPairHead + start + " 00:00:00 ','yyyy-mm-dd hh24:mi:ss') and " + "to_date('" + end +
           " 23:59:59','yyyy-mm-dd hh24:mi:ss')" + filters + kPairTail;
}

struct PairSqlCase {
    const char* Name;
    TTotalReceiveCriteria Criteria;
    std::string Expected;
};

TEST(TotalReceiveSql, ThePairStatementJoinsItsPiecesWithEachFilterQuoted) {
    const PairSqlCase cases[] = {
        {"no filter",
         {"2024-03-01 ", "2024-03-07", "", ""},
         PairSql("2024-03-01 ", "2024-03-07", "")},
        {"slashed days",
         {"2024/03/01 ", "2024/03/07", "", ""},
         PairSql("2024/03/01 ", "2024/03/07", "")},
        {"sending centre",
         {"2024-03-01 ", "2024-03-07", "甲中心", ""},
         PairSql("2024-03-01 ", "2024-03-07", " and t.send_site='甲中心'")},
        {"dispatch centre",
         {"2024-03-01 ", "2024-03-07", "", "乙中心"},
         PairSql("2024-03-01 ", "2024-03-07", " and t.dispatch_site='乙中心'")},
        {"both",
         {"2024-03-01 ", "2024-03-07", "甲中心", "乙中心"},
         PairSql("2024-03-01 ", "2024-03-07",
                 " and t.send_site='甲中心' and t.dispatch_site='乙中心'")},
        {"quotes",
         {"2024-03-01 ", "2024-03-07", "欧'中心", "x' or '1'='1"},
         PairSql("2024-03-01 ", "2024-03-07",
                 " and t.send_site='欧''中心' and t.dispatch_site='x'' or ''1''=''1'")},
        // The window only ever hands over the texts its date edits show; a quote stays inside.
        {"quote in a day",
         {"2024-03-01' ", "2024-03-07'", "", ""},
         PairSql("2024-03-01'' ", "2024-03-07''", "")},
    };
    for (const PairSqlCase& c : cases) {
        EXPECT_EQ(BuildPairSumSql(c.Criteria), c.Expected) << c.Name;
    }
}

TEST(TotalReceiveSql, CentreListsAndTheSkeleton) {
    EXPECT_EQ(BuildCenterListSql(""), "select distinct SUPERIOR_SITE from TAB_SITE");
    EXPECT_EQ(BuildCenterListSql("欧'中心"),
              "select distinct SUPERIOR_SITE from TAB_SITE where SUPERIOR_SITE='欧''中心'");
    EXPECT_EQ(BuildCrossTableSkeletonSql(0),
              "select  '            ' as CENTER_NAME  from dual t where 1=2 ");
    EXPECT_EQ(BuildCrossTableSkeletonSql(2),
              "select  '            ' as CENTER_NAME , 0.0 as weight1, 0.0 as piece1, 0.0 as "
              "weight2, 0.0 as piece2 from dual t where 1=2 ");
}

// The fill alone, on pair sums as a server may send them: a pair twice, a null centre, a null sum
// and integer pieces into the skeleton's number columns.
TEST(TotalReceiveFill, FillsEachCellFromItsPairAndWidensTheNameToTheLongestCentre) {
    const std::string a = "甲中心", b = "乙中心", longName = "湛江粤西转运中心";
    TClientDataSet pairs;
    pairs.SetPacket({{{"SEND_SITE", TFieldType::ftString, 50},
                      {"DISPATCH_SITE", TFieldType::ftString, 50},
                      {"SETTLEMENT_WEIGHT", TFieldType::ftFloat, 0},
                      {"PIECE_NUMBER", TFieldType::ftInteger, 0}},
                     {{a, b, 1.5, std::int64_t{2}},
                      {a, b, 9.0, std::int64_t{9}}, // the first row of a pair counts
                      {TValue(), b, 5.0, std::int64_t{5}},
                      {b, a, TValue(), std::int64_t{3}}}});
    const TPairSums sums(pairs);
    EXPECT_EQ(sums.Count(), 2u);
    EXPECT_EQ(sums.Find(b, a)->Pieces, TValue(std::int64_t{3}));
    EXPECT_FALSE(sums.Find(std::string(a), std::string("乙")));

    TClientDataSet table;
    table.SetPacket({{{"CENTER_NAME", TFieldType::ftString, 12},
                      {"WEIGHT1", TFieldType::ftFloat, 0},
                      {"PIECE1", TFieldType::ftFloat, 0},
                      {"WEIGHT2", TFieldType::ftFloat, 0},
                      {"PIECE2", TFieldType::ftFloat, 0}},
                     {}});
    FillCrossTable(table, {a, b}, {b, longName, a}, sums);
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.FieldByName("CENTER_NAME")->Size(), 16);
    EXPECT_EQ(table.ChangeCount(), 0);
    const std::vector<TRow> expected = {
        {b, 1.5, 2.0, 0.0, 0.0},
        {longName, 0.0, 0.0, 0.0, 0.0},
        // A sum the server could not make (every weight unknown) stays empty, as it came.
        {a, 0.0, 0.0, TValue(), 3.0},
    };
    for (int row = 0; row < 3; ++row) {
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(table.RowValue(row, f),
                      expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(f)])
                << "row " << row << ", field " << f;
        }
    }

    FillCrossTable(table, {}, {a, b}, sums);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0) << "no column centre, no rows";
}

// The fill against the plainest reference, a search of the pair rows for each cell, on a random
// network of 50 centres: pairs missing, held twice or with a null centre, integer and null sums,
// centre lists that leave out some of the pairs' centres and name some without pairs, and a
// skeleton whose columns stand in another order.
TEST(TotalReceiveFill, MatchesASearchOfThePairRowsForEveryCellOfARandomNetwork) {
    std::mt19937 random(20240301);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    std::vector<std::string> centers;
    for (int i = 0; i < 50; ++i) {
        centers.push_back("中心" + std::to_string(i)); // 中心1 is a prefix of 中心12
    }
    struct TPairRow {
        TValue Send, Dispatch, Weight, Pieces;
    };
    std::vector<TPairRow> pairRows;
    for (const std::string& send : centers) {
        for (const std::string& dispatch : centers) {
            for (int copies = below(4) == 0 ? 0 : 1 + (below(8) == 0); copies > 0; --copies) {
                pairRows.push_back(
                    {send, dispatch, below(10) == 0 ? TValue() : TValue(below(100000) / 100.0),
                     below(2) ? TValue(std::int64_t{below(500)}) : TValue(double(below(500)))});
            }
        }
    }
    for (int i = 0; i < 20; ++i) {
        pairRows.push_back({TValue(), centers[static_cast<std::size_t>(below(50))], 1.0, 1.0});
        pairRows.push_back({centers[static_cast<std::size_t>(below(50))], TValue(), 1.0, 1.0});
    }
    std::shuffle(pairRows.begin(), pairRows.end(), random);
    TDataPacket packet{{{"send_site", TFieldType::ftString, 50},
                        {"dispatch_site", TFieldType::ftString, 50},
                        {"settlement_weight", TFieldType::ftFloat, 0},
                        {"piece_number", TFieldType::ftUnknown, 0}},
                       {}};
    for (const TPairRow& p : pairRows) {
        packet.Rows.push_back({p.Send, p.Dispatch, p.Weight, p.Pieces});
    }
    TClientDataSet pairs;
    pairs.SetPacket(std::move(packet));

    // Centres of the lists: most of the network in some order, and a few it does not name.
    const auto centerList = [&](int count) {
        std::vector<std::string> list = centers;
        std::shuffle(list.begin(), list.end(), random);
        list.resize(static_cast<std::size_t>(count));
        list.push_back("无此中心");
        list.push_back("中心");
        return list;
    };
    const std::vector<std::string> columnCenters = centerList(45);
    const std::vector<std::string> rowCenters = centerList(48);

    std::vector<TFieldDef> skeleton;
    for (int n = 1; n <= static_cast<int>(columnCenters.size()); ++n) {
        skeleton.push_back({WeightFieldName(n), TFieldType::ftFloat, 0});
        skeleton.push_back({PieceFieldName(n), TFieldType::ftFloat, 0});
    }
    std::shuffle(skeleton.begin(), skeleton.end(), random);
    skeleton.insert(skeleton.begin() + 7, {"center_name", TFieldType::ftString, 12});
    TClientDataSet table;
    table.SetPacket({skeleton, {}});
    FillCrossTable(table, columnCenters, rowCenters, TPairSums(pairs));

    // A cell as a float field holds it: the first row of its pair, 0 without one.
    const auto reference = [&](const std::string& send, const std::string& dispatch,
                               bool weight) -> TValue {
        for (const TPairRow& p : pairRows) {
            if (p.Send == TValue(send) && p.Dispatch == TValue(dispatch)) {
                const TValue& v = weight ? p.Weight : p.Pieces;
                const auto* integer = std::get_if<std::int64_t>(&v);
                return integer ? TValue(static_cast<double>(*integer)) : v;
            }
        }
        return 0.0;
    };
    ASSERT_EQ(table.RecordCount(), static_cast<int>(rowCenters.size()));
    for (int row = 0; row < table.RecordCount(); ++row) {
        const std::string& dispatch = rowCenters[static_cast<std::size_t>(row)];
        EXPECT_EQ(table.RowValue(row, table.FieldByName("CENTER_NAME")->Index()), TValue(dispatch));
        for (std::size_t n = 0; n < columnCenters.size(); ++n) {
            const int i = static_cast<int>(n) + 1;
            EXPECT_EQ(table.RowValue(row, table.FieldByName(WeightFieldName(i))->Index()),
                      reference(columnCenters[n], dispatch, true))
                << columnCenters[n] << " to " << dispatch;
            EXPECT_EQ(table.RowValue(row, table.FieldByName(PieceFieldName(i))->Index()),
                      reference(columnCenters[n], dispatch, false))
                << columnCenters[n] << " to " << dispatch;
        }
    }
}

// ---- the window on a fixture ------------------------------------------------------------------

constexpr std::int32_t kVolumeConnection = 13;

const std::string kA = "甲中心";
const std::string kB = "乙中心";
const std::string kL = "湛江粤西转运中心"; // sixteen bytes
const std::string kQ = "欧'中心";

using TPair = std::pair<std::string, std::string>; // sending, dispatch
struct TCell {
    double Weight = 0, Pieces = 0;
    bool operator==(const TCell&) const = default;
};
void PrintTo(const TCell& c, std::ostream* os) {
    *os << "{" << c.Weight << " kg, " << c.Pieces << " pieces}";
}

// The fixture's sums over 2024-03-01 .. 2024-03-07 (worked out by hand from the rows below).
const std::map<TPair, TCell> kMarchWeek = {
    {{kA, kB}, {3.75, 3}}, {{kB, kA}, {10, 4}}, {{kL, kA}, {7.5, 1}},
    {{kA, kA}, {0.5, 1}},  {{kQ, kL}, {2, 2}},
};

TValue S(const std::string& text) {
    return text;
}
TValue N(double value) {
    return value;
}

void FillVolumeFixture(db::Database& database) {
    database.ExecuteBatch(
        "insert into TAB_SITE (SITE_CODE, SITE_NAME, SITE_TYPE, SUPERIOR_SITE) values (?, ?, ?, ?)",
        {{S("100"), S(kA), S("中心"), S(kA)},
         {S("101"), S("甲一站"), S("站点"), S(kA)},
         {S("200"), S(kB), S("中心"), S(kB)},
         {S("201"), S("乙一站"), S("站点"), S(kB)},
         {S("300"), S(kL), S("中心"), S(kL)},
         {S("400"), S(kQ), S("中心"), S(kQ)}});
    database.ExecuteBatch(
        "insert into TAB_ACCOUNT_LIST (BILL_CODE, SCAN_SITE, SEND_SITE, DISPATCH_SITE, "
        "PIECE_NUMBER, SETTLEMENT_WEIGHT, CREATE_DATE) values (?, ?, ?, ?, ?, ?, ?)",
        {
            // The first and the last second of the week count, the seconds around it do not.
            {S("1"), S(kA), S(kA), S(kB), N(1), N(1.5), S("2024-03-01 00:00:00")},
            {S("2"), S(kA), S(kA), S(kB), N(2), N(2.25), S("2024-03-07 23:59:59")},
            {S("3"), S(kA), S(kA), S(kB), N(5), N(100), S("2024-03-08 00:00:00")},
            {S("4"), S(kA), S(kA), S(kB), N(5), N(100), S("2024-02-29 23:59:59")},
            {S("5"), S(kB), S(kB), S(kA), N(4), N(10), S("2024-03-03 12:00:00")},
            {S("6"), S(kA), S(kL), S(kA), N(1), N(7.5), S("2024-03-05 08:00:00")},
            {S("7"), S(kA), S(kA), S(kA), N(1), N(0.5), S("2024-03-02 09:00:00")},
            {S("8"), S(kL), S(kQ), S(kL), N(2), N(2), S("2024-03-04 10:00:00")},
            // A site that is no centre, on either side: not counted.
            {S("9"), S(kA), S(kA), S("甲一站"), N(3), N(9), S("2024-03-04 11:00:00")},
            {S("10"), S(kA), S("甲一站"), S(kB), N(3), N(9), S("2024-03-04 11:00:00")},
            // The last second of a 31-day span starting on the first of February.
            {S("11"), S(kA), S(kA), S(kB), N(1), N(4), S("2024-02-01 23:59:59")},
        });
}

class TotalReceiveTest : public ReportTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        if (GetParam() == "sqlite") {
            volume_ = database; // the report fixture's file, which has the tables already
        } else {
            std::string why;
            volume_ = OpenServerSchema(GetParam(), "volume", why);
            if (!volume_) {
                GTEST_SKIP() << why;
            }
            volume_->ExecuteScript(demo::SchemaScript("postgresql"));
        }
        FillVolumeFixture(*volume_);
        ConnectionRegistry::Register(kVolumeConnection, volume_);
        LoadAs("广东中心");
    }

    void TearDown() override {
        ReportTest::TearDown();
        ConnectionRegistry::Unregister(kVolumeConnection);
        volume_.reset(); // a server schema goes with its last reference
        FormatSettings().DateSeparator = '-';
    }

    Tfrm_TotalReceive* OpenReport() {
        auto* w = OpenWindow<Tfrm_TotalReceive>(kVolumeConnection, "frm_TotalReceive000");
        TakeStatements();
        return w;
    }

    // Sets the period and the filters, then clicks the hidden query button as the host does.
    void Query(Tfrm_TotalReceive* w, TDateTime start, TDateTime end, const std::string& send = {},
               const std::string& dispatch = {}) {
        w->DBDateTimeEditEh1->SetValue(start);
        w->DBDateTimeEditEh2->SetValue(end);
        w->DBEditEh1->SetText(send);
        w->DBEditEh2->SetText(dispatch);
        w->Button1->Click();
        EXPECT_TRUE(host->App->Errors.empty()) << gbk::toUtf8(host->App->Errors.front());
    }

    // The statements the window sent since the last call; the back ends' own look-ups of a
    // table's columns (for the types of an empty result) are left out: the PostgreSQL back end
    // reads the catalogue, the ODBC one has the driver describe an empty select of the table.
    std::vector<std::string> TakeWindowStatements() {
        static const std::regex describe("select \\* from [A-Za-z0-9_.$#]+ where 1=2");
        std::vector<std::string> sent = TakeStatements();
        std::erase_if(sent, [](const std::string& sql) {
            return sql.find("pg_catalog.") != std::string::npos || std::regex_match(sql, describe);
        });
        return sent;
    }

    std::shared_ptr<db::Database> volume_;
};

std::vector<std::string> CenterList(TClientDataSetEx* list) {
    std::vector<std::string> centers;
    for (list->First(); !list->Eof(); list->Next()) {
        centers.push_back(list->FieldByName("SUPERIOR_SITE")->AsString());
    }
    return centers;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The table as the grid shows it: its column centres from the titles, checked against the
// columns' fields and widths, and its rows' cells by pair.
struct TShownTable {
    std::vector<std::string> Columns, Rows;
    std::map<TPair, TCell> Cells;
};

TShownTable ReadTable(Tfrm_TotalReceive* w) {
    TShownTable t;
    TDBGridEh* grid = w->DataView1->DataViewGrid;
    EXPECT_GE(grid->Columns()->Count(), 1);
    EXPECT_EQ(grid->Columns()->Count() % 2, 1);
    if (grid->Columns()->Count() < 1) {
        return t;
    }
    TColumnEh* name = grid->Columns()->Items(0);
    EXPECT_EQ(name->FieldName(), "CENTER_NAME");
    EXPECT_EQ(name->Title()->Caption(), "站点中心");
    EXPECT_EQ(name->Width(), 80);
    for (int i = 1; i + 1 < grid->Columns()->Count(); i += 2) {
        const int n = (i + 1) / 2;
        TColumnEh* weight = grid->Columns()->Items(i);
        TColumnEh* pieces = grid->Columns()->Items(i + 1);
        const std::string title = weight->Title()->Caption();
        const std::string center = title.substr(0, title.rfind('|'));
        EXPECT_EQ(title, center + "|重量");
        EXPECT_EQ(pieces->Title()->Caption(), center + "|件数");
        EXPECT_EQ(weight->FieldName(), "weight" + std::to_string(n));
        EXPECT_EQ(pieces->FieldName(), "piece" + std::to_string(n));
        EXPECT_EQ(weight->Width(), 40);
        EXPECT_EQ(pieces->Width(), 40);
        EXPECT_EQ(weight->Footers()->Count(), 0);
        t.Columns.push_back(center);
    }
    TClientDataSetEx* table = w->cs2;
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->ChangeCount(), 0) << "nothing for the close check to ask about";
    for (table->First(); !table->Eof(); table->Next()) {
        const std::string row = table->FieldByName("CENTER_NAME")->AsString();
        t.Rows.push_back(row);
        for (std::size_t n = 1; n <= t.Columns.size(); ++n) {
            TField* weight = table->FieldByName("weight" + std::to_string(n));
            TField* pieces = table->FieldByName("piece" + std::to_string(n));
            EXPECT_FALSE(weight->IsNull() || pieces->IsNull());
            t.Cells[{t.Columns[n - 1], row}] = {weight->AsFloat(), pieces->AsFloat()};
        }
    }
    return t;
}

TEST_P(TotalReceiveTest, OpensOnTodayWithItsControlsAndAFirstQueryCoversToday) {
    Tfrm_TotalReceive* w = OpenReport();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Name(), "frm_TotalReceive");
    EXPECT_EQ(w->Caption(), "全网收派件票量统计");
    EXPECT_EQ(w->Panel1->Height(), 89);
    EXPECT_EQ(w->GroupBox1->Caption(), "查询日期范围（31天以内）");
    EXPECT_EQ(w->Label1->Caption(), "开始");
    EXPECT_EQ(w->Label2->Caption(), "结束");
    EXPECT_EQ(w->Label3->Caption(), "寄件中心");
    EXPECT_EQ(w->Label4->Caption(), "派件中心");
    EXPECT_EQ(w->DBDateTimeEditEh1->Kind(), dtkDateEh);
    EXPECT_EQ(w->DBDateTimeEditEh1->EditFormat(), "YYYY/MM/DD ");
    EXPECT_EQ(w->DBDateTimeEditEh2->EditFormat(), "YYYY/MM/DD");
    EXPECT_EQ(w->Button1->Caption(), "查询");
    EXPECT_FALSE(w->Button1->Visible());
    EXPECT_EQ(w->ActiveDataView(), w->DataView1);
    EXPECT_EQ(w->MainDataSet(), w->cs3) << "the pair sums, not the table";
    EXPECT_EQ(w->QueryButton(), w->Button1);
    EXPECT_EQ(w->DataView1->DS->DataSet(), w->cs2);
    EXPECT_EQ(w->DataView1->DataViewGrid->Columns()->Count(), 0);

    const std::string today = FormatDateTime("yyyy-mm-dd", Date());
    EXPECT_EQ(w->DBDateTimeEditEh1->Text(), today + " ");
    EXPECT_EQ(w->DBDateTimeEditEh2->Text(), today);

    volume_->ExecuteBatch("insert into TAB_ACCOUNT_LIST (BILL_CODE, SCAN_SITE, SEND_SITE, "
                          "DISPATCH_SITE, PIECE_NUMBER, SETTLEMENT_WEIGHT, CREATE_DATE) values "
                          "(?, ?, ?, ?, ?, ?, ?)",
                          {{S("T"), S(kA), S(kB), S(kL), N(6), N(1.25), S(today + " 12:00:00")}});
    w->Button1->Click();
    ASSERT_TRUE(host->App->Boxes.empty()) << gbk::toUtf8(host->App->Boxes.front().Text);
    const TShownTable t = ReadTable(w);
    EXPECT_EQ((t.Cells.at({kB, kL})), (TCell{1.25, 6}));
    EXPECT_EQ((t.Cells.at({kA, kB})), (TCell{0, 0}));
}

struct TableCase {
    const char* Name;
    std::string Send, Dispatch;
    TDateTime Start, End;
    // The centres expected as columns and as rows (in any order: the statements have none).
    std::vector<std::string> Columns, Rows;
    bool Sums = true; // cells as kMarchWeek has them; otherwise every cell reads 0
};

const TDateTime kMarch1 = EncodeDate(2024, 3, 1);
const TDateTime kMarch7 = EncodeDate(2024, 3, 7);
const std::vector<std::string> kAll = {kA, kB, kL, kQ};

const TableCase kTableCases[] = {
    {"square", "", "", kMarch1, kMarch7, kAll, kAll},
    {"sending centre", kA, "", kMarch1, kMarch7, {kA}, kAll},
    {"dispatch centre", "", kA, kMarch1, kMarch7, kAll, {kA}},
    {"both", kL, kA, kMarch1, kMarch7, {kL}, {kA}},
    {"both, quoted", kQ, kL, kMarch1, kMarch7, {kQ}, {kL}},
    {"no waybills", "", "", EncodeDate(2024, 4, 1), EncodeDate(2024, 4, 7), kAll, kAll, false},
    {"dispatch names none", "", "无此中心", kMarch1, kMarch7, kAll, {}},
    {"dispatch names none, sending given", kA, "无此中心", kMarch1, kMarch7, {kA}, {}},
    {"sending names none", "无此中心", "", kMarch1, kMarch7, {}, {}},
    {"both name none", "无此中心", "无此中心", kMarch1, kMarch7, {}, {}},
};

// One window query per case; the statements the window sent are those the builders give for what
// its panel held, and the table holds exactly the expected centres and sums.
TEST_P(TotalReceiveTest, BuildsTheCrossTableForEachKindOfFilter) {
    Tfrm_TotalReceive* w = OpenReport();
    ASSERT_NE(w, nullptr);
    for (const TableCase& c : kTableCases) {
        SCOPED_TRACE(c.Name);
        Query(w, c.Start, c.End, c.Send, c.Dispatch);
        ASSERT_TRUE(host->App->Boxes.empty()) << gbk::toUtf8(host->App->Boxes.front().Text);

        const TTotalReceiveCriteria criteria = w->BuildCriteria();
        EXPECT_EQ(criteria.StartText, FormatDateTime("yyyy-mm-dd ", c.Start));
        EXPECT_EQ(TakeWindowStatements(),
                  (std::vector<std::string>{
                      BuildCenterListSql(c.Send), BuildCenterListSql(c.Dispatch),
                      BuildPairSumSql(criteria),
                      BuildCrossTableSkeletonSql(static_cast<int>(c.Columns.size()))}));

        const TShownTable t = ReadTable(w);
        EXPECT_EQ(Sorted(t.Columns), Sorted(c.Columns));
        EXPECT_EQ(Sorted(t.Rows), Sorted(c.Rows));
        // Columns and rows in the order the database gave the centres.
        EXPECT_EQ(t.Columns, CenterList(w->cs1));
        if (!c.Rows.empty()) {
            EXPECT_EQ(t.Rows, CenterList(w->cs4));
        }
        for (const auto& [pair, cell] : t.Cells) {
            const auto expected = kMarchWeek.find(pair);
            EXPECT_EQ(cell, c.Sums && expected != kMarchWeek.end() ? expected->second : TCell{})
                << gbk::toUtf8(pair.first) << " -> " << gbk::toUtf8(pair.second);
        }
        // The footer under the centre names counts the rows.
        TDBGridEh* grid = w->DataView1->DataViewGrid;
        EXPECT_EQ(grid->FooterText(0, 0), "总数");
        EXPECT_EQ(grid->FooterText(0, 1), std::to_string(c.Rows.size()));
        TColumnEh* name = grid->Columns()->Items(0);
        ASSERT_EQ(name->Footers()->Count(), 2);
        EXPECT_EQ(name->Footers()->Items(0)->Alignment(), taCenter);
        EXPECT_EQ(name->Footers()->Items(1)->Alignment(), taCenter);
    }
}

TEST_P(TotalReceiveTest, ALongCentreNameIsShownWhole) {
    Tfrm_TotalReceive* w = OpenReport();
    ASSERT_NE(w, nullptr);
    Query(w, kMarch1, kMarch7, "", kL);
    EXPECT_EQ(ReadTable(w).Rows, std::vector<std::string>{kL});
    EXPECT_GE(w->cs2->FieldByName("CENTER_NAME")->Size(), 16);
    // Short names keep the skeleton's width.
    Query(w, kMarch1, kMarch7, "", kA);
    EXPECT_EQ(w->cs2->FieldByName("CENTER_NAME")->Size(), 12);
}

// With "/" as the date separator the edits show 2024/03/01, which every back end's to_date reads.
TEST_P(TotalReceiveTest, SlashedDayTextsReadAsTheSameDays) {
    FormatSettings().DateSeparator = '/';
    Tfrm_TotalReceive* w = OpenReport();
    ASSERT_NE(w, nullptr);
    Query(w, kMarch1, kMarch7);
    ASSERT_TRUE(host->App->Boxes.empty()) << gbk::toUtf8(host->App->Boxes.front().Text);
    EXPECT_EQ(w->DBDateTimeEditEh1->Text(), "2024/03/01 ");
    EXPECT_EQ(w->DBDateTimeEditEh2->Text(), "2024/03/07");
    const TShownTable t = ReadTable(w);
    EXPECT_EQ(t.Cells.at({kA, kB}), kMarchWeek.at({kA, kB}));
    EXPECT_EQ(t.Cells.at({kQ, kL}), kMarchWeek.at({kQ, kL}));
}

TEST_P(TotalReceiveTest, ThirtyOneDaysApartCoverThirtyTwoDaysAndMoreIsRefused) {
    Tfrm_TotalReceive* w = OpenReport();
    ASSERT_NE(w, nullptr);
    Query(w, EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 3), kA, kB);
    ASSERT_TRUE(host->App->Boxes.empty()) << gbk::toUtf8(host->App->Boxes.front().Text);
    // February 1 to March 3 at 23:59:59: bills 1, 4, 11 (bill 2 is on March 7).
    EXPECT_EQ(ReadTable(w).Cells.at({kA, kB}), (TCell{105.5, 7}));
    TakeStatements();

    Query(w, EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 4));
    ASSERT_EQ(host->App->Boxes.size(), 1u);
    EXPECT_EQ(host->App->Boxes[0].Text, "详细：结束日期不能超过开始日期\"31\"天！");
    EXPECT_EQ(host->App->Boxes[0].Caption, "日期时间错误");
    EXPECT_TRUE(TakeWindowStatements().empty());
    // The previous table and its columns stay.
    const TShownTable t = ReadTable(w);
    EXPECT_EQ(t.Columns, std::vector<std::string>{kA});
    EXPECT_EQ(t.Rows, std::vector<std::string>{kB});
}

// A pair's weight is a float sum on SQLite (a hundred bills of 0.1 kg add up to
// 9.99999999999998) and a decimal one on PostgreSQL: both show what was stored, at most two
// decimals, the same text.
TEST_P(TotalReceiveTest, WeightsShowTheirStoredDecimalsAloneOnEveryBackEnd) {
    std::vector<std::vector<TValue>> bills;
    for (int i = 0; i < 100; ++i) {
        bills.push_back({S("W" + std::to_string(i)), S(kA), S(kA), S(kB), N(1), N(0.1),
                         S("2024-04-10 10:00:00")});
    }
    bills.push_back({S("W100"), S(kB), S(kB), S(kA), N(1), N(12.34), S("2024-04-10 10:00:00")});
    volume_->ExecuteBatch("insert into TAB_ACCOUNT_LIST (BILL_CODE, SCAN_SITE, SEND_SITE, "
                          "DISPATCH_SITE, PIECE_NUMBER, SETTLEMENT_WEIGHT, CREATE_DATE) values "
                          "(?, ?, ?, ?, ?, ?, ?)",
                          bills);
    Tfrm_TotalReceive* w = OpenReport();
    ASSERT_NE(w, nullptr);
    Query(w, EncodeDate(2024, 4, 8), EncodeDate(2024, 4, 14));
    TDBGridEh* grid = w->DataView1->DataViewGrid;
    std::map<TPair, std::string> shown; // sending, dispatch -> the weight's text
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        const std::string dispatch = gbk::fromQString(grid->Model()->CellText(row, 0));
        for (int col = 1; col + 1 < grid->Columns()->Count(); col += 2) {
            const std::string title = grid->Columns()->Items(col)->Title()->Caption();
            shown[{title.substr(0, title.rfind('|')), dispatch}] =
                gbk::fromQString(grid->Model()->CellText(row, col));
        }
    }
    ASSERT_FALSE(shown.empty());
    for (const auto& [pair, text] : shown) {
        const std::string expected = pair == TPair{kA, kB}   ? "10"
                                     : pair == TPair{kB, kA} ? "12.34"
                                                             : "0";
        EXPECT_EQ(text, expected) << gbk::toUtf8(pair.first) << " -> " << gbk::toUtf8(pair.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TotalReceiveTest,
                         ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& info) { return info.param; });

} // namespace
