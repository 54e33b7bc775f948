#pragma once
// Dates as text: the stored form 'YYYY-MM-DD HH:MM:SS' of SQLite, and Oracle's to_date/to_char
// format models as the module's statements use them.
#include "platform/rtl/DateTime.h"
#include <optional>
#include <string>
#include <string_view>

namespace db {

struct CivilTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

// Days since 1899-12-30 with the time as the fraction, and back (rounded to the millisecond);
// EConvertError for a time that is not valid or lies outside the years 1 to 9999.
TDateTime CivilToDateTime(const CivilTime& t);
CivilTime DateTimeToCivil(TDateTime dt);
bool IsValidCivil(const CivilTime& t);

// 'YYYY-MM-DD HH:MM:SS', the stored form; milliseconds are rounded away.
std::string FormatDateText(TDateTime dt);
std::string FormatCivil(const CivilTime& t);
// Reads the stored form and its near relatives: 'YYYY-MM-DD', a 'T' in place of the blank,
// fractions of a second, numbers without leading zeros. nullopt when the text is not a date.
std::optional<CivilTime> ParseDateText(std::string_view text);

// Oracle's to_date with a format model of yyyy, mm, dd, hh24 (or hh), mi, ss and separators.
// Like Oracle it is lenient: any run of blanks and punctuation separates the numbers, numbers
// need no leading zeros, blanks around the text are ignored, and trailing elements may be left
// out ('2024-2-1' reads as midnight). Returns nullopt with a message in error when the text is
// not such a date or the format model has other elements.
std::optional<CivilTime> OracleToDate(std::string_view text, std::string_view format,
                                      std::string& error);
// Oracle's to_char for dates: yyyy, yy, mm, dd, hh24, hh, mi, ss; other characters copied.
std::string OracleToChar(const CivilTime& t, std::string_view format);

inline constexpr std::string_view kOracleDateFormat = "yyyy-mm-dd hh24:mi:ss";

} // namespace db
