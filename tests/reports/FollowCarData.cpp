/*
 * Writes a small network of sites, employees, groups, scans and accounting rows into a database
 * and holds, as literals, the report rows that must come out of it. A test calls FillRows first,
 * runs the report, turns the result packet into TRow values with RowsOf and compares them with
 * ExpectedByDay or ExpectedByMonth. Both sides pass through Sorted, so the order in which the
 * database returns its rows does not matter. The expected figures are not computed from the
 * inserted rows: whoever changes a scan, weight, price or member list must work out both expected
 * lists again.
 */
#include "FollowCarData.h"

#include "platform/data/Value.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace followcar {

namespace {

// Builds the std::string by name so that the value holds text. Codes such as "0001" and "10"
// thereby keep their leading zeros and stay distinct.
TValue S(const char* text) {
    return std::string(text);
}
// The double parameter makes N(2) a floating value like N(10.5), so piece counts, weights and
// prices all go in as one type.
TValue N(double value) {
    return value;
}
// A default TValue, used for the null columns: F02's prices, B02's piece count and one of B04's
// weights.
const TValue kNull;

// Lists as the group window stores them: CR LF at the end.
TValue List(const char* items) {
    // The line end follows the last item whether or not that item has its ";". For F03 the stored
    // text is thus "0003;10;0007" and CR LF, with no separator after 0007.
    return std::string(items) + "\r\n";
}

// TRow is compared with ==, which needs equal doubles. 6 * 0.2 gives 1.2000000000000002; rounded
// to four decimals it becomes the same double as the literal 1.2 in the expected rows.
double Rounded(double v) {
    return std::round(v * 10000) / 10000;
}

// Ignores the case of ASCII letters. The sizes are compared first because std::equal reads as many
// characters of b as a has. The casts are needed because std::tolower is undefined for negative
// values, which a plain char above 0x7F may give.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Inserts and deletes nothing, so it expects tables that do not hold these rows yet. The rows are
// tied together by plain values: scans and groups name their site by SITE_NAME, accounting rows
// name the finance centre the same way, and the member lists hold employee codes.
void FillRows(db::Database& database) {
    // Both stations have the same finance centre. The accounting row of B08, scanned at 乙站, would
    // therefore count for 甲站 too, and the site of the scan alone keeps it out.
    database.ExecuteBatch("insert into TAB_SITE (SITE_CODE, SITE_NAME, SITE_TYPE, "
                          "SUPERIOR_FINANCE_CENTER) values (?, ?, ?, ?)",
                          {{S("001"), S("甲站"), S("网点"), S("广东中心")},
                           {S("002"), S("乙站"), S("网点"), S("广东中心")},
                           {S("100"), S("广东中心"), S("中心"), S("广东中心")}});
    // 0007 does have an employee row here, so his arrival B11 is missing from the report for one
    // reason: his code is lost from the list of F03.
    database.ExecuteBatch(
        "insert into TAB_EMPLOYEE (EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE) values (?, ?, ?)",
        {{S("0001"), S("张三"), S("甲站")},
         {S("0002"), S("李四"), S("甲站")},
         {S("0003"), S("赵六"), S("甲站")},
         {S("10"), S("十号"), S("甲站")},
         {S("100"), S("百号"), S("甲站")},
         {S("0007"), S("七号"), S("甲站")}});
    // F11 and G91 list 0001 with a price of 9, so that a group wrongly taken in shows at once: B01
    // would appear as 10.5 x 9 = 94.5 beside the right 5.25. F11 also has the name of F01, which
    // tells apart a lookup by name and one by code.
    database.ExecuteBatch(
        "insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, OWNER_SITE, "
        "SEND_CONFIRM_MONEY, ARRIVE_MONEY, DRIVER, CAR_NUMBER, CLASS_TYPE, PERSONNEL) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {{S("F01"), S("跟车一组"), S("跟车组"), S("甲站"), N(0.2), N(0.5), S("司机甲"),
          S("粤A00001"), kNull, List("0001;0002;")},
         {S("F02"), S("跟车二组"), S("跟车组"), S("甲站"), kNull, kNull, S("司机乙"), S("粤A00002"),
          kNull, List("0002;100;0005;")},
         {S("F03"), S("跟车三组"), S("跟车组"), S("甲站"), N(1), N(1), S("司机甲"), S("粤A00003"),
          kNull, List("0003;10;0007")},
         {S("F11"), S("跟车一组"), S("跟车组"), S("乙站"), N(9), N(9), S("司机丙"), S("粤A00011"),
          kNull, List("0001;")},
         {S("G91"), S("扫描九组"), S("扫描组"), S("甲站"), N(9), kNull, kNull, kNull, S("全部"),
          List("0001;")}});
    // Arrivals. B02 arrived twice (only 李四's first scan counts), B03 first arrived before the
    // period, B08 at another site, B09 after the period, B11 by a lost code.
    database.ExecuteBatch(
        "insert into TAB_SCAN_COME (BILL_CODE, SCAN_SITE, SCAN_MAN_CODE, SCAN_DATE) "
        "values (?, ?, ?, ?)",
        {{S("B01"), S("甲站"), S("0001"), S("2024-02-05 08:00:00")},
         {S("B02"), S("甲站"), S("0002"), S("2024-02-05 09:00:00")},
         {S("B02"), S("甲站"), S("0001"), S("2024-02-06 10:00:00")},
         {S("B03"), S("甲站"), S("0001"), S("2024-01-31 23:00:00")},
         {S("B03"), S("甲站"), S("0001"), S("2024-02-07 10:00:00")},
         {S("B04"), S("甲站"), S("0001"), S("2024-02-20 12:00:00")},
         {S("B05"), S("甲站"), S("100"), S("2024-02-10 12:00:00")},
         {S("B06"), S("甲站"), S("10"), S("2024-02-10 13:00:00")},
         {S("B07"), S("甲站"), S("0005"), S("2024-02-10 14:00:00")},
         {S("B08"), S("乙站"), S("0001"), S("2024-02-10 15:00:00")},
         {S("B09"), S("甲站"), S("0001"), S("2024-03-01 00:00:00")},
         {S("B10"), S("甲站"), S("0003"), S("2024-02-05 23:59:59")},
         {S("B11"), S("甲站"), S("0007"), S("2024-02-10 16:00:00")}});
    // Send confirmations. S02 was first scanned there as another type; S04 is no confirmation.
    database.ExecuteBatch(
        "insert into TAB_SCAN_OTHER (BILL_CODE, SCAN_SITE, SCAN_TYPE, SCAN_MAN_CODE, SCAN_DATE) "
        "values (?, ?, ?, ?, ?)",
        {{S("S01"), S("甲站"), S("发件确认"), S("0001"), S("2024-02-05 18:00:00")},
         {S("S02"), S("甲站"), S("留仓件"), S("0002"), S("2024-02-04 10:00:00")},
         {S("S02"), S("甲站"), S("发件确认"), S("0001"), S("2024-02-06 10:00:00")},
         {S("S03"), S("甲站"), S("发件确认"), S("0002"), S("2024-02-06 11:00:00")},
         {S("S04"), S("甲站"), S("留仓件"), S("0001"), S("2024-02-07 11:00:00")},
         {S("S05"), S("甲站"), S("发件确认"), S("0001"), S("2024-02-20 19:00:00")}});
    // The bills' accounting rows: those of 广东中心 count (B04 has two), 华南中心's do not; a
    // missing piece count is one piece, a missing weight none.
    database.ExecuteBatch(
        "insert into TAB_ACCOUNT_LIST (BILL_CODE, SCAN_SITE, PIECE_NUMBER, SETTLEMENT_WEIGHT, "
        "CREATE_DATE) values (?, ?, ?, ?, ?)",
        {{S("B01"), S("广东中心"), N(2), N(10.5), S("2024-02-04 00:00:00")},
         {S("B01"), S("华南中心"), N(50), N(500), S("2024-02-04 00:00:00")},
         {S("B02"), S("广东中心"), kNull, N(4), S("2024-02-04 00:00:00")},
         {S("B03"), S("广东中心"), N(1), N(3), S("2024-01-30 00:00:00")},
         {S("B04"), S("广东中心"), N(1), N(2), S("2024-02-19 00:00:00")},
         {S("B04"), S("广东中心"), N(1), kNull, S("2024-02-19 00:00:00")},
         {S("B05"), S("广东中心"), N(1), N(5), S("2024-02-09 00:00:00")},
         {S("B06"), S("广东中心"), N(1), N(7), S("2024-02-09 00:00:00")},
         {S("B07"), S("广东中心"), N(1), N(1), S("2024-02-09 00:00:00")},
         {S("B08"), S("广东中心"), N(1), N(1), S("2024-02-09 00:00:00")},
         {S("B09"), S("广东中心"), N(1), N(1), S("2024-02-29 00:00:00")},
         {S("B10"), S("广东中心"), N(1), N(2.5), S("2024-02-04 00:00:00")},
         {S("B11"), S("广东中心"), N(1), N(1), S("2024-02-09 00:00:00")},
         {S("S01"), S("广东中心"), N(3), N(6), S("2024-02-05 00:00:00")},
         {S("S02"), S("广东中心"), N(1), N(9), S("2024-02-04 00:00:00")},
         {S("S03"), S("广东中心"), N(1), N(8), S("2024-02-06 00:00:00")},
         {S("S04"), S("广东中心"), N(1), N(9), S("2024-02-07 00:00:00")},
         {S("S05"), S("广东中心"), N(1), N(1.5), S("2024-02-20 00:00:00")}});
}

