// Stand-ins until the pickers' own definitions are in the build: theirs replace these at link
// time. A picker that cannot load says so instead of showing an empty tree.
#include "pickers/ufrm_EmployeeSelect.h"
#include "pickers/ufrm_SiteSelect.h"
#include "platform/rtl/Exception.h"

__attribute__((weak)) void Tfrm_EmployeeSelect::LoadEmployeeTree() {
    throw Exception("详细：员工选择窗口尚未提供，请更新程序后再试！");
}
__attribute__((weak)) void Tfrm_EmployeeSelect::CheckEmployees(const TStringList&, TfcTreeView*) {}
__attribute__((weak)) void Tfrm_SiteSelect::LoadSiteTree(const std::string&) {
    throw Exception("详细：站点选择窗口尚未提供，请更新程序后再试！");
}
