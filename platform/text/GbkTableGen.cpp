// Writes the code page 936 tables of Gbk.cpp as C++ source, at build time, from the C library's
// converter: the program then holds them as constant data and makes no converter call at all.
// glibc's "CP936" is an alias of its GBK table; it maps 0x80 to the euro sign as code page 936
// does, and every code it decodes encodes back to the same bytes. The converter leaves the three
// user-defined areas unmapped; code page 936 maps them to the private-use characters
// U+E000..U+E765, where sites keep the rare characters of names, and so do these tables.
//
// usage: velmora_gbk_table_gen OUTPUT
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <vector>

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrailSpan = 0xFF - kFirstTrail; // 0x40..0xFE
constexpr unsigned kLeadCount = 0xFE - kFirstLead + 1;

// The user-defined areas in the order of their private-use characters, each row by row: lead bytes
// first..last, within a row the trail bytes of the area (0x7F is never one).
struct UserArea {
    unsigned FirstLead, LastLead, FirstTrail, LastTrail;
};
constexpr UserArea kUserAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE}, // U+E000..U+E233
    {0xF8, 0xFE, 0xA1, 0xFE}, // U+E234..U+E4C5
    {0xA1, 0xA7, 0x40, 0xA0}, // U+E4C6..U+E765
};
constexpr char16_t kFirstPrivateUse = 0xE000;
constexpr char16_t kLastPrivateUse = 0xE765;

// One character through the converter: its UTF-16 unit, 0 when the bytes are no character.
char16_t decodeOne(iconv_t cd, const unsigned char* in, std::size_t len) {
    char src[2] = {static_cast<char>(in[0]), len > 1 ? static_cast<char>(in[1]) : '\0'};
    char dst[8];
    char* inp = src;
    char* outp = dst;
    std::size_t inLeft = len;
    std::size_t outLeft = sizeof dst;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof dst - outLeft != 2) {
        return 0;
    }
    // UTF-16LE, one unit: code page 936 has nothing outside the Basic Multilingual Plane.
    return static_cast<char16_t>(static_cast<unsigned char>(dst[0]) |
                                 (static_cast<unsigned char>(dst[1]) << 8));
}

void writeArray(std::FILE* out, const char* declaration, const std::vector<std::uint16_t>& values) {
    std::fprintf(out, "%s = {\n", declaration);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::fprintf(out, "0x%04X,%s", values[i], i % 12 == 11 ? "\n" : "");
    }
    std::fprintf(out, "\n};\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_gbk_table_gen OUTPUT\n");
        return 2;
    }
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "velmora_gbk_table_gen: the C library has no CP936 converter\n");
        return 1;
    }
    std::vector<std::uint16_t> decode(kLeadCount * kTrailSpan, 0);
    std::vector<std::uint16_t> encode(0x10000, 0);
    const unsigned char euroByte = 0x80;
    const char16_t euro = decodeOne(cd, &euroByte, 1);
    if (euro != 0) {
        encode[euro] = 0x80;
    }
    for (unsigned lead = kFirstLead; lead <= 0xFE; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(trail)};
            const char16_t u = decodeOne(cd, pair, 2);
            if (u == 0 || u < 0x80) {
                continue;
            }
            decode[(lead - kFirstLead) * kTrailSpan + (trail - kFirstTrail)] = u;
            // The first code wins, as the converter's own encoder prefers the lower code.
            if (encode[u] == 0) {
                encode[u] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
    }
    iconv_close(cd);

    char16_t next = kFirstPrivateUse;
    for (const UserArea& area : kUserAreas) {
        for (unsigned lead = area.FirstLead; lead <= area.LastLead; ++lead) {
            for (unsigned trail = area.FirstTrail; trail <= area.LastTrail; ++trail) {
                if (trail == 0x7F) {
                    continue;
                }
                std::uint16_t& decoded =
                    decode[(lead - kFirstLead) * kTrailSpan + (trail - kFirstTrail)];
                if (decoded != 0 || encode[next] != 0) {
                    std::fprintf(stderr,
                                 "velmora_gbk_table_gen: %02X%02X or U+%04X is mapped already\n",
                                 lead, trail, static_cast<unsigned>(next));
                    return 1;
                }
                decoded = next;
                encode[next] = static_cast<std::uint16_t>(lead << 8 | trail);
                ++next;
            }
        }
    }
    if (next != kLastPrivateUse + 1) {
        std::fprintf(stderr, "velmora_gbk_table_gen: the user-defined areas end at U+%04X\n",
                     static_cast<unsigned>(next - 1));
        return 1;
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated by velmora_gbk_table_gen from the C library's CP936 converter.\n");
    std::fprintf(out, "constexpr char16_t kEuro = 0x%04X;\n", static_cast<unsigned>(euro));
    writeArray(out, "constexpr std::uint16_t kDecode[kLeadCount * kTrailSpan]", decode);
    writeArray(out, "constexpr std::uint16_t kEncode[0x10000]", encode);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
