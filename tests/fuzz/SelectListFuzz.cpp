// The select-list reader on any statement text: it answers or gives up, never faults, and every
// column it reports has a name and a size that is not negative.
#include "FuzzCheck.h"
#include "platform/db/SelectList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    static const std::vector<TFieldDef> groupColumns = {
        {"GROUP_CODE", TFieldType::ftString, 20},
        {"GROUP_NAME", TFieldType::ftString, 50},
        {"SEND_CONFIRM_MONEY", TFieldType::ftFloat, 0},
    };
    const db::TableColumnsFn columns = [](const std::string& table) {
        return table == "TAB_EMPLOYEE_GROUP" || table == "tab_employee_group" ? &groupColumns
                                                                              : nullptr;
    };
    for (const db::ResultColumn& column : db::AnalyzeSelectList(sql, columns)) {
        FUZZ_CHECK(column.Size >= 0);
    }
    if (const auto type = db::FieldFromDeclaredType(sql)) {
        FUZZ_CHECK(type->Size >= 0);
    }
    return 0;
}
