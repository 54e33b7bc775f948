#pragma once
// The module's one export. The host calls it with its application and screen objects, an array of
// 32-bit parameters whose first element is the connection value for the module's datasets, the
// index of the array's last element, and the window name (code page 936, zero-terminated)
// followed by a three-character option suffix.
//
// Bad input is answered safely: a null window name is a name that matches no window (the module's
// "not found" box); a null parameter array or a last index below 0 leaves the connection value as
// it was; a null application or screen object leaves the module's one in place.
// On Windows the export also carries ordinal 1 (shell/Velmora.def).
#include <cstdint>

class TApplication;
class TScreen;

#if defined(_WIN32) && !defined(_WIN64)
#define VELMORA_STDCALL __stdcall
#else
#define VELMORA_STDCALL
#endif

#if defined(_WIN32)
#define VELMORA_EXPORT __declspec(dllexport)
#else
#define VELMORA_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
using ExecFunction = void(VELMORA_STDCALL*)(TApplication* application, TScreen* screen,
                                            const std::int32_t* params, std::int32_t lastIndex,
                                            const char* windowName);
}

constexpr const char* kExecSymbol = "exec";
// The library's base name; the host loads lib<name>.so, or <name>.dll on Windows.
constexpr const char* kModuleName = "Velmora";
