/*
 * Turns rows of typed values into a byte packet and back, and converts, compares and formats
 * single values. Encoding starts with encodeHeader and appends the values through a Writer on the
 * same string, whether the rows come as TRow objects or from a column store. Decoding has one
 * parser, decodePacket, which checks the bytes as it goes and hands each value to a sink:
 * PacketRows builds TRow objects, StoreRows appends to a TRowStore. The value functions at the end
 * stand apart from the packet code and keep no state between calls.
 */
#include "platform/data/Value.h"
#include "platform/data/RowStore.h"
#include "platform/text/Blanks.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Byte form: magic, version, field count, fields (name, type, size), row count, then per value a
// tag byte and its payload. Integers are little-endian.
constexpr char kMagic[4] = {'V', 'D', 'P', 'K'};
// decodePacket accepts this version alone, so a change to the layout needs a new number here and a
// reader that knows both.
constexpr std::uint8_t kVersion = 1;
// These numbers are part of the byte form, so renumbering them makes existing packets unreadable.
// tagFloat must stay the highest, since decodePacket takes any larger tag as unknown.
enum Tag : std::uint8_t { tagNull = 0, tagString = 1, tagInteger = 2, tagFloat = 3 };

// Appends to a string owned by the caller, which must outlive the writer. Nothing is buffered
// here, so the string is complete after each call.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v) { Unsigned(v); }
    void U64(std::uint64_t v) { Unsigned(v); }
    void Bytes(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }

private:
    // Shifting the bytes out lowest first gives the same packet on any host byte order: 0x0102 as
    // 32 bits becomes 02 01 00 00.
    template <typename T> void Unsigned(T v) {
        char b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        out_.append(b, sizeof(T));
    }

    std::string& out_;
};

// The reason is joined on as it stands, so callers convert it to GBK first.
[[noreturn]] void malformed(const std::string& why) {
    throw Exception(gbk::fromUtf8("数据包已损坏，无法读取：") + why +
                    gbk::fromUtf8("。请把这条信息告诉管理员。"));
}

// Walks a byte range it doesn't own, so the bytes must outlive the reader and each view Raw
// returns. Every read goes through Need before touching memory, and a short input ends in an
// exception.
class Reader {
public:
    explicit Reader(std::string_view in) : p_(in.data()), end_(in.data() + in.size()) {}
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    // Compares sizes instead of advancing the pointer, so a huge n from a damaged length can't
    // overflow.
    void Need(std::size_t n) const {
        if (Left() < n) {
            malformed(gbk::fromUtf8("数据不完整"));
        }
    }
    std::uint8_t U8() {
        Need(1);
        return static_cast<std::uint8_t>(*p_++);
    }
    std::uint32_t U32() { return Unsigned<std::uint32_t>(); }
    std::uint64_t U64() { return Unsigned<std::uint64_t>(); }
    // The length is checked against what is left before the string is built, so a false length
    // allocates nothing.
    std::string Bytes() {
        std::uint32_t n = U32();
        Need(n);
        std::string s(p_, n);
        p_ += n;
        return s;
    }
    // Copies nothing: the view points into the input and advances past it.
    std::string_view Raw(std::size_t n) {
        Need(n);
        std::string_view s(p_, n);
        p_ += n;
        return s;
    }

private:
    template <typename T> T Unsigned() {
        Need(sizeof(T));
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            // The step through uint8_t matters where char is signed: byte 0xFF would otherwise
            // extend to all ones and spoil the higher bytes. Widening to T before the shift lets
            // the last byte of a 64-bit value move by 56 bits.
            v |= static_cast<T>(static_cast<std::uint8_t>(p_[i])) << (8 * i);
        }
        p_ += sizeof(T);
        return v;
    }

    const char* p_;
    const char* end_;
};

// Whether a non-null tag may stand in a field of this type; decodePacket lets null through before
// asking. A date is held as a float, and a field of unknown type takes any tag, even an undefined
// one, which the caller refuses separately.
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

// from_chars accepts no leading plus or blanks, so both are removed first: " +42 " gives 42. It
// must also stop exactly at the end, so "12a" throws, as does a number beyond 64 bits.
std::int64_t textToInteger(const std::string& text) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        throw EConvertError(gbk::fromUtf8("“") + text +
                            gbk::fromUtf8("”不是有效的整数：请输入整数。"));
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
    // from_chars also reads "inf" and "nan"; the isfinite test turns them away.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
        throw EConvertError(gbk::fromUtf8("“") + text +
                            gbk::fromUtf8("”不是有效的数字：请输入数字。"));
    }
    return v;
}

