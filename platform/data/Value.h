#pragma once
// Field values, field definitions and data packets: the form in which rows travel between a
// dataset and a connection, and between two datasets.
#include "platform/rtl/DateTime.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftDateTime };

// Null, GBK text, integer, or a number (also a date-time's day count when the field is a date).
using TValue = std::variant<std::monostate, std::string, std::int64_t, double>;
inline bool IsNullValue(const TValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0; // bytes, for strings; 0 for other types
    bool operator==(const TFieldDef&) const = default;
};

using TRow = std::vector<TValue>;

struct TDataPacket {
    std::vector<TFieldDef> Fields;
    std::vector<TRow> Rows;
};

// The byte form of a packet (what a dataset's Data reads and takes). Decoding a malformed packet
// (truncated, wrong magic, bad counts, a value that does not suit its field) raises an Exception.
std::string EncodePacket(const TDataPacket& packet);
// The same for rows held elsewhere, without copying them into a packet.
std::string EncodePacket(const std::vector<TFieldDef>& fields,
                         const std::vector<const TRow*>& rows);
TDataPacket DecodePacket(std::string_view bytes);
// The same straight from and into a dataset's rows, with no TValue per value: rows by their index
// in the store.
class TRowStore;
std::string EncodePacket(const std::vector<TFieldDef>& fields, const TRowStore& store,
                         const std::vector<int>& rows);
void DecodePacket(std::string_view bytes, std::vector<TFieldDef>& fields, TRowStore& into);

// Conversions shared by fields, locates and filters.
// The shortest text that reads back as the same double: 12, 0.5, 3.25. For values sent on.
std::string FloatToText(double v);
// A number as people read it: 15 significant digits, so 31 * 0.06 shows as 1.86, not as the
// 1.8599999999999999 that the double holds.
std::string FloatToDisplayText(double v);
// A value as the text of a field of that type: null as "", a number as FloatToDisplayText, a
// date-time as DateTimeToStr.
std::string ValueToText(const TValue& v, TFieldType type);
// A value converted to what a field of that definition stores: text is parsed (an empty text is
// null, and so is a blank one for a non-string field), numbers become text for a string field,
// and a string is cut to the field's size in bytes. EConvertError when it cannot be converted.
TValue ConvertValue(const TValue& v, const TFieldDef& def);
// Order of two values: null first, numbers by value, text by bytes. <0, 0 or >0.
int CompareValues(const TValue& a, const TValue& b);
// What a value adds to a sum: an integer or float by value, a text that is wholly a number in C
// notation (blanks around it aside) by that number, anything else 0.
double SumNumberOf(const TValue& v);
