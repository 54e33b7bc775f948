/*
 * Turns Windows-style key calls into Qt key events. keybd_event first updates the held modifiers,
 * then translates the virtual key, works out the text it types and delivers the event to the focus
 * window or, without one, to the focus widget. The modifiers live in one file-wide variable
 * between calls, so a modifier's down event needs its up event or a reset. MapVirtualKeyA is
 * independent of this and searches the scan-code table in either direction.
 */
#include "platform/ui/WinApi.h"

#include "platform/ui/Controls.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

// Qt's own entry points for delivering a key as if the window system had reported it (QtTest
// uses them too): the first runs shortcuts and then the key, the second only the shortcuts.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace {
// Holds the synthesised modifiers alone; the state of the real keyboard is not consulted. Left and
// right keys of a kind share one flag.
Qt::KeyboardModifiers heldModifiers;

// Set-1 scan codes of the keys the module and its host use.
constexpr std::pair<unsigned, unsigned> kScanCodes[] = {
    {VK_BACK, 0x0E},   {VK_TAB, 0x0F},    {VK_RETURN, 0x1C}, {VK_SHIFT, 0x2A},  {VK_CONTROL, 0x1D},
    {VK_MENU, 0x38},   {VK_ESCAPE, 0x01}, {VK_SPACE, 0x39},  {VK_PRIOR, 0x49},  {VK_NEXT, 0x51},
    {VK_END, 0x4F},    {VK_HOME, 0x47},   {VK_LEFT, 0x4B},   {VK_UP, 0x48},     {VK_RIGHT, 0x4D},
    {VK_DOWN, 0x50},   {VK_INSERT, 0x52}, {VK_DELETE, 0x53}, {'0', 0x0B},       {'1', 0x02},
    {'2', 0x03},       {'3', 0x04},       {'4', 0x05},       {'5', 0x06},       {'6', 0x07},
    {'7', 0x08},       {'8', 0x09},       {'9', 0x0A},       {'A', 0x1E},       {'B', 0x30},
    {'C', 0x2E},       {'D', 0x20},       {'E', 0x12},       {'F', 0x21},       {'G', 0x22},
    {'H', 0x23},       {'I', 0x17},       {'J', 0x24},       {'K', 0x25},       {'L', 0x26},
    {'M', 0x32},       {'N', 0x31},       {'O', 0x18},       {'P', 0x19},       {'Q', 0x10},
    {'R', 0x13},       {'S', 0x1F},       {'T', 0x14},       {'U', 0x16},       {'V', 0x2F},
    {'W', 0x11},       {'X', 0x2D},       {'Y', 0x15},       {'Z', 0x2C},       {VK_F1, 0x3B},
    {VK_F1 + 1, 0x3C}, {VK_F1 + 2, 0x3D}, {VK_F1 + 3, 0x3E}, {VK_F1 + 4, 0x3F}, {VK_F1 + 5, 0x40},
    {VK_F1 + 6, 0x41}, {VK_F1 + 7, 0x42}, {VK_F1 + 8, 0x43}, {VK_F1 + 9, 0x44}, {VK_F1 + 10, 0x57},
    {VK_F12, 0x58},
};

Qt::KeyboardModifier modifierOf(unsigned char vk) {
    switch (vk) {
    case VK_SHIFT:
    case 0xA0: // left and right shift
    case 0xA1:
        return Qt::ShiftModifier;
    case VK_CONTROL:
    case 0xA2:
    case 0xA3:
        return Qt::ControlModifier;
    case VK_MENU:
    case 0xA4:
    case 0xA5:
        return Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

// Letters are computed by offset: Key_C is 2 after Key_A, so it gives 'c', or 'C' with Shift. With
// Ctrl or Alt the text is empty, so a shortcut types nothing. A digit with Shift gives no text
// either.
QString textOf(int key, Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
        return {};
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar c(static_cast<char16_t>('a' + (key - Qt::Key_A)));
        return (mods & Qt::ShiftModifier) ? QString(c.toUpper()) : QString(c);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(mods & Qt::ShiftModifier)) {
        return QString(QChar(static_cast<char16_t>('0' + (key - Qt::Key_0))));
    }
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    default:
        return {};
    }
}
} // namespace

// Ctrl down, S down, S up, Ctrl up sends S with ControlModifier and empty text both times, while
// the last event carries no modifier.
void keybd_event(unsigned char vk, unsigned char scan, unsigned flags, std::uintptr_t extraInfo) {
    (void)scan, (void)extraInfo;
    const bool up = (flags & KEYEVENTF_KEYUP) != 0;
    const Qt::KeyboardModifier modifier = modifierOf(vk);
    if (modifier != Qt::NoModifier) {
        // A modifier's own press carries itself; its release no longer does.
        heldModifiers.setFlag(modifier, !up);
    }
    int key = QtKeyFromVirtualKey(vk);
    // A key Qt has no code for sends nothing, but if it is a modifier its flag has already changed
    // above.
    if (key == Qt::Key_unknown) {
        return;
    }
    const Qt::KeyboardModifiers mods = heldModifiers;
    const QString text = textOf(key, mods);
    const QEvent::Type type = up ? QEvent::KeyRelease : QEvent::KeyPress;
    if (QWindow* window = QGuiApplication::focusWindow()) {
        qt_handleKeyEvent(window, type, key, mods, text, false, 1);
        return;
    }
    // No active window (no window system focus): straight to the focus widget.
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        return;
    }
    // Shortcuts are tried on the press alone. When one takes the key, the widget gets no key
    // press.
    if (!up && qt_sendShortcutOverrideEvent(target,
                                            static_cast<ulong>(QDateTime::currentMSecsSinceEpoch()),
                                            key, mods, text, false, 1)) {
        return;
    }
    QKeyEvent event(type, key, mods, text);
    QApplication::sendEvent(target, &event);
}

// A linear search serves both directions: VK_RETURN gives 0x1C and 0x1C gives VK_RETURN. No scan
// code stands twice in the table, so the way back is unambiguous. Another mapType matches nothing
// and gives 0.
unsigned MapVirtualKeyA(unsigned code, unsigned mapType) {
    for (const auto& [vk, sc] : kScanCodes) {
        if (mapType == MAPVK_VK_TO_VSC && vk == code) {
            return sc;
        }
        if (mapType == MAPVK_VSC_TO_VK && sc == code) {
            return vk;
        }
    }
    return 0;
}

// Clears the flags without sending key releases, so widgets are not told.
void ResetSynthesisedModifiers() {
    heldModifiers = Qt::NoModifier;
}
