#include "platform/data/Value.h"
#include "platform/text/Blanks.h"

#include "platform/rtl/Exception.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Byte form: magic, version, field count, fields (name, type, size), row count, then per value a
// tag byte and its payload. Integers are little-endian.
constexpr char kMagic[4] = {'V', 'D', 'P', 'K'};
constexpr std::uint8_t kVersion = 1;
enum Tag : std::uint8_t { tagNull = 0, tagString = 1, tagInteger = 2, tagFloat = 3 };

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v) {
        char b[4];
        for (int i = 0; i < 4; ++i) {
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        out_.append(b, 4);
    }
    void U64(std::uint64_t v) {
        char b[8];
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        out_.append(b, 8);
    }
    void Bytes(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }

private:
    std::string& out_;
};

[[noreturn]] void malformed(const std::string& why) {
    throw Exception("Malformed data packet: " + why);
}

class Reader {
public:
    explicit Reader(std::string_view in) : p_(in.data()), end_(in.data() + in.size()) {}
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    void Need(std::size_t n) const {
        if (Left() < n) {
            malformed("it ends too early");
        }
    }
    std::uint8_t U8() {
        Need(1);
        return static_cast<std::uint8_t>(*p_++);
    }
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(p_[i])) << (8 * i);
        }
        p_ += 4;
        return v;
    }
    std::uint64_t U64() {
        Need(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(p_[i])) << (8 * i);
        }
        p_ += 8;
        return v;
    }
    std::string Bytes() {
        std::uint32_t n = U32();
        Need(n);
        std::string s(p_, n);
        p_ += n;
        return s;
    }
    std::string_view Raw(std::size_t n) {
        Need(n);
        std::string_view s(p_, n);
        p_ += n;
        return s;
    }

private:
    const char* p_;
    const char* end_;
};

bool tagFits(std::uint8_t tag, TFieldType type) {
    switch (type) {
    case TFieldType::ftString:
        return tag == tagString;
    case TFieldType::ftInteger:
        return tag == tagInteger;
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime:
        return tag == tagFloat;
    case TFieldType::ftUnknown:
        return true;
    }
    return false;
}

std::int64_t textToInteger(const std::string& text) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        throw EConvertError("'" + text + "' is not a valid integer value");
    }
    return v;
}

double textToFloat(const std::string& text) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
        throw EConvertError("'" + text + "' is not a valid floating point value");
    }
    return v;
}

std::int64_t floatToInteger(double d) {
    double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) {
        throw EConvertError(FloatToText(d) + " is not a valid integer value");
    }
    return static_cast<std::int64_t>(r);
}

bool isBlank(const std::string& s) {
    return TrimBlanks(s).empty();
}

} // namespace

std::string EncodePacket(const TDataPacket& packet) {
    std::vector<const TRow*> rows;
    rows.reserve(packet.Rows.size());
    for (const TRow& row : packet.Rows) {
        rows.push_back(&row);
    }
    return EncodePacket(packet.Fields, rows);
}

std::string EncodePacket(const std::vector<TFieldDef>& fields,
                         const std::vector<const TRow*>& rows) {
    std::string out;
    out.reserve(64 + rows.size() * (fields.size() * 10 + 1));
    Writer w(out);
    out.append(kMagic, 4);
    w.U8(kVersion);
    w.U32(static_cast<std::uint32_t>(fields.size()));
    for (const TFieldDef& f : fields) {
        w.Bytes(f.Name);
        w.U8(static_cast<std::uint8_t>(f.DataType));
        w.U32(static_cast<std::uint32_t>(f.Size));
    }
    w.U64(rows.size());
    for (const TRow* row : rows) {
        if (row->size() != fields.size()) {
            throw Exception("Cannot encode a data packet: a row has " +
                            std::to_string(row->size()) + " values for " +
                            std::to_string(fields.size()) + " fields");
        }
        for (const TValue& v : *row) {
            switch (v.index()) {
            case 0:
                w.U8(tagNull);
                break;
            case 1:
                w.U8(tagString);
                w.Bytes(std::get<std::string>(v));
                break;
            case 2:
                w.U8(tagInteger);
                w.U64(static_cast<std::uint64_t>(std::get<std::int64_t>(v)));
                break;
            default: {
                w.U8(tagFloat);
                std::uint64_t bits = 0;
                double d = std::get<double>(v);
                std::memcpy(&bits, &d, sizeof bits);
                w.U64(bits);
            }
            }
        }
    }
    return out;
}

