/*
 * Checks date and time values stored as a double: whole days from 1899-12-30, with the time of day
 * as the fraction. Expected values are mostly built from separate parts by a small helper, then
 * compared with what encoding, parsing, formatting and month arithmetic return. Values before day
 * 0 get cases of their own, because there the fraction grows away from zero while the clock still
 * runs forward. Parsing and formatting share one settings object, so the test that changes its
 * separator puts the old settings back.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <array>
#include <cmath>

namespace {

// Adding the parts is right from day 0 onwards, and for earlier days only when the time is
// midnight, since a negative day needs its fraction subtracted.
TDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

TEST(DateTime, CountsDaysFromTheEpoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(EncodeTime(6, 0, 0), 0.25);

    // Every date, from year 1 to 9999, decodes as the calendar says.
    const QDate epoch(1899, 12, 30);
    // Mismatches are counted, so a broken conversion gives one failure instead of one per day
    // tried. The step of 7 takes one day a week, about 522,000 of them, starting at 0001-01-01,
    // which is day -693593.
    int wrong = 0;
    for (int day = -693593; day <= 2958465; day += 7) {
        const QDate expected = epoch.addDays(day);
        int y = 0, m = 0, d = 0;
        // The half day moves away from zero: noon of day -1 is -1.5, whereas -0.5 would be noon of
        // day 0.
        DecodeDate(day >= 0 ? day + 0.5 : day - 0.5, y, m, d); // noon of that day
        wrong += expected != QDate(y, m, d) || EncodeDate(y, m, d) != day;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(DateTime, DecodesTimesRoundedToTheMillisecond) {
    int h = 0, n = 0, s = 0, ms = 0;
    // 1e-10 of a day is about 9 microseconds, far less than half a millisecond, so rounding must
    // carry through seconds and minutes up to the hour.
    DecodeTime(at(2024, 2, 1, 10) - 1e-10, h, n, s, ms); // just under 10:00, not 09:59:59.999
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{10, 0, 0, 0}));
    DecodeTime(at(2024, 2, 1, 13, 45, 30, 250), h, n, s, ms);
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{13, 45, 30, 250}));
    // Just under midnight rounds into the next day.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 1) + 0.9999999999), "2024-02-02");

    // Before the epoch the fraction is still the time of day: -1.25 is 1899-12-29 06:00.
    EXPECT_EQ(DateTimeToStr(-1.25), "1899-12-29 06:00:00");
    // Between -1 and 1 the whole part is 0, so -0.5 and 0.5 both mean noon of 1899-12-30.
    EXPECT_EQ(DateTimeToStr(-0.5), "1899-12-30 12:00:00");
    // The time is cut off towards zero; rounding down would give -2, the day before.
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(DateOf(at(2024, 2, 1, 23, 59)), EncodeDate(2024, 2, 1));
}

TEST(DateTime, EncodesAndDecodesDateAndTimeAtOnce) {
    EXPECT_EQ(EncodeDateTime(2024, 2, 1, 13, 45, 30, 250), at(2024, 2, 1, 13, 45, 30, 250));
    // Plain addition would give -1 + 0.25 = -0.75, which reads as 18:00 on the 30th; the fraction
    // has to be subtracted from a negative day.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25); // the time counts forward
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{1899, 12, 29, 6, 0, 0, 0}));
    // This late in the range a double moves in steps of about 40 microseconds, so the sum is
    // slightly off and only rounding to the millisecond brings back 999.
    DecodeDateTime(at(9999, 12, 31, 23, 59, 59, 999), y, m, d, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{9999, 12, 31, 23, 59, 59, 999}));
    EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 2, 1, 0, 60, 0, 0), EConvertError);
    // The last valid day is 2958465, so this value lies far beyond year 9999 and is refused
    // instead of being decoded to a wrong year.
    EXPECT_THROW(DecodeDateTime(1e9, y, m, d, h, n, s, ms), EConvertError);
}

TEST(DateTime, RejectsInvalidEncodings) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    // Comparisons such as < and > are false for NaN, so a check that only looks for values below
    // or above the range would let it pass.
    EXPECT_THROW(DateTimeToStr(NAN), EConvertError);
}

struct Accepted {
    const char* text;
    int y, m, d, h, n, s;
};

TEST(DateTime, ReadsDateTimeTexts) {
    // Blanks and tabs may surround the text and separate date from time in any number. Month, day
    // and time parts may have one digit, and the time, or just its seconds, may be left out and
    // then counts as zero.
    const Accepted cases[] = {
        {"2024-2-01 00:00:00", 2024, 2, 1, 0, 0, 0},
        {"2024-2-29 23:59:59", 2024, 2, 29, 23, 59, 59},
        {"2024-02-01", 2024, 2, 1, 0, 0, 0},
        {"2024-02-01 ", 2024, 2, 1, 0, 0, 0}, // a date-only edit's text with its trailing blank
        {"  2024-1-5   7:08  ", 2024, 1, 5, 7, 8, 0},
        {"2024/12/31 1:2:3", 2024, 12, 31, 1, 2, 3},
        {"\t2000-02-29\t12:00:00", 2000, 2, 29, 12, 0, 0},
        {"0001-01-01", 1, 1, 1, 0, 0, 0},
        {"9999-12-31 23:59:59", 9999, 12, 31, 23, 59, 59},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        const TDateTime expected = at(c.y, c.m, c.d, c.h, c.n, c.s);
        EXPECT_EQ(StrToDateTime(c.text), expected);
        TDateTime result = 0;
        EXPECT_TRUE(TryStrToDateTime(c.text, result));
        EXPECT_EQ(result, expected);
    }
}

TEST(DateTime, RejectsTextsThatAreNoDateTime) {
    // Near misses of the accepted form: the year needs four digits, month and day take at most
    // two, both date separators must be the same, and a time needs at least hour and minute.
    // 24:00:00 is not taken as the next midnight.
    const char* cases[] = {
        "",
        "   ",
        "abc",
        "2024-02-30",
        "2023-02-29",
        "2024-13-01",
        "2024-00-10",
        "2024-01-00",
        "2024-01-01 25:00",
        "2024-01-01 24:00:00",
        "2024-01-01 12:60",
        "2024-01-01 12:00:60",
        "2024-01-01 12",
        "2024-01-01 12:",
        "2024-01-01 12:00:",
        "2024-01-01 12:00:00 x",
        "2024-01-01T12:00",
        "2024-01-01x",
        "2024-01/01",
        "2024--01",
        "2024-001-01",
        "24-01-01", // no century guessing
        "12:00",
        "-2024-01-01",
        "2024-01-01 -1:00",
        "\xB6\xFE\xA9\x96\xB6\xFE\xCB\xC4-01-01", // 二〇二四 in code page 936
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // An arbitrary value that must survive: a failed try leaves the caller's variable as it
        // was.
        TDateTime result = 123;
        EXPECT_FALSE(TryStrToDateTime(text, result));
        EXPECT_EQ(result, 123);
        try {
            StrToDateTime(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message holds code page 936 bytes while the literals here are UTF-8, so message
            // and input are converted before comparing. The input is quoted exactly as given,
            // blanks included.
            EXPECT_EQ(gbk::toUtf8(e.Message), "“" + gbk::toUtf8(text) +
                                                  "”不是有效的日期时间。请按年-月-日 时:分:秒输入，"
                                                  "例如 2024-02-01 00:00:00。");
        }
    }
}

TEST(DateTime, WritesTextsInTheLocaleForm) {
    EXPECT_EQ(DateTimeToStr(StrToDateTime("2024-2-1 8:5:3")), "2024-02-01 08:05:03");
    EXPECT_EQ(DateTimeToStr(at(2024, 2, 1)), "2024-02-01"); // midnight: no time
    EXPECT_EQ(DateTimeToStr(at(2024, 2, 1, 0, 0, 1)), "2024-02-01 00:00:01");
    EXPECT_EQ(DateToStr(at(2024, 2, 1, 13, 0)), "2024-02-01");

    // Text out and in again gives the same value, second-exact values across the range.
    for (TDateTime dt = EncodeDate(1, 1, 1); dt < EncodeDate(9999, 12, 31); dt += 3650.123) {
        // The text carries no fraction of a second, so the value is first rounded to whole
        // seconds; otherwise the round trip could not match.
        const TDateTime seconds = std::round(dt * 86400) / 86400;
        // The tolerance of 1e-9 days is under a tenth of a millisecond: it absorbs floating-point
        // error but not a lost second.
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(seconds)), seconds, 1e-9) << DateTimeToStr(dt);
    }
}

TEST(DateTime, FormatsPatterns) {
    // Month, day, hour, minute and second have one digit, so padded and unpadded patterns give
    // different results, and 45 milliseconds tell "zzz" (045) from "z" (45).
    const TDateTime dt = at(2024, 2, 5, 7, 8, 9, 45);
    // What "m" means depends on what came before: month at first, minutes after an hour. Text in
    // either kind of quotes is copied without them, and a quote left open runs to the end of the
    // format.
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-02-05 07:08:09"},
        {"yyyy-mm-dd hh:nn", "2024-02-05 07:08"},
        {"yyyy-m-d h:n:s", "2024-2-5 7:8:9"},
        {"yy/mm/dd", "24-02-05"},       // "/" is the locale's date separator
        {"YYYY/MM/DD ", "2024-02-05 "}, // letters in either case
        {"hh:mm", "07:08"},             // "m" after "h" is minutes
        {"mm/dd hh:mm:ss", "02-05 07:08:09"},
        {"ss.zzz|z", "09.045|45"},
        // 年, 月 and 日 in code page 936, quoted and not.
        {"yyyy\"\xC4\xEA\"m'\xD4\xC2'", "2024\xC4\xEA"
                                        "2\xD4\xC2"},
        {"yyyy\xC4\xEAm\xD4\xC2"
         "d\xC8\xD5",
         "2024\xC4\xEA"
         "2\xD4\xC2"
         "5\xC8\xD5"},
        {"\x81\x64\x81\x6D", "\x81\x64\x81\x6D"}, // second bytes "d" and "m" are not patterns
        {"'hh' hh", "hh 07"},
        {"\"open", "open"},
        {"", ""},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        EXPECT_EQ(FormatDateTime(format, dt), expected);
    }
}

TEST(DateTime, FollowsTheLocaleSeparators) {
    // A reference, not a copy: assigning to it changes what the formatting and parsing calls below
    // use.
    TFormatSettings& fs = FormatSettings();
    const TFormatSettings saved = fs;
    fs.DateSeparator = '.';
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd", at(2024, 2, 5)), "2024.02.05");
    EXPECT_EQ(StrToDateTime("2024.2.5"), at(2024, 2, 5));
    // "/" is accepted next to the configured separator, while "-" is refused once it is no longer
    // the configured one.
    EXPECT_EQ(StrToDateTime("2024/2/5"), at(2024, 2, 5));
    EXPECT_THROW(StrToDateTime("2024-2-5"), EConvertError);
    // Without this, later tests in the same process would fail on dates written with "-".
    fs = saved;
}

struct MonthCase {
    TDateTime from;
    int months;
    TDateTime expected;
};

TEST(DateTime, MovesByCalendarMonths) {
    // The day is kept where the target month has it, else lowered to that month's last day. Going
    // 13 months back from 2024-05-31 reaches April 2023, so 31 becomes 30. For the last case -1.25
    // becomes 30.25: the fraction changes sign with the day but stays 06:00.
    const MonthCase cases[] = {
        {at(2024, 3, 31), -1, at(2024, 2, 29)}, // leap year: clamped to the 29th
        {at(2023, 3, 31), -1, at(2023, 2, 28)},
        {at(2024, 1, 15), -1, at(2023, 12, 15)}, // across the year end
        {at(2023, 12, 31), 2, at(2024, 2, 29)},
        {at(2024, 1, 31), 1, at(2024, 2, 29)},
        {at(2024, 2, 29), 12, at(2025, 2, 28)},
        {at(2024, 5, 31), -13, at(2023, 4, 30)},
        {at(2000, 2, 29), -1200, at(1900, 2, 28)},
        {at(2024, 1, 31, 13, 45, 10), 1, at(2024, 2, 29, 13, 45, 10)}, // time kept
        {at(2024, 6, 10), 0, at(2024, 6, 10)},
        {-1.25, 1, at(1900, 1, 29, 6)}, // from before the epoch
    };
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(DateTimeToStr(c.from) + " by " + std::to_string(c.months));
        EXPECT_NEAR(IncMonth(c.from, c.months), c.expected, 1e-9);
    }
    // Without a count the move is one month forward.
    EXPECT_NEAR(IncMonth(at(2024, 1, 31)), at(2024, 2, 29), 1e-9);
    EXPECT_THROW(IncMonth(at(9999, 12, 1), 1), EConvertError);
}

TEST(DateTime, CountsDaysInMonths) {
    EXPECT_EQ(DaysInMonth(at(2024, 2, 10, 12)), 29);
    EXPECT_EQ(DaysInMonth(at(2023, 2, 1)), 28);
    // Century years are leap years only when divisible by 400, so 1900 has 28 days in February and
    // 2000 has 29.
    EXPECT_EQ(DaysInMonth(at(1900, 2, 1)), 28);
    EXPECT_EQ(DaysInMonth(at(2000, 2, 1)), 29);
    EXPECT_EQ(DaysInMonth(at(2024, 4, 30)), 30);
    EXPECT_EQ(DaysInMonth(at(2024, 12, 31)), 31);
    EXPECT_THROW(DaysInAMonth(2024, 13), EConvertError);
}

TEST(DateTime, ReadsTheLocalClock) {
    const QDateTime local = QDateTime::currentDateTime();
    const QDate d = local.date();
    const TDateTime expected =
        EncodeDate(d.year(), d.month(), d.day()) + local.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(Now(), expected, 60.0 / 86400); // within a minute, so UTC would show
    EXPECT_EQ(Date(), std::floor(Date()));
}

} // namespace
