// Compiled as module code: every literal below is GBK, as the module's data is.
#include "schema/demo/DemoModel.h"
#include <cstdio>

namespace demo {

namespace text {
const char* const kScanGroup = "扫描组";
const char* const kPlatformGroup = "站台组";
const char* const kFollowCarGroup = "跟车组";
const char* const kAllShifts = "全部";
const char* const kMidShift = "午班";
const char* const kNightShift = "晚班";
const char* const kSendConfirm = "发件确认";
// Must stay the name of the first centre in Centers(): AddSites gives the large staff by position
// 0, while AddScanGroups adds the big group by this name.
const char* const kCentralSite = "广东中心";
// Picks out one ordinary site for a fixed staff, a higher weight and two namesakes. It must match
// a site name in Centers(), or none of these appear.
const char* const kShowcaseSite = "广州天河";
} // namespace text

namespace {

struct CenterDef {
    const char* Province;
    const char* Name;
    const char* Plate;
    int Weight;
    std::vector<const char*> Sites; // the last one has no groups
};

// About ten centres over four provinces; one name is longer than twelve bytes.
const std::vector<CenterDef>& Centers() {
    // The order matters: a centre's position gives its code prefix (101 for the first, 110 for the
    // tenth) and the first gets the large staff. Names must be unique across centres, sites and
    // outlets, because FindSite returns the first match.
    static const std::vector<CenterDef> centers = {
        {"广东",
         "广东中心",
         "粤",
         30,
         {"佛山禅城", "佛山南海", "佛山顺德", "中山石岐", "珠海香洲", "江门蓬江", "肇庆端州",
          "清远清城", "韶关浈江"}},
        {"广东",
         "广州中心",
         "粤",
         10,
         {"广州天河", "广州白云", "广州番禺", "广州花都", "广州海珠", "广州越秀", "广州荔湾",
          "广州黄埔", "广州增城"}},
        {"广东",
         "深圳中心",
         "粤",
         10,
         {"深圳南山", "深圳福田", "深圳罗湖", "深圳宝安", "深圳龙岗", "深圳龙华", "深圳光明",
          "深圳坪山"}},
        {"广东",
         "东莞中心",
         "粤",
         10,
         {"东莞南城", "东莞东城", "东莞长安", "东莞虎门", "东莞厚街", "东莞常平", "东莞塘厦",
          "东莞松山湖"}},
        {"广东",
         "湛江粤西转运中心",
         "粤",
         8,
         {"湛江赤坎", "湛江霞山", "茂名茂南", "阳江江城", "云浮云城", "湛江廉江", "茂名电白",
          "阳江阳春"}},
        {"广西",
         "南宁中心",
         "桂",
         10,
         {"南宁青秀", "南宁兴宁", "南宁江南", "南宁西乡塘", "南宁良庆", "柳州城中", "柳州鱼峰",
          "北海海城"}},
        {"广西",
         "桂林中心",
         "桂",
         8,
         {"桂林秀峰", "桂林七星", "桂林象山", "桂林叠彩", "梧州万秀", "贺州八步", "玉林玉州",
          "贵港港北"}},
        {"福建",
         "福州中心",
         "闽",
         10,
         {"福州鼓楼", "福州台江", "福州仓山", "福州晋安", "莆田城厢", "宁德蕉城", "南平延平",
          "三明三元"}},
        {"福建",
         "厦门中心",
         "闽",
         10,
         {"厦门思明", "厦门湖里", "厦门集美", "厦门海沧", "泉州丰泽", "泉州晋江", "漳州芗城",
          "龙岩新罗"}},
        {"湖南",
         "长沙中心",
         "湘",
         10,
         {"长沙岳麓", "长沙芙蓉", "长沙天心", "长沙开福", "长沙雨花", "株洲天元", "湘潭岳塘",
          "衡阳蒸湘"}},
    };
    return centers;
}

struct OutletDef {
    const char* Parent;
    const char* Name;
};

// Outlets hang below ordinary sites, so those sites are superior sites too.
const std::vector<OutletDef>& Outlets() {
    // Each parent must be a site named in Centers(), as AddSites uses the index it finds directly.
    // The order decides the outlets' code numbers.
    static const std::vector<OutletDef> outlets = {
        {"广州天河", "天河棠下"}, {"广州天河", "天河车陂"}, {"广州天河", "天河石牌"},
        {"深圳南山", "南山蛇口"}, {"深圳南山", "南山西丽"}, {"佛山南海", "南海桂城"},
        {"佛山南海", "南海大沥"}, {"佛山南海", "南海狮山"},
    };
    return outlets;
}

// Groups of similar sites; each member's SAME_SITE lists the whole group, itself included.
const std::vector<std::vector<const char*>>& SimilarSites() {
    // A site may stand in one group at most: a second one would overwrite the SAME_SITE list set
    // by the first. Each name must exist among the sites.
    static const std::vector<std::vector<const char*>> groups = {
        {"广东中心", "广州中心", "东莞中心"}, {"广州天河", "广州越秀", "广州海珠"},
        {"深圳南山", "深圳福田", "深圳宝安"}, {"东莞南城", "东莞东城"},
        {"福州鼓楼", "福州台江", "福州仓山"}, {"南宁青秀", "南宁兴宁"},
    };
    return groups;
}

const std::vector<std::string>& Surnames() {
    static const std::vector<std::string> names = {
        "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱",
        "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯",
        "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "蒋", "蔡", "余", "杜", "叶",
        "程", "苏", "魏", "吕", "丁", "任", "沈", "姚", "卢", "钟", "谭", "陆", "范", "廖"};
    return names;
}

const std::vector<std::string>& GivenChars() {
    static const std::vector<std::string> chars = {
        "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
        "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "建", "文", "玲", "斌",
        "辉", "鹏", "红", "志", "波", "宇", "浩", "晨", "欣", "婷", "俊", "峰", "海", "燕",
        "雪", "龙", "飞", "佳", "春", "梅", "亮", "林", "东", "凯", "琳", "荣", "新", "旭"};
    return chars;
}

// Posts, each with its department; "scanner" and "platform" scan sends, "crew" ride with the cars.
enum class Post { Driver, Crew, Platform, Service, Accountant, Scanner };

// ByPost compares employees with these texts, so its callers' literals must be kept equal to them.
// Scanner leaves the switch to reach the final return, which gives every path a value.
const char* PostName(Post post) {
    switch (post) {
    case Post::Driver:
        return "司机";
    case Post::Crew:
        return "跟车员";
    case Post::Platform:
        return "站台员";
    case Post::Service:
        return "客服";
    case Post::Accountant:
        return "会计";
    case Post::Scanner:
        break;
    }
    return "扫描员";
}

const char* DeptName(Post post) {
    switch (post) {
    case Post::Driver:
    case Post::Crew:
        return "车队";
    case Post::Service:
        return "客服部";
    case Post::Accountant:
        return "财务部";
    case Post::Platform:
    case Post::Scanner:
        break;
    }
    return "操作部";
}

// Filled by position below, so the order of the fields is part of each initializer: {2, 4, 3, 1,
// 1, 13} means two drivers, four crew members and thirteen scanners.
struct Staffing {
    int Drivers, Crew, Platform, Service, Accountants, Scanners;
};

// The width is a minimum: Zero(7, 3) gives "007", while Zero(1234, 3) gives "1234". The buffer is
// ample for the widths of up to 9 used here.
std::string Zero(int value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// Builds one model and is then spent, since Build moves the model out. The random source is held
// by reference and must outlive the builder.
class Builder {
public:
    explicit Builder(DemoRandom& random) : random_(random) {}

    DemoNetworkModel Build() {
        // Employees need the sites and their staffing; groups need the employees and the station
        // lists. All steps draw from one random source, so changing their order also changes the
        // generated data.
        AddSites();
        AddEmployees();
        AddGroups();
        return std::move(model_);
    }

private:
    DemoRandom& random_;
    DemoNetworkModel model_;
    // This and the next two vectors run parallel to model_.Sites. AddSite extends all four
    // together, which keeps one index valid for each of them.
    std::vector<int> centerOf_;      // per site: the index of its centre definition
    std::vector<bool> withGroups_;   // per site
    std::vector<Staffing> staffing_; // per site

    // Returns the new site's index rather than a reference, because a later call may move the
    // elements of Sites.
    int AddSite(const std::string& code, const std::string& name, const char* type,
                const std::string& superior, const std::string& finance, const char* province,
                int weight, int center, bool groups, Staffing staffing) {
        DemoSite site;
        site.Code = code;
        site.Name = name;
        site.Type = type;
        site.Superior = superior;
        site.FinanceCenter = finance;
        site.Province = province;
        site.Weight = weight;
        model_.Sites.push_back(std::move(site));
        centerOf_.push_back(center);
        withGroups_.push_back(groups);
        staffing_.push_back(staffing);
        return static_cast<int>(model_.Sites.size()) - 1;
    }

    void AddSites() {
        const auto& centers = Centers();
        std::vector<int> centerSite;
        for (std::size_t c = 0; c < centers.size(); ++c) {
            const CenterDef& def = centers[c];
            const int ci = static_cast<int>(c);
            // The first centre's code is "101000" and its sites follow as "101001", "101002" and
            // so on.
            const std::string code = std::to_string(101 + ci) + "000";
            Staffing staff = c == 0 ? Staffing{10, 20, 30, 6, 4, 650} : Staffing{3, 5, 4, 2, 1, 15};
            // A centre is entered as its own superior and its own finance centre.
            int index = AddSite(code, def.Name, "中心", def.Name, def.Name, def.Province,
                                def.Weight, ci, true, staff);
            centerSite.push_back(index);
            model_.Centers.push_back(index);
            model_.CenterWeights.push_back(def.Weight);
            for (std::size_t s = 0; s < def.Sites.size(); ++s) {
                const std::string name = def.Sites[s];
                const bool showcase = name == text::kShowcaseSite;
                // The total headcount of an ordinary site. One driver, two crew members and one
                // platform worker make four, a service clerk comes at 8, and scanners fill the
                // rest: 5 gives one scanner, 7 gives three, and 8 also gives three. The number is
                // drawn for the showcase site too, though not used there.
                const int n = static_cast<int>(random_.Between(5, 8));
                Staffing siteStaff = showcase ? Staffing{2, 4, 3, 1, 1, 13}
                                              : Staffing{1, 2, 1, n >= 8 ? 1 : 0, 0, 0};
                if (!showcase) {
                    siteStaff.Scanners = n - 4 - siteStaff.Service;
                }
                AddSite(std::to_string(101 + ci) + Zero(static_cast<int>(s) + 1, 3), name, "站点",
                        def.Name, def.Name, def.Province, showcase ? 6 : 3, ci,
                        s + 1 < def.Sites.size(), siteStaff);
            }
        }
        // Starts at 100 to keep outlet numbers clear of the site numbers, and runs on across
        // parents: the first outlet is "102101", and the first one under the third centre is
        // "103104".
        int serial = 100;
        for (const OutletDef& outlet : Outlets()) {
            int parent = model_.FindSite(outlet.Parent);
            const DemoSite p =
                model_.Sites[static_cast<std::size_t>(parent)]; // a copy: AddSite grows Sites
            // An outlet takes over its parent's centre index, which also gives its code prefix and
            // province.
            const int ci = centerOf_[static_cast<std::size_t>(parent)];
            AddSite(std::to_string(101 + ci) + Zero(++serial, 3), outlet.Name, "网点", p.Name,
                    p.FinanceCenter, Centers()[static_cast<std::size_t>(ci)].Province, 1, ci, false,
                    Staffing{1, 0, 0, 0, 0, 2});
        }
        for (const auto& similar : SimilarSites()) {
            // Builds a bracketed, quoted list such as ('东莞南城','东莞东城'), in the form an SQL IN
            // condition takes.
            std::string list = "(";
            for (std::size_t i = 0; i < similar.size(); ++i) {
                list += (i ? ",'" : "'") + std::string(similar[i]) + "'";
            }
            list += ")";
            for (const char* name : similar) {
                model_.Sites[static_cast<std::size_t>(model_.FindSite(name))].SameSite = list;
            }
        }
        // Comes last because it looks through the complete site list, outlets included, and holds
        // references into it that a further AddSite could invalidate.
        AddStations(centerSite);
    }

    // A site sends to and receives from its centre, some sites of the same centre and a few
    // other centres; a centre from its own sites and other centres; an outlet from its site.
    void AddStations(const std::vector<int>& centerSite) {
        const int count = static_cast<int>(model_.Sites.size());
        for (int i = 0; i < count; ++i) {
            DemoSite& site = model_.Sites[static_cast<std::size_t>(i)];
            const int ci = centerOf_[static_cast<std::size_t>(i)];
            const int own = centerSite[static_cast<std::size_t>(ci)];
            std::vector<std::string>& stations = site.Stations;
            // An outlet gets exactly two stations, its site and that site's centre, and uses no
            // random draws.
            if (site.Type == std::string("网点")) {
                stations = {site.Superior, model_.Sites[static_cast<std::size_t>(own)].Name};
                continue;
            }
            if (i != own) {
                stations.push_back(model_.Sites[static_cast<std::size_t>(own)].Name);
            }
            // The limit of seven counts the centre already entered, so an ordinary site gets at
            // most six neighbours and a centre up to seven. The random test stands last, so a draw
            // is made just for real candidates; moving it would change all later data.
            for (int j = 0; j < count && stations.size() < 7; ++j) {
                const DemoSite& other = model_.Sites[static_cast<std::size_t>(j)];
                if (j != i && centerOf_[static_cast<std::size_t>(j)] == ci &&
                    other.Type != std::string("中心") && random_.Percent(70)) {
                    stations.push_back(other.Name);
                }
            }
            for (int k = 0; k < 3; ++k) {
                // Steps to the centres 1, 4 and 7 places further on, wrapping round: with ten
                // centres, position 0 gets 1, 4 and 7, and position 9 gets 0, 3 and 6. The test
                // against the own centre matters if the number of centres changes; with seven, the
                // last step would come back to it.
                const int other = centerSite[static_cast<std::size_t>(
                    (ci + 1 + k * 3) % static_cast<int>(centerSite.size()))];
                if (other != own) {
                    stations.push_back(model_.Sites[static_cast<std::size_t>(other)].Name);
                }
            }
        }
    }

    // Gives a surname with one or, in about 70 of 100 cases, two given characters. Names may
    // repeat; the employee code is what tells people apart.
    std::string RandomName() {
        std::string name = random_.Pick(Surnames()) + random_.Pick(GivenChars());
        if (random_.Percent(70)) {
            name += random_.Pick(GivenChars());
        }
        return name;
    }

    void AddEmployee(int siteIndex, Post post, int serial, const std::string& forcedName = {}) {
        DemoSite& site = model_.Sites[static_cast<std::size_t>(siteIndex)];
        DemoEmployee e;
        // Site code plus a three-digit serial, for example "102001" and 4 give "102001004". The
        // largest staff, 720 at the first centre, still fits three digits.
        e.Code = site.Code + Zero(serial, 3);
        e.Name = forcedName.empty() ? RandomName() : forcedName;
        e.Site = site.Name;
        e.Dept = DeptName(post);
        e.Post = PostName(post);
        // Below one thousand million there are at most nine digits, so the padded number has
        // eleven in all.
        e.Mobile = "13" + Zero(static_cast<int>(random_.Below(1000000000)), 9);
        // Taken before the append, so it is the position the new employee gets. The site lists
        // store such positions, not copies.
        const int index = static_cast<int>(model_.Employees.size());
        model_.Employees.push_back(std::move(e));
        site.Everyone.push_back(index);
        // Scanners and platform workers go to Staff, crew members and drivers to Crew; service
        // clerks and accountants are found in Everyone alone.
        if (post == Post::Scanner || post == Post::Platform) {
            site.Staff.push_back(index);
        }
        if (post == Post::Crew || post == Post::Driver) {
            site.Crew.push_back(index);
        }
    }

    void AddEmployees() {
        for (std::size_t i = 0; i < model_.Sites.size(); ++i) {
            const Staffing& s = staffing_[i];
            const int site = static_cast<int>(i);
            const bool showcase = model_.Sites[i].Name == text::kShowcaseSite;
            int serial = 0;
            // The order sets the serials. At the showcase site drivers get 1 and 2, crew 3 to 6,
            // platform 7 to 9, service 10, accounts 11 and scanners 12 to 24.
            const std::pair<Post, int> posts[] = {
                {Post::Driver, s.Drivers},         {Post::Crew, s.Crew},
                {Post::Platform, s.Platform},      {Post::Service, s.Service},
                {Post::Accountant, s.Accountants}, {Post::Scanner, s.Scanners}};
            for (const auto& [post, count] : posts) {
                for (int k = 0; k < count; ++k) {
                    // Two namesakes at the showcase site: a crew member and a scanner.
                    std::string forced;
                    // The second crew member and the third scanner, serials 4 and 14, so the same
                    // name stands under two codes and two posts.
                    if (showcase &&
                        ((post == Post::Crew && k == 1) || (post == Post::Scanner && k == 2))) {
                        forced = "王伟";
                    }
                    AddEmployee(site, post, ++serial, forced);
                }
            }
        }
    }

    // Keeps the order in which the employees were added, which the index ranges passed to
    // SetMembers rely on. A text that matches no post gives an empty list.
    std::vector<int> ByPost(const DemoSite& site, const char* post) const {
        std::vector<int> result;
        for (int e : site.Everyone) {
            if (model_.Employees[static_cast<std::size_t>(e)].Post == post) {
                result.push_back(e);
            }
        }
        return result;
    }

    void SetMembers(DemoGroup& group, const std::vector<int>& members, std::size_t from,
                    std::size_t to) {
        // The range includes from and excludes to, and is cut at the end of the list. Names and
        // codes are appended in step, each closed by a semicolon, so the n-th name belongs to the
        // n-th code.
        for (std::size_t k = from; k < to && k < members.size(); ++k) {
            const DemoEmployee& e = model_.Employees[static_cast<std::size_t>(members[k])];
            group.Names += e.Name + ";";
            group.Codes += e.Code + ";";
        }
    }

    // The returned reference points into model_.Groups and holds until the next call, which may
    // move the elements; finish one group before starting another. A null shift is stored as an
    // empty text.
    DemoGroup& NewGroup(const DemoSite& site, int& serial, const char* name, const char* type,
                        const char* shift, int sendCents) {
        DemoGroup g;
        g.Code = site.Code + Zero(++serial, 2);
        g.Name = name;
        g.Type = type;
        g.OwnerSite = site.Name;
        g.ClassType = shift ? shift : "";
        g.SendMoneyCents = sendCents;
        model_.Groups.push_back(std::move(g));
        return model_.Groups.back();
    }

    void AddGroups() {
        for (std::size_t i = 0; i < model_.Sites.size(); ++i) {
            if (!withGroups_[i]) {
                continue;
            }
            const DemoSite& site = model_.Sites[i];
            const char* plate = Centers()[static_cast<std::size_t>(centerOf_[i])].Plate;
            // One counter runs through all three kinds of group, so the two-digit endings of the
            // codes do not repeat within a site.
            int serial = 0;
            AddScanGroups(site, serial);
            AddPlatformGroups(site, serial);
            AddFollowCarGroups(site, plate, serial);
        }
    }

    // Two groups over all shifts that share one scanner, the last scanner in neither, and a
    // night-shift group; the central site also has one group of all its scanners, whose lists
    // run past 4000 bytes.
    void AddScanGroups(const DemoSite& site, int& serial) {
        const std::vector<int> scanners = ByPost(site, "扫描员");
        if (scanners.empty()) {
            return;
        }
        const std::size_t n = scanners.size();
        if (site.Name == text::kCentralSite) {
            DemoGroup& big =
                NewGroup(site, serial, "分拣大组", text::kScanGroup, text::kAllShifts, 4);
            big.Remark = "全场分拣人员";
            // With 650 scanners and ten bytes per entry (a nine-digit code and a semicolon) the
            // code list is 6500 bytes long.
            SetMembers(big, scanners, 0, n);
        }
        if (n < 3) {
            SetMembers(NewGroup(site, serial, "扫描一组", text::kScanGroup, text::kAllShifts,
                                Cents(5, 15)),
                       scanners, 0, n);
            return;
        }
        // For 13 scanners half is 7: the first group takes positions 0 to 6, the second 6 to 11,
        // and the night group 7 to 12. Position 6 is shared, and 12 is in the night group but in
        // neither of the first two. With three scanners half is 2, and the second group holds just
        // the shared one.
        const std::size_t half = (n + 1) / 2;
        SetMembers(
            NewGroup(site, serial, "扫描一组", text::kScanGroup, text::kAllShifts, Cents(5, 15)),
            scanners, 0, half);
        SetMembers(
            NewGroup(site, serial, "扫描二组", text::kScanGroup, text::kAllShifts, Cents(5, 15)),
            scanners, half - 1, n - 1);
        // Ordinary sites have at most three scanners, so a night group appears at the centres and
        // the showcase site.
        if (n >= 4) {
            SetMembers(NewGroup(site, serial, "晚班扫描组", text::kScanGroup, text::kNightShift,
                                Cents(8, 18)),
                       scanners, half, n);
        }
    }

    // A midday and a night group whose station lists overlap in the middle.
    void AddPlatformGroups(const DemoSite& site, int& serial) {
        const std::vector<int> workers = ByPost(site, "站台员");
        const std::size_t n = site.Stations.size();
        if (workers.empty() || n < 2) {
            return;
        }
        struct Part {
            const char* Name;
            const char* Shift;
            std::size_t From, To;
        };
        // The first part ends at six tenths rounded up, the second starts at four tenths rounded
        // down. Ten stations give positions 0 to 5 and 4 to 9, sharing 4 and 5; four stations give
        // 0 to 2 and 1 to 3.
        const Part parts[] = {{"站台午班组", text::kMidShift, 0, (n * 6 + 9) / 10},
                              {"站台晚班组", text::kNightShift, n * 4 / 10, n}};
        for (const Part& part : parts) {
            DemoGroup& g =
                NewGroup(site, serial, part.Name, text::kPlatformGroup, part.Shift, Cents(3, 10));
            // Both groups list all the platform workers, so it is their shifts and stations that
            // set them apart.
            SetMembers(g, workers, 0, workers.size());
            for (std::size_t k = part.From; k < part.To; ++k) {
                g.SiteNames += site.Stations[k] + ";";
            }
        }
    }

    // One car, or two cars sharing one crew member.
    void AddFollowCarGroups(const DemoSite& site, const char* plate, int& serial) {
        const std::vector<int> drivers = ByPost(site, "司机");
        const std::vector<int> crew = ByPost(site, "跟车员");
        if (drivers.empty() || crew.empty()) {
            return;
        }
        const std::size_t n = crew.size();
        // A second car needs its own driver and enough crew to split. Five crew members give half
        // = 3: the first car takes positions 0 to 2, the second 2 to 4, and position 2 rides in
        // both. With one car, half is the whole crew.
        const bool two = drivers.size() >= 2 && n >= 3;
        const std::size_t half = two ? (n + 1) / 2 : n;
        const char* names[] = {"跟车一组", "跟车二组"};
        for (int car = 0; car < (two ? 2 : 1); ++car) {
            DemoGroup& g =
                NewGroup(site, serial, names[car], text::kFollowCarGroup, nullptr, Cents(2, 6));
            g.ArriveMoneyCents = Cents(2, 6);
            // The car number also picks the driver; the condition for two cars ensures that index
            // 1 exists. Further drivers get no car.
            g.Driver =
                model_.Employees[static_cast<std::size_t>(drivers[static_cast<std::size_t>(car)])]
                    .Name;
            // The province's plate sign, a letter from A to T and five digits, such as "粤C00042".
            g.CarNumber = std::string(plate) + static_cast<char>('A' + random_.Below(20)) +
                          Zero(static_cast<int>(random_.Below(100000)), 5);
            if (car == 0) {
                SetMembers(g, crew, 0, half);
            } else {
                SetMembers(g, crew, half - 1, n);
            }
        }
    }

    int Cents(int lo, int hi) { return static_cast<int>(random_.Between(lo, hi)); }
};

} // namespace

// Compares whole names in list order and returns the first match, or -1 when there is none; test
// for that before using the result as an index.
int DemoNetworkModel::FindSite(const std::string& name) const {
    for (std::size_t i = 0; i < Sites.size(); ++i) {
        if (Sites[i].Name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

DemoNetworkModel BuildNetworkModel(DemoRandom& random) {
    // The result depends on the state of the random source on entry, and the source is left
    // advanced for its next user.
    return Builder(random).Build();
}

// Cuts a list into parts of up to 4000 bytes after adding a line end; an empty list stays empty,
// without one. A list of 6500 bytes becomes 6502, stored as 4000 and 2502. Three parts hold 12000
// bytes, line end included, so a list may have at most 11998.
StoredList StoreList(const std::string& list) {
    StoredList stored;
    if (list.empty()) {
        return stored;
    }
    const std::string text = list + "\r\n";
    // The cut goes by bytes and may fall inside a two-byte character, so the parts have to be
    // joined before the text is read.
    stored.Part1 = text.substr(0, 4000);
    // At exactly 4000 bytes, a list of 3998 and its line end, the second part stays unset; one
    // byte more starts it.
    if (text.size() > 4000) {
        stored.Part2 = text.substr(4000, 4000);
    }
    if (text.size() > 8000) {
        stored.Part3 = text.substr(8000, 4000);
    }
    return stored;
}

} // namespace demo
