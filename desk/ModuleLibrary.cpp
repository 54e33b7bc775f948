#include "desk/ModuleLibrary.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

namespace desk {

std::string ModuleFileName() {
#if defined(_WIN32)
    return std::string(kModuleName) + ".dll";
#elif defined(__APPLE__)
    return "lib" + std::string(kModuleName) + ".dylib";
#else
    return "lib" + std::string(kModuleName) + ".so";
#endif
}

std::vector<std::string> ModuleSearchDirs(const std::string& exeDir) {
    const QDir exe(QString::fromStdString(exeDir));
    std::vector<std::string> dirs = {
        exe.absolutePath().toStdString(),
        QDir::cleanPath(exe.absoluteFilePath("../lib")).toStdString(),
    };
    if (const char* env = std::getenv("VELMORA_MODULE_DIR"); env && *env) {
        dirs.emplace_back(env);
    }
    return dirs;
}

TModuleLibrary::~TModuleLibrary() {
    Unload();
}

void TModuleLibrary::Load(const std::vector<std::string>& dirs) {
    Unload();
    std::string searched;
    for (const std::string& dir : dirs) {
        const QString file = QDir(QString::fromStdString(dir))
                                 .absoluteFilePath(QString::fromStdString(ModuleFileName()));
        if (!QFileInfo::exists(file)) {
            searched += (searched.empty() ? "" : ", ") + dir;
            continue;
        }
        auto library = std::make_unique<QLibrary>(file);
        // Every symbol now: a module that cannot run fails here, not at its first call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            throw Exception("The module " + gbk::fromQString(file) +
                            " cannot be loaded: " + gbk::fromQString(library->errorString()));
        }
        auto exec = reinterpret_cast<ExecFunction>(library->resolve(kExecSymbol));
        if (!exec) {
            library->unload();
            throw Exception("The module " + gbk::fromQString(file) + " has no export \"" +
                            kExecSymbol + "\"; it is not a Velmora module.");
        }
        library_ = std::move(library);
        exec_ = exec;
        path_ = file.toStdString();
        return;
    }
    throw Exception("The module " + ModuleFileName() + " was not found in " +
                    gbk::fromUtf8(searched) +
                    ". Build it (target Velmora) or set VELMORA_MODULE_DIR to its folder.");
}

void TModuleLibrary::Exec(TApplication* application, TScreen* screen, std::int32_t connection,
                          const TModuleText& windowName) const {
    if (!exec_) {
        throw Exception("The module is not loaded.");
    }
    const std::int32_t params[] = {connection};
    exec_(application, screen, params, 0, windowName.Gbk().c_str());
}

void TModuleLibrary::Unload() {
    exec_ = nullptr;
    if (library_) {
        library_->unload();
        library_.reset();
    }
    path_.clear();
}

} // namespace desk
