// Compiled as module code: every literal below is GBK, as the module's data is.
#include "schema/demo/DemoNetwork.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoModel.h"
#include "schema/demo/DemoRandom.h"
#include <algorithm>
#include <array>
#include <cstdio>

namespace demo {

namespace schema {
extern const char* const kSqliteDdl;
extern const char* const kPostgresqlDdl;
} // namespace schema

namespace {

// Names stay in upper case: HasDemoTables compares them with upper(name) on SQLite and lowers them
// itself for PostgreSQL. The drop, analyze and vacuum statements walk the same list, so a table
// absent from it would survive a replacement.
const char* const kTables[] = {"TAB_SITE",        "TAB_EMPLOYEE",  "TAB_EMPLOYEE_GROUP",
                               "TAB_SCAN_SEND",   "TAB_SCAN_COME", "TAB_SCAN_OTHER",
                               "TAB_ACCOUNT_LIST"};

// "TAB_SITE, TAB_EMPLOYEE, ...": the tables for a statement that names them all.
std::string ModuleTableList() {
    std::string list;
    for (const char* table : kTables) {
        list += list.empty() ? "" : ", ";
        list += table;
    }
    return list;
}

// Rows held in memory per loader before they go out. It also sets how often progress moves, since
// a loader calls onFlush once per batch sent.
constexpr std::size_t kBatchRows = 20000;

// An empty text is stored as null, not as an empty string; a column that must show an empty string
// cannot go through here.
TValue Text(const std::string& s) {
    return s.empty() ? TValue{} : TValue{s};
}
TValue Number(std::int64_t v) {
    return TValue{v};
}
// Amounts and weights stay integers until this point, so 1250 is stored as 12.5.
TValue Hundredths(std::int64_t v) {
    return TValue{static_cast<double>(v) / 100.0};
}

// The first row's value in that column as a count; 0 without it.
std::int64_t CountOf(const TDataPacket& packet, std::size_t column = 0) {
    if (packet.Rows.empty() || packet.Rows[0].size() <= column) {
        return 0;
    }
    const TValue& v = packet.Rows[0][column];
    if (auto i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    if (auto d = std::get_if<double>(&v)) {
        return static_cast<std::int64_t>(*d);
    }
    if (auto s = std::get_if<std::string>(&v)) {
        return std::stoll(*s);
    }
    return 0;
}

// Rows for one table, sent in batches through one prepared insert.
class TableLoader {
public:
    // For columns A and B the statement is "insert into T (A, B) values (?, ?)", so every row
    // given to Add must hold its values in the order of the columns here. The database and the
    // counter are kept by reference and must outlive the loader.
    TableLoader(db::Database& database, const char* table, std::vector<const char*> columns,
                std::int64_t& counter, std::function<void()> onFlush = {})
        : database_(database), counter_(counter), onFlush_(std::move(onFlush)) {
        sql_ = std::string("insert into ") + table + " (";
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql_ += (i ? ", " : "") + std::string(columns[i]);
            marks += i ? ", ?" : "?";
        }
        sql_ += ") values (" + marks + ")";
        rows_.reserve(kBatchRows);
    }
    // A full batch goes out at once, a partial one waits in memory. There is no destructor to send
    // the rest, so the owner has to call Flush after the last row.
    void Add(TRow row) {
        rows_.push_back(std::move(row));
        if (rows_.size() >= kBatchRows) {
            Flush();
        }
    }

    // The counter moves only after the batch has been executed, so rows of a batch that throws are
    // not counted. onFlush comes last because the progress callback reads the counters and must
    // see the new total. Flushing with nothing pending does nothing, not even the callback.
    void Flush() {
        if (rows_.empty()) {
            return;
        }
        database_.ExecuteBatch(sql_, rows_);
        counter_ += static_cast<std::int64_t>(rows_.size());
        rows_.clear();
        if (onFlush_) {
            onFlush_();
        }
    }

private:
    db::Database& database_;
    std::int64_t& counter_;
    std::function<void()> onFlush_;
    std::string sql_;
    std::vector<TRow> rows_;
};

// Hours of the day by how busy they are: sends peak in the afternoon and evening, arrivals in the
// morning.
const std::vector<int> kSendHours = {2, 1, 1, 1,  1,  2,  3,  4, 5, 6, 7, 8,
                                     8, 8, 9, 10, 10, 10, 10, 9, 8, 6, 4, 3};
// The index is the hour, and Moment multiplies it by 3600, so both tables need exactly 24 entries:
// a 25th would put scans on the next day.
const std::vector<int> kArrivalHours = {3, 3, 3, 4, 6, 9, 10, 10, 9, 8, 6, 5,
                                        4, 4, 4, 4, 4, 4, 4,  4,  4, 4, 3, 3};

// OtherScan draws the index with Below(3), so the bound there has to change along with the number
// of entries.
const char* const kOtherTypes[] = {"派件", "留仓件", "问题件"};

// Half-open span of whole days, with times in seconds and day starts at multiples of 86400. With a
// reference date of 2024-03-10 the first period has 29 days (February) and the second has 10,
// ending at the start of March 11. Sends counts send scans only; arrivals and other scans get half
// as many each.
struct Period {
    std::int64_t Start = 0; // first second
    std::int64_t End = 0;   // first second after it
    int Days = 0;
    std::int64_t Sends = 0;
};

// Turns a period into rows for the four scan and account tables. One random stream feeds all the
// draws and the bill number runs on across calls of Write, so adding or removing a draw anywhere
// changes all the rows after it. The model and the random source are held by reference.
class ScanWriter {
public:
    ScanWriter(db::Database& database, const DemoNetworkModel& model, DemoRandom& random,
               DemoSummary& summary, std::function<void()> onFlush)
        : model_(model), random_(random),
          sends_(database, "TAB_SCAN_SEND",
                 {"BILL_CODE", "SCAN_SITE", "PRE_OR_NEXT_STATION", "SCAN_MAN_CODE", "SCAN_MAN",
                  "CLASSTYPE", "PIECE", "WEIGHT", "OPERA_DATE", "BL_CHECKING_ID"},
                 summary.SendScans, onFlush),
          arrivals_(database, "TAB_SCAN_COME",
                    {"BILL_CODE", "SCAN_SITE", "PRE_OR_NEXT_STATION", "SCAN_MAN_CODE", "SCAN_MAN",
                     "PIECE", "WEIGHT", "SCAN_DATE"},
                    summary.ArrivalScans, onFlush),
          others_(database, "TAB_SCAN_OTHER",
                  {"BILL_CODE", "SCAN_SITE", "SCAN_TYPE", "PRE_OR_NEXT_STATION", "SCAN_MAN_CODE",
                   "SCAN_MAN", "PIECE", "WEIGHT", "SCAN_DATE"},
                  summary.OtherScans, onFlush),
          accounts_(database, "TAB_ACCOUNT_LIST",
                    {"BILL_CODE", "SCAN_SITE", "SEND_SITE", "DISPATCH_SITE", "PIECE_NUMBER",
                     "SETTLEMENT_WEIGHT", "CREATE_DATE"},
                    summary.AccountRows, onFlush),
          siteWeights_(Weights(model)), centerPick_(model.CenterWeights), sendHours_(kSendHours),
          arrivalHours_(kArrivalHours) {}