std::int64_t floatToInteger(double d) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(d);
    // The limit lies a little inside the 64-bit range (about 9.223e18), because casting a double
    // outside that range is undefined. NaN and infinity fail the isfinite test.
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) {
        throw EConvertError(FloatToText(d) + gbk::fromUtf8(" 不是有效的整数：请输入整数。"));
    }
    return static_cast<std::int64_t>(r);
}

bool isBlank(const std::string& s) {
    return TrimBlanks(s).empty();
}

} // namespace

// Passes pointers to the packet's rows on, so no row is copied.
std::string EncodePacket(const TDataPacket& packet) {
    std::vector<const TRow*> rows;
    rows.reserve(packet.Rows.size());
    for (const TRow& row : packet.Rows) {
        rows.push_back(&row);
    }
    return EncodePacket(packet.Fields, rows);
}

namespace {

// Writes everything up to and including the row count; the caller must then append exactly that
// many rows, each with one value per field. The reserve is a guess of 10 bytes a value, so 1000
// rows of 2 fields reserve 21064 bytes; longer texts just make the string grow.
std::string encodeHeader(const std::vector<TFieldDef>& fields, std::size_t rows) {
    std::string out;
    out.reserve(64 + rows * (fields.size() * 10 + 1));
    Writer w(out);
    out.append(kMagic, 4);
    w.U8(kVersion);
    w.U32(static_cast<std::uint32_t>(fields.size()));
    for (const TFieldDef& f : fields) {
        w.Bytes(f.Name);
        w.U8(static_cast<std::uint8_t>(f.DataType));
        w.U32(static_cast<std::uint32_t>(f.Size));
    }
    w.U64(rows);
    return out;
}

void encodeFloat(Writer& w, double d) {
    w.U8(tagFloat);
    std::uint64_t bits = 0;
    // Copies the bit pattern, so the value comes back exactly, with no rounding through text.
    std::memcpy(&bits, &d, sizeof bits);
    w.U64(bits);
}

void encodeValue(Writer& w, const TValue& v) {
    // The cases follow the order of the alternatives in TValue: null, text, integer, float.
    // Reordering the variant would break this switch and the others on index().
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
    default:
        encodeFloat(w, std::get<double>(v));
    }
}

} // namespace

std::string EncodePacket(const std::vector<TFieldDef>& fields,
                         const std::vector<const TRow*>& rows) {
    std::string out = encodeHeader(fields, rows.size());
    Writer w(out);
    for (const TRow* row : rows) {
        // The packet holds no width per row, so a short or long row would shift every later value
        // into the wrong field.
        if (row->size() != fields.size()) {
            throw Exception(gbk::fromUtf8("无法写出数据包：有一行有 ") +
                            std::to_string(row->size()) + gbk::fromUtf8(" 个值，字段有 ") +
                            std::to_string(fields.size()) +
                            gbk::fromUtf8(" 个。请把这条信息告诉管理员。"));
        }
        for (const TValue& v : *row) {
            encodeValue(w, v);
        }
    }
    return out;
}

// Writes the store's rows in the order of the given indexes, so a sorted or filtered list needs no
// rows moved. The header describes fields while the loop follows the store's columns, so both must
// agree in number and order.
std::string EncodePacket(const std::vector<TFieldDef>& fields, const TRowStore& store,
                         const std::vector<int>& rows) {
    std::string out = encodeHeader(fields, rows.size());
    Writer w(out);
    for (int index : rows) {
        const auto r = static_cast<std::size_t>(index);
        for (std::size_t c = 0; c < store.Columns(); ++c) {
            const TRowStore::Column& col = store.At(c);
            switch (col.kind) {
            case TRowStore::Kind::Integer:
                if (col.IsNull(r)) {
                    w.U8(tagNull);
                } else {
                    w.U8(tagInteger);
                    w.U64(static_cast<std::uint64_t>(col.ints[r]));
                }
                break;
            case TRowStore::Kind::Float:
                if (col.IsNull(r)) {
                    w.U8(tagNull);
                } else {
                    encodeFloat(w, col.floats[r]);
                }
                break;
            case TRowStore::Kind::Text:
                // Id 0 is null and has no text; Text would read before the start of its offsets
                // for it.
                if (col.ids[r] == 0) {
                    w.U8(tagNull);
                } else {
                    w.U8(tagString);
                    w.Bytes(col.texts.Text(col.ids[r]));
                }
                break;
            case TRowStore::Kind::Any:
                encodeValue(w, col.any[r]);
                break;
            }
        }
    }
    return out;
}

