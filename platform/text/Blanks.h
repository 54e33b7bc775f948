#pragma once
// Blanks around a text: spaces and tabs, the only blanks that GBK and ASCII text share; and what
// a typed text is cut to, which drops control characters too.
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

// The text without the blanks and control characters (every byte up to the space) that lead and
// trail it, as a typed text is taken. None of them is a byte of a two-byte GBK character.
inline std::string_view TrimControls(std::string_view text) {
    auto control = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && control(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && control(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}
