#pragma once
// What the module requires of its host: the messages between a module window and the host's main
// window, the names of the data the host publishes, and the published members of its main window.
#include <cstdint>

namespace host {

constexpr unsigned WM_USER = 1024;
// Window to host; first parameter the window object, second 0. Delivered synchronously.
constexpr unsigned WM_CHILD_ACTIVATED = WM_USER + 100;
constexpr unsigned WM_CHILD_CLOSED = WM_USER + 101;
// Host to window: from then on the window closes without asking and activates without notice.
constexpr unsigned WM_CHILD_SILENT = WM_USER + 102;
constexpr unsigned WM_CHILD_CREATED = WM_USER + 103;

// Published properties of the main window (Qt properties), read and written by name. A list
// address is a pointer-sized integer (qint64: a 32-bit one cannot hold an address on 64-bit
// systems); 0 stands for an empty list. Each list item is a TComponent* stored as void*, found by
// its Name.
constexpr const char* kGlobalCdsAddr = "GlobalCdsAddr";     // qint64: TList of TClientDataSet
constexpr const char* kGlobalValueAddr = "GlobalValueAddr"; // qint64: TList of TControl (Text)
constexpr const char* kGlobalTree = "GlobalTree";           // QString, writable: tree wanted next
constexpr const char* kGlobalTreeAddr = "GlobalTreeAddr";   // qint64: TList of TfcTreeView
constexpr const char* kServerDateTime = "ServerDateTime";   // double: a TDateTime
// Published (Q_INVOKABLE) method ResetSearch with one object-pointer parameter (QObject* or
// TDBGridEh*): the active window's grid, or nullptr. An error it raises reaches the module's
// caller.
constexpr const char* kResetSearch = "ResetSearch";
// Published (Q_INVOKABLE) method ShowModuleNote with one QString parameter: a note for the status
// bar that needs no answer (a host without a display writes it to its log). A host without it
// gets the note in a box.
constexpr const char* kShowNote = "ShowModuleNote";

// A module window as the host sees it: the first parameter of each notification is the window's
// TForm* (as std::intptr_t). Its published properties, read by name:
constexpr const char* kMainDataSet = "MainDataSet"; // QObject*: its TClientDataSetEx, or nullptr
constexpr const char* kQueryButton = "QueryButton"; // QObject*: the TControl to click, or nullptr
constexpr const char* kCustomValue = "CustomValue"; // int
constexpr const char* kSilentMode = "SilentMode";   // bool: set by WM_CHILD_SILENT
constexpr const char* kOption1 = "Option1";         // bool each: the option suffix's characters
constexpr const char* kOption2 = "Option2";
constexpr const char* kOption3 = "Option3";

// Data asked for by name (names compared without regard to ASCII case).
constexpr const char* kAllSite = "AllSite"; // site_name, same_site, SUPERIOR_FINANCE_CENTER
constexpr const char* kSite = "site";       // SITE_CODE, SITE_NAME
constexpr const char* kLoginSiteEmployeeOwner =
    "loginSiteEmployeeOwner";              // EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE, DEPT_NAME
constexpr const char* kSiteValue = "Site"; // the user's site name
constexpr const char* kAllSiteTree = "AllSiteTree"; // provinces, sites, outlets

// The cursor the host registers for a running query.
constexpr int kBusyCursor = 102;

} // namespace host