namespace {

// Reads a packet's fields and rows; rows.Value(field, tag, reader) takes each value (its tag
// checked against the field), rows.EndRow() closes each row.
template <class Rows>
void decodePacket(std::string_view bytes, std::vector<TFieldDef>& fields, Rows& rows) {
    // Any damage throws from the middle of the work, so whatever the sink and fields hold by then
    // is incomplete.
    Reader r(bytes);
    // Five bytes cover the mark and the version. The length is tested first so that a shorter
    // input is reported as not being a packet.
    if (r.Left() < 5 || std::memcmp(r.Raw(4).data(), kMagic, 4) != 0) {
        malformed(gbk::fromUtf8("开头不是数据包的标记"));
    }
    if (std::uint8_t version = r.U8(); version != kVersion) {
        malformed(gbk::fromUtf8("未知的版本 ") + std::to_string(version));
    }
    std::uint32_t fieldCount = r.U32();
    // Each field needs at least 9 bytes; a larger count cannot be true.
    if (fieldCount > r.Left() / 9) {
        malformed(gbk::fromUtf8("字段数 ") + std::to_string(fieldCount) +
                  gbk::fromUtf8(" 超出了数据包"));
    }
    fields.clear();
    fields.reserve(fieldCount);
    for (std::uint32_t i = 0; i < fieldCount; ++i) {
        TFieldDef f;
        f.Name = r.Bytes();
        std::uint8_t type = r.U8();
        // ftDateTime serves as the last known type, so a type added after it is refused until this
        // limit moves.
        if (type > static_cast<std::uint8_t>(TFieldType::ftDateTime)) {
            malformed(gbk::fromUtf8("字段“") + f.Name + gbk::fromUtf8("”的类型 ") +
                      std::to_string(type) + gbk::fromUtf8(" 未知"));
        }
        f.DataType = static_cast<TFieldType>(type);
        std::uint32_t size = r.U32();
        if (size > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
            malformed(gbk::fromUtf8("字段“") + f.Name + gbk::fromUtf8("”的长度 ") +
                      std::to_string(size) + gbk::fromUtf8(" 无效"));
        }
        f.Size = static_cast<int>(size);
        fields.push_back(std::move(f));
    }
    std::uint64_t rowCount = r.U64();
    // Every value takes at least its tag byte.
    if ((fieldCount == 0 && rowCount > 0) || (fieldCount > 0 && rowCount > r.Left() / fieldCount)) {
        malformed(gbk::fromUtf8("行数 ") + std::to_string(rowCount) +
                  gbk::fromUtf8(" 超出了数据包"));
    }
    // Begin runs once, after the row count has been held against the bytes left, so a sink may
    // reserve that many rows. With 20 bytes left and 3 fields, at most 6 rows pass; dividing also
    // avoids the overflow that multiplying the counts could cause.
    rows.Begin(fields, static_cast<std::size_t>(rowCount));
    for (std::uint64_t row = 0; row < rowCount; ++row) {
        for (std::uint32_t i = 0; i < fieldCount; ++i) {
            std::uint8_t tag = r.U8();
            if (tag != tagNull && !tagFits(tag, fields[i].DataType)) {
                malformed(gbk::fromUtf8("字段“") + fields[i].Name +
                          gbk::fromUtf8("”有一个值类型不对"));
            }
            // Reached with a bad tag only for a field of unknown type, since tagFits refuses it
            // for the others.
            if (tag > tagFloat) {
                malformed(gbk::fromUtf8("未知的值标记 ") + std::to_string(tag));
            }
            rows.Value(i, tag, r);
        }
        rows.EndRow();
    }
    // The packet must fill the input exactly; leftover bytes mean the counts and the data
    // disagree.
    if (r.Left() != 0) {
        malformed(gbk::fromUtf8("最后一行后面多出 ") + std::to_string(r.Left()) +
                  gbk::fromUtf8(" 个字节"));
    }
}

double floatOf(std::uint64_t bits) {
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Keeps one row open at the back for Value to fill. Begin opens the first and EndRow the next, so
// one empty row is left over after the last, or when there are none; Finish must be called to drop
// it.
struct PacketRows {
    std::vector<TRow>& rows;
    std::size_t width = 0;
    void Begin(const std::vector<TFieldDef>& fields, std::size_t count) {
        width = fields.size();
        rows.reserve(count);
        rows.emplace_back(width);
    }
    void Value(std::uint32_t i, std::uint8_t tag, Reader& r) {
        TValue& v = rows.back()[i];
        switch (tag) {
        case tagString:
            v = r.Bytes();
            break;
        case tagInteger:
            v = static_cast<std::int64_t>(r.U64());
            break;
        case tagFloat:
            v = floatOf(r.U64());
            break;
        default:
            // The row was created with null values, so a null needs no write.
            break;
        }
    }
    void EndRow() { rows.emplace_back(width); }
    void Finish() { rows.pop_back(); }
};

// Follows the store's rule for appending by row: decodePacket gives every column one value, null
// included, and then ends the row.
struct StoreRows {
    TRowStore& store;
    void Begin(const std::vector<TFieldDef>& fields, std::size_t count) {
        store.Reset(fields);
        store.Reserve(count);
    }
    void Value(std::uint32_t i, std::uint8_t tag, Reader& r) {
        switch (tag) {
        case tagString:
            // The text goes to the store as a view into the packet, which spares a temporary
            // string per value.
            store.AppendText(i, r.Raw(r.U32()));
            break;
        case tagInteger:
            store.AppendInteger(i, static_cast<std::int64_t>(r.U64()));
            break;
        case tagFloat:
            store.AppendFloat(i, floatOf(r.U64()));
            break;
        default:
            store.AppendNull(i);
            break;
        }
    }
    void EndRow() { store.EndRow(); }
};

} // namespace

// Replaces what fields and the store held. If the packet proves damaged, both may be left partly
// filled, so the caller should not use them after an exception.
void DecodePacket(std::string_view bytes, std::vector<TFieldDef>& fields, TRowStore& into) {
    StoreRows rows{into};
    decodePacket(bytes, fields, rows);
    into.Shrink();
}

TDataPacket DecodePacket(std::string_view bytes) {
    TDataPacket packet;
    PacketRows rows{packet.Rows};
    decodePacket(bytes, packet.Fields, rows);
    rows.Finish();
    return packet;
}

// The shortest text that reads back as the same double, so 0.1 gives "0.1". It needs far fewer
// than 64 characters, which is why the error code is ignored.
std::string FloatToText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

// Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3, where FloatToText gives
// 0.30000000000000004. The result may therefore not read back as the same number.
std::string FloatToDisplayText(double v) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Null gives an empty text. The type matters only for a double, which may be a date or a plain
// number.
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

// Null stays null for every type. Text that can't be read as the field's number throws instead of
// becoming null; only blank text does that.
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
        // The type the value came from isn't known here, so a double is written as a number, even
        // if it was a date.
        std::string s = text ? *text : ValueToText(v, TFieldType::ftFloat);
        // Size counts bytes, and longer text is cut without an error: with Size 4, "abcdef"
        // becomes "abcd". A Size of 0 means no limit.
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
    case TFieldType::ftDateTime:
        if (text) {
            if (isBlank(*text)) {
                return {};
            }
            return def.DataType == TFieldType::ftFloat ? textToFloat(*text) : StrToDateTime(*text);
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

// Returns -1, 0 or 1, with null first, then numbers, then text by bytes. TRowStore::Compare
// promises the same order and the sort codes in RowOrder.cpp reproduce it, so a change here must
// be made there too.
int CompareValues(const TValue& a, const TValue& b) {
    std::size_t ia = a.index();
    std::size_t ib = b.index();
    if (ia == 0 || ib == 0) {
        // Two nulls are equal, and null against 5 gives 0 - 1 = -1.
        return (ia == 0 ? 0 : 1) - (ib == 0 ? 0 : 1);
    }
    if (ia == 1 || ib == 1) {
        if (ia != ib) {
            return ia == 1 ? 1 : -1; // numbers before text
        }
        int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return (c > 0) - (c < 0);
    }
    // Two integers are compared as they are, because a double can't tell 9007199254740993 from
    // 9007199254740992.
    if (ia == 2 && ib == 2) {
        std::int64_t x = std::get<std::int64_t>(a);
        std::int64_t y = std::get<std::int64_t>(b);
        return (x > y) - (x < y);
    }
    double x = ia == 2 ? static_cast<double>(std::get<std::int64_t>(a)) : std::get<double>(a);
    double y = ib == 2 ? static_cast<double>(std::get<std::int64_t>(b)) : std::get<double>(b);
    return (x > y) - (x < y);
}

// Null and text that is not wholly a number count as 0, where ConvertValue would throw for such
// text: "1e3" adds 1000, "12 kg" adds nothing.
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