TDataPacket DecodePacket(std::string_view bytes) {
    Reader r(bytes);
    if (r.Left() < 5 || std::memcmp(r.Raw(4).data(), kMagic, 4) != 0) {
        malformed("it does not begin with the packet signature");
    }
    if (std::uint8_t version = r.U8(); version != kVersion) {
        malformed("unknown version " + std::to_string(version));
    }
    TDataPacket packet;
    std::uint32_t fieldCount = r.U32();
    // Each field needs at least 9 bytes; a larger count cannot be true.
    if (fieldCount > r.Left() / 9) {
        malformed("field count " + std::to_string(fieldCount) + " exceeds the packet");
    }
    packet.Fields.reserve(fieldCount);
    for (std::uint32_t i = 0; i < fieldCount; ++i) {
        TFieldDef f;
        f.Name = r.Bytes();
        std::uint8_t type = r.U8();
        if (type > static_cast<std::uint8_t>(TFieldType::ftDateTime)) {
            malformed("field '" + f.Name + "' has the unknown type " + std::to_string(type));
        }
        f.DataType = static_cast<TFieldType>(type);
        std::uint32_t size = r.U32();
        if (size > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
            malformed("field '" + f.Name + "' has the size " + std::to_string(size));
        }
        f.Size = static_cast<int>(size);
        packet.Fields.push_back(std::move(f));
    }
    std::uint64_t rowCount = r.U64();
    // Every value takes at least its tag byte.
    if ((fieldCount == 0 && rowCount > 0) || (fieldCount > 0 && rowCount > r.Left() / fieldCount)) {
        malformed("row count " + std::to_string(rowCount) + " exceeds the packet");
    }
    packet.Rows.resize(static_cast<std::size_t>(rowCount));
    for (TRow& row : packet.Rows) {
        row.resize(fieldCount);
        for (std::uint32_t i = 0; i < fieldCount; ++i) {
            std::uint8_t tag = r.U8();
            if (tag == tagNull) {
                continue;
            }
            if (!tagFits(tag, packet.Fields[i].DataType)) {
                malformed("a value of field '" + packet.Fields[i].Name + "' has the wrong type");
            }
            switch (tag) {
            case tagString:
                row[i] = r.Bytes();
                break;
            case tagInteger:
                row[i] = static_cast<std::int64_t>(r.U64());
                break;
            case tagFloat: {
                std::uint64_t bits = r.U64();
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                row[i] = d;
                break;
            }
            default:
                malformed("unknown value tag " + std::to_string(tag));
            }
        }
    }
    if (r.Left() != 0) {
        malformed(std::to_string(r.Left()) + " bytes follow the last row");
    }
    return packet;
}

std::string FloatToText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

std::string FloatToDisplayText(double v) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string ValueToText(const TValue& v, TFieldType type) {
    switch (v.index()) {
    case 0:
        return {};
    case 1:
        return std::get<std::string>(v);
    case 2:
        return std::to_string(std::get<std::int64_t>(v));
    default: {
        double d = std::get<double>(v);
        return type == TFieldType::ftDateTime ? DateTimeToStr(d) : FloatToDisplayText(d);
    }
    }
}

TValue ConvertValue(const TValue& v, const TFieldDef& def) {
    if (IsNullValue(v)) {
        return v;
    }
    const std::string* text = std::get_if<std::string>(&v);
    switch (def.DataType) {
    case TFieldType::ftString: {
        if (text && text->empty()) {
            return {}; // as in the database, an empty text is null
        }
        std::string s = text ? *text : ValueToText(v, TFieldType::ftFloat);
        if (def.Size > 0 && s.size() > static_cast<std::size_t>(def.Size)) {
            s.resize(static_cast<std::size_t>(def.Size));
        }
        return s;
    }
    case TFieldType::ftInteger:
        if (text) {
            if (isBlank(*text)) {
                return {};
            }
            return textToInteger(*text);
        }
        if (const double* d = std::get_if<double>(&v)) {
            return floatToInteger(*d);
        }
        return v;
    case TFieldType::ftFloat:
        if (text) {
            if (isBlank(*text)) {
                return {};
            }
            return textToFloat(*text);
        }
        if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
            return static_cast<double>(*i);
        }
        return v;
    case TFieldType::ftDateTime:
        if (text) {
            if (isBlank(*text)) {
                return {};
            }
            return StrToDateTime(*text);
        }
        if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
            return static_cast<double>(*i);
        }
        return v;
    case TFieldType::ftUnknown:
        return v;
    }
    return v;
}

int CompareValues(const TValue& a, const TValue& b) {
    std::size_t ia = a.index();
    std::size_t ib = b.index();
    if (ia == 0 || ib == 0) {
        return (ia == 0 ? 0 : 1) - (ib == 0 ? 0 : 1);
    }
    if (ia == 1 || ib == 1) {
        if (ia != ib) {
            return ia == 1 ? 1 : -1; // numbers before text
        }
        int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return (c > 0) - (c < 0);
    }
    if (ia == 2 && ib == 2) {
        std::int64_t x = std::get<std::int64_t>(a);
        std::int64_t y = std::get<std::int64_t>(b);
        return (x > y) - (x < y);
    }
    double x = ia == 2 ? static_cast<double>(std::get<std::int64_t>(a)) : std::get<double>(a);
    double y = ib == 2 ? static_cast<double>(std::get<std::int64_t>(b)) : std::get<double>(b);
    return (x > y) - (x < y);
}

double SumNumberOf(const TValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        // The whole text must be the number (blanks around it aside), in the C notation whatever
        // the locale.
        const char* first = s->data();
        const char* last = first + s->size();
        while (first < last && *first == ' ') {
            ++first;
        }
        while (last > first && last[-1] == ' ') {
            --last;
        }
        if (first < last && *first == '+') {
            ++first;
        }
        double x = 0;
        const auto res = std::from_chars(first, last, x);
        if (res.ec == std::errc() && res.ptr == last) {
            return x;
        }
    }
    return 0;
}
