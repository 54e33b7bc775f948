#pragma once
// The module's windows as the desk's menu offers them: the name exec takes (the window name and
// its three option characters) and the menu text (UTF-8).
#include "platform/text/ModuleText.h"

#include <array>

namespace desk {

struct TModuleWindow {
    const char* ExecName;
    const char* MenuText;
};

inline constexpr std::array<TModuleWindow, 6> kModuleWindows = {{
    {"frm_GroupMgrEx000", "员工班组维护"},
    {"frmFollowCarEmpRPT000", "跟车组扫描统计"},
    {"frm_ScanEmpRPT000", "扫描组扫描统计"},
    {"frm_StaEmpRPT000", "站台组扫描统计"},
    {"frm_TotalReceive000", "全网收派件票量统计"},
    {"frm_BasicBoot000", "基础窗体"},
}};

// The report windows, which only read: their statements may go to a report database (a standby).
inline bool IsReportWindow(const TModuleText& execName) {
    return execName.Gbk() != "frm_GroupMgrEx000" && execName.Gbk() != "frm_BasicBoot000";
}

} // namespace desk
