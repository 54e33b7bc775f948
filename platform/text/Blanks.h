#pragma once
// Blanks around a text: spaces and tabs, the only blanks that GBK and ASCII text share.
#include <string_view>

// The text without the spaces and tabs that lead and trail it. Inline: it runs for every number
// read as text.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}
