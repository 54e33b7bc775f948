#pragma once
// Field names as datasets match them: ASCII letters without regard to case, lists as "A;B".
#include "platform/text/Gbk.h"

#include <string>
#include <string_view>
#include <vector>

namespace fieldnames {

inline bool same(std::string_view a, std::string_view b) {
    return gbk::equalsIgnoreAsciiCase(a, b);
}

// "A;B" or "A; B" into its names; empty pieces are dropped.
inline std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        std::string_view piece = list.substr(start, end - start);
        while (!piece.empty() && piece.front() == ' ') {
            piece.remove_prefix(1);
        }
        while (!piece.empty() && piece.back() == ' ') {
            piece.remove_suffix(1);
        }
        if (!piece.empty()) {
            names.emplace_back(piece);
        }
        start = end + 1;
    }
    return names;
}

} // namespace fieldnames