// GoogleTest finds this overload through the namespace of TRow and uses it in failure messages.
// The texts are turned from GBK into UTF-8 to be readable there; the date is plain ASCII and goes
// out as it is.
void PrintTo(const TRow& r, std::ostream* os) {
    *os << "{" << gbk::toUtf8(r.Code) << ", " << gbk::toUtf8(r.Name) << ", "
        << gbk::toUtf8(r.Driver) << ", " << gbk::toUtf8(r.Employee) << ", " << r.Date << ", come "
        << r.ComePiece << "/" << r.ComeWeight << " x " << r.ComeMoney << " = " << r.ComeTotal
        << ", send " << r.SendPiece << "/" << r.SendWeight << " x " << r.SendMoney << " = "
        << r.SendTotal << "}";
}

// Works on its own copy. The order is that of the defaulted comparison: code, name, driver,
// employee and date, then the figures. Names compare byte by byte, so the literal lists need not
// be written in the final order.
std::vector<TRow> Sorted(std::vector<TRow> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Looks up the thirteen columns by name, then reads each row through those positions, so the
// column order of the packet is free. A missing column throws, even when the packet has no rows.
std::vector<TRow> RowsOf(const TDataPacket& packet) {
    auto column = [&](const char* name) {
        for (std::size_t i = 0; i < packet.Fields.size(); ++i) {
            if (SameName(packet.Fields[i].Name, name)) {
                return i;
            }
        }
        // Throwing with the name makes a renamed column fail plainly instead of letting another
        // column's figures be compared.
        throw std::runtime_error(std::string("no column ") + name);
    };
    const std::size_t code = column("group_code"), name = column("group_name"),
                      driver = column("driver"), employee = column("employee_name"),
                      date = column("stat_date");
    // The order is that of the figures in TRow, arrivals before sends, and not that of the grid.
    // The positions 0 to 7 are used again in the push_back below, so the three must change
    // together.
    const char* const figures[] = {"come_piece", "come_weight", "come_money", "come_total",
                                   "send_piece", "send_weight", "send_money", "Send_Total"};
    std::size_t at[8];
    for (int i = 0; i < 8; ++i) {
        at[i] = column(figures[i]);
    }
    std::vector<TRow> rows;
    for (const auto& values : packet.Rows) {
        auto text = [&](std::size_t i) {
            return ValueToText(values[i], packet.Fields[i].DataType);
        };
        auto number = [&](int i) {
            const TValue& v = values[at[i]];
            // A computed figure may arrive as a double, an integer or another kind of value,
            // depending on the column. An integer needs no rounding.
            if (const double* d = std::get_if<double>(&v)) {
                return Rounded(*d);
            }
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                return static_cast<double>(*n);
            }
            // An empty text makes std::stod throw, so a figure without a value fails the test and
            // does not pass as 0.
            return std::stod(ValueToText(v, TFieldType::ftString));
        };
        // Fills TRow by position: five texts, then the eight figures in the order of its fields.
        rows.push_back({text(code), text(name), text(driver), text(employee), text(date), number(0),
                        number(1), number(2), number(3), number(4), number(5), number(6),
                        number(7)});
    }
    return Sorted(std::move(rows));
}

