#pragma once
// Keyboard-input synthesis with the calls and virtual-key codes of Windows. A synthesised key goes
// the way of a typed one: to the focused window, through its shortcuts first.
#include <cstdint>

constexpr unsigned KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr unsigned KEYEVENTF_KEYUP = 0x0002;

constexpr unsigned MAPVK_VK_TO_VSC = 0;
constexpr unsigned MAPVK_VSC_TO_VK = 1;

// One key going down (or up with KEYEVENTF_KEYUP). Shift, Ctrl and Alt stay held from their down
// to their up event and modify the keys between, as on a keyboard. The scan code is not needed.
void keybd_event(unsigned char vk, unsigned char scan, unsigned flags, std::uintptr_t extraInfo);

// Virtual key to set-1 scan code (MAPVK_VK_TO_VSC) and back (MAPVK_VSC_TO_VK); 0 when unknown.
unsigned MapVirtualKeyA(unsigned code, unsigned mapType);

// Releases every modifier that keybd_event holds (for tests and after an error).
void ResetSynthesisedModifiers();
