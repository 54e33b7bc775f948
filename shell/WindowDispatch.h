#pragma once
// What exec does: take over the host's application and screen objects and its connection value
// (a report window's apart: it may be a standby's, see Tdm_BasicData::DataConnection), then open
// the window of the given name, or bring the open one to the front. The window table
// names the six windows and their classes in a fixed order; each class attaches its factory with
// RegisterWindowClass, so a folder that brings a window class needs no change here.
#include <QMetaObject>
#include <cstdint>
#include <string>

class TApplication;
class TScreen;
class TComponent;
class Tfrm_Basic;

using TWindowFactory = Tfrm_Basic* (*)(TComponent* owner);

// Attaches the factory to the row of the table whose class has that meta-object's class name;
// false when no row names the class. Meant for a namespace-scope initialiser of the class's unit.
bool RegisterWindowClass(const QMetaObject& windowClass, TWindowFactory factory);

template <class T> Tfrm_Basic* CreateWindowInstance(TComponent* owner) {
    return new T(owner);
}

template <class T> bool RegisterWindowClass() {
    return RegisterWindowClass(T::staticMetaObject, &CreateWindowInstance<T>);
}

// exec itself. Bad input from the host is answered safely: a null application or screen leaves
// the current one, a null parameter array or a last index below 0 leaves the connection value, and
// a null window name matches no window.
void ExecWindow(TApplication* application, TScreen* screen, const std::int32_t* params,
                std::int32_t lastIndex, const char* windowName);

// The open window of the table row with that window name (no suffix); nullptr when it is closed or
// the name is not in the table.
Tfrm_Basic* WindowInstance(const std::string& windowName);
