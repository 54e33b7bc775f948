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
    "usage: velmora-demo --db URL [--seed N] [--reference-date YYYY-MM-DD]\n"
    "                    [--scans-per-month N] [--replace] [--quiet]\n"
    "\n"
    "  --db URL              sqlite:PATH or postgresql://USER@HOST:PORT/DB (the password comes\n"
    "                        from PGPASSWORD or the password file, never from the command line)\n"
    "  --seed N              the same seed and date always give the same data (default 1)\n"
    "  --reference-date D    scans cover the month before D and D's month up to D (default today)\n"
    "  --scans-per-month N   send scans in a whole month (default 30000); arrivals and other\n"
    "                        scans are half as many each\n"
    "  --replace             drop the module's tables first when the database already has them\n"
    "  --quiet               no progress output\n";

// Writes to stderr, as the usage errors do, so that stdout carries only the help text or the final
// summary line.
void Say(const std::string& gbkText) {
    std::fprintf(stderr, "%s\n", gbk::toUtf8(gbkText).c_str());
}

// Ends the process with exit code 2, which tells a wrong command line from the 1 of a failed run.
// Callers rely on its not returning: they have no code for going on with a bad value.
[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr, "velmora-demo: %s\n\n%s", problem.c_str(), kUsage);
    std::exit(2);
}

std::int64_t ParseCount(const char* option, const std::string& value) {
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared first. An empty text
    // needs its own test below, as the end pointer then also stands on the terminator. "30x" is
    // refused because parsing stops at the x, and a number beyond the 64-bit range because errno
    // is set.
    errno = 0;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || n < 0) {
        Usage(std::string(option) + " needs a whole number of 0 or more, not \"" + value + "\"");
    }
    return n;
}

demo::DemoDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace

int main(int argc, char** argv) {
    std::string url;
    demo::DemoOptions options;
    // Set before the options are read, so that --reference-date can replace it.
    options.ReferenceDate = Today();
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own step then goes past the
        // value. It must be called just once per option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--db") {
            url = value();
        } else if (arg == "--seed") {
            // ParseCount refuses negative numbers, so the conversion to unsigned keeps the value,
            // and the largest seed is that of a signed 64-bit number.
            options.Seed = static_cast<std::uint64_t>(ParseCount("--seed", value()));
        } else if (arg == "--reference-date") {
            const std::string text = value();
            try {
                options.ReferenceDate = demo::ParseDemoDate(text);
            } catch (const Exception&) {
                Usage("--reference-date needs a date YYYY-MM-DD, not \"" + text + "\"");
            }
        } else if (arg == "--scans-per-month") {
            options.ScansPerMonth = ParseCount("--scans-per-month", value());
        } else if (arg == "--replace") {
            options.Replace = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            return 0;
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (url.empty()) {
        Usage("--db is required");
    }

    int shown = -1;
    std::string lastNote;
    if (!quiet) {
        // The callback holds references to shown and lastNote, which therefore have to outlive the
        // build. With --quiet it stays unset.
        options.OnProgress = [&](int percent, const std::string& note) {
            // Prints when the share enters another ten or the note changes: with the same note, 41
            // followed by 49 prints one line, and 50 prints the next.
            if (percent / 10 != shown / 10 || note != lastNote) {
                shown = percent;
                lastNote = note;
                Say(std::to_string(percent) + "% " + note);
            }
        };
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<db::Database> database = db::OpenDatabase(url);
        // Checked here as well as in BuildDemoNetwork, to answer the common case with a message
        // that names the database and the --replace option. With --replace the check is skipped
        // and the build deals with the old tables.
        if (!options.Replace && demo::HasDemoTables(*database)) {
            std::fprintf(stderr,
                         "velmora-demo: %s already has the module's tables; nothing changed "
                         "(--replace drops and rebuilds them)\n",
                         database->Url().c_str());
            return 1;
        }
        const demo::DemoSummary s = demo::BuildDemoNetwork(*database, options);
        // The time includes opening the database and the check for existing tables.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %lld sites, %lld employees, %lld groups, %lld send scans, %lld arrivals, "
                    "%lld other scans, %lld accounting rows in %.1f s\n",
                    database->Url().c_str(), static_cast<long long>(s.Sites),
                    static_cast<long long>(s.Employees), static_cast<long long>(s.Groups),
                    static_cast<long long>(s.SendScans), static_cast<long long>(s.ArrivalScans),
                    static_cast<long long>(s.OtherScans), static_cast<long long>(s.AccountRows),
                    seconds);
        return 0;
    } catch (const Exception& e) {
        // Message is GBK and has to go through Say, whereas the text of a standard exception is
        // printed as it is.
        Say(e.Message);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-demo: %s\n", e.what());
        return 1;
    }
}
