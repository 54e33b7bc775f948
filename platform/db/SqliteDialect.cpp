// The Oracle dialect of the module's statements on an SQLite connection. This file is compiled
// twice: into the back end with SQLITE_CORE defined, where the calls go straight to libsqlite3,
// and into the loadable extension without it, where sqlite3ext.h routes every call through the
// routine table of the program that loads it (the sqlite3 shell, say).
#include "platform/db/SqliteDialect.h"
#include "platform/data/Value.h"
#include "platform/db/DateText.h"
#include "platform/db/SqlText.h"
#include "platform/text/Blanks.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <pwd.h>
#include <sqlite3ext.h>
#include <unistd.h>
#include <vector>

SQLITE_EXTENSION_INIT3

namespace db {

namespace {

// ---------------------------------------------------------------------------------------------
// GBK text. A lead byte followed by a valid trail byte is one character; anything else, a lone
// lead byte at the end included (a list cut at 4000 bytes), is a character of one byte.

std::size_t CharLen(const unsigned char* s, std::size_t i, std::size_t n) {
    if (gbk::isLeadByte(s[i]) && i + 1 < n) {
        const unsigned char t = s[i + 1];
        if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
            return 2;
        }
    }
    return 1;
}

std::size_t CharCount(const unsigned char* s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; i += CharLen(s, i, n)) {
        ++count;
    }
    return count;
}

struct Text {
    const unsigned char* p;
    std::size_t n;
};

Text ArgText(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v); // first: it may convert the value
    const int n = sqlite3_value_bytes(v);
    return {p ? p : reinterpret_cast<const unsigned char*>(""), static_cast<std::size_t>(n)};
}

std::string_view ArgView(sqlite3_value* v) {
    const Text t = ArgText(v);
    return {reinterpret_cast<const char*>(t.p), t.n};
}

bool AnyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            return true;
        }
    }
    return false;
}

void ResultText(sqlite3_context* ctx, std::string_view s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void ResultError(sqlite3_context* ctx, const std::string& message) {
    sqlite3_result_error(ctx, message.data(), static_cast<int>(message.size()));
}

// ---------------------------------------------------------------------------------------------
// The Oracle functions.

// nvl(a, b): a unless it is NULL.
void FnNvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

// to_date(text[, format]) -> the stored form 'YYYY-MM-DD HH:MM:SS'. An empty text is NULL, as
// Oracle has it.
void FnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string_view text = TrimBlanks(ArgView(argv[0]));
    if (text.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string format(argc > 1 ? ArgView(argv[1]) : kOracleDateFormat);
    std::string error;
    const std::optional<CivilTime> t = OracleToDate(text, format, error);
    if (!t) {
        ResultError(ctx, error);
        return;
    }
    ResultText(ctx, FormatCivil(*t));
}

// to_char(date, format), to_char(number), to_char(text).
void FnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        if (type == SQLITE_INTEGER) {
            ResultText(ctx, std::to_string(sqlite3_value_int64(argv[0])));
        } else {
            ResultText(ctx, FloatToText(sqlite3_value_double(argv[0])));
        }
        return;
    }
    const std::string_view text = ArgView(argv[0]);
    if (argc == 1) {
        ResultText(ctx, text);
        return;
    }
    const std::optional<CivilTime> t = ParseDateText(text);
    if (!t) {
        ResultError(ctx, gbk::fromUtf8("to_char：“") + std::string(text) +
                             gbk::fromUtf8("”不是日期。请检查语句。"));
        return;
    }
    const std::string format(ArgView(argv[1]));
    ResultText(ctx, OracleToChar(*t, format));
}

// trunc(date[, 'dd'|'mm'|'yyyy']) -> the date at midnight (or the month's, the year's first
// day); trunc(number[, digits]) -> the number cut towards zero.
void FnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        if (std::optional<CivilTime> t = ParseDateText(ArgView(argv[0]))) {
            const std::string unit = argc > 1 ? UpperAscii(ArgView(argv[1])) : "DD";
            t->hour = t->minute = t->second = t->msec = 0;
            if (unit == "MM" || unit == "MON" || unit == "MONTH") {
                t->day = 1;
            } else if (unit == "YYYY" || unit == "YY" || unit == "YEAR") {
                t->day = 1;
                t->month = 1;
            } else if (unit != "DD" && unit != "DDD" && unit != "J") {
                ResultError(ctx, gbk::fromUtf8("trunc：单位“") + unit +
                                     gbk::fromUtf8("”不是 dd、mm 或 yyyy。请检查语句。"));
                return;
            }
            ResultText(ctx, FormatCivil(*t));
            return;
        }
    }
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        ResultError(ctx, gbk::fromUtf8("trunc：“") + std::string(ArgView(argv[0])) +
                             gbk::fromUtf8("”既不是日期也不是数字。请检查语句。"));
        return;
    }
    const int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (type == SQLITE_INTEGER && digits >= 0) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    const double scale = std::pow(10.0, digits);
    sqlite3_result_double(ctx, std::trunc(sqlite3_value_double(argv[0]) * scale) / scale);
}