    // Day by day, as a network records its scans: rows of one day lie together in the tables,
    // which is what makes a period's index range cheap to read.
    void Write(const Period& p) {
        // Spreads a total over the days without losing the remainder, by taking differences of
        // running totals. For 10 scans in 3 days the running totals are 3, 6 and 10, so the days
        // get 3, 3 and 4. The division is reached only inside the day loop, so a period of 0 days
        // never divides by zero.
        auto share = [&](std::int64_t total, int day) {
            return total * (day + 1) / p.Days - total * day / p.Days;
        };
        for (int day = 0; day < p.Days; ++day) {
            const std::int64_t start = p.Start + static_cast<std::int64_t>(day) * 86400;
            for (std::int64_t i = share(p.Sends, day); i > 0; --i) {
                SendScan(start);
            }
            for (std::int64_t i = share(p.Sends / 2, day); i > 0; --i) {
                Arrival(p, start);
            }
            for (std::int64_t i = share(p.Sends / 2, day); i > 0; --i) {
                OtherScan(p, start);
            }
        }
    }

    // To be called once after the last Write; until then up to a batch per table is still in
    // memory.
    void Flush() {
        sends_.Flush();
        arrivals_.Flush();
        others_.Flush();
        accounts_.Flush();
    }

private:
    const DemoNetworkModel& model_;
    DemoRandom& random_;
    TableLoader sends_, arrivals_, others_, accounts_;
    WeightedPick siteWeights_, centerPick_, sendHours_, arrivalHours_;
    std::int64_t bill_ = 730000000000;