// Each row reads pieces, weight, price and amount for arrivals, then the same for sends. For 张三 on
// the 5th, B01 gives 10.5 x 0.5 = 5.25 and S01 gives 6 x 0.2 = 1.2. A day with one kind of scan
// still shows the price of the other kind, with zero figures, and null prices show as 0.
std::vector<TRow> ExpectedByDay() {
    // 张三: B01 and S01 on the 5th, B04 (both its rows) and S05 on the 20th; B02's second
    // arrival, B03 (first arrived in January), S02 (first scanned as 留仓件), B08 (乙站) and B09
    // (March) do not count. 李四 shows under both his groups. 十号 is not caught by "100;",
    // 0005 has no employee row, 0007 was lost with the list's missing ";".
    return Sorted({
        {"F01", "跟车一组", "司机甲", "张三", "2024-02-05", 2, 10.5, 0.5, 5.25, 3, 6, 0.2, 1.2},
        {"F01", "跟车一组", "司机甲", "张三", "2024-02-20", 2, 2, 0.5, 1, 1, 1.5, 0.2, 0.3},
        {"F01", "跟车一组", "司机甲", "李四", "2024-02-05", 1, 4, 0.5, 2, 0, 0, 0.2, 0},
        {"F01", "跟车一组", "司机甲", "李四", "2024-02-06", 0, 0, 0.5, 0, 1, 8, 0.2, 1.6},
        {"F02", "跟车二组", "司机乙", "李四", "2024-02-05", 1, 4, 0, 0, 0, 0, 0, 0},
        {"F02", "跟车二组", "司机乙", "李四", "2024-02-06", 0, 0, 0, 0, 1, 8, 0, 0},
        {"F02", "跟车二组", "司机乙", "百号", "2024-02-10", 1, 5, 0, 0, 0, 0, 0, 0},
        {"F03", "跟车三组", "司机甲", "赵六", "2024-02-05", 1, 2.5, 1, 2.5, 0, 0, 1, 0},
        {"F03", "跟车三组", "司机甲", "十号", "2024-02-10", 1, 7, 1, 7, 0, 0, 1, 0},
    });
}