// True when sub matches s at the character boundary i and ends on one.
bool MatchesAt(const unsigned char* s, std::size_t n, std::size_t i, const unsigned char* sub,
               std::size_t m) {
    if (n - i < m || std::memcmp(s + i, sub, m) != 0) {
        return false;
    }
    std::size_t j = i;
    while (j < i + m) {
        j += CharLen(s, j, n);
    }
    return j == i + m;
}

// instr(s, sub[, position[, occurrence]]): the character position of the occurrence-th match,
// searching forwards from position, or backwards from the end when it is negative; 0 when none.
void FnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const Text s = ArgText(argv[0]);
    const Text sub = ArgText(argv[1]);
    const sqlite3_int64 position = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    const sqlite3_int64 occurrence = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (occurrence < 1) {
        ResultError(ctx, gbk::fromUtf8("instr：第几次出现必须是 1 或更大。请检查语句。"));
        return;
    }
    if (position == 0 || sub.n == 0) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    if (position > 0) {
        sqlite3_int64 index = 1, found = 0;
        for (std::size_t i = 0; i < s.n; i += CharLen(s.p, i, s.n), ++index) {
            if (index >= position && MatchesAt(s.p, s.n, i, sub.p, sub.n) &&
                ++found == occurrence) {
                sqlite3_result_int64(ctx, index);
                return;
            }
        }
        sqlite3_result_int64(ctx, 0);
        return;
    }
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.n; i += CharLen(s.p, i, s.n)) {
        starts.push_back(i);
    }
    const sqlite3_int64 from = static_cast<sqlite3_int64>(starts.size()) + position; // 0-based
    sqlite3_int64 found = 0;
    for (sqlite3_int64 k =
             std::min<sqlite3_int64>(from, static_cast<sqlite3_int64>(starts.size()) - 1);
         k >= 0; --k) {
        if (MatchesAt(s.p, s.n, starts[static_cast<std::size_t>(k)], sub.p, sub.n) &&
            ++found == occurrence) {
            sqlite3_result_int64(ctx, k + 1);
            return;
        }
    }
    sqlite3_result_int64(ctx, 0);
}

// substr(s, position[, length]) in characters; position 0 counts as 1, a negative one from the
// end. A BLOB keeps SQLite's byte semantics.
void FnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool blob = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
    const Text s = ArgText(argv[0]);
    const sqlite3_int64 chars =
        blob ? static_cast<sqlite3_int64>(s.n) : static_cast<sqlite3_int64>(CharCount(s.p, s.n));
    sqlite3_int64 position = sqlite3_value_int64(argv[1]);
    if (position == 0) {
        position = 1;
    }
    if (position < 0) {
        position = chars + position + 1;
    }
    sqlite3_int64 length = argc > 2 ? sqlite3_value_int64(argv[2]) : chars;
    if (position < 1 || position > chars || length < 1) {
        ResultText(ctx, "");
        return;
    }
    length = std::min(length, chars - position + 1);
    std::size_t begin = 0, i = 0;
    sqlite3_int64 index = 1;
    for (; i < s.n && index < position; ++index) {
        i += blob ? 1 : CharLen(s.p, i, s.n);
    }
    begin = i;
    for (sqlite3_int64 k = 0; i < s.n && k < length; ++k) {
        i += blob ? 1 : CharLen(s.p, i, s.n);
    }
    if (blob) {
        sqlite3_result_blob(ctx, s.p + begin, static_cast<int>(i - begin), SQLITE_TRANSIENT);
    } else {
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(s.p + begin),
                            static_cast<int>(i - begin), SQLITE_TRANSIENT);
    }
}

// length(s) in characters.
void FnLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_BLOB:
        sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
        return;
    default: {
        const Text s = ArgText(argv[0]);
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(CharCount(s.p, s.n)));
    }
    }
}

