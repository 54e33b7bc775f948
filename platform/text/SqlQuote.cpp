/*
 * Copies byte by byte and doubles quotes: it's (4 bytes) becomes 'it''s' (7 bytes).
 */
#include "platform/text/SqlQuote.h"

std::string QuotedSql(const std::string& Text) {
    std::string out;
    out.reserve(Text.size() + 2);
    out += '\'';
    for (const char c : Text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    out += '\'';
    return out;
}