    // Keeps the order of model.Sites, because PickSite uses the drawn position directly as an
    // index into it.
    static std::vector<int> Weights(const DemoNetworkModel& model) {
        std::vector<int> weights;
        for (const DemoSite& site : model.Sites) {
            weights.push_back(site.Weight);
        }
        return weights;
    }

    // Each step is at least 1, so the numbers only rise and no two calls return the same bill. The
    // gaps make them look less like a plain sequence.
    std::string NextBill() {
        bill_ += 1 + random_.Below(3);
        return std::to_string(bill_);
    }

    const DemoSite& PickSite() { return model_.Sites[siteWeights_(random_)]; }
    // CenterWeights runs parallel to Centers, so the draw gives a position in Centers, and the
    // entry there is the index into Sites.
    const std::string& PickCenter() {
        return model_.Sites[static_cast<std::size_t>(model_.Centers[centerPick_(random_)])].Name;
    }
    const DemoEmployee& Person(int index) const {
        return model_.Employees[static_cast<std::size_t>(index)];
    }
    // Mostly the crew of the site's cars, now and then anyone else of the site.
    const DemoEmployee& CrewOrAnyone(const DemoSite& site) {
        // The empty check comes first, so a site without crew uses no percent draw and goes
        // straight to Everyone.
        if (!site.Crew.empty() && random_.Percent(75)) {
            return Person(random_.Pick(site.Crew));
        }
        return Person(random_.Pick(site.Everyone));
    }

    // Adds a whole hour and a second within that hour to the day's start, so the result stays
    // inside the day: hour 14 and second 1800 give day + 52200.
    std::int64_t Moment(std::int64_t day, const WeightedPick& hours) {
        return day + static_cast<std::int64_t>(hours(random_)) * 3600 + random_.Below(3600);
    }

    // A piece count: mostly one, sometimes a few, now and then unknown.
    TValue Pieces(int nullPercent) {
        if (random_.Percent(nullPercent)) {
            return {};
        }
        return Number(random_.Percent(88) ? 1 : random_.Between(2, 5));
    }
    // Weights in hundredths of a kilogram: most parcels are light.
    std::int64_t WeightHundredths() {
        // Six draws in ten fall in 0.30 to 3.00 kg, three in 3 to 15 kg and one in 15 to 50 kg.
        const std::int64_t r = random_.Below(10);
        if (r < 6) {
            return random_.Between(30, 300);
        }
        if (r < 9) {
            return random_.Between(300, 1500);
        }
        return random_.Between(1500, 5000);
    }
    TValue Weight(int nullPercent) {
        if (random_.Percent(nullPercent)) {
            return {};
        }
        return Hundredths(WeightHundredths());
    }

    void SendScan(std::int64_t day) {
        const DemoSite& site = PickSite();
        // Sites with no sending staff still get sends, scanned by anyone of the site.
        const DemoEmployee& man =
            Person(site.Staff.empty() ? random_.Pick(site.Everyone) : random_.Pick(site.Staff));
        const std::int64_t when = Moment(day, sendHours_);
        // Day starts are multiples of 86400, so the remainder is the second of the day: 52200
        // gives hour 14, which is the mid shift. Hours 8 to 17 are mid, the rest night.
        const std::int64_t hour = when % 86400 / 3600;
        TValue checking;
        // Splits 100 draws three ways: 6 get a checking number, 10 get 0 and the other 84 stay
        // null. Null and 0 are both present on purpose of variety; the PostgreSQL statistics on
        // coalesce(BL_CHECKING_ID, 0) count them as one value.
        const std::int64_t r = random_.Below(100);
        if (r >= 94) {
            checking = Number(random_.Between(1000, 999999));
        } else if (r >= 84) {
            checking = Number(0);
        }
        // A braced list is evaluated from left to right, so the bill, the station, the pieces and
        // the weight are drawn in that fixed order. Reordering these fields changes the generated
        // data.
        sends_.Add({NextBill(), site.Name, random_.Pick(site.Stations), man.Code, man.Name,
                    (hour >= 8 && hour < 18) ? text::kMidShift : text::kNightShift, Pieces(8),
                    Weight(0), DateText(when), checking});
    }

