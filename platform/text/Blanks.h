#pragma once
// Blanks around a text: spaces and tabs, the only blanks that GBK and ASCII text share.
#include <string_view>

// The text without the spaces and tabs that lead and trail it.
std::string_view TrimBlanks(std::string_view text);
