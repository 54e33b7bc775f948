#pragma once
// Visual controls: components that own a Qt widget. A control's Parent is the windowed control
// whose client area shows it; its Owner (the component owner) frees it. Texts are GBK.
#include "platform/rtl/Component.h"
#include "platform/ui/Messages.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QEvent;
class QFont;
class TWinControl;
class TForm;

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Shows an error through the application's error display (standard error while there is no
// application); an EAbort shows nothing. The one way the kit, the module and the desk show an
// error they caught.
void ShowError(const std::exception& error) noexcept;

// Runs fn where Qt calls into our code: an EAbort is swallowed, any other error goes to
// ShowError, so no exception crosses Qt's event loop. unknownError is the text shown for an
// error that is no std::exception.
void RunGuarded(const std::function<void()>& fn) noexcept;
void RunGuarded(const std::function<void()>& fn, const char* unknownError) noexcept;

// Modifier keys held with a key or a click.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16 };
class TShiftState {
public:
    TShiftState() = default;
    TShiftState(TShiftFlag f) : bits_(f) {}
    bool Contains(TShiftFlag f) const { return (bits_ & f) != 0; }
    bool Empty() const { return bits_ == 0; }
    TShiftState& operator<<(TShiftFlag f) {
        bits_ |= f;
        return *this;
    }
    TShiftState& operator>>(TShiftFlag f) {
        bits_ &= ~static_cast<unsigned>(f);
        return *this;
    }
    bool operator==(const TShiftState&) const = default;
    unsigned Bits() const { return bits_; }

private:
    unsigned bits_ = 0;
};

// Key is a Windows virtual-key code; a handler that sets it to 0 consumes the key.
using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Windows colour values 0x00BBGGRR; the system colours below follow the widget style instead.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clInfoBk = 0xFF000018;
inline bool IsSystemColor(TColor c) {
    return (c & 0xFF000000u) != 0;
}

class TControl;

// The font of a widget; every change applies to it at once. A subclass names the widget and says
// how a new font or colour shows there.
class TWidgetFont {
public:
    std::string Name() const;
    void SetName(const std::string& name);
    // Negative: character height in pixels; positive: cell height. Size is in points.
    int Height() const;
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    bool Bold() const;
    void SetBold(bool bold);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

protected:
    TWidgetFont() = default;
    ~TWidgetFont() = default;
    virtual QWidget* FontWidget() const = 0;
    virtual void ApplyFont(const QFont& font) = 0;
    virtual void ApplyColor() = 0;

private:
    TColor color_ = clWindowText;
};

// The font of a control: its colour is part of the control's style.
class TFont : public TWidgetFont {
public:
    explicit TFont(TControl* control) : control_(control) {}

protected:
    QWidget* FontWidget() const override;
    void ApplyFont(const QFont& font) override;
    void ApplyColor() override;

private:
    TControl* control_;
};

class TControl : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Tag READ GetTag WRITE SetTag)
public:
    // The control takes the widget (a new one of its own class); nullptr makes a plain QWidget.
    explicit TControl(TComponent* owner, QWidget* widget = nullptr);
    ~TControl() override;

    QWidget* Widget() const { return widget_; }
    // The control whose widget is w or the nearest ancestor of it; nullptr.
    static TControl* FromWidget(const QWidget* w);

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    // The form this control sits on (itself when it is a form); nullptr.
    TForm* ParentForm() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    // Fixed limits on the size; 0 means none.
    void SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent visible and the widget really shown.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    std::string Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);

    virtual std::string Caption() const { return caption_; }
    virtual void SetCaption(const std::string& caption);
    virtual std::string Text() const { return Caption(); }
    virtual void SetText(const std::string& text) { SetCaption(text); }

    TFont* Font() { return &font_; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    int GetTag() const { return Tag; }
    void SetTag(int tag) { Tag = tag; }

    // Focus. Controls that take no focus (labels, speed buttons, bevels) answer false.
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    virtual void SetTabStop(bool tabStop);
    virtual bool CanFocus() const;
    // Exception when the control is disabled or invisible, as the user could not focus it either.
    virtual void SetFocus();
    virtual bool Focused() const;

    void BringToFront();
    void SendToBack();
    void Invalidate();
    void Repaint();

    // Message handling: WM_NEXTDLGCTL is handled by forms; subclasses handle their own numbers and
    // pass the rest on to the inherited Dispatch. Perform sends a message to this control.
    virtual void Dispatch(TMessage& message);
    std::intptr_t Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam);

    // Fires OnClick (a user's click, or a program "clicking" a button).
    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

