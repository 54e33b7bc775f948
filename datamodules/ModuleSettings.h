#pragma once
// The module's settings file and the property-storage manager over it, shared by the windows
// from the library's load to its unload (shell/Library creates and frees the manager).
#include <string>

class TIniPropStorageManEh;

// The property-storage manager of the module's settings file; no owner. nullptr outside load.
extern TIniPropStorageManEh* IniStorageManager;

// The settings file: the host executable's directory followed by /WindowsIni/Velmora.ini (in the
// platform's separators), or, when no file can be made there, WindowsIni/Velmora.ini in the
// user's configuration folder. The module does not create the directory.
std::string SettingsFileName();

// Before a window reads its layout: a settings file that cannot serve (no regular file, or too
// large) is set aside (SetAsideUnfitIniFile), and the note saying so goes to the host's status
// bar (a box when the host publishes no ShowNote), so that the window opens with its designed
// layout and the next save starts a new file. Nothing happens for a fit or missing file.
void SetAsideUnfitSettingsFile();
