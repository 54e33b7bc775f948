#pragma once
// Code page 936 (GBK) text. Every string the module handles is a std::string of GBK bytes; only the
// platform converts, at the Qt boundary and when reading or writing UTF-8 files.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>

namespace gbk {

// GBK to Unicode for display. An incomplete or invalid character shows as U+FFFD.
QString toQString(std::string_view bytes);
// Unicode to GBK. A character outside code page 936 becomes "?": what a user types is checked
// with firstUnmappable before it goes into a field, so that no "?" is ever stored for it.
std::string fromQString(const QString& text);

// The index of the first character of text that code page 936 cannot hold (a surrogate pair
// counts as one character, at the index of its first unit); -1 when it holds them all.
qsizetype firstUnmappable(QStringView text);
// The code point of the character at index i (a surrogate pair read whole).
char32_t codePointAt(QStringView text, qsizetype i);
// The bytes of the character whose UTF-16 unit is u: 1 or 2; 0 when it has none (a surrogate).
int encodedLength(char16_t u);

std::string toUtf8(std::string_view bytes);
std::string fromUtf8(std::string_view utf8);

// True for a byte that starts a two-byte character (0x81..0xFE).
inline bool isLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// Length in bytes, the unit of every limit of the module.
inline std::size_t byteLength(std::string_view s) {
    return s.size();
}

// The first n bytes; the cut may split a character, which joining the pieces again restores.
inline std::string cutBytes(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n < s.size() ? n : s.size()));
}

// True when the byte at index i is the second byte of a two-byte character (scanning from 0).
bool isTrailByteAt(std::string_view s, std::size_t i);

// A..Z to a..z; every other byte as it is. On GBK text only where the byte is known to stand on
// its own (format letters, say): a second byte of a character can look like a letter.
inline char toLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal when ASCII letters are compared without regard to case; the second byte of a two-byte
// character is compared exactly, so two Chinese characters never fold into one another.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

} // namespace gbk
