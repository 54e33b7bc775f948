// The list splitter on any text and delimiter: the pieces joined with the delimiter give back the
// text up to the end of its last delimiter (scanning from the left, so ";;;" with ";;" leaves a
// ";" behind), no piece holds the delimiter, and what is left after them holds none either.
#include "FuzzCheck.h"
#include "framework/pas_FuncCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte tells the delimiter's length (0 to 3), the rest is delimiter and text.
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t length = std::min<std::size_t>(data[0] % 4, input.size());
    const std::string delimiter = input.substr(0, length);
    const std::string text = input.substr(length);

    TStringList list;
    SplitString(list, text, delimiter);
    if (delimiter.empty()) {
        FUZZ_CHECK(list.Count() == 0);
        return 0;
    }
    std::string joined;
    for (const std::string& piece : list) {
        FUZZ_CHECK(piece.find(delimiter) == std::string::npos);
        joined += piece + delimiter;
    }
    FUZZ_CHECK(text.compare(0, joined.size(), joined) == 0);
    FUZZ_CHECK(text.find(delimiter, joined.size()) == std::string::npos);
    return 0;
}
