#pragma once
// Forms, frames and data modules. The application object and the screen have files of their own
// (Application.h, Screen.h), which this one brings along.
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

// Every form that exists, in the order they were made: the screen's list of forms.
std::vector<TForm*>& AllForms();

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

// The application and the screen come with the forms for the code that includes only this file.
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
