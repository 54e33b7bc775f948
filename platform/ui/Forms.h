#pragma once
// Forms, frames, data modules, the application object and the screen.
#include "platform/ui/Controls.h"

#include <QCursor>
#include <QMap>
#include <QMdiSubWindow>
#include <QPointer>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QEventLoop;
class QMdiArea;
class TApplication;
class TScreen;

// The application and screen objects in use. A module swaps in its host's objects, so these are
// plain globals of the one shared platform library. Set by the first TApplication / TScreen made.
extern TApplication* Application;
extern TScreen* Screen;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poScreenCenter, poDesktopCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Runs the creation hook of an object once its most derived constructor has finished, as the
// object is whole only then: forms and data modules fire OnCreate there (and a visible form is
// shown).
template <class T, class... Args> T* Create(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    if constexpr (requires { object->AfterConstruction(); }) {
        object->AfterConstruction();
    }
    return object;
}

class TForm : public TWinControl {
    Q_OBJECT
public:
    explicit TForm(TComponent* owner = nullptr);
    ~TForm() override;

    // Creation and destruction hooks (see Create, Free). AfterConstruction fires OnCreate, whose
    // error goes to the error display while construction goes on, then shows a visible form.
    virtual void AfterConstruction();
    // Fires OnDestroy and lets the frames save what they keep; runs once.
    virtual void BeforeDestruction();
    // BeforeDestruction, then delete.
    void Free();
    // Frees the form once the current event has been handled (safe from the form's own handlers).
    void Release();

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    TPosition Position = poDefault;
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    unsigned BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(unsigned icons);
    bool KeyPreview = false;
    void SetClientSize(int width, int height);

    void SetCaption(const std::string& caption) override;
    void SetVisible(bool visible) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetFocus() override;

    // Shows the form and brings it to the front; an MDI child becomes the active child. Errors of
    // OnShow and OnActivate reach the caller.
    void Show();
    void Hide();
    void BringToFront();
    // Asks OnCloseQuery, fires OnClose and does what its action says. A modal form ends its
    // modal loop with mrCancel instead.
    void Close();
    // Shows the form modally until ModalResult is set (or the form is closed); returns it.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool Modal() const { return modal_; }
    // Ends the modal loop: OnCloseQuery and OnClose (action hide); false when they refuse.
    bool CloseModal();

    bool Active() const { return active_; }
    // The control of this form that has (or last had) the focus; nullptr.
    TControl* ActiveControl() const { return activeControl_.data(); }
    void SetActiveControl(TControl* control);

    // MDI frame forms: the client area that holds the children.
    QMdiArea* MdiArea() const { return mdiArea_; }
    int MDIChildCount() const;
    TForm* MDIChildren(int index) const; // newest first
    TForm* ActiveMDIChild() const;
    // MDI children: the sub-window that frames the form (nullptr before the first Show).
    QMdiSubWindow* SubWindow() const { return subWindow_.data(); }

    // Forms move the focus on WM_NEXTDLGCTL (wParam 0: next, else previous; lParam non-zero:
    // wParam is the control itself) and close on WM_CLOSE.
    void Dispatch(TMessage& message) override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;

    // Called by the controls: the focus has moved to control, so the previous one is exited.
    void FocusEntered(TControl* control);
    // Called for MDI frames when another child became active.
    void ChildActivated(TForm* child);

protected:
    bool WidgetEvent(QEvent* event) override;
    void AlignRemainder(const QRect& rect) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoActivate();
    virtual void DoDeactivate();
    virtual void DoClose(TCloseAction& action);
    virtual bool CloseQuery();

private:
    friend class TApplication;
    void EnsureSubWindow();
    void ApplyWindowFlags();
    void ShowWidget();
    QWidget* Frame() const; // the sub-window or the form's own window

    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool active_ = false;
    bool shown_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    bool closing_ = false;
    QEventLoop* modalLoop_ = nullptr;
    QPointer<TControl> activeControl_;
    QMdiArea* mdiArea_ = nullptr;
    QPointer<QMdiSubWindow> subWindow_;
    QPointer<TForm> activeChild_;
};

// A frame is a reusable panel of controls. Its window is created when its form is first shown
// and destroyed before the form goes; WMCreate and WMDestroy are the hooks for both.
class TFrame : public TWinControl {
    Q_OBJECT
public:
    explicit TFrame(TComponent* owner = nullptr);

protected:
    virtual void WMCreate(TMessage& message) { (void)message; }
    virtual void WMDestroy(TMessage& message) { (void)message; }
    void CreateWnd() override;
    void DestroyWnd() override;
};

// A container of non-visual components (datasets, data sources).
class TDataModule : public TComponent {
    Q_OBJECT
public:
    explicit TDataModule(TComponent* owner = nullptr);
    ~TDataModule() override;

    // Fires OnCreate; an error goes to the error display and creation goes on.
    virtual void AfterConstruction();
    virtual void BeforeDestruction();
    void Free();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

private:
    bool destroyed_ = false;
};

// Message box flags and answers, with the values of Windows.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONSTOP = MB_ICONERROR;
constexpr int MB_ICONHAND = MB_ICONERROR;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The buttons a box with these flags shows, in order, and the one it answers by default.
std::vector<int> MessageBoxButtons(int flags);
int MessageBoxDefaultButton(int flags);

class TApplication : public TComponent {
    Q_OBJECT
public:
    explicit TApplication(TComponent* owner = nullptr);
    ~TApplication() override;

    TForm* MainForm() const { return mainForm_.data(); }
    void SetMainForm(TForm* form) { mainForm_ = form; }
    std::string Title;
    // The executable's full path (GBK).
    std::string ExeName() const;

    // Shows a box (text and caption GBK) and returns the button pressed (IDOK, IDCANCEL, ...).
    virtual int MessageBox(const std::string& text, const std::string& caption, int flags);
    // The error display: OnException when set, otherwise a box with the error's message.
    // EAbort is silent.
    virtual void HandleException(const std::exception& error);
    virtual void ShowException(const std::exception& error);
    // The modal loop of ShowModal: returns once the form's ModalResult is set and accepted.
    virtual void RunModal(TForm* form);
    void ProcessMessages();

    // Creates a form owned by the application; the first one becomes the main form.
    template <class T> void CreateForm(T*& reference) {
        reference = Create<T>(this);
        if (!mainForm_) {
            mainForm_ = reference;
        }
    }

    std::function<void(TObject* Sender, const std::exception& error)> OnException;

private:
    QPointer<TForm> mainForm_;
};

// Cursor numbers; hosts register their own (such as 102) with RegisterCursor.
constexpr int crDefault = 0;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crHourGlass = -11;
constexpr int crSQLWait = -17;
constexpr int crHandPoint = -21;

class TScreen : public TComponent {
    Q_OBJECT
public:
    explicit TScreen(TComponent* owner = nullptr);
    ~TScreen() override;

    int Cursor() const { return cursor_; }
    // crDefault gives the widgets their own cursors back; any other shows that cursor
    // everywhere (an unregistered number shows the arrow).
    void SetCursor(int cursor);
    void RegisterCursor(int id, const QCursor& shape);
    bool HasCursor(int id) const;

    // The active form: the active MDI child of an active frame, or the active window's form.
    TForm* ActiveForm() const;
    // The control that has the focus; nullptr.
    TControl* ActiveControl() const;
    int FormCount() const;
    TForm* Forms(int index) const; // Exception on a bad index

private:
    int cursor_ = crDefault;
    bool overridden_ = false;
    QMap<int, QCursor> cursors_;
};