    // SCAN_SITE of the account row is the finance centre and not the site that scanned the bill.
    // Pieces and weight are drawn afresh, so they need not equal those of the scan row.
    void Account(const std::string& bill, const DemoSite& site, const std::string& sendSite,
                 const std::string& dispatchSite, std::int64_t created) {
        accounts_.Add({bill, site.FinanceCenter, sendSite, dispatchSite, Pieces(4), Weight(2),
                       DateText(created)});
    }

    // A bill's arrival at a site, accounted by the site's finance centre; now and then the bill is
    // scanned in again later, which the follow-car report must not count twice.
    void Arrival(const Period& p, std::int64_t day) {
        const DemoSite& site = PickSite();
        const DemoEmployee& man = CrewOrAnyone(site);
        const std::string bill = NextBill();
        const std::int64_t when = Moment(day, arrivalHours_);
        const std::string& from = random_.Pick(site.Stations);
        arrivals_.Add(
            {bill, site.Name, from, man.Code, man.Name, Pieces(5), Weight(0), DateText(when)});
        // Here the drawn centre is the sending side and the site's own finance centre the dispatch
        // side. The account row is created 2 to 40 hours before the arrival, so its date can fall
        // before the period begins.
        Account(bill, site, PickCenter(), site.FinanceCenter, when - random_.Between(2, 40) * 3600);
        if (random_.Percent(4)) {
            const std::int64_t again = when + random_.Between(3600, 48 * 3600);
            // A repeat that would fall at or after the period's end is dropped, which keeps
            // arrivals from being dated after the reference day. The repeat has the same bill,
            // site and station but may have another scanner, and it gets no second account row.
            if (again < p.End) {
                const DemoEmployee& other = CrewOrAnyone(site);
                arrivals_.Add({bill, site.Name, from, other.Code, other.Name, Pieces(5), Weight(0),
                               DateText(again)});
            }
        }
    }

