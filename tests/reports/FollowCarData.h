#pragma once
// A small follow-car network at 甲站 (finance centre 广东中心), written into a database that has
// the module's tables: three follow-car groups and February 2024's arrivals and send
// confirmations, chosen so that every rule of the report shows in its rows. Texts are GBK.
//
//   F01 跟车一组, 司机甲, codes 0001;0002;        prices 0.5 (arrival), 0.2 (send)
//   F02 跟车二组, 司机乙, codes 0002;100;0005;    prices null
//   F03 跟车三组, 司机甲, codes 0003;10;0007      no final ";": 0007 is lost; prices 1 and 1
//   and, not the report's: a follow-car group of 乙站 and a scan group of 甲站 listing 0001.
//
// Employees: 0001 张三, 0002 李四 (in two groups), 0003 赵六, 10 十号 (not a member of "100;"),
// 100 百号, 0007 七号; 0005 is missing from TAB_EMPLOYEE.
#include "platform/db/Database.h"

#include <string>
#include <vector>

namespace followcar {

void FillRows(db::Database& database);

// One result row, the figures rounded to 1/10000.
struct TRow {
    std::string Code, Name, Driver, Employee, Date;
    double ComePiece = 0, ComeWeight = 0, ComeMoney = 0, ComeTotal = 0;
    double SendPiece = 0, SendWeight = 0, SendMoney = 0, SendTotal = 0;
    bool operator==(const TRow&) const = default;
    auto operator<=>(const TRow&) const = default;
};
void PrintTo(const TRow& row, std::ostream* os);

// The rows of a result packet with the report's columns, the date as the grid shows it, sorted.
std::vector<TRow> RowsOf(const TDataPacket& packet);
std::vector<TRow> Sorted(std::vector<TRow> rows);

// What the report computes on these rows for February, every group and member.
std::vector<TRow> ExpectedByDay();
std::vector<TRow> ExpectedByMonth();

// The member codes of every group, in the order the groups were written (the list the window
// builds for "全部").
std::vector<std::string> AllMembers();

} // namespace followcar
