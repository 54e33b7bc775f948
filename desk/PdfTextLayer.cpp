/*
 * Corrects the glyph-to-text maps inside a finished PDF. GlyphAliases compares the glyphs of the
 * drawn characters with those of the whole basic plane and yields the code points to replace;
 * MendToUnicodeMaps then walks the maps in the file's bytes, block by block and line by line, and
 * overwrites matching targets in place. Both the glyph lookup and positionOf depend on the order
 * of planeCodePoints, and the byte positions held during the walk depend on the length never
 * changing.
 */
#include "desk/PdfTextLayer.h"

#include <QFontDatabase>
#include <QRawFont>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kLastSurrogate = 0xDFFF;
constexpr int kSurrogates = kLastSurrogate - kFirstSurrogate + 1;

// Every code point of the basic plane from U+0001 on but the surrogates, in order: the ones the
// PDF engine tries, lowest first.
const QString& planeCodePoints() {
    // Built once, 65535 - 2048 = 63487 characters. The ascending order is what makes the first hit
    // for a glyph its lowest code point.
    static const QString all = [] {
        QString s;
        s.reserve(0xFFFF - kSurrogates);
        for (char32_t u = 1; u <= 0xFFFF; ++u) {
            if (u < kFirstSurrogate || u > kLastSurrogate) {
                s.append(QChar(static_cast<char16_t>(u)));
            }
        }
        return s;
    }();
    return all;
}

