#pragma once
// The module as the desk loads it: the shared library found by name, its export exec, and the
// unloading. Loading runs the module's own start-up, which reads the globals of the main window,
// so the main window must publish them first.
#include "contracts/Exec.h"
#include "platform/text/ModuleText.h"

#include <QLibrary>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TScreen;

namespace desk {

// The file name of the shared library of that base name on this platform: for Velmora
// libVelmora.so, Velmora.dll, libVelmora.dylib.
std::string LibraryFileName(const std::string& name);
// The module's file name on this platform.
std::string ModuleFileName();

// Where the desk looks for the module, in this order: beside the executable, in ../lib next to
// its folder, then in $VELMORA_MODULE_DIR (when set).
std::vector<std::string> ModuleSearchDirs(const std::string& exeDir);

// The file in the first of the folders that has it; empty when none has it, with the folders
// searched in searched (comma-separated, UTF-8) for the error.
QString FindLibraryIn(const std::vector<std::string>& dirs, const std::string& fileName,
                      std::string& searched);

class TModuleLibrary {
public:
    TModuleLibrary() = default;
    ~TModuleLibrary(); // unloads
    TModuleLibrary(const TModuleLibrary&) = delete;
    TModuleLibrary& operator=(const TModuleLibrary&) = delete;

    // Loads the module from the first folder that has it and resolves exec. An Exception that
    // names the folders searched when none has it, or the loader's message when it fails.
    void Load(const std::vector<std::string>& dirs);
    bool Loaded() const { return exec_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Calls exec with the objects, the one-element parameter array {connection} and the window
    // name with its option suffix.
    void Exec(TApplication* application, TScreen* screen, std::int32_t connection,
              const TModuleText& windowName) const;

    // Unloads the library; the host has closed the module's windows before.
    void Unload();

private:
    std::unique_ptr<QLibrary> library_;
    ExecFunction exec_ = nullptr;
    std::string path_;
};

} // namespace desk
