// The dataset filter on any text: it is read or refused with an Exception, never faults (however
// deep its parentheses or long its chains), and a filter read evaluates on rows with and without
// nulls. Matches agrees with the same filter's Matches over a field reader.
#include "FuzzCheck.h"
#include "platform/data/Filter.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::vector<TFieldDef> fields = {
        {"CODE", TFieldType::ftString, 20},
        {"QTY", TFieldType::ftInteger, 0},
        {"PRICE", TFieldType::ftFloat, 0},
        {"MY FIELD", TFieldType::ftString, 10},
    };
    static const std::vector<TRow> rows = {
        {std::string("r1"), std::int64_t{2}, 1.5, std::string("a")},
        {TValue(), TValue(), TValue(), TValue()},
    };
    try {
        TRowFilter filter(text);
        filter.Bind(fields);
        for (const TRow& row : rows) {
            const bool matches = filter.Matches(row);
            FUZZ_CHECK(matches ==
                       filter.Matches([&row](std::size_t f) -> const TValue& { return row[f]; }));
        }
    } catch (const Exception&) {
    }
    return 0;
}
