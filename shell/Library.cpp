#include "shell/Library.h"

#include "datamodules/pas_Func.h"
#include "datamodules/udm_BasicData.h"
#include "datamodules/udm_GlobalData.h"
#include "framework/ufrm_Basic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PropStorageEh.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <cstdio>
#include <functional>

namespace {

// The module's own application and screen objects as they were at load. Weak references: when
// the host has freed one of them by the time the library goes, there is nothing to put back.
struct SavedObjects {
    QPointer<TApplication> application;
    QPointer<TScreen> screen;
};
SavedObjects* saved = nullptr;

// One step of loading or unloading: its error is shown and the next step runs all the same.
void step(const std::function<void()>& fn) noexcept {
    RunGuarded(fn, "Velmora: unknown error while loading or unloading the library");
}

} // namespace

void LoadModule() noexcept {
    step([] {
        saved = new SavedObjects{Application, Screen};
        ResetGlobalLookupCaches();
    });
    step([] { dm_BasicData = Create<Tdm_BasicData>(nullptr); });
    step([] { dm_GlobalData = Create<Tdm_GlobalData>(nullptr); });
    step([] {
        IniStorageManager = new TIniPropStorageManEh(nullptr);
        IniStorageManager->IniFileName = SettingsFileName();
    });
}

void UnloadModule() noexcept {
    step([] { FreeModuleWindows(); });
    step([] {
        if (saved && saved->screen) {
            Screen = saved->screen;
        }
        if (saved && saved->application) {
            Application = saved->application;
        }
        delete saved;
        saved = nullptr;
    });
    step([] {
        Tdm_BasicData* dm = dm_BasicData;
        dm_BasicData = nullptr;
        if (dm) {
            dm->Free();
        }
    });
    step([] {
        Tdm_GlobalData* dm = dm_GlobalData;
        dm_GlobalData = nullptr;
        if (dm) {
            dm->Free();
        }
    });
    step([] {
        delete IniStorageManager;
        IniStorageManager = nullptr;
    });
}
