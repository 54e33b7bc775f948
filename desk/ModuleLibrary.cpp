/*
 * Finds the module's shared library, loads it and calls its one export. Load has to succeed before
 * Exec, which calls through the pointer that Load resolved; that pointer is valid only while the
 * library stays loaded, so Unload drops both together. Failures are thrown as Exception with a
 * message for the user.
 */
#include "desk/ModuleLibrary.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

namespace desk {

std::string LibraryFileName(const std::string& name) {
#if defined(_WIN32)
    return name + ".dll";
#elif defined(__APPLE__)
    return "lib" + name + ".dylib";
#else
    return "lib" + name + ".so";
#endif
}

std::string ModuleFileName() {
    return LibraryFileName(kModuleName);
}

std::vector<std::string> ModuleSearchDirs(const std::string& exeDir) {
    const QDir exe(QString::fromStdString(exeDir));
    // For /opt/app/bin this gives /opt/app/bin and /opt/app/lib.
    std::vector<std::string> dirs = {
        exe.absolutePath().toStdString(),
        QDir::cleanPath(exe.absoluteFilePath("../lib")).toStdString(),
    };
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("VELMORA_MODULE_DIR"); env && *env) {
        dirs.emplace_back(env);
    }
    return dirs;
}

QString FindLibraryIn(const std::vector<std::string>& dirs, const std::string& fileName,
                      std::string& searched) {
    searched.clear();
    for (const std::string& dir : dirs) {
        const QString file =
            QDir(QString::fromStdString(dir)).absoluteFilePath(QString::fromStdString(fileName));
        if (QFileInfo::exists(file)) {
            return file;
        }
        // When the file is found, searched holds just the folders tried before it.
        searched += (searched.empty() ? "" : ", ") + dir;
    }
    return {};
}

TModuleLibrary::~TModuleLibrary() {
    Unload();
}

void TModuleLibrary::Load(const std::vector<std::string>& dirs) {
    // The previous module goes first, so after a failed Load nothing is loaded, even if a module
    // was before.
    Unload();
    std::string searched;
    const QString file = FindLibraryIn(dirs, ModuleFileName(), searched);
    if (file.isEmpty()) {
        throw Exception(gbk::fromUtf8("找不到模块 ") + ModuleFileName() +
                        gbk::fromUtf8("（已查找：") + gbk::fromUtf8(searched) +
                        gbk::fromUtf8("）。请先构建模块（目标 Velmora），或把 VELMORA_MODULE_DIR "
                                      "设为模块所在的文件夹。"));
    }
    auto library = std::make_unique<QLibrary>(file);
    // Every symbol now: a module that cannot run fails here, not at its first call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        throw Exception(gbk::fromUtf8("无法加载模块 ") + gbk::fromQString(file) +
                        gbk::fromUtf8("：") + gbk::fromQString(library->errorString()) +
                        gbk::fromUtf8("。请重新安装模块，或把这条信息告诉管理员。"));
    }
    auto exec = reinterpret_cast<ExecFunction>(library->resolve(kExecSymbol));
    if (!exec) {
        // Destroying a QLibrary does not unload it, so the rejected file is unloaded explicitly.
        library->unload();
        throw Exception(gbk::fromUtf8("文件 ") + gbk::fromQString(file) +
                        gbk::fromUtf8(" 没有导出“") + kExecSymbol +
                        gbk::fromUtf8("”，不是 Velmora 模块。请换用正确的模块文件。"));
    }
    // The members are set only once the export is resolved, so Loaded() never reports a
    // half-loaded module.
    library_ = std::move(library);
    exec_ = exec;
    path_ = file.toStdString();
}

void TModuleLibrary::Exec(TApplication* application, TScreen* screen, std::int32_t connection,
                          const TModuleText& windowName) const {
    if (!exec_) {
        throw Exception(gbk::fromUtf8("模块尚未加载，无法打开窗口。请重新启动程序。"));
    }
    // The array and the name's characters are lent for the duration of the call.
    const std::int32_t params[] = {connection};
    exec_(application, screen, params, 0, windowName.Gbk().c_str());
}

// Does no harm when nothing is loaded, so Load and the destructor call it without asking.
void TModuleLibrary::Unload() {
    exec_ = nullptr;
    if (library_) {
        library_->unload();
        library_.reset();
    }
    path_.clear();
}

} // namespace desk
