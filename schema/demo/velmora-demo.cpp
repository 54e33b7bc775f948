// velmora-demo: creates the module's tables in a database and fills them with the demo network.
// Compiled as module code: literals are GBK; the terminal gets UTF-8.
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

const char* const kUsage =
    "用法：velmora-demo --db URL [--seed N] [--reference-date YYYY-MM-DD]\n"
    "                   [--scans-per-month N] [--replace] [--quiet]\n"
    "\n"
    "  --db URL              sqlite:路径，或 postgresql://用户@主机:端口/数据库（密码取自\n"
    "                        PGPASSWORD 或密码文件，从不写在命令行上）\n"
    "  --seed N              种子和日期相同，数据就相同（默认 1）\n"
    "  --reference-date D    扫描覆盖 D 的上一个月和 D 所在月的 1 日到 D（默认今天）\n"
    "  --scans-per-month N   一整月的发件扫描数（默认 30000）；到件扫描和其他扫描各为它的一半\n"
    "  --replace             数据库中已有模块的表时，先删除再重建\n"
    "  --quiet               不显示进度\n";

// The terminal reads UTF-8; this file's literals are GBK.
void Say(std::FILE* to, const std::string& gbkText) {
    // The whole text is converted in one go, so anything that arrives as UTF-8 has to pass through
    // Typed before it is joined to a GBK literal; otherwise one message would mix two encodings.
    std::fputs(gbk::toUtf8(gbkText).c_str(), to);
}

// What the user typed (UTF-8) inside a message.
std::string Typed(const std::string& utf8) {
    return gbk::fromUtf8(utf8);
}

// Ends the process with status 2, which sets a wrong command line apart from the status 1 that
// main returns for failures with the database. As it does not return, callers need no path for a
// bad value after it.
[[noreturn]] void Usage(const std::string& problem) {
    Say(stderr, "velmora-demo：" + problem + "\n\n" + kUsage);
    std::exit(2);
}

std::int64_t ParseCount(const char* option, const std::string& value) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left from
    // earlier would refuse a good number.
    errno = 0;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    // "12x" leaves end on the x, "-3" fails the sign test and a number beyond long long sets
    // errno. Empty text needs its own test, because there end already stands on the terminator.
    if (value.empty() || *end != '\0' || errno != 0 || n < 0) {
        Usage(std::string(option) + " 须为 0 或更大的整数，而不是“" + Typed(value) + "”");
    }
    return n;
}

demo::DemoDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace

int main(int argc, char** argv) {
    std::string url;
    demo::DemoOptions options;
    options.ReferenceDate = Today();
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so that the loop's own step goes past it:
        // in "--seed 7 --quiet" the 7 is consumed here and the next round sees --quiet.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(Typed(arg) + " 缺少值");
            }
            return argv[++i];
        };
        if (arg == "--db") {
            url = value();
        } else if (arg == "--seed") {
            options.Seed = static_cast<std::uint64_t>(ParseCount("--seed", value()));
        } else if (arg == "--reference-date") {
            const std::string text = value();
            // A bad date becomes a usage error with status 2, before any database is opened.
            try {
                options.ReferenceDate = demo::ParseDemoDate(text);
            } catch (const Exception&) {
                Usage("--reference-date 须为 YYYY-MM-DD 格式的日期，而不是“" + Typed(text) + "”");
            }
        } else if (arg == "--scans-per-month") {
            options.ScansPerMonth = ParseCount("--scans-per-month", value());
        } else if (arg == "--replace") {
            options.Replace = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            Say(stdout, kUsage);
            return 0;
        } else {
            Usage("未知的选项 " + Typed(arg));
        }
    }
    if (url.empty()) {
        Usage("请用 --db 指定要填充的数据库");
    }

    int shown = -1;
    std::string lastNote;
    if (!quiet) {
        options.OnProgress = [&](int percent, const std::string& note) {
            // With an unchanged note, a line appears when the tens digit changes: after 12, a call
            // with 19 is silent and 20 prints. A new note prints at any share.
            if (percent / 10 != shown / 10 || note != lastNote) {
                shown = percent;
                lastNote = note;
                Say(stderr, std::to_string(percent) + "% " + note + "\n");
            }
        };
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<db::Database> database = db::OpenDatabase(url);
        if (!options.Replace && demo::HasDemoTables(*database)) {
            Say(stderr, "velmora-demo：" + Typed(database->Url()) +
                            " 中已有模块的表，未做任何修改；要删除并重建它们，请加上 --replace\n");
            return 1;
        }
        const demo::DemoSummary s = demo::BuildDemoNetwork(*database, options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char summary[512];
        // The URL, whose length is open, stays out of the fixed buffer and is joined as a string
        // afterwards. The casts match %lld, since std::int64_t may be plain long.
        std::snprintf(summary, sizeof summary,
                      "：%lld 个网点，%lld 名员工，%lld 个班组，%lld 条发件扫描，%lld 条到件扫描，"
                      "%lld 条其他扫描，%lld 条核算记录，用时 %.1f 秒\n",
                      static_cast<long long>(s.Sites), static_cast<long long>(s.Employees),
                      static_cast<long long>(s.Groups), static_cast<long long>(s.SendScans),
                      static_cast<long long>(s.ArrivalScans), static_cast<long long>(s.OtherScans),
                      static_cast<long long>(s.AccountRows), seconds);
        Say(stdout, Typed(database->Url()) + summary);
        return 0;
    } catch (const Exception& e) {
        // Message is already GBK, as Say expects; what() in the next handler is read as UTF-8 and
        // so goes through Typed.
        Say(stderr, e.Message + "\n");
        return 1;
    } catch (const std::exception& e) {
        Say(stderr, "velmora-demo：意外的错误，数据库未做任何修改；请把这条信息告诉管理员：" +
                        Typed(e.what()) + "\n");
        return 1;
    }
}
