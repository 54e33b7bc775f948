/*
 * Converts between date text, a broken-down calendar time and the fractional day number. CivilTime
 * is the hub: both parsers fill one field by field and let IsValidCivil decide at the end, so
 * impossible dates such as 30 February come back as nullopt rather than as an exception. The
 * formatters do no such check and print the fields as given. The Oracle pair walks a format model
 * from left to right, and no state is kept between calls.
 */
#include "platform/db/DateText.h"

#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace db {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Only s is folded to lower case, so word has to be given in lower case. The caller keeps at
// within s.size(), as the unsigned subtraction would wrap otherwise.
bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (gbk::toLowerAscii(s[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// Reads up to maxDigits digits at pos; false when there is none.
bool ReadNumber(std::string_view s, std::size_t& pos, int maxDigits, int& value) {
    // Stops after maxDigits even if more digits follow; they stay for the caller. That lets
    // "20240201" split into 2024, 02 and 01 under yyyymmdd, and the small limits keep value from
    // overflowing.
    int n = 0;
    value = 0;
    while (pos < s.size() && n < maxDigits && IsDigit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n > 0;
}

} // namespace

// Year and month are tested before the day, so DaysInAMonth is only asked about a month from 1 to
// 12.
bool IsValidCivil(const CivilTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInAMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.msec >= 0 && t.msec <= 999;
}

TDateTime CivilToDateTime(const CivilTime& t) {
    return EncodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.msec);
}

CivilTime DateTimeToCivil(TDateTime dt) {
    CivilTime t;
    DecodeDateTime(dt, t.year, t.month, t.day, t.hour, t.minute, t.second, t.msec);
    return t;
}

// Drops the milliseconds without rounding; FormatDateText rounds before it calls this.
std::string FormatCivil(const CivilTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string FormatDateText(TDateTime dt) {
    CivilTime t = DateTimeToCivil(dt);
    // The extra second is added to the day number, not to t.second, so that it carries through
    // minute, hour and date: 2024-02-29 23:59:59.600 becomes 2024-03-01 00:00:00.
    if (t.msec >= 500) {
        t.msec = 0;
        t = DateTimeToCivil(CivilToDateTime(t) + (dt >= 0 ? 1.0 : -1.0) / 86400.0);
    }
    return FormatCivil(t);
}

std::optional<CivilTime> ParseDateText(std::string_view s) {
    CivilTime t;
    // The stored form itself, as every row of a scan table has it: read without any search.
    if (s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' &&
        s[16] == ':') {
        // Gives -1 unless both characters are digits; IsValidCivil then rejects the field.
        auto two = [&](std::size_t at) {
            return IsDigit(s[at]) && IsDigit(s[at + 1]) ? (s[at] - '0') * 10 + (s[at + 1] - '0')
                                                        : -1;
        };
        const int hi = two(0), lo = two(2);
        // The halves are tested before they are joined, because a bad second half could pass as a
        // year: "20x4" would give 20 * 100 - 1 = 1999.
        t.year = hi < 0 || lo < 0 ? -1 : hi * 100 + lo;
        t.month = two(5);
        t.day = two(8);
        t.hour = two(11);
        t.minute = two(14);
        t.second = two(17);
        if (IsValidCivil(t)) {
            return t;
        }
        return std::nullopt;
    }
    std::size_t pos = 0;
    auto expect = [&](char c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    if (!ReadNumber(s, pos, 4, t.year) || !expect('-') || !ReadNumber(s, pos, 2, t.month) ||
        !expect('-') || !ReadNumber(s, pos, 2, t.day)) {
        return std::nullopt;
    }
    // A date alone leaves the time at CivilTime's default of midnight. Once a blank or 'T'
    // follows, hour and minute are required, while seconds and fraction stay optional.
    if (pos < s.size()) {
        if (!expect(' ') && !expect('T')) {
            return std::nullopt;
        }
        if (!ReadNumber(s, pos, 2, t.hour) || !expect(':') || !ReadNumber(s, pos, 2, t.minute)) {
            return std::nullopt;
        }
        if (expect(':')) {
            if (!ReadNumber(s, pos, 2, t.second)) {
                return std::nullopt;
            }
            if (expect('.')) {
                // Keeps three digits and skips the rest, so ".1239" gives 123. Shorter fractions
                // are scaled up: ".5" goes 5, 50, 500.
                int digits = 0, frac = 0;
                while (pos < s.size() && IsDigit(s[pos])) {
                    if (digits < 3) {
                        frac = frac * 10 + (s[pos] - '0');
                        ++digits;
                    }
                    ++pos;
                }
                while (digits++ < 3) {
                    frac *= 10;
                }
                t.msec = frac;
            }
        }
        if (pos != s.size()) {
            return std::nullopt;
        }
    }
    if (!IsValidCivil(t)) {
        return std::nullopt;
    }
    return t;
}

std::optional<CivilTime> OracleToDate(std::string_view text, std::string_view format,
                                      std::string& error) {
    // The order matters: everything from Hour on counts as time and may be missing from the text.
    enum Element { Year, Month, Day, Hour, Minute, Second };
    struct Item {
        Element element;
        int digits;
    };
    // Longer models first: "hh24" before "hh".
    static constexpr struct {
        std::string_view model;
        Element element;
        int digits;
    } kModels[] = {{"yyyy", Year, 4}, {"mm", Month, 2},  {"dd", Day, 2},   {"hh24", Hour, 2},
                   {"hh", Hour, 2},   {"mi", Minute, 2}, {"ss", Second, 2}};
    std::vector<Item> items;
    for (std::size_t i = 0; i < format.size();) {
        const auto* model =
            std::find_if(std::begin(kModels), std::end(kModels),
                         [&](const auto& m) { return StartsWithNoCase(format, i, m.model); });
        if (model != std::end(kModels)) {
            items.push_back({model->element, model->digits});
            i += model->model.size();
        } else if (IsLetter(format[i]) || IsDigit(format[i])) {
            error = "to_date: the format model '" + std::string(format) +
                    "' has elements other than yyyy, mm, dd, hh24, mi and ss";
            return std::nullopt;
        } else {
            ++i; // separators in the model match any separators in the text
        }
    }
    auto fail = [&]() -> std::optional<CivilTime> {
        error = "to_date: '" + std::string(text) + "' is not a date of the form '" +
                std::string(format) + "'";
        return std::nullopt;
    };
    // Bytes from 0x80 up are no separators, so a GBK character in the text stops the scan and
    // leads to an error.
    auto isSeparator = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0 && u < 0x80 && !IsDigit(c) && !IsLetter(c);
    };

    CivilTime t;
    // Clears the 1899-12-30 default, so a format without year, month or day fails validation
    // instead of yielding a made-up date.
    t.year = t.month = t.day = 0;
    std::size_t pos = 0;
    for (const Item& item : items) {
        // The run may be empty or of other characters than the model has: "2024/2/1" reads under
        // yyyy-mm-dd.
        while (pos < text.size() && isSeparator(text[pos])) {
            ++pos;
        }
        if (pos == text.size() && item.element >= Hour) {
            break; // the time may be left out
        }
        int v = 0;
        if (!ReadNumber(text, pos, item.digits, v)) {
            return fail();
        }
        switch (item.element) {
        case Year:
            t.year = v;
            break;
        case Month:
            t.month = v;
            break;
        case Day:
            t.day = v;
            break;
        case Hour:
            t.hour = v;
            break;
        case Minute:
            t.minute = v;
            break;
        case Second:
            t.second = v;
            break;
        }
    }
    // After the last element only blanks may follow; leftover digits or punctuation fail.
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    if (pos != text.size() || !IsValidCivil(t)) {
        return fail();
    }
    return t;
}

std::string OracleToChar(const CivilTime& t, std::string_view format) {
    std::string out;
    char buf[8];
    auto put = [&](const char* fmt, int v) {
        std::snprintf(buf, sizeof buf, fmt, v);
        out += buf;
    };
    // Longer models are tested first, or "yyyy" would print as two "yy" and "hh24" as a 12-hour
    // value followed by "24".
    for (std::size_t i = 0; i < format.size();) {
        if (StartsWithNoCase(format, i, "yyyy")) {
            put("%04d", t.year);
            i += 4;
        } else if (StartsWithNoCase(format, i, "yy")) {
            put("%02d", t.year % 100);
            i += 2;
        } else if (StartsWithNoCase(format, i, "mm")) {
            put("%02d", t.month);
            i += 2;
        } else if (StartsWithNoCase(format, i, "dd")) {
            put("%02d", t.day);
            i += 2;
        } else if (StartsWithNoCase(format, i, "hh24")) {
            put("%02d", t.hour);
            i += 4;
        } else if (StartsWithNoCase(format, i, "hh")) {
            // 12-hour clock without a zero hour: 0 and 12 print as 12, 13 as 01.
            put("%02d", t.hour % 12 == 0 ? 12 : t.hour % 12);
            i += 2;
        } else if (StartsWithNoCase(format, i, "mi")) {
            put("%02d", t.minute);
            i += 2;
        } else if (StartsWithNoCase(format, i, "ss")) {
            put("%02d", t.second);
            i += 2;
        } else if (format[i] == '"') {
            // Quoted text is copied without its quotes, so letters in it aren't taken for models.
            // Without a closing quote, the rest of the format is copied.
            const std::size_t end = format.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? format.size() : end;
            out.append(format.substr(i + 1, stop - i - 1));
            i = stop == format.size() ? stop : stop + 1;
        } else {
            out += format[i++];
        }
    }
    return out;
}

} // namespace db
