#include "platform/text/Gbk.h"

#include <cstdint>

namespace gbk {
namespace {

// Conversions run for every grid cell painted, so they use two lookup tables instead of calling
// iconv per string. The tables are generated at build time from the C library's converter
// (GbkTableGen.cpp), so a program holds them as constant data and builds nothing when it starts.
constexpr char16_t kReplacement = 0xFFFD;
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrailSpan = 0xFF - kFirstTrail; // 0x40..0xFE
constexpr unsigned kLeadCount = 0xFE - kFirstLead + 1;

// kEuro: what the single byte 0x80 decodes to (0: invalid); kDecode: [lead][trail] -> UTF-16
// unit, 0 when unmapped; kEncode: UTF-16 unit -> GBK code (one byte when < 0x100), 0 when none.
#include "GbkTable.inc"

bool isTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// The length of the character that starts at s[i]: 2 for a lead byte followed by a trail byte,
// otherwise 1 (a lone or cut-off lead byte counts as one invalid byte).
std::size_t charLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (isLeadByte(c) && i + 1 < s.size() && isTrailByte(static_cast<unsigned char>(s[i + 1]))) {
        return 2;
    }
    return 1;
}

bool isAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

QString toQString(std::string_view bytes) {
    if (isAscii(bytes)) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // Never more characters than bytes: fill the buffer, then cut it to what was written.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* dst = out.data();
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            *dst++ = QChar(c);
            ++i;
            continue;
        }
        const std::size_t len = charLength(bytes, i);
        char16_t u = 0;
        if (len == 2) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            u = kDecode[(c - kFirstLead) * kTrailSpan + (trail - kFirstTrail)];
        } else if (c == 0x80) {
            u = kEuro;
        }
        *dst++ = QChar(u != 0 ? u : kReplacement);
        i += len;
    }
    out.truncate(dst - out.constData());
    return out;
}

std::string fromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i; // one character, one "?"
            out.push_back('?');
            continue;
        }
        const std::uint16_t code = kEncode[u];
        if (code == 0) {
            out.push_back('?');
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

qsizetype firstUnmappable(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (encodedLength(text[i].unicode()) == 0) {
            return i;
        }
    }
    return -1;
}

char32_t codePointAt(QStringView text, qsizetype i) {
    const char16_t u = text[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
        return QChar::surrogateToUcs4(u, text[i + 1].unicode());
    }
    return u;
}

int encodedLength(char16_t u) {
    if (u < 0x80) {
        return 1;
    }
    const std::uint16_t code = kEncode[u];
    return code == 0 ? 0 : code < 0x100 ? 1 : 2;
}

std::string toUtf8(std::string_view bytes) {
    if (isAscii(bytes)) {
        return std::string(bytes);
    }
    const QByteArray utf8 = toQString(bytes).toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::string fromUtf8(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    return fromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

bool isTrailByteAt(std::string_view s, std::size_t i) {
    if (i >= s.size()) {
        return false;
    }
    std::size_t pos = 0;
    while (pos < i) {
        pos += charLength(s, pos);
    }
    return pos != i;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) {
            // A shared lead byte: the second byte must be the same too.
            if (charLength(a, i) == 2) {
                ++i;
                if (a[i] != b[i]) {
                    return false;
                }
            }
        } else if (toLowerAscii(a[i]) != toLowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace gbk