    // Send confirmations (accounted by the site's finance centre), some after an earlier scan of
    // another kind, and scans of other kinds.
    void OtherScan(const Period& p, std::int64_t day) {
        const DemoSite& site = PickSite();
        const DemoEmployee& man = CrewOrAnyone(site);
        const std::string bill = NextBill();
        const std::int64_t when = Moment(day, sendHours_);
        const std::string& next = random_.Pick(site.Stations);
        // About 28 in 100 scans are of another kind and end here without an account row; the
        // others are send confirmations.
        if (!random_.Percent(72)) {
            others_.Add({bill, site.Name, kOtherTypes[random_.Below(3)], next, man.Code, man.Name,
                         Pieces(5), Weight(0), DateText(when)});
            return;
        }
        if (random_.Percent(8)) {
            const std::int64_t before = when - random_.Between(3600, 20 * 3600);
            // The earlier scan shares bill, station and scanner with the confirmation. It is left
            // out when it would precede the first second of the period.
            if (before >= p.Start) {
                others_.Add({bill, site.Name, "留仓件", next, man.Code, man.Name, Pieces(5),
                             Weight(0), DateText(before)});
            }
        }
        others_.Add({bill, site.Name, text::kSendConfirm, next, man.Code, man.Name, Pieces(5),
                     Weight(0), DateText(when)});
        // The sides are the reverse of Arrival: the site's finance centre sends and a drawn centre
        // dispatches.
        Account(bill, site, site.FinanceCenter, PickCenter(), when - random_.Between(0, 6) * 3600);
    }
};

// One transfer a day between every two centres of the volume report (every superior site, the
// sites above outlets too, each with itself as well), so its cross table has a figure in every
// cell for any day, whatever the scan volume. A random stream of its own leaves the scans' rows
// as they were.
void WriteCenterTransfers(db::Database& database, const DemoNetworkModel& model,
                          const std::array<Period, 2>& periods, std::uint64_t seed,
                          DemoSummary& summary) {
    // Pointers into model.Sites, which is const here and so does not move. Many sites share a
    // superior, and comparing the pointers keeps each centre once, in the order it is first met.
    std::vector<const DemoSite*> centers;
    for (const DemoSite& site : model.Sites) {
        if (site.Superior.empty()) {
            continue;
        }
        // A superior that is not itself a site in the model yields -1 and is skipped.
        const int index = model.FindSite(site.Superior);
        const DemoSite* center =
            index < 0 ? nullptr : &model.Sites[static_cast<std::size_t>(index)];
        if (center && std::find(centers.begin(), centers.end(), center) == centers.end()) {
            centers.push_back(center);
        }
    }
    DemoRandom random(seed ^ 0x7672616e73666572ULL);
    // No onFlush is passed, so these rows add to AccountRows without moving the progress.
    TableLoader accounts(database, "TAB_ACCOUNT_LIST",
                         {"BILL_CODE", "SCAN_SITE", "SEND_SITE", "DISPATCH_SITE", "PIECE_NUMBER",
                          "SETTLEMENT_WEIGHT", "CREATE_DATE"},
                         summary.AccountRows);
    // Far above the scan bills, so the two ranges cannot meet. With the allowed maximum of
    // 100000000 scans a month, ScanWriter draws at most 400000000 bills in steps of up to 3, which
    // ends near 731200000000.
    std::int64_t bill = 790000000000;
    for (const Period& p : periods) {
        for (int day = 0; day < p.Days; ++day) {
            const std::int64_t start = p.Start + static_cast<std::int64_t>(day) * 86400;
            for (const DemoSite* from : centers) {
                for (const DemoSite* to : centers) {
                    // Writes n * n rows a day for n centres: 5 centres over 40 days make 1000. The
                    // receiving side's finance centre is the one that accounts the bill.
                    accounts.Add({std::to_string(++bill), Text(to->FinanceCenter), from->Name,
                                  to->Name, Number(random.Between(1, 5)),
                                  Hundredths(random.Between(50, 3000)),
                                  DateText(start + random.Below(86400))});
                }
            }
        }
    }
    accounts.Flush();
}

void LoadNetwork(db::Database& database, const DemoNetworkModel& model, DemoSummary& summary) {
    {
        // The inner blocks end each loader's life, and with it the room reserved for 20000 rows,
        // before the next table starts.
        TableLoader sites(database, "TAB_SITE",
                          {"SITE_CODE", "SITE_NAME", "SITE_TYPE", "SUPERIOR_SITE",
                           "SUPERIOR_FINANCE_CENTER", "PROVINCE", "SAME_SITE"},
                          summary.Sites);
        for (const DemoSite& s : model.Sites) {
            sites.Add({s.Code, s.Name, s.Type, Text(s.Superior), Text(s.FinanceCenter),
                       Text(s.Province), Text(s.SameSite)});
        }
        sites.Flush();
    }
    {
        TableLoader employees(
            database, "TAB_EMPLOYEE",
            {"EMPLOYEE_CODE", "EMPLOYEE_NAME", "OWNER_SITE", "DEPT_NAME", "POST_NAME", "MOBILE"},
            summary.Employees);
        for (const DemoEmployee& e : model.Employees) {
            employees.Add({e.Code, e.Name, e.Site, Text(e.Dept), Text(e.Post), Text(e.Mobile)});
        }
        employees.Flush();
    }
    TableLoader groups(database, "TAB_EMPLOYEE_GROUP",
                       {"GROUP_CODE", "GROUP_NAME", "GROUP_TYPE", "OWNER_SITE",
                        "SEND_CONFIRM_MONEY", "ARRIVE_MONEY", "DRIVER", "CAR_NUMBER", "CLASS_TYPE",
                        "EMPLOYEE_NAME", "EMPLOYEE_NAME1", "EMPLOYEE_NAME2", "PERSONNEL",
                        "PERSONNEL1", "PERSONNEL2", "SITE_NAMES", "SITE_NAMES1", "SITE_NAMES2",
                        "REMARK"},
                       summary.Groups);
    for (const DemoGroup& g : model.Groups) {
        const StoredList names = StoreList(g.Names);
        const StoredList codes = StoreList(g.Codes);
        const StoredList sites = StoreList(g.SiteNames);
        // The 19 values follow the column list above by position: names fill the EMPLOYEE_NAME
        // columns and codes the PERSONNEL columns. Money of -1 becomes null while 0 is stored as
        // 0, and list parts that stay empty become null.
        groups.Add({g.Code, g.Name, g.Type, g.OwnerSite,
                    g.SendMoneyCents < 0 ? TValue{} : Hundredths(g.SendMoneyCents),
                    g.ArriveMoneyCents < 0 ? TValue{} : Hundredths(g.ArriveMoneyCents),
                    Text(g.Driver), Text(g.CarNumber), Text(g.ClassType), Text(names.Part1),
                    Text(names.Part2), Text(names.Part3), Text(codes.Part1), Text(codes.Part2),
                    Text(codes.Part3), Text(sites.Part1), Text(sites.Part2), Text(sites.Part3),
                    Text(g.Remark)});
    }
    groups.Flush();
}

// The months the scans cover: the whole previous month and the current one up to its day.
std::array<Period, 2> Periods(const DemoOptions& options) {
    const DemoDate& r = options.ReferenceDate;
    // January looks back to December of the year before.
    const int prevYear = r.Month == 1 ? r.Year - 1 : r.Year;
    const int prevMonth = r.Month == 1 ? 12 : r.Month - 1;
    std::array<Period, 2> periods;
    periods[0].Start = DaysFromCivil(prevYear, prevMonth, 1) * 86400;
    periods[0].Days = DaysOfMonth(prevYear, prevMonth);
    periods[0].Sends = options.ScansPerMonth;
    periods[1].Start = DaysFromCivil(r.Year, r.Month, 1) * 86400;
    periods[1].Days = r.Day;
    // The current month gets its share by days, multiplied before dividing so the fraction is cut
    // only once: 30000 scans on March 10 give 30000 * 10 / 31 = 9677.
    periods[1].Sends = options.ScansPerMonth * r.Day / DaysOfMonth(r.Year, r.Month);
    for (Period& p : periods) {
        p.End = p.Start + static_cast<std::int64_t>(p.Days) * 86400;
    }
    return periods;
}

// The send scans of the PostgreSQL schema are partitioned by month: every month the scans cover
// gets its partition, with the planner's statistics of the schema's default partition, before the
// rows come, so none of them lands in the default partition.
void AddMonthPartitions(db::Database& database, const std::array<Period, 2>& periods) {
    for (const Period& p : periods) {
        // For a period starting on 2024-12-01 this yields TAB_SCAN_SEND_202412, from '2024-12-01'
        // to '2025-01-01'. PostgreSQL excludes the upper bound, so neighbouring months do not
        // overlap. The partition spans the whole month even when the period stops earlier.
        int year = 0, month = 0, day = 0;
        CivilFromDays(p.Start / 86400, year, month, day);
        const int nextYear = month == 12 ? year + 1 : year;
        const int nextMonth = month == 12 ? 1 : month + 1;
        char suffix[32], from[32], to[32];
        std::snprintf(suffix, sizeof suffix, "_%04d%02d", year, month);
        std::snprintf(from, sizeof from, "%04d-%02d-01", year, month);
        std::snprintf(to, sizeof to, "%04d-%02d-01", nextYear, nextMonth);
        const std::string sends = std::string("TAB_SCAN_SEND") + suffix;
        database.Execute("create table " + sends +
                         " partition of TAB_SCAN_SEND for values from ('" + from + "') to ('" + to +
                         "')");
        // Creating the statistics only defines them; the analyze after the load fills them.
        database.Execute("create statistics " + sends +
                         "_S1 on (coalesce(BL_CHECKING_ID, 0)) from " + sends);
        database.Execute("create statistics " + sends +
                         "_S2 (ndistinct) on SCAN_SITE, SCAN_MAN, CLASSTYPE, "
                         "PRE_OR_NEXT_STATION from " +
                         sends);
    }
}

// Runs before the database is touched. The month is tested before DaysOfMonth is called with it,
// so that function sees only 1 to 12.
void CheckOptions(const DemoOptions& options) {
    const DemoDate& r = options.ReferenceDate;
    if (r.Year < 1900 || r.Year > 9999 || r.Month < 1 || r.Month > 12 || r.Day < 1 ||
        r.Day > DaysOfMonth(r.Year, r.Month)) {
        throw Exception("演示数据的参考日期无效：" + std::to_string(r.Year) + "-" +
                        std::to_string(r.Month) + "-" + std::to_string(r.Day));
    }
    if (options.ScansPerMonth < 0 || options.ScansPerMonth > 100000000) {
        throw Exception("每月扫描数必须在0到100000000之间：" +
                        std::to_string(options.ScansPerMonth));
    }
}

} // namespace

// %n records how many characters were read and does not count towards the 3 fields. Comparing it
// with the length rejects trailing text: "2024-03-10x" reads 10 of 11 characters. Leading zeros
// are optional, so "2024-3-5" passes.
DemoDate ParseDemoDate(const std::string& text) {
    DemoDate d;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%n", &d.Year, &d.Month, &d.Day, &consumed) != 3 ||
        consumed != static_cast<int>(text.size()) || d.Month < 1 || d.Month > 12 || d.Day < 1 ||
        d.Year < 1900 || d.Year > 9999 || d.Day > DaysOfMonth(d.Year, d.Month)) {
        throw Exception("日期应为YYYY-MM-DD：" + text);
    }
    return d;
}