// s LIKE pattern [ESCAPE e], case-sensitive, over whole GBK characters: "_" is one character,
// "%" any run of characters, and a match never begins or ends inside a character.
bool GbkLike(const unsigned char* p, std::size_t pn, const unsigned char* s, std::size_t sn,
             const unsigned char* esc, std::size_t escn) {
    std::size_t pi = 0, si = 0;
    std::size_t starP = std::string_view::npos, starS = 0;
    while (si < sn) {
        if (pi < pn) {
            std::size_t litAt = pi;
            bool literal = true;
            if (escn && pn - pi >= escn && std::memcmp(p + pi, esc, escn) == 0 && pi + escn < pn) {
                litAt = pi + escn;
            } else if (p[pi] == '%') {
                starP = ++pi;
                starS = si;
                continue;
            } else if (p[pi] == '_') {
                literal = false;
            }
            const std::size_t pl = CharLen(p, litAt, pn);
            const std::size_t sl = CharLen(s, si, sn);
            if (!literal) {
                ++pi;
                si += sl;
                continue;
            }
            if (pl == sl && std::memcmp(p + litAt, s + si, pl) == 0) {
                pi = litAt + pl;
                si += sl;
                continue;
            }
        }
        if (starP == std::string_view::npos) {
            return false;
        }
        starS += CharLen(s, starS, sn);
        si = starS;
        pi = starP;
    }
    while (pi < pn && p[pi] == '%') {
        ++pi;
    }
    return pi == pn;
}

void FnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite calls like(pattern, text[, escape]) for "text LIKE pattern".
    const Text pattern = ArgText(argv[0]);
    const Text text = ArgText(argv[1]);
    Text esc{nullptr, 0};
    if (argc > 2) {
        esc = ArgText(argv[2]);
        if (esc.n == 0 || CharLen(esc.p, 0, esc.n) != esc.n) {
            ResultError(ctx, gbk::fromUtf8("LIKE 的 ESCAPE 必须是一个字符。请检查语句。"));
            return;
        }
    }
    sqlite3_result_int(ctx, GbkLike(pattern.p, pattern.n, text.p, text.n, esc.p, esc.n) ? 1 : 0);
}

// The operating-system user of this process, for the record of changes: SQLite has no login of
// its own. The account's name, else its number.
void FnOsUser(sqlite3_context* ctx, int /*argc*/, sqlite3_value** /*argv*/) {
    const uid_t uid = ::geteuid();
    std::string name;
    if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name) {
        name = entry->pw_name;
    } else {
        name = std::to_string(uid);
    }
    sqlite3_result_text(ctx, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

} // namespace

int RegisterVelmoraDialect(sqlite3* db, std::string* error, std::string* statement) {
    struct Function {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function kFunctions[] = {
        {"nvl", 2, FnNvl},        {"to_date", 1, FnToDate}, {"to_date", 2, FnToDate},
        {"to_char", 1, FnToChar}, {"to_char", 2, FnToChar}, {"trunc", 1, FnTrunc},
        {"trunc", 2, FnTrunc},    {"instr", 2, FnInstr},    {"instr", 3, FnInstr},
        {"instr", 4, FnInstr},    {"substr", 2, FnSubstr},  {"substr", 3, FnSubstr},
        {"length", 1, FnLength},  {"like", 2, FnLike},      {"like", 3, FnLike},
    };
    for (const Function& f : kFunctions) {
        const int rc = sqlite3_create_function_v2(
            db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
            f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if (error) {
                *error = sqlite3_errmsg(db);
            }
            return rc;
        }
    }
    // Not deterministic, but harmless, so the record's triggers may call it.
    const int rc0 =
        sqlite3_create_function_v2(db, "velmora_os_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                   nullptr, FnOsUser, nullptr, nullptr, nullptr);
    if (rc0 != SQLITE_OK) {
        if (error) {
            *error = sqlite3_errmsg(db);
        }
        return rc0;
    }
    // Oracle's one-row table, per connection; a table (not a view) so DUMMY has a declared type.
    // (Temporary data stays in files: grouping a month of scans in memory is twice as slow.)
    static const char* const dual = "CREATE TEMP TABLE dual (DUMMY VARCHAR2(1));"
                                    "INSERT INTO temp.dual VALUES ('X');";
    char* message = nullptr;
    const int rc = sqlite3_exec(db, dual, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error) {
        *error = message ? message : sqlite3_errmsg(db);
    }
    if (rc != SQLITE_OK && statement) {
        *statement = dual;
    }
    sqlite3_free(message);
    return rc;
}

} // namespace db
