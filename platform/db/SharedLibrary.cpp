/*
 * Opens a shared library with dlopen on first demand and looks up its functions by name. Symbol
 * calls Load itself, so callers need no fixed order, and both failures leave as exceptions whose
 * UTF-8 text is turned into GBK.
 */
#include "platform/db/SharedLibrary.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <dlfcn.h>

namespace db {

SharedLibrary::SharedLibrary(std::string soname, std::string title, std::string package)
    : soname_(std::move(soname)), title_(std::move(title)), package_(std::move(package)) {}

void SharedLibrary::Load() {
    // A failed attempt leaves handle_ null, so the next call tries dlopen again.
    if (handle_) {
        return;
    }
    // RTLD_LOCAL: its symbols serve only the table, never another library's lookups.
    handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, which must not be added to a string.
        const char* why = ::dlerror();
        throw Exception(gbk::fromUtf8(
            "无法加载" + title_ + " " + soname_ + "（" + (why ? why : "") + "）。请安装软件包 " +
            package_ + " 后重新启动程序，或改用 SQLite 数据库（--db sqlite:文件）。"));
    }
}

void* SharedLibrary::Symbol(const char* name) {
    Load();
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) {
        throw Exception(gbk::fromUtf8(title_ + " " + soname_ + " 中没有函数 " + name +
                                      "，版本太旧。请把软件包 " + package_ +
                                      " 升级到新版本后重新启动程序。"));
    }
    return address;
}

} // namespace db
