#pragma once
// A settings file grown large, as years of windows and hand edits leave it: many grid sections of
// a dozen keys each, then the section a test or benchmark looks for, at the very end, where every
// lookup pays for the whole file.
#include <cstddef>
#include <string>

inline const char* kLargeSettingsSection = "frm_ScanEmpRPT.dtvw1.DataViewGrid.";

inline std::string LargeSettingsText(std::size_t bytes) {
    static const char* const fields[] = {"GROUP_CODE", "GROUP_NAME", "SCAN_MAN", "send_count",
                                         "send_money", "send_Total", "REMARK",   "SITE_NAMES"};
    std::string text;
    text.reserve(bytes + 4096);
    for (std::size_t n = 0; text.size() < bytes; ++n) {
        text += "[frm_Old" + std::to_string(n) + ".dtvw1.DataViewGrid.]\r\nFieldIndex=";
        for (const char* f : fields) {
            text += std::string(f) + ";";
        }
        text += "\r\n";
        for (const char* f : fields) {
            text += std::string(f) + "=" + std::to_string(40 + n % 200) + "\r\n";
        }
        text += "\r\n";
    }
    text += "[" + std::string(kLargeSettingsSection) +
            "]\r\nFieldIndex=group_code;SCAN_MAN;\r\n"
            "group_code=150\r\nSCAN_MAN=90\r\n";
    return text;
}
