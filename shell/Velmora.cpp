// The library itself: its load and unload notifications and its one export, exec.
#include "contracts/Exec.h"
#include "shell/Library.h"
#include "shell/WindowDispatch.h"

#include <type_traits>

namespace {

// Loading the library constructs this object and unloading destroys it (process attach and
// detach; threads do not concern the module).
struct LibraryLifetime {
    LibraryLifetime() { LoadModule(); }
    ~LibraryLifetime() { UnloadModule(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

const LibraryLifetime lifetime;

} // namespace

extern "C" VELMORA_EXPORT void VELMORA_STDCALL exec(TApplication* application, TScreen* screen,
                                                    const std::int32_t* params,
                                                    std::int32_t lastIndex,
                                                    const char* windowName) {
    ExecWindow(application, screen, params, lastIndex, windowName);
}

// The export must keep the signature the host calls it through.
static_assert(std::is_same_v<decltype(&exec), ExecFunction>);
