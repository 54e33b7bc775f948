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
inline bool IsNullValue(const TValue& v) { return std::holds_alternative<std::monostate>(v); }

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
// raises an Exception.
std::string EncodePacket(const TDataPacket& packet);
TDataPacket DecodePacket(std::string_view bytes);