// The index of c in planeCodePoints: U+4E00 is at 19967, and U+E000, the first after the
// surrogates, at 57344 - 1 - 2048 = 55295. Zero and surrogates have no place there and must not be
// passed.
qsizetype positionOf(char16_t c) {
    return c < kFirstSurrogate ? c - 1 : c - 1 - kSurrogates;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

struct THexToken {
    qsizetype Digits = 0; // position of the first digit
    qsizetype Length = 0; // digits
    // Stays -1 for another length or a character that is not a hex digit; such tokens, a surrogate
    // pair of eight digits among them, are never replaced.
    int Value = -1;       // for four digits
    bool InArray = false;
};

// The <hex> tokens of one line of a map.
std::vector<THexToken> hexTokens(const QByteArray& pdf, qsizetype from, qsizetype to) {
    std::vector<THexToken> tokens;
    bool inArray = false;
    for (qsizetype i = from; i < to; ++i) {
        const char c = pdf[i];
        if (c == '[') {
            inArray = true;
        } else if (c == ']') {
            inArray = false;
        } else if (c == '<') {
            const qsizetype close = pdf.indexOf('>', i);
            // A token that does not close within the line ends the scan; those found before it are
            // still returned.
            if (close < 0 || close > to) {
                break;
            }
            THexToken token{i + 1, close - i - 1, -1, inArray};
            if (token.Length == 4) {
                token.Value = 0;
                for (qsizetype k = 0; k < 4 && token.Value >= 0; ++k) {
                    const int digit = hexValue(pdf[token.Digits + k]);
                    token.Value = digit < 0 ? -1 : token.Value * 16 + digit;
                }
            }
            tokens.push_back(token);
            i = close;
        }
    }
    return tokens;
}

void mendToken(QByteArray& pdf, const THexToken& token,
               const std::map<char16_t, char16_t>& aliases) {
    if (token.Value < 0) {
        return;
    }
    const auto it = aliases.find(static_cast<char16_t>(token.Value));
    if (it == aliases.end()) {
        return;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    // Highest digit first: for U+4E00 the shifts 12, 8, 4 and 0 give 4, E, 0, 0, so <2F00> becomes
    // <4E00> at the same length.
    for (int k = 0; k < 4; ++k) {
        pdf[token.Digits + k] = kDigits[(it->second >> (12 - 4 * k)) & 0xF];
    }
}

// The blocks between begin and end within [from, to): a bfrange line maps "<first> <last>" to a
// "[<code> ...]" array or, for a single glyph or a range, to one code; a bfchar line "<glyph>"
// to one code.
void mendBlocks(QByteArray& pdf, qsizetype from, qsizetype to, const char* begin, const char* end,
                bool ranges, const std::map<char16_t, char16_t>& aliases) {
    for (qsizetype at = pdf.indexOf(begin, from); at >= 0 && at < to; at = pdf.indexOf(begin, at)) {
        const qsizetype stop = pdf.indexOf(end, at);
        if (stop < 0 || stop > to) {
            return;
        }
        // Starts after the line of the begin keyword. Without a further line break indexOf gives
        // -1, line becomes 0 and the loop is skipped.
        qsizetype line = pdf.indexOf('\n', at) + 1;
        while (line > 0 && line < stop) {
            qsizetype next = pdf.indexOf('\n', line);
            if (next < 0 || next > stop) {
                next = stop;
            }
            const std::vector<THexToken> tokens = hexTokens(pdf, line, next);
            // The leading tokens are glyph codes, not text. They are skipped even when their
            // number equals an alias, or the map would name another glyph.
            const std::size_t keys = ranges ? 2 : 1;
            if (tokens.size() > keys) {
                // <0005> <0005> <2F00> concerns one glyph and can be mended. In <0005> <0009>
                // <2F00> the target is the start of five consecutive codes, and changing it would
                // shift the other four as well.
                const bool single = !ranges || tokens[0].Value == tokens[1].Value;
                for (std::size_t k = keys; k < tokens.size(); ++k) {
                    if (tokens[k].InArray || single) {
                        mendToken(pdf, tokens[k], aliases);
                    }
                }
            }
            line = next + 1;
        }
        at = stop;
    }
}

} // namespace

std::map<char16_t, char16_t> GlyphAliases(const QStringList& drawn,
                                          const std::vector<QFont>& fonts) {
    std::set<char16_t> chars;
    for (const QString& text : drawn) {
        for (const QChar c : text) {
            // Keeps out what positionOf cannot index; characters beyond the basic plane therefore
            // get no alias.
            if (!c.isSurrogate() && c.unicode() != 0) {
                chars.insert(c.unicode());
            }
        }
    }
    const QString& all = planeCodePoints();
    std::map<char16_t, char16_t> aliases;
    std::set<char16_t> ambiguous;
    std::set<std::pair<QString, QString>> seen;
    for (const QFont& font : fonts) {
        // The font itself, and the one it falls back to for Chinese.
        for (const auto system : {QFontDatabase::Any, QFontDatabase::SimplifiedChinese}) {
            const QRawFont raw = QRawFont::fromFont(font, system);
            // The same family and style is examined once, however many of the fonts or fallbacks
            // lead to it.
            if (!raw.isValid() || !seen.emplace(raw.familyName(), raw.styleName()).second) {
                continue;
            }
            std::vector<quint32> glyphs(static_cast<std::size_t>(all.size()));
            int count = static_cast<int>(all.size());
            // One glyph per character is required, since position i in glyphs must belong to
            // position i in all.
            if (!raw.glyphIndexesForChars(all.constData(), static_cast<int>(all.size()),
                                          glyphs.data(), &count) ||
                count != all.size()) {
                continue;
            }
            std::unordered_map<quint32, char16_t> lowest;
            for (qsizetype i = 0; i < all.size(); ++i) {
                // Glyph 0 means that the font lacks the character; counting it would make
                // unrelated missing characters look alike.
                if (glyphs[static_cast<std::size_t>(i)] != 0) {
                    lowest.try_emplace(glyphs[static_cast<std::size_t>(i)], all[i].unicode());
                }
            }
            for (const char16_t c : chars) {
                const quint32 glyph = glyphs[static_cast<std::size_t>(positionOf(c))];
                const auto first = lowest.find(glyph);
                // If 一 U+4E00 was drawn and shares its glyph with U+2F00, the lowest is U+2F00 and
                // the alias U+2F00 to U+4E00 arises. None is needed when c is itself the lowest,
                // and none is made when U+2F00 was drawn too, as its own text would then be
                // changed.
                if (glyph == 0 || first == lowest.end() || first->second == c ||
                    chars.count(first->second) != 0) {
                    continue;
                }
                const auto [it, added] = aliases.try_emplace(first->second, c);
                if (!added && it->second != c) {
                    ambiguous.insert(first->second);
                }
            }
        }
    }
    // Erased only after the last font: removed earlier, a code point could be added again by a
    // later font as if it were unambiguous.
    for (const char16_t a : ambiguous) {
        aliases.erase(a);
    }
    return aliases;
}

QByteArray MendToUnicodeMaps(QByteArray pdf, const std::map<char16_t, char16_t>& aliases) {
    if (aliases.empty()) {
        return pdf;
    }
    // Finds maps that stand as plain text in the bytes; those within a compressed stream are not
    // seen.
    for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at)) {
        const qsizetype end = pdf.indexOf("endcmap", at);
        if (end < 0) {
            break;
        }
        // Replacing digits in place keeps end valid for the second call and for the search that
        // goes on from there.
        mendBlocks(pdf, at, end, "beginbfrange", "endbfrange", true, aliases);
        mendBlocks(pdf, at, end, "beginbfchar", "endbfchar", false, aliases);
        at = end;
    }
    return pdf;
}