// The daily rows of one member in one group added up. 张三 has 2 + 2 pieces and 10.5 + 2 = 12.5 of
// weight, at 0.5 making 6.25; his sends weigh 6 + 1.5 = 7.5, at 0.2 making 1.5. Nine daily rows
// become six, as 张三 and 李四 have two days in a group.
std::vector<TRow> ExpectedByMonth() {
    return Sorted({
        {"F01", "跟车一组", "司机甲", "张三", "2024-02", 4, 12.5, 0.5, 6.25, 4, 7.5, 0.2, 1.5},
        {"F01", "跟车一组", "司机甲", "李四", "2024-02", 1, 4, 0.5, 2, 1, 8, 0.2, 1.6},
        {"F02", "跟车二组", "司机乙", "李四", "2024-02", 1, 4, 0, 0, 1, 8, 0, 0},
        {"F02", "跟车二组", "司机乙", "百号", "2024-02", 1, 5, 0, 0, 0, 0, 0, 0},
        {"F03", "跟车三组", "司机甲", "赵六", "2024-02", 1, 2.5, 1, 2.5, 0, 0, 1, 0},
        {"F03", "跟车三组", "司机甲", "十号", "2024-02", 1, 7, 1, 7, 0, 0, 1, 0},
    });
}

// 0002 stands twice because two groups list him, and 0005 stays although he has no employee row:
// the list comes from the groups and not from the employees. 0007 is absent for want of his
// separator.
std::vector<std::string> AllMembers() {
    return {"0001", "0002", "0002", "100", "0005", "0003", "10"};
}

} // namespace followcar