// The strings are static, so the returned reference stays valid for callers that keep it. The name
// must match exactly; anything else throws.
const std::string& SchemaScript(const std::string& backend) {
    static const std::string sqlite = schema::kSqliteDdl;
    static const std::string postgresql = schema::kPostgresqlDdl;
    if (backend == "sqlite") {
        return sqlite;
    }
    if (backend == "postgresql") {
        return postgresql;
    }
    throw Exception("没有数据库类型“" + backend + "”的建表脚本");
}

namespace {

// What a database holds of the module, told by one statement: any of its tables, and the record
// of changes that a database made by an older version lacks (the trigger that writes it, on
// SQLite). On a server a table counts as information_schema.tables would show it: in the first
// schema of the search path, and one this role has some right on; pg_class tells that without
// the view's cost.
struct SchemaState {
    bool Tables = false;
    bool History = false;
};

std::string SchemaStateSql(bool sqlite, bool withHistory) {
    std::string names;
    for (const char* table : kTables) {
        std::string name = table;
        if (!sqlite) {
            for (char& c : name) {
                c = gbk::toLowerAscii(c);
            }
        }
        names += (names.empty() ? "'" : ",'") + name + "'";
    }
    if (sqlite) {
        return "select (select count(1) from sqlite_master where type='table' and upper(name) in "
               "(" +
               names + "))" +
               (withHistory ? ", (select count(1) from sqlite_master where type='trigger' and "
                              "name='TAB_EMPLOYEE_GROUP_RECORD_U')"
                            : "");
    }
    return "select count(1) filter (where c.relname <> 'tab_employee_group_history')" +
           std::string(withHistory
                           ? ", count(1) filter (where c.relname = 'tab_employee_group_history')"
                           : "") +
           " from pg_catalog.pg_class c where c.relnamespace = "
           "pg_catalog.to_regnamespace(pg_catalog.current_schema()) and c.relname in (" +
           names +
           ",'tab_employee_group_history') and c.relkind in ('r', 'v', 'f', 'p') and "
           "(pg_catalog.pg_has_role(c.relowner, 'USAGE') or pg_catalog.has_table_privilege(c.oid, "
           "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') or "
           "pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))";
}

SchemaState ReadSchemaState(db::Database& database, bool withHistory) {
    const TDataPacket rows =
        database.Query(SchemaStateSql(database.Dialect() == "sqlite", withHistory));
    return {CountOf(rows, 0) > 0, withHistory && CountOf(rows, 1) > 0};
}

bool Upgradable(const std::string& dialect) {
    return dialect == "sqlite" || dialect == "postgresql";
}

// Adds the part of the DDL after "-- access" unless another connection has meanwhile.
void AddRecordOfChanges(db::Database& database) {
    const std::string dialect = database.Dialect();
    const bool sqlite = dialect == "sqlite";
    const std::string& script = SchemaScript(dialect);
    const std::string access = script.substr(script.find("\n-- access"));
    database.Begin();
    try {
        if (!sqlite) {
            // Desks of the owner connecting together take turns.
            database.Execute("select pg_catalog.pg_advisory_xact_lock(5649486601839106)");
        }
        if (!ReadSchemaState(database, true).History) {
            database.ExecuteScript(access);
        }
        database.Commit();
    } catch (const Exception& e) {
        try {
            if (database.InTransaction()) {
                database.Rollback();
            }
        } catch (const Exception&) {
            // the first failure is the one to report
        }
        throw Exception("数据库中还没有班组修改记录（TAB_EMPLOYEE_GROUP_HISTORY）和桌面账户"
                        "（TAB_DESK_USER_SITE），无法在这次连接中建立它们。请管理员以这些表的所有者"
                        "身份用桌面连接一次数据库，它们会自动建立。\n" +
                        e.Message);
    }
}

} // namespace