protected:
    // Subclasses with their own click signal (buttons, check boxes) turn the mouse click off.
    bool ClickOnMouseRelease = true;
    // False for controls without a window of their own (labels, bevels, speed buttons): they never
    // take focus and stand outside the tab order.
    bool Windowed = true;
    // Inner widgets that take the focus themselves (no focus proxy): their keys are ours too.
    void WatchWidget(QWidget* inner);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void DoKeyDown(unsigned short& key, TShiftState shift);
    virtual void DoKeyUp(unsigned short& key, TShiftState shift);
    // Events of the control's widget; true stops the event.
    virtual bool WidgetEvent(QEvent* event);
    // The font, colour and enabled state have changed: subclasses restyle their widgets.
    virtual void ApplyStyle();
    void RequestParentRealign();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    // Set while the control goes: no more events reach its handlers.
    bool Destroying() const { return destroying_; }
    void MarkDestroying();

private:
    friend class TWinControl;
    friend class TFont;
    friend class TForm;
    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = false;
    bool showHint_ = false;
    bool destroying_ = false;
    bool entered_ = false;
    std::string hint_;
    std::string caption_;
    TFont font_;
    TColor color_ = clDefault;
};

// A control that holds other controls and lays out the aligned ones.
class TWinControl : public TControl {
    Q_OBJECT
public:
    explicit TWinControl(TComponent* owner, QWidget* widget = nullptr);
    ~TWinControl() override;

    // Child controls in the order they were given this parent.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const; // Exception on a bad index
    // Where child widgets go; the widget itself unless a subclass has an inner area.
    virtual QWidget* ClientWidget() const { return Widget(); }
    // The client area less borders, in ClientWidget coordinates: what the aligned children share.
    virtual QRect AlignRect() const;
    // Lays the aligned children out: top ones stacked from the top, bottom ones from the bottom,
    // then left and right ones, and the client one in what remains.
    void AlignControls();
    void DisableAlign() { ++alignLock_; }
    void EnableAlign();

    // The children in tab order (TabOrder positions).
    std::vector<TControl*> TabList() const;
    // Every focusable control below this one in tab order, depth first.
    std::vector<TControl*> TabOrderList() const;
    // The control after (or before) current in tab order that can take focus and is a tab stop;
    // it wraps around; nullptr when there is none.
    TControl* FindNextControl(TControl* current, bool forward, bool checkTabStop) const;
    void SelectNext(TControl* current, bool forward, bool checkTabStop);
    bool ContainsControl(const TControl* control) const;

    // The window of a windowed control is "created" when its form is first shown (or when it is
    // placed on a form already shown) and "destroyed" before the form goes; subclasses hook
    // CreateWnd and DestroyWnd. Children follow their parent.
    bool HandleAllocated() const { return handleAllocated_; }
    void HandleNeeded();
    void DestroyHandle();

protected:
    bool WidgetEvent(QEvent* event) override;
    virtual void CreateWnd() {}
    virtual void DestroyWnd() {}
    // What AlignControls left over after every aligned child had its share.
    virtual void AlignRemainder(const QRect& rect) { (void)rect; }

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    std::vector<TControl*> controls_;
    std::vector<TControl*> tabList_;
    int alignLock_ = 0;
    bool aligning_ = false;
    bool handleAllocated_ = false;
};

// Virtual-key codes of Windows, the unit of OnKeyDown.
constexpr unsigned short VK_BACK = 0x08;
constexpr unsigned short VK_TAB = 0x09;
constexpr unsigned short VK_RETURN = 0x0D;
constexpr unsigned short VK_SHIFT = 0x10;
constexpr unsigned short VK_CONTROL = 0x11;
constexpr unsigned short VK_MENU = 0x12;
constexpr unsigned short VK_ESCAPE = 0x1B;
constexpr unsigned short VK_SPACE = 0x20;
constexpr unsigned short VK_PRIOR = 0x21;
constexpr unsigned short VK_NEXT = 0x22;
constexpr unsigned short VK_END = 0x23;
constexpr unsigned short VK_HOME = 0x24;
constexpr unsigned short VK_LEFT = 0x25;
constexpr unsigned short VK_UP = 0x26;
constexpr unsigned short VK_RIGHT = 0x27;
constexpr unsigned short VK_DOWN = 0x28;
constexpr unsigned short VK_INSERT = 0x2D;
constexpr unsigned short VK_DELETE = 0x2E;
constexpr unsigned short VK_F1 = 0x70;
constexpr unsigned short VK_F12 = 0x7B;

// Qt key and modifiers to the virtual key and shift state, and back; 0 / Qt::Key_unknown when
// there is no counterpart.
unsigned short VirtualKeyFromQt(int qtKey);
int QtKeyFromVirtualKey(unsigned short vk);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers);
