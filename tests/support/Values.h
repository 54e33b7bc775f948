#pragma once
// The tests' value helpers, one meaning per name, for rows and expectations written as tables.
#include "platform/data/Value.h"
#include "platform/text/Gbk.h"

#include <cstdint>
#include <string>

// A text value, its bytes as the source spells them (GBK in a test compiled with GBK literals).
inline TValue S(const char* bytes) {
    return TValue(std::string(bytes));
}
inline TValue I(std::int64_t v) {
    return TValue(v);
}
inline TValue F(double v) {
    return TValue(v);
}
inline const TValue kNull{};

// A UTF-8 literal (a test compiled without GBK literals) as the module's GBK bytes, and as a
// text value.
inline std::string G(const char* utf8) {
    return gbk::fromUtf8(utf8);
}
inline TValue GText(const char* utf8) {
    return TValue(G(utf8));
}
