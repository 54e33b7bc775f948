#pragma once
// Date-times as days since 1899-12-30 with the time as the fraction, as the module's data has them.
#include <string>

using TDateTime = double;

// The locale the module runs under: year-month-day with "-", 24-hour time "hh:nn:ss".
struct TFormatSettings {
    char DateSeparator = '-';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongTimeFormat = "hh:nn:ss";
};
TFormatSettings& FormatSettings();

TDateTime EncodeDate(int year, int month, int day);             // EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0); // EConvertError when invalid
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// Date and time at once, as EncodeDate plus EncodeTime (before 1899-12-30 the time still counts
// forward from midnight); EConvertError when invalid.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
TDateTime DateOf(TDateTime dt);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DaysInMonth(TDateTime dt);
// Moves by whole calendar months; a day past the end of the target month becomes its last day.
TDateTime IncMonth(TDateTime dt, int months = 1);

TDateTime Now();  // the local clock
TDateTime Date(); // today at 00:00:00

// Text in the locale's order (year-month-day, then an optional time h:n[:s]); numbers need no
// leading zeros ("2024-2-01 0:00:00"). Anything else raises EConvertError.
TDateTime StrToDateTime(const std::string& text);
bool TryStrToDateTime(const std::string& text, TDateTime& result);
// "yyyy-mm-dd hh:nn:ss"; the time is left out when it is midnight.
std::string DateTimeToStr(TDateTime dt);
std::string DateToStr(TDateTime dt);
// Patterns: yyyy yy m mm d dd h hh n nn s ss z zzz, "/" and ":" as the locale's separators,
// text in double or single quotes copied as it stands; other characters are copied.
std::string FormatDateTime(const std::string& format, TDateTime dt);
