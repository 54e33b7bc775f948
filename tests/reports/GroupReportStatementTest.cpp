// The statement each group report sends for each kind of input on its query panel: the same cases
// for both reports, each with its own groups; the scanner only where it shows.
#include "ReportFixture.h"

#include "platform/text/Gbk.h"

#include <vector>

namespace {

// One report paired with one panel input. The report is held by address, so it must outlive the
// cases; the panel is a copy.
struct TStatementCase {
    const TGroupReport* Report;
    TPanelCase Panel;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TStatementCase; a failure then names the report and the input in words.
void PrintTo(const TStatementCase& c, std::ostream* os) {
    *os << c.Report->Name << ": " << c.Panel.Name;
}

// ReportTest already brings the testing::Test base, so only the parameter interface is added;
// TestWithParam would bring a second one.
class GroupReportStatement : public ReportTest,
                             public ::testing::WithParamInterface<TStatementCase> {};

// Both sides end in a statement of the same report, so what is compared is how the panel's input
// becomes criteria, not the SQL wording itself.
TEST_P(GroupReportStatement, IsBuiltFromThePanelsCriteria) {
    const TStatementCase& c = GetParam();
    // Statements are GBK; converting both sides keeps the site and group names readable in a
    // failure message.
    EXPECT_EQ(gbk::toUtf8(QueryStatement(*c.Report, c.Panel)),
              gbk::toUtf8(c.Report->Build(ExpectedCriteria(*c.Report, c.Panel))));
}

// The last member holds the criteria a row expects, without the group, as each report has its own.
// Site keeps a quote as typed (奥'站), while SameSites is ready SQL text, so there it is doubled:
// ('奥''站').
const TPanelCase kPanelCases[] = {
    {"the login site and every group",
     "甲站",
     nullptr,
     false,
     TGroupChoice::Preset,
     nullptr,
     {.Site = "甲站"}},
    {"the central site without a site text",
     "广东中心",
     "",
     false,
     TGroupChoice::Preset,
     nullptr,
     {}},
    {"a site widened to its similar sites",
     "广东中心",
     "甲站",
     true,
     TGroupChoice::Preset,
     nullptr,
     {.Site = "甲站", .SameSites = "('甲站','甲二站')"}},
    {"a site without similar sites",
     "广东中心",
     "乙站",
     true,
     TGroupChoice::Preset,
     nullptr,
     {.Site = "乙站", .SameSites = "('乙站')"}},
    {"a group of every shift",
     "甲站",
     nullptr,
     false,
     TGroupChoice::EveryShift,
     nullptr,
     {.Site = "甲站"}},
    {"a group bound to a shift",
     "甲站",
     nullptr,
     false,
     TGroupChoice::BoundToShift,
     nullptr,
     {.Site = "甲站"}},
    {"quotes in site and group",
     "广东中心",
     "奥'站",
     false,
     TGroupChoice::Quoted,
     nullptr,
     {.Site = "奥'站"}},
    {"a quote in a site without similar sites",
     "广东中心",
     "奥'站",
     true,
     TGroupChoice::Preset,
     nullptr,
     {.Site = "奥'站", .SameSites = "('奥''站')"}},
    {"a scanner",
     "甲站",
     nullptr,
     false,
     TGroupChoice::Preset,
     "张三",
     {.Site = "甲站", .Scanner = "张三"}},
    {"quotes in site, group and scanner",
     "广东中心",
     "奥'站",
     false,
     TGroupChoice::Quoted,
     "欧'文",
     {.Site = "奥'站", .Scanner = "欧'文"}},
};

std::vector<TStatementCase> StatementCases() {
    std::vector<TStatementCase> cases;
    for (const TGroupReport* report : {&kScanGroupReport, &kPlatformGroupReport}) {
        for (const TPanelCase& panel : kPanelCases) {
            // Rows with a scanner go to the scan group report alone: ten cases for it, eight for
            // the platform one.
            if (!panel.Scanner || report == &kScanGroupReport) {
                cases.push_back({report, panel});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Inputs, GroupReportStatement, ::testing::ValuesIn(StatementCases()),
                         [](const ::testing::TestParamInfo<TStatementCase>& info) {
                             // Test names allow no spaces, so the panel's name cannot be used; the
                             // index keeps them unique.
                             return std::string(info.param.Report->Name) + "_" +
                                    std::to_string(info.index);
                         });

} // namespace
