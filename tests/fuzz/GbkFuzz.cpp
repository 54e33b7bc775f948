// The GBK codec: any bytes convert to valid UTF-8 and Unicode; bytes that are all characters and
// text that came from Unicode convert back to the same bytes; the trail-byte scan and the
// case-blind compare hold on any bytes.
#include "FuzzCheck.h"
#include "platform/text/Gbk.h"

#include <QString>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = gbk::toUtf8(bytes);
    FUZZ_CHECK(QString::fromUtf8(utf8).toUtf8().toStdString() == utf8); // valid UTF-8
    const QString shown = gbk::toQString(bytes);
    FUZZ_CHECK(shown.toUtf8().toStdString() == utf8);
    // Bytes that are all characters (user-defined ones too) come back unchanged from what shows.
    if (!shown.contains(QChar(0xFFFD))) {
        FUZZ_CHECK(gbk::firstUnmappable(shown) == -1);
        FUZZ_CHECK(gbk::fromQString(shown) == bytes);
    }

    // What comes from Unicode is code page 936 (or "?"), and goes back unchanged.
    const std::string fromText = gbk::fromUtf8(bytes);
    FUZZ_CHECK(gbk::fromUtf8(gbk::toUtf8(fromText)) == fromText);
    FUZZ_CHECK(gbk::fromQString(gbk::toQString(fromText)) == fromText);

    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (gbk::isTrailByteAt(bytes, i)) {
            FUZZ_CHECK(i > 0 && gbk::isLeadByte(static_cast<unsigned char>(bytes[i - 1])));
        }
    }
    const std::size_t half = size / 2;
    FUZZ_CHECK(gbk::equalsIgnoreAsciiCase(bytes, bytes));
    FUZZ_CHECK(gbk::equalsIgnoreAsciiCase(bytes.substr(0, half), bytes.substr(half)) ==
               gbk::equalsIgnoreAsciiCase(bytes.substr(half), bytes.substr(0, half)));
    FUZZ_CHECK(gbk::cutBytes(bytes, half) + bytes.substr(half) == bytes);
    return 0;
}