bool HasDemoTables(db::Database& database) {
    return ReadSchemaState(database, false).Tables;
}

void UpgradeSchema(db::Database& database) {
    if (!Upgradable(database.Dialect())) {
        return; // an Oracle server gets its script from the site's administrator
    }
    if (!ReadSchemaState(database, true).History) {
        AddRecordOfChanges(database);
    }
}

bool OpenModuleSchema(db::Database& database) {
    const bool upgradable = Upgradable(database.Dialect());
    const SchemaState state = ReadSchemaState(database, upgradable);
    if (state.Tables && upgradable && !state.History) {
        AddRecordOfChanges(database);
    }
    return state.Tables;
}

std::string CentralSiteName() {
    return text::kCentralSite;
}
std::string ShowcaseSiteName() {
    return text::kShowcaseSite;
}

DemoSummary BuildDemoNetwork(db::Database& database, const DemoOptions& options) {
    CheckOptions(options);
    const std::string& script = SchemaScript(database.Dialect());
    const std::size_t split = script.find("\n-- indexes");
    const std::string tables = script.substr(0, split);
    const std::string indexes = split == std::string::npos ? std::string() : script.substr(split);

    const bool existing = HasDemoTables(database);
    if (existing && !options.Replace) {
        throw Exception("数据库中已有员工班组和扫描表，未改动；要重建演示数据请选择替换");
    }

    const std::array<Period, 2> periods = Periods(options);
    const std::int64_t expected =
        (periods[0].Sends + periods[1].Sends) * 2 + (periods[0].Sends + periods[1].Sends) * 9 / 10;
    DemoSummary summary;
    auto progress = [&](int percent, const char* note) {
        if (options.OnProgress) {
            options.OnProgress(percent, note);
        }
    };
    auto onFlush = [&] {
        const std::int64_t done =
            summary.SendScans + summary.ArrivalScans + summary.OtherScans + summary.AccountRows;
        const std::int64_t share = expected > 0 ? done * 85 / expected : 85;
        progress(5 + static_cast<int>(share < 85 ? share : 85), "正在写入扫描记录");
    };

    const bool postgresql = database.Backend() == "postgresql";
    database.SetBulkLoad(true);
    database.Begin();
    try {
        progress(0, "正在建立数据表");
        if (existing) {
            for (const char* table : kTables) {
                database.Execute(std::string("drop table if exists ") + table);
            }
            // The record belongs to the groups; the accounts stay for the new network.
            database.Execute("drop table if exists TAB_EMPLOYEE_GROUP_HISTORY");
        }
        database.ExecuteScript(tables);
        if (postgresql) {
            AddMonthPartitions(database, periods);
        }

        progress(2, "正在写入网点、员工和班组");
        DemoRandom random(options.Seed);
        const DemoNetworkModel model = BuildNetworkModel(random);
        LoadNetwork(database, model, summary);

        progress(5, "正在写入扫描记录");
        ScanWriter scans(database, model, random, summary, onFlush);
        for (const Period& p : periods) {
            scans.Write(p);
        }
        scans.Flush();
        WriteCenterTransfers(database, model, periods, options.Seed, summary);

        progress(90, "正在建立索引");
        database.ExecuteScript(indexes);
        // On a shared server the module's tables only: a database-wide analyze of two loads at
        // once (in schemas of their own) deadlocks on each other's tables.
        database.Execute(database.Dialect() == "sqlite" ? std::string("analyze")
                                                        : "analyze " + ModuleTableList());
        database.Commit();
    } catch (...) {
        try {
            if (database.InTransaction()) {
                database.Rollback();
            }
            database.SetBulkLoad(false);
        } catch (const Exception&) {
            // the first failure is the one to report
        }
        throw;
    }
    database.SetBulkLoad(false);
    if (postgresql) {
        // Marks the freshly loaded pages all-visible, so the covering indexes answer without the
        // tables, and sets their hint bits now rather than during the first report. The rows are
        // committed already: a vacuum that fails (a timeout) leaves them for autovacuum.
        progress(95, "正在整理数据表");
        try {
            // The module's tables only: the database may hold others that are none of its business.
            database.Execute("vacuum " + ModuleTableList());
        } catch (const Exception& e) {
            progress(
                99, ("数据已写入，整理未完成（稍后由服务器的自动清理完成）：" + e.Message).c_str());
        }
    }
    progress(100, "演示数据已生成");
    return summary;
}

} // namespace demo
