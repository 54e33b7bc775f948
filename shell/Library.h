#pragma once
// Loading and unloading of the module library, and the shared objects that live from one to the
// other: dm_BasicData, dm_GlobalData and IniStorageManager (datamodules/).
#include "datamodules/ModuleSettings.h"

// When the host loads the library: remembers Application and Screen, then creates dm_BasicData,
// dm_GlobalData (which copies the host's datasets) and IniStorageManager. Errors go to the error
// display; loading always goes on.
void LoadModule() noexcept;
// When the host unloads it: puts back the remembered Screen, then Application, and frees
// dm_BasicData, dm_GlobalData and IniStorageManager in that order. Windows that the host left
// (open, or closed but not yet freed) are freed first, as their code goes with the library.
void UnloadModule() noexcept;
