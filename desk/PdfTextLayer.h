#pragma once
// The text layer of the PDF files Qt writes: what a reader extracts, searches and copies.
//
// Qt's PDF engine maps each glyph of an embedded font back to text (its ToUnicode map) by the
// lowest code point that the font draws with that glyph, not by the character that was drawn.
// CJK fonts draw a Kangxi radical with the glyph of its ideograph (⼀ U+2F00 as 一 U+4E00, ⻋
// U+2ECB as 车 U+8F66), so the ideographs of a report came out of its PDF as radicals. Knowing
// the texts that were drawn and their fonts, the maps are mended: a code point that stands for
// the glyph of a drawn character, and was itself never drawn, is replaced by that character.
#include <QByteArray>
#include <QFont>
#include <QStringList>
#include <map>
#include <vector>

// Code points that a font draws with the glyph of a drawn character (a lower one that the PDF
// engine would name instead), mapped to that character. A code point that was drawn itself, or
// that stands for different characters in different fonts, is left out.
std::map<char16_t, char16_t> GlyphAliases(const QStringList& drawn,
                                          const std::vector<QFont>& fonts);

// The PDF with every ToUnicode map's target code point found in aliases replaced by its
// character. Each replacement keeps its four hex digits, so the offsets of the file stay right;
// a run mapped as a range of consecutive code points is left as it is.
QByteArray MendToUnicodeMaps(QByteArray pdf, const std::map<char16_t, char16_t>& aliases);
