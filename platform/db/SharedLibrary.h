#pragma once
// A client library that is loaded when a back end first needs it, not with the program: a desk on
// SQLite never maps libpq and the libraries behind it (Kerberos, LDAP, TLS). A back end keeps one
// SharedLibrary and a table of function pointers filled by Resolve; its calls go through the
// table. The library stays loaded until the process ends, as connections may outlive any owner.
#include <atomic>
#include <string>

namespace db {

class SharedLibrary {
public:
    // soname: the file as dlopen finds it ("libpq.so.5"); title: the library as the user knows
    // it, and package: what to install to get it, both UTF-8, for the error.
    SharedLibrary(std::string soname, std::string title, std::string package);
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library; an Exception (GBK) that names it and what to install when it cannot be
    // loaded. Once loaded, a later call does nothing.
    void Load();
    bool Loaded() const { return handle_ != nullptr; }

    // The library's function of that name, loading the library first; an Exception when the
    // library lacks it (a version older than the one the back end was built for).
    template <typename Function> void Resolve(Function*& pointer, const char* name) {
        pointer = reinterpret_cast<Function*>(Symbol(name));
    }
    void* Symbol(const char* name);

    const std::string& Soname() const { return soname_; }

private:
    std::string soname_;
    std::string title_;
    std::string package_;
    void* handle_ = nullptr;
};

// The members of a table of a library's functions, from the list macro of the functions
// (FUNCTIONS(X) naming each as X(name)): a pointer of each one's own type, and Resolve, which
// fills every pointer from a SharedLibrary. A struct of them is the Api of FunctionTable below.
#define VELMORA_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
#define VELMORA_FUNCTION_RESOLVE(name) library.Resolve(name, #name);
#define VELMORA_FUNCTION_TABLE(FUNCTIONS)                                                          \
    FUNCTIONS(VELMORA_FUNCTION_POINTER)                                                            \
    template <typename Library> void Resolve(Library& library) {                                   \
        FUNCTIONS(VELMORA_FUNCTION_RESOLVE)                                                        \
    }

// A back end's table of a library's functions (Api: a pointer each, filled by its Resolve from a
// SharedLibrary), filled on the first call of Get, which loads the library: soname, title and
// package as SharedLibrary takes them. A Resolve that throws leaves the table unfilled, so the
// next call tries again.
template <typename Api> class FunctionTable {
public:
    static const Api& Get(const char* soname, const char* title, const char* package) {
        static SharedLibrary library(soname, title, package);
        static const Api api = [] {
            Api filled;
            filled.Resolve(library);
            loaded_ = true;
            return filled;
        }();
        return api;
    }
    // True once the table has been filled.
    static bool Loaded() { return loaded_; }

private:
    static inline std::atomic<bool> loaded_{false};
};

} // namespace db
