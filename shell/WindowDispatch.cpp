#include "shell/WindowDispatch.h"

#include "datamodules/udm_BasicData.h"
#include "framework/ufrm_BasicBoot.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Forms.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kExecCaption = "DLL调用";
constexpr std::size_t kSuffixLength = 3;

// One row per window: its name, its class, what it does with its connection, and the class's
// instance variable (the open window or nil). Names are compared exactly, in this order.
struct TWindowRow {
    const char* WindowName;
    const char* ClassName;
    TWindowUse Use;
    Tfrm_Basic* Instance;
};

std::array<TWindowRow, 6> windowTable = {{
    {"frm_BasicBoot", "Tfrm_BasicBoot", TWindowUse::Saves, nullptr},
    {"frm_GroupMgrEx", "Tfrm_GroupMgrEx", TWindowUse::Saves, nullptr},
    {"frmFollowCarEmpRPT", "TfrmFollowCarEmpRPT", TWindowUse::ReadsOnly, nullptr},
    {"frm_ScanEmpRPT", "Tfrm_ScanEmpRPT", TWindowUse::ReadsOnly, nullptr},
    {"frm_TotalReceive", "Tfrm_TotalReceive", TWindowUse::ReadsOnly, nullptr},
    {"frm_StaEmpRPT", "Tfrm_StaEmpRPT", TWindowUse::ReadsOnly, nullptr},
}};

struct TRegisteredClass {
    const QMetaObject* Meta;
    TWindowFactory Factory;
};

// Filled by the classes' units while the library initialises, before the first exec.
std::vector<TRegisteredClass>& registeredClasses() {
    static std::vector<TRegisteredClass> classes;
    return classes;
}

TWindowRow* findRow(const std::string& windowName) {
    for (TWindowRow& row : windowTable) {
        if (windowName == row.WindowName) {
            return &row;
        }
    }
    return nullptr;
}

TWindowFactory findFactory(const char* className) {
    for (const TRegisteredClass& c : registeredClasses()) {
        if (std::strcmp(c.Meta->className(), className) == 0) {
            return c.Factory;
        }
    }
    return nullptr;
}

void showExecBox(const std::string& text) {
    if (Application) {
        Application->MessageBox(text, kExecCaption, MB_OK | MB_ICONERROR);
    } else {
        std::fprintf(stderr, "[%s] %s\n", gbk::toUtf8(kExecCaption).c_str(),
                     gbk::toUtf8(text).c_str());
    }
}

// A window whose construction failed goes again at once, so that the next call tries anew
// instead of finding a half-made window. An error while it goes is only shown.
void discardWindow(Tfrm_Basic* window) noexcept {
    RunGuarded([window] { window->Free(); });
}

// The row of an exec name (the window name and its option characters); nullptr for none.
TWindowRow* rowOfExecName(const std::string& name) {
    return findRow(name.size() >= kSuffixLength ? name.substr(0, name.size() - kSuffixLength)
                                                : std::string());
}

void openWindow(const std::string& name) {
    TWindowRow* row = rowOfExecName(name);
    // A name of the table whose class this build does not bring counts as no window at all.
    TWindowFactory factory = row ? findFactory(row->ClassName) : nullptr;
    if (!factory) {
        showExecBox("详细：此窗体不存在！");
        return;
    }
    if (!row->Instance) {
        Tfrm_Basic* window = factory(Application);
        try {
            window->AfterConstruction(); // the creation handler, then the first show
        } catch (...) {
            discardWindow(window);
            throw;
        }
        row->Instance = window;
        window->SetOptions(name.substr(name.size() - kSuffixLength));
        window->SetInstanceRef(&row->Instance);
    }
    row->Instance->Show();
}

} // namespace

bool RegisterWindowClass(const QMetaObject& windowClass, TWindowFactory factory) {
    for (const TWindowRow& row : windowTable) {
        if (std::strcmp(row.ClassName, windowClass.className()) == 0) {
            registeredClasses().push_back({&windowClass, factory});
            return true;
        }
    }
    return false;
}

void ExecWindow(TApplication* application, TScreen* screen, const std::int32_t* params,
                std::int32_t lastIndex, const char* windowName) {
    if (application && application != Application) {
        Application = application;
    }
    if (screen && screen != Screen) {
        Screen = screen;
    }
    // Outside the guard: an error while rebinding reaches the host.
    if (params && lastIndex >= 0 && dm_BasicData) {
        const TWindowRow* row = windowName ? rowOfExecName(windowName) : nullptr;
        dm_BasicData->SetHostConnection(params[0], row ? row->Use : TWindowUse::Saves);
    }
    try {
        openWindow(windowName ? std::string(windowName) : std::string());
    } catch (const EAbort&) {
        // the silent error: the action stops without a message
    } catch (const Exception& e) {
        showExecBox("详细：因为" + e.Message + "调用失败！");
    }
}

Tfrm_Basic* WindowInstance(const std::string& windowName) {
    TWindowRow* row = findRow(windowName);
    return row ? row->Instance : nullptr;
}

namespace {
// The base boot form is a window of the table too; its folder lies below the table and does not
// know it.
[[maybe_unused]] const bool basicBootRegistered = RegisterWindowClass<Tfrm_BasicBoot>();
} // namespace
