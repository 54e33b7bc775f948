/*
 * Converts between date-time doubles, calendar fields and text. A double is split into a day
 * number and the milliseconds of that day; the day number is then shifted to a count from 1970,
 * from which year, month and day are computed. Encoding takes the same path backwards. Parsing and
 * formatting both consult the one shared FormatSettings object. Invalid fields or unreadable text
 * raise EConvertError, except in TryStrToDateTime, which returns false.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31, the range every conversion accepts.
constexpr std::int64_t kMinDay = -693593;
constexpr std::int64_t kMaxDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 first to round down;
    // yoe then stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: for 30 December, (153 * 9 + 2) / 5 is 275, and 29 more make 304.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil. For -25569 the shifted count is 693899, so era is 4, doe 109511,
// yoe 299, doy 304 and mp 9, which gives 1899-12-30.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even on
    // the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

// The distance between the two day counts, -25569: day 0 of a TDateTime is 1899-12-30, day 0 of
// daysFromCivil is 1970-01-01.
const std::int64_t kEpochOffset = daysFromCivil(1899, 12, 30);

// The month test must come before DaysInAMonth, which throws on a bad month; this function has to
// answer false instead.
bool validDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInAMonth(year, month);
}

bool validTime(int hour, int min, int sec, int msec) {
    return hour >= 0 && hour < 24 && min >= 0 && min < 60 && sec >= 0 && sec < 60 && msec >= 0 &&
           msec < 1000;
}

// Expects a date that validDate accepts, since negative parts would wrap in the casts. 1900-01-01
// gives 2.
std::int64_t dayNumber(int year, int month, int day) {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
           kEpochOffset;
}

// A date-time split into its day number and the milliseconds of that day. Before the epoch the
// value is negative while its fraction still counts forward from midnight (-1.25 is 1899-12-29
// 06:00). The time is rounded to the nearest millisecond so that 10:00:00 never decodes as
// 09:59:59.999.
struct Split {
    std::int64_t day;
    std::int64_t ms;
};

Split split(TDateTime dt) {
    // NaN passes both range comparisons, so isfinite must reject it before the conversion to
    // integers. The extra day at each end admits times on the boundary dates, such as 2958465.75
    // for 9999-12-31 18:00.
    if (!std::isfinite(dt) || dt < static_cast<double>(kMinDay) - 1 ||
        dt > static_cast<double>(kMaxDay) + 1) {
        throw EConvertError(gbk::fromUtf8("日期时间值 ") + std::to_string(dt) +
                            gbk::fromUtf8(" 超出了公元 1 年到 9999 年的范围。请检查输入的日期。"));
    }
    double whole = 0;
    // modf cuts toward zero, so -1.25 gives day -1 and, from the absolute fraction, 21600000 ms,
    // which is 06:00.
    const double fraction = std::modf(dt, &whole);
    Split s{static_cast<std::int64_t>(whole), std::llround(std::fabs(fraction) * kMsPerDay)};
    // Rounding can produce a full day: 1.9999999999 gives 86400000 ms, which becomes day 2 at 0
    // ms, so decoding never sees hour 24.
    if (s.ms >= kMsPerDay) {
        s.ms -= kMsPerDay;
        s.day += dt < 0 ? -1 : 1;
    }
    return s;
}

// Joins what split took apart. On a negative day the time is subtracted, because there the
// fraction's size is the time of day.
TDateTime compose(std::int64_t day, std::int64_t ms) {
    const double time = static_cast<double>(ms) / kMsPerDay;
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

struct Fields {
    int year, month, day, hour, min, sec, msec;
};

// The one route from a double to calendar fields, shared by the Decode functions and
// FormatDateTime. For 2.75 it gives 1900-01-01 and, from 64800000 ms, 18:00.
Fields decode(TDateTime dt) {
    const Split s = split(dt);
    Fields f{};
    civilFromDays(s.day + kEpochOffset, f.year, f.month, f.day);
    f.hour = static_cast<int>(s.ms / 3600000);
    f.min = static_cast<int>(s.ms / 60000 % 60);
    f.sec = static_cast<int>(s.ms / 1000 % 60);
    f.msec = static_cast<int>(s.ms % 1000);
    return f;
}

// Width is a minimum: 7 at width 2 gives "07", while a longer number is kept whole.
std::string padded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads minDigits..maxDigits decimal digits at pos.
bool readNumber(const std::string& s, std::size_t& pos, int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (pos < s.size() && isDigit(s[pos])) {
        // One digit too many fails the whole read and is not left for the next field; the limit
        // also keeps value from overflowing.
        if (++count > maxDigits) {
            return false;
        }
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return count >= minDigits;
}

// Writes result only on success, so the caller's variable is unchanged when false comes back.
bool parseDateTime(const std::string& text, TDateTime& result) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    const std::string s = text.substr(begin, end - begin);
    const TFormatSettings& fs = FormatSettings();
    std::size_t pos = 0;

    // A two-digit year would need a century window; the module's texts always have four digits.
    int year = 0, month = 0, day = 0;
    if (!readNumber(s, pos, 3, 4, year) || pos >= s.size()) {
        return false;
    }
    // The first separator found is required again after the month, so "2024/2/1" is read and
    // "2024/2-1" is refused.
    const char sep = s[pos];
    if (sep != fs.DateSeparator && sep != '/') {
        return false;
    }
    ++pos;
    if (!readNumber(s, pos, 1, 2, month) || pos >= s.size() || s[pos] != sep) {
        return false;
    }
    ++pos;
    if (!readNumber(s, pos, 1, 2, day) || !validDate(year, month, day)) {
        return false;
    }

    int hour = 0, min = 0, sec = 0;
    // Trailing blanks are already trimmed, so anything left must be a blank followed by a complete
    // time; a date alone means midnight.
    if (pos < s.size()) {
        if (!isBlank(s[pos])) {
            return false;
        }
        while (pos < s.size() && isBlank(s[pos])) {
            ++pos;
        }
        if (!readNumber(s, pos, 1, 2, hour) || pos >= s.size() || s[pos] != fs.TimeSeparator) {
            return false;
        }
        ++pos;
        if (!readNumber(s, pos, 1, 2, min)) {
            return false;
        }
        // Seconds may be missing, but a separator after the minutes demands them: "10:30" is read,
        // "10:30:" is not.
        if (pos < s.size()) {
            if (s[pos] != fs.TimeSeparator) {
                return false;
            }
            ++pos;
            if (!readNumber(s, pos, 1, 2, sec) || pos != s.size()) {
                return false;
            }
        }
        // readNumber limits digits and not values, so this is what refuses 24:00 or 10:60.
        if (!validTime(hour, min, sec, 0)) {
            return false;
        }
    }
    result = compose(dayNumber(year, month, day), (hour * 3600LL + min * 60LL + sec) * 1000);
    return true;
}

} // namespace

// Returns a reference to the single instance, created on first use; a change made through it
// applies to later conversions everywhere.
TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!validDate(year, month, day)) {
        throw EConvertError(gbk::fromUtf8("无效的日期：") + std::to_string(year) +
                            gbk::fromUtf8(" 年 ") + std::to_string(month) + gbk::fromUtf8(" 月 ") +
                            std::to_string(day) + gbk::fromUtf8(" 日。请检查输入的日期。"));
    }
    return static_cast<double>(dayNumber(year, month, day));
}

// Returns a fraction of a day, at least 0 and below 1: 18:00 gives 0.75.
TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (!validTime(hour, min, sec, msec)) {
        throw EConvertError(gbk::fromUtf8("无效的时间：") + std::to_string(hour) + ":" +
                            std::to_string(min) + ":" + std::to_string(sec) + "." +
                            std::to_string(msec) + gbk::fromUtf8("。请检查输入的时间。"));
    }
    return static_cast<double>(((hour * 60LL + min) * 60 + sec) * 1000 + msec) / kMsPerDay;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    const Fields f = decode(dt);
    year = f.year;
    month = f.month;
    day = f.day;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    const Fields f = decode(dt);
    hour = f.hour;
    min = f.min;
    sec = f.sec;
    msec = f.msec;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, min, sec, msec);
    // For 1899-12-29 06:00 the date is -1 and the time 0.25. Adding them would give -0.75, which
    // decodes as 1899-12-30 18:00; subtracting gives the right -1.25.
    return date >= 0 ? date + time : date - time;
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
    const Fields f = decode(dt);
    year = f.year;
    month = f.month;
    day = f.day;
    hour = f.hour;
    min = f.min;
    sec = f.sec;
    msec = f.msec;
}

// Goes through split because floor would be wrong before the epoch: -1.25 belongs to day -1, not
// -2.
TDateTime DateOf(TDateTime dt) {
    return static_cast<double>(split(dt).day);
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Throws on a month outside 1 to 12 but does not check the year.
int DaysInAMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        throw EConvertError(gbk::fromUtf8("无效的月份：") + std::to_string(month) +
                            gbk::fromUtf8("。请把这条信息告诉管理员。"));
    }
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DaysInMonth(TDateTime dt) {
    const Fields f = decode(dt);
    return DaysInAMonth(f.year, f.month);
}

// Works on a running month number. For 2024-01-31 plus one month, total is 24289, which gives year
// 2024 and month 2, and the day drops from 31 to 29. Moving back afterwards gives 29 January, so
// the step cannot always be undone.
TDateTime IncMonth(TDateTime dt, int months) {
    const Split s = split(dt);
    int year = 0, month = 0, day = 0;
    civilFromDays(s.day + kEpochOffset, year, month, day);
    // Widened to 64 bits so that a very large shift reaches the range check below without
    // overflowing.
    const std::int64_t total = static_cast<std::int64_t>(year) * 12 + (month - 1) + months;
    // Rounds down for negative totals too, which keeps newMonth within 1 to 12.
    const std::int64_t newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    const int newMonth = static_cast<int>(total - newYear * 12) + 1;
    if (newYear < 1 || newYear > 9999) {
        throw EConvertError(
            gbk::fromUtf8("把日期移动 ") + std::to_string(months) +
            gbk::fromUtf8(" 个月后超出了公元 1 年到 9999 年的范围。请检查输入的日期。"));
    }
    const int y = static_cast<int>(newYear);
    const int d = std::min(day, DaysInAMonth(y, newMonth));
    return compose(dayNumber(y, newMonth, d), s.ms);
}

// Takes date and time from one clock reading; two readings could straddle midnight and be a day
// off.
TDateTime Now() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return compose(dayNumber(d.year(), d.month(), d.day()), t.msecsSinceStartOfDay());
}

TDateTime Date() {
    return DateOf(Now());
}

TDateTime StrToDateTime(const std::string& text) {
    TDateTime result = 0;
    if (!parseDateTime(text, result)) {
        throw EConvertError(gbk::fromUtf8("“") + text +
                            gbk::fromUtf8("”不是有效的日期时间。请按年-月-日 时:分:秒输入，例如 "
                                          "2024-02-01 00:00:00。"));
    }
    return result;
}

bool TryStrToDateTime(const std::string& text, TDateTime& result) {
    return parseDateTime(text, result);
}

std::string DateTimeToStr(TDateTime dt) {
    const TFormatSettings& fs = FormatSettings();
    // Tests the rounded milliseconds, so a value a tiny fraction away from midnight also prints as
    // a date alone.
    if (split(dt).ms == 0) {
        return FormatDateTime(fs.ShortDateFormat, dt);
    }
    return FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, dt);
}

std::string DateToStr(TDateTime dt) {
    return FormatDateTime(FormatSettings().ShortDateFormat, dt);
}

// Each pass of the loop handles one quoted text, separator, pattern run or plain character, and
// must move i forward. Letters are matched without regard to case.
std::string FormatDateTime(const std::string& format, TDateTime dt) {
    const Fields f = decode(dt);
    const TFormatSettings& fs = FormatSettings();
    std::string out;
    char lastLetter = 0; // "m" right after an "h" means minutes
    std::size_t i = 0;
    // Measures the run at i, up to max letters, without moving i; the loop adds n at its end.
    const auto runOf = [&](char lower, std::size_t max) {
        std::size_t n = 0;
        while (i + n < format.size() && n < max && gbk::toLowerAscii(format[i + n]) == lower) {
            ++n;
        }
        return n;
    };
    while (i < format.size()) {
        const char c = format[i];
        const char lower = gbk::toLowerAscii(c);
        // A two-byte character is text, even when its second byte looks like a letter.
        if (gbk::isLeadByte(static_cast<unsigned char>(c)) && i + 1 < format.size()) {
            out.append(format, i, 2);
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            // A quote that is never closed takes the rest of the format as text.
            const std::size_t stop = close == std::string::npos ? format.size() : close;
            out.append(format, i + 1, stop - i - 1);
            i = stop == format.size() ? stop : stop + 1;
            continue;
        }
        if (c == '/') {
            out.push_back(fs.DateSeparator);
            ++i;
            continue;
        }
        if (c == ':') {
            out.push_back(fs.TimeSeparator);
            ++i;
            continue;
        }
        char token = lower;
        // Separators and quoted text leave lastLetter alone, so in "hh:mm" the colon does not stop
        // mm from meaning minutes.
        if (token == 'm' && lastLetter == 'h') {
            token = 'n';
        }
        if (lower >= 'a' && lower <= 'z') {
            // Stores the letter as written, not the token, so after "hh:mm" a further m is the
            // month again.
            lastLetter = lower;
        }
        std::size_t n = 0;
        switch (token) {
        case 'y':
            n = runOf('y', format.size());
            // One or two letters give the year's last two digits, 24 for 2024; three or more give
            // at least four digits.
            out += n <= 2 ? padded(f.year % 100, 2) : padded(f.year, 4);
            break;
        case 'm':
            n = runOf('m', 2);
            out += padded(f.month, static_cast<int>(n));
            break;
        case 'd':
            n = runOf('d', 2);
            out += padded(f.day, static_cast<int>(n));
            break;
        case 'h':
            n = runOf('h', 2);
            out += padded(f.hour, static_cast<int>(n));
            break;
        case 'n':
            // Counts the letter actually written, which may be m. Counting n would then find
            // nothing, and i would never advance.
            n = runOf(lower, 2);
            out += padded(f.min, static_cast<int>(n));
            break;
        case 's':
            n = runOf('s', 2);
            out += padded(f.sec, static_cast<int>(n));
            break;
        case 'z':
            n = runOf('z', 3);
            // Fewer than three letters print the number unpadded: 7 ms is "7" with z and "007"
            // with zzz.
            out += n >= 3 ? padded(f.msec, 3) : std::to_string(f.msec);
            break;
        default:
            n = 1;
            out.push_back(c);
            break;
        }
        i += n;
    }
    return out;
}
