#pragma once
// The names the module uses as values, in the windows and in the statements alike: the kinds of
// group, the central site and the item that stands for every group or shift. GBK, as the module's
// sources compile.

// The kinds of group, as TAB_EMPLOYEE_GROUP.GROUP_TYPE holds them.
inline constexpr char kScanGroup[] = "扫描组";
inline constexpr char kPlatformGroup[] = "站台组";
inline constexpr char kFollowCarGroup[] = "跟车组";

// The login site that may report on every site and group of the network.
inline constexpr char kCentralSite[] = "广东中心";

// The first item of the group and shift lists: no restriction (and a group of every shift).
inline constexpr char kAll[] = "全部";
