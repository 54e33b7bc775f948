// Compiled with the GBK option: plain literals hold code page 936 bytes, u"" literals UTF-16.
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <iterator>
#include <vector>

namespace {

QString u16(const char16_t* s) {
    return QString::fromUtf16(s);
}

struct RoundTrip {
    const char* gbk;
    const char16_t* unicode;
};

TEST(Gbk, RoundTripsCodePage936Text) {
    const RoundTrip cases[] = {
        {"", u""},
        {"plain ASCII 123", u"plain ASCII 123"},
        {"\xD6\xD0\xCE\xC4", u"中文"},
        {"详细：此窗体不存在！", u"详细：此窗体不存在！"},
        {"扫描组;站台组;跟车组;", u"扫描组;站台组;跟车组;"},
        {"A\xD6\xD0z", u"A中z"},
        {"\x80", u"€"},                // the single-byte euro sign of code page 936
        {"\x81\x40\x81\x41", u"丂丄"}, // extension area, second byte 0x40 and an ASCII letter
        {"\xFE\x4F", u"\uFA29"},
        {"\xA1\xA4", u"·"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(gbk::toQString(c.gbk), u16(c.unicode));
        EXPECT_EQ(gbk::fromQString(u16(c.unicode)), c.gbk);
    }
}

TEST(Gbk, ShowsBrokenBytesAsReplacementAndDecodesTheRest) {
    const RoundTrip cases[] = {
        {"\xD6", u"\uFFFD"},           // a cut-off character
        {"ab\xD6", u"ab\uFFFD"},       // half a character at the end
        {"\xD6\xD0\xCE", u"中\uFFFD"}, // a byte cut of 中文
        {"\xD6"
         "1\xD6\xD0",
         u"\uFFFD1中"}, // a lead byte before a non-trail byte
        {"\xFF"
         "a",
         u"\uFFFDa"},                      // never a character
        {"\xA2\xE3\xD6\xD0", u"\uFFFD中"}, // an unassigned pair is one bad character
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(gbk::toQString(c.gbk), u16(c.unicode));
    }
}

TEST(Gbk, WritesCharactersOutsideTheCodePageAsOneQuestionMarkEach) {
    const RoundTrip cases[] = {
        {"?", u"한"},
        {"a?b", u"a😀b"}, // a surrogate pair is one character
        {"??", u"😀😀"},
        {"?", u"\uFFFD"}, // a shown broken byte is never written back as bytes
        {"\xD6\xD0?\xCE\xC4", u"中ก文"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(gbk::fromQString(u16(c.unicode)), c.gbk);
    }
    const QString loneSurrogate = QString(QChar(0xD800)) + u16(u"中");
    EXPECT_EQ(gbk::fromQString(loneSurrogate), "?\xD6\xD0");
}

// The private-use character of a user-defined pair, counted as code page 936 does: the three areas
// one after the other, each row by row; -1 outside them.
int privateUseIndex(unsigned lead, unsigned trail) {
    if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1 && trail <= 0xFE) {
        return static_cast<int>((lead - 0xAA) * 94 + (trail - 0xA1));
    }
    if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE) {
        return static_cast<int>(6 * 94 + (lead - 0xF8) * 94 + (trail - 0xA1));
    }
    if (lead >= 0xA1 && lead <= 0xA7 && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F) {
        return static_cast<int>(13 * 94 + (lead - 0xA1) * 96 + (trail - 0x40) - (trail > 0x7F));
    }
    return -1;
}

TEST(Gbk, KeepsTheUserDefinedAreasAsPrivateUseCharacters) {
    // The first and last pair of each area.
    const RoundTrip ends[] = {
        {"\xAA\xA1", u"\uE000"}, {"\xAF\xFE", u"\uE233"}, {"\xF8\xA1", u"\uE234"},
        {"\xFE\xFE", u"\uE4C5"}, {"\xA1\x40", u"\uE4C6"}, {"\xA1\x7E", u"\uE504"},
        {"\xA1\x80", u"\uE505"}, {"\xA7\xA0", u"\uE765"},
    };
    for (const RoundTrip& c : ends) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(gbk::toQString(c.gbk), u16(c.unicode));
        EXPECT_EQ(gbk::fromQString(u16(c.unicode)), c.gbk);
    }
    // Every pair, both ways, and nothing else maps into U+E000..U+E765.
    int pairs = 0;
    int mismatches = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const int index = privateUseIndex(lead, trail);
            if (trail == 0x7F || index < 0) {
                continue;
            }
            ++pairs;
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const QString shown(QChar(static_cast<char16_t>(0xE000 + index)));
            mismatches += gbk::toQString(bytes) != shown || gbk::fromQString(shown) != bytes ||
                          gbk::firstUnmappable(shown) != -1;
        }
    }
    EXPECT_EQ(pairs, 0x766);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(gbk::fromQString(u16(u"\uE766")), "?");
}

