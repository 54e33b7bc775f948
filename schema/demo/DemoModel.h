#pragma once
// The demo network in memory: sites, employees and groups as the tables hold them (GBK texts),
// plus what the scan generator needs to know about each site.
#include "schema/demo/DemoRandom.h"
#include <string>
#include <vector>

namespace demo {

struct DemoSite {
    std::string Code, Name, Type, Superior, FinanceCenter, Province, SameSite;
    int Weight = 1;                    // share of the network's scans
    std::vector<int> Staff;            // employees who scan sends (index into Employees)
    std::vector<int> Crew;             // follow-car members and drivers
    std::vector<int> Everyone;         // all employees of the site
    std::vector<std::string> Stations; // previous and next stations of its scans
};

struct DemoEmployee {
    std::string Code, Name, Site, Dept, Post, Mobile;
};

struct DemoGroup {
    std::string Code, Name, Type, OwnerSite, Driver, CarNumber, ClassType, Remark;
    int SendMoneyCents = -1, ArriveMoneyCents = -1; // hundredths; -1 for none
    std::string Names, Codes, SiteNames;            // delimited lists, before storing
};

struct DemoNetworkModel {
    std::vector<DemoSite> Sites;
    std::vector<DemoEmployee> Employees;
    std::vector<DemoGroup> Groups;
    std::vector<int> Centers; // real centres (index into Sites): the sending and dispatch sides
    std::vector<int> CenterWeights;
    int FindSite(const std::string& name) const; // -1 when none
};

DemoNetworkModel BuildNetworkModel(DemoRandom& random);

// A list stored the way the group window stores it: CR LF after the last item, then cut at byte
// positions into three columns of 4000 bytes (a cut may split a two-byte character).
struct StoredList {
    std::string Part1, Part2, Part3;
};
StoredList StoreList(const std::string& list);

// The scan types of the other-scan table and the group kinds and shifts, as the module spells them.
namespace text {
extern const char* const kScanGroup;
extern const char* const kPlatformGroup;
extern const char* const kFollowCarGroup;
extern const char* const kAllShifts;
extern const char* const kMidShift;
extern const char* const kNightShift;
extern const char* const kSendConfirm;
extern const char* const kCentralSite;
extern const char* const kShowcaseSite;
} // namespace text

} // namespace demo