TEST(Gbk, FindsTheFirstCharacterTheCodePageCannotHold) {
    struct Case {
        const char16_t* text;
        qsizetype index;
        char32_t character;
    };
    const Case cases[] = {
        {u"", -1, 0},
        {u"中文abc€\uE000", -1, 0},
        {u"张䶮", 1, 0x4DAE}, // a CJK extension A character
        {u"a😀b", 1, 0x1F600}, // a surrogate pair, read whole
        {u"한국", 0, 0xD55C},
        {u"ab\uFFFD", 2, 0xFFFD}, // a broken byte as shown is no character of the page
    };
    for (const Case& c : cases) {
        const QString text = u16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(gbk::firstUnmappable(text), c.index);
        if (c.index >= 0) {
            EXPECT_EQ(gbk::codePointAt(text, c.index), c.character);
        }
    }
    const int lengths[] = {gbk::encodedLength(u'a'), gbk::encodedLength(u'€'),
                           gbk::encodedLength(u'中'), gbk::encodedLength(0xD83D)};
    EXPECT_EQ(std::vector<int>(std::begin(lengths), std::end(lengths)),
              (std::vector<int>{1, 1, 2, 0}));
}

// The tables agree with the C library's converter on every code, in both directions, except
// for the user-defined areas it leaves unmapped.
TEST(Gbk, AgreesWithTheSystemConverterOnEveryCode) {
    iconv_t toUnicode = iconv_open("UTF-16LE", "CP936");
    iconv_t fromUnicode = iconv_open("CP936", "UTF-16LE");
    ASSERT_NE(toUnicode, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(fromUnicode, reinterpret_cast<iconv_t>(-1));
    const auto convert = [](iconv_t cd, const std::string& in, std::string& out) {
        std::string src = in;
        char dst[16];
        char* inp = src.data();
        char* outp = dst;
        std::size_t inLeft = src.size();
        std::size_t outLeft = sizeof dst;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1);
        out.assign(dst, sizeof dst - outLeft);
        return ok && inLeft == 0;
    };
    int mismatches = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            if (privateUseIndex(lead, trail) >= 0) {
                continue;
            }
            std::string utf16;
            QString expected(QChar(0xFFFD));
            if (convert(toUnicode, bytes, utf16) && utf16.size() == 2) {
                expected = QChar(static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                                                       static_cast<unsigned char>(utf16[1]) << 8));
            }
            mismatches += gbk::toQString(bytes) != expected;
        }
    }
    for (unsigned u = 0x80; u <= 0xFFFF; ++u) {
        if ((u >= 0xD800 && u <= 0xDFFF) || (u >= 0xE000 && u <= 0xE765)) {
            continue;
        }
        const std::string utf16{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        std::string expected;
        if (!convert(fromUnicode, utf16, expected)) {
            expected = "?";
        }
        mismatches += gbk::fromQString(QString(QChar(static_cast<char16_t>(u)))) != expected;
    }
    EXPECT_EQ(mismatches, 0);
    iconv_close(toUnicode);
    iconv_close(fromUnicode);
}

TEST(Gbk, ConvertsToAndFromUtf8) {
    EXPECT_EQ(gbk::toUtf8("\xD6\xD0"
                          "a"),
              std::string(reinterpret_cast<const char*>(u8"中a")));
    EXPECT_EQ(gbk::fromUtf8(reinterpret_cast<const char*>(u8"中a")), "\xD6\xD0"
                                                                     "a");
    EXPECT_EQ(gbk::toUtf8("ab\xD6"), std::string(reinterpret_cast<const char*>(u8"ab\uFFFD")));
    EXPECT_EQ(gbk::fromUtf8("x\xC3"), "x?"); // malformed UTF-8
}

TEST(Gbk, CutsAtBytesAndJoiningRestoresTheCharacter) {
    const std::string text = "中文";
    EXPECT_EQ(gbk::byteLength(text), 4u);
    const std::string head = gbk::cutBytes(text, 3);
    EXPECT_EQ(head, "\xD6\xD0\xCE");
    EXPECT_EQ(gbk::toQString(head), u16(u"中\uFFFD"));
    EXPECT_EQ(head + text.substr(3), text);
    EXPECT_EQ(gbk::cutBytes(text, 10), text);
}

TEST(Gbk, FindsTrailBytesScanningFromTheStart) {
    // "\xB1\xED" then "\xED\xB1": the same byte values, told apart only by scanning from 0.
    const std::string s = "a\xB1\xED\xED\xB1"
                          "1\xD6"
                          "2\xD6";
    const bool expected[] = {false, false, true, false, true, false, false, false, false};
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(gbk::isTrailByteAt(s, i), expected[i]) << "at " << i;
    }
    EXPECT_FALSE(gbk::isTrailByteAt(s, s.size()));
}

TEST(Gbk, ComparesIgnoringAsciiCaseOnly) {
    EXPECT_TRUE(gbk::equalsIgnoreAsciiCase("FieldIndex", "fieldINDEX"));
    EXPECT_TRUE(gbk::equalsIgnoreAsciiCase("中a", "中A"));
    EXPECT_FALSE(gbk::equalsIgnoreAsciiCase("abc", "abd"));
    EXPECT_FALSE(gbk::equalsIgnoreAsciiCase("ab", "abc"));
    // 丄 and 乤 differ only in a second byte that looks like "A" or "a".
    EXPECT_FALSE(gbk::equalsIgnoreAsciiCase("\x81\x41", "\x81\x61"));
}

} // namespace
