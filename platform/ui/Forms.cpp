/*
 * Runs the life of forms, frames and data modules on top of Qt widgets: creation, showing,
 * activation, modal use, closing and destruction. Forms enter themselves in one shared list when
 * constructed, and the searches for MDI children and their activation walk it. AfterConstruction
 * completes a new form, and Free or Release ends it, running BeforeDestruction ahead of the
 * delete. An MDI child's content sits in a sub-window of the main form's area and is activated
 * through ChildActivated, while a top-level form learns of its activation from window events.
 */
#include "platform/ui/Forms.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/PropStorageEh.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

std::vector<TForm*>& AllForms() {
    // Made at the first call, so it is there whatever the order of static initialization. The list
    // does not own the forms: the constructor adds an entry and the destructor removes it.
    static std::vector<TForm*> forms;
    return forms;
}

namespace {

// While a form's own Show activates its sub-window, the activation is reported by Show itself
// (outside Qt's signal), so that errors of OnActivate reach Show's caller.
int deferActivation = 0;

// Counts instead of setting a flag, so the end of an inner scope does not switch the reports back
// on for an outer one. The destructor lowers the count also when showing throws.
struct DeferActivation {
    DeferActivation() { ++deferActivation; }
    ~DeferActivation() { --deferActivation; }
    DeferActivation(const DeferActivation&) = delete;
    DeferActivation& operator=(const DeferActivation&) = delete;
};

// The property storages a form owns restore after its creation and save before it goes.
template <class Fn> void eachPropStorage(TComponent* owner, Fn fn) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        if (auto* storage = dynamic_cast<TPropStorageEh*>(owner->Components(i))) {
            // Each storage is guarded on its own, so one that fails does not keep the rest from
            // loading or saving.
            RunGuarded([&] { fn(storage); });
        }
    }
}

// The form's window: Tab and Shift+Tab follow the controls' tab order.
class FormWidget : public QWidget {
public:
    TForm* form = nullptr;

protected:
    bool focusNextPrevChild(bool next) override {
        if (!form) {
            return QWidget::focusNextPrevChild(next);
        }
        bool moved = false;
        RunGuarded([&] {
            TControl* current = TControl::FromWidget(QApplication::focusWidget());
            // When the focus is outside this form, the search starts from the form's own active
            // control.
            if (!current || current->ParentForm() != form) {
                current = form->ActiveControl();
            }
            if (TControl* target = form->FindNextControl(current, next, true)) {
                target->SetFocus();
                moved = true;
            }
        });
        // False tells Qt that no new control took the focus. It is also the result when SetFocus
        // throws, since moved is set only after it.
        return moved;
    }
};

// OnCreate of a form or data module: an error goes to the error display and creation goes on.
template <class T> void fireOnCreate(T* object) {
    RunGuarded([&] {
        if (object->OnCreate) {
            object->OnCreate(object);
        }
    });
}

// BeforeDestruction, then delete: the object goes even when its handlers fail, and their error
// reaches the caller afterwards.
template <class T> void freeObject(T* object) {
    std::exception_ptr error;
    try {
        object->BeforeDestruction();
    } catch (...) {
        error = std::current_exception();
    }
    // BeforeDestruction marks the object as destroyed before it runs a handler, so the destructor
    // does not run it a second time, even after an error.
    delete object;
    if (error) {
        std::rethrow_exception(error);
    }
}

// An MDI child's window leaves its sub-window before that goes, which would delete it too.
void deleteSubWindow(TForm* form) {
    form->Widget()->hide();
    form->Widget()->setParent(nullptr);
    delete form->SubWindow();
}

// wsNormal restores a frame that the user minimized or maximized when restore is set; otherwise it
// only shows it, as it stands.
void showFrame(QWidget* frame, TWindowState state, bool restore) {
    switch (state) {
    case wsMaximized:
        frame->showMaximized();
        break;
    case wsMinimized:
        frame->showMinimized();
        break;
    case wsNormal:
        if (restore) {
            frame->showNormal();
        } else {
            frame->show();
        }
        break;
    }
}
} // namespace

// ---- TForm -----------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWidget) {
    static_cast<FormWidget*>(Widget())->form = this;
    // A form starts hidden, until AfterConstruction or a caller shows it.
    TControl::SetVisible(false);
    Widget()->resize(696, 480);
    Widget()->setAutoFillBackground(true);
    AllForms().push_back(this);
}

TForm::~TForm() {
    if (!destroyed_) {
        // Reached when the form is deleted without Free. The parts of a derived class are already
        // gone here, so their overrides no longer run, and the guard keeps an error from leaving
        // the destructor.
        RunGuarded([this] { BeforeDestruction(); });
    }
    // From here on the window may still move the focus (a child widget that goes hands it on),
    // but the form it would ask is no longer whole.
    if (auto* widget = dynamic_cast<FormWidget*>(Widget())) {
        widget->form = nullptr;
    }
    auto& forms = AllForms();
    // The form leaves the list first, so the loop below meets only the others.
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    for (TForm* f : forms) {
        if (f->activeChild_ == this) {
            f->activeChild_ = nullptr;
        }
        // Children of an MDI frame that goes keep their windows until they go themselves.
        if (mdiArea_ && f->subWindow_ && f->subWindow_->mdiArea() == mdiArea_) {
            deleteSubWindow(f);
        }
    }
    if (subWindow_) {
        deleteSubWindow(this);
    }
}

void TForm::AfterConstruction() {
    if (created_) {
        return;
    }
    created_ = true;
    fireOnCreate(this);
    // Loading comes after OnCreate, so stored properties win over what the handler set, and before
    // Show, so the form appears with them.
    eachPropStorage(this, [](TPropStorageEh* s) { s->LoadProperties(); });
    // An MDI child is shown at creation even when Visible is false.
    if (Visible() || formStyle_ == fsMDIChild) {
        Show();
    }
}

void TForm::BeforeDestruction() {
    if (destroyed_) {
        return;
    }
    // Set before any handler runs, so a nested call and the later destructor find the work done.
    destroyed_ = true;
    for (TForm* f : AllForms()) {
        if (f->activeChild_ == this) {
            // The reference is dropped without a call of DoDeactivate, so a form that goes gets no
            // OnDeactivate from here.
            f->activeChild_ = nullptr;
        }
    }
    if (modalLoop_) {
        modalLoop_->quit();
    }
    // Saving comes before OnDestroy and DestroyHandle, while the form and its controls still stand
    // as the user left them.
    eachPropStorage(this, [](TPropStorageEh* s) { s->SaveProperties(); });
    if (OnDestroy) {
        OnDestroy(this);
    }
    DestroyHandle();
}

void TForm::Free() {
    freeObject(this);
}

void TForm::Release() {
    // The deletion waits for the event loop, so a form can release itself from one of its own
    // handlers. With the form as context, Qt drops the call if the form has gone by then. The
    // guard keeps errors out of the event loop.
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded([this] { Free(); }); }, Qt::QueuedConnection);
}

void TForm::SetFormStyle(TFormStyle style) {
    if (style == formStyle_) {
        return;
    }
    // The style decides whether the form lives in a sub-window or in a window of its own, so it is
    // fixed while the form is shown.
    if (shown_) {
        throw Exception(gbk::fromUtf8("窗口已显示，不能再改变它的样式。请把这条信息告诉管理员。"));
    }
    formStyle_ = style;
    if (style == fsMDIForm && !mdiArea_) {
        mdiArea_ = new QMdiArea(Widget());
        mdiArea_->show();
        QObject::connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            // Qt also sends this signal with null when no sub-window is active any more; the
            // active child then stays as it was.
            if (deferActivation > 0 || !sub) {
                return;
            }
            RunGuarded([&] {
                for (TForm* f : AllForms()) {
                    if (f->subWindow_ == sub) {
                        ChildActivated(f);
                        // The search ends right after the call, as the handlers it runs may create
                        // or delete forms and so change the list.
                        return;
                    }
                }
            });
        });
        AlignControls();
    }
}

void TForm::AlignRemainder(const QRect& rect) {
    if (mdiArea_) {
        mdiArea_->setGeometry(rect);
    }
}

void TForm::SetWindowState(TWindowState state) {
    // For a form not shown yet the state is only kept; ShowWidget applies it later.
    windowState_ = state;
    if (!shown_) {
        return;
    }
    showFrame(Frame(), state, true);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    if (shown_) {
        ApplyWindowFlags();
    }
}

void TForm::SetBorderIcons(unsigned icons) {
    borderIcons_ = icons;
    if (shown_) {
        ApplyWindowFlags();
    }
}

void TForm::SetClientSize(int width, int height) {
    Widget()->resize(width, height);
    if (subWindow_) {
        // The content has its new size now, and the sub-window adapts its frame to it.
        subWindow_->adjustSize();
    }
}

void TForm::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    if (subWindow_) {
        subWindow_->setWindowTitle(gbk::toQString(caption));
    }
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // For an MDI child the bounds are those of the sub-window within the MDI area, not those of
    // the content.
    if (subWindow_) {
        subWindow_->setGeometry(left, top, width, height);
    } else {
        Widget()->setGeometry(left, top, width, height);
    }
}

QWidget* TForm::Frame() const {
    return subWindow_ ? static_cast<QWidget*>(subWindow_.data()) : Widget();
}

void TForm::EnsureSubWindow() {
    if (subWindow_) {
        return;
    }
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || !main->MdiArea()) {
        throw Exception(
            gbk::fromUtf8("无法创建窗口：当前没有可容纳子窗口的主窗口。请把这条信息告诉管理员。"));
    }
    // Taken before the content moves into the sub-window, and then given to the sub-window as a
    // whole, frame included.
    const QSize size = Widget()->size();
    subWindow_ = main->MdiArea()->addSubWindow(Widget());
    // Closing must not delete the sub-window: the form decides what closing does, and its
    // destructor deletes the sub-window.
    subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    subWindow_->setWindowTitle(gbk::toQString(Caption()));
    subWindow_->resize(size);
}

void TForm::ApplyWindowFlags() {
    Qt::WindowFlags flags =
        subWindow_ ? Qt::WindowFlags(Qt::SubWindow) : Qt::WindowFlags(Qt::Window);
    if (borderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint switches off Qt's default buttons, so just the hints added here
        // appear. A bsDialog form with all three icons set gets the system menu and the close
        // button but neither minimize nor maximize.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        if ((borderIcons_ & biMinimize) && borderStyle_ != bsDialog) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((borderIcons_ & biMaximize) && borderStyle_ != bsDialog) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle_ == fsStayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    QWidget* frame = Frame();
    // setWindowFlags hides a visible window, so it has to be shown again afterwards.
    const bool wasVisible = frame->isVisible();
    frame->setWindowFlags(flags);
    if (!subWindow_ && borderStyle_ != bsSizeable && borderStyle_ != bsNone) {
        frame->setFixedSize(frame->size());
    }
    if (wasVisible) {
        frame->show();
    }
}

void TForm::ShowWidget() {
    if (formStyle_ == fsMDIChild) {
        EnsureSubWindow();
        ApplyWindowFlags();
        // Qt does not show an explicitly hidden child together with its parent, so the content
        // needs a show of its own.
        Widget()->show();
    } else {
        ApplyWindowFlags();
        // Both positions centre the form on the available area of the primary screen, before the
        // window appears. An MDI child does not come here.
        if (Position == poScreenCenter || Position == poDesktopCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect r = Widget()->frameGeometry();
                r.moveCenter(screen->availableGeometry().center());
                Widget()->move(r.topLeft());
            }
        }
    }
    showFrame(Frame(), windowState_, false);
}

void TForm::SetVisible(bool visible) {
    if (visible == shown_) {
        TControl::SetVisible(visible);
        return;
    }
    if (visible) {
        if (formStyle_ == fsMDIChild) {
            // Done before any state changes, so without an MDI main form the exception leaves this
            // form hidden as it was.
            EnsureSubWindow();
        }
        HandleNeeded();
        TControl::SetVisible(true);
        // Set before OnShow runs, so a Show called from that handler does not start the sequence
        // again.
        shown_ = true;
        // OnShow runs before the window appears, so the handler can still fill the form unseen.
        DoShow();
        {
            DeferActivation defer; // BringToFront reports the activation
            ShowWidget();
        }
        AlignControls();
        BringToFront();
    } else {
        TControl::SetVisible(false);
        shown_ = false;
        for (TForm* f : AllForms()) {
            if (f->activeChild_ == this) {
                // Cleared before OnDeactivate runs, so the handler no longer finds this form as
                // the active child.
                f->activeChild_ = nullptr;
                if (active_) {
                    DoDeactivate();
                }
            }
        }
        Frame()->hide();
        // Hiding a dialog that has no result yet ends it as cancelled. The Hide at the end of
        // ShowModal comes after modal_ is cleared and so changes no result.
        if (modal_ && modalResult_ == mrNone) {
            SetModalResult(mrCancel);
        }
        DoHide();
    }
}

void TForm::Show() {
    SetVisible(true);
    // Needed for a form already shown, where SetVisible does not raise it. After a first showing
    // the second call reports nothing new, as ChildActivated ignores the child that is already
    // active.
    BringToFront();
}

void TForm::Hide() {
    SetVisible(false);
}

void TForm::BringToFront() {
    if (!shown_) {
        return;
    }
    if (subWindow_) {
        TForm* main = Application ? Application->MainForm() : nullptr;
        {
            DeferActivation defer;
            if (subWindow_->mdiArea()) {
                subWindow_->mdiArea()->setActiveSubWindow(subWindow_);
            }
            subWindow_->raise();
        }
        // The scope above silenced Qt's signal, so the activation is reported here by a direct
        // call, and an error of OnActivate reaches the caller.
        if (main && main->MdiArea() == subWindow_->mdiArea()) {
            main->ChildActivated(this);
        }
    } else {
        Widget()->raise();
        Widget()->activateWindow();
    }
}

void TForm::SetFocus() {
    if (!shown_) {
        throw Exception(
            gbk::fromUtf8("无法把焦点移到不可用或不可见的窗口。请把这条信息告诉管理员。"));
    }
    BringToFront();
}

void TForm::ChildActivated(TForm* child) {
    // The same activation can arrive from Qt's signal and from BringToFront; this check lets the
    // handlers run once.
    if (child == activeChild_) {
        return;
    }
    QPointer<TForm> old = activeChild_;
    // Changed before the handlers run, so both of them see the new active child. The old form's
    // OnDeactivate comes before the new one's OnActivate.
    activeChild_ = child;
    if (old) {
        TForm* f = old;
        f->DoDeactivate();
    }
    if (child) {
        child->DoActivate();
    }
}

void TForm::Close() {
    // A modal form is not hidden here: the result ends its loop, and ShowModal hides it
    // afterwards.
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (closing_ || destroyed_) {
        return;
    }
    // Keeps a Close called from OnCloseQuery or OnClose from starting over. Reset clears the flag
    // on each way out, also when a handler throws.
    closing_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{closing_};
    if (!CloseQuery()) {
        return;
    }
    // This is the default that OnClose may replace: an MDI child is minimized, another form
    // hidden.
    TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    switch (action) {
    case caNone:
        break;
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        // Release only queues the deletion, so the form is still there when reset clears closing_.
        Release();
        break;
    }
}

bool TForm::CloseQuery() {
    if (mdiArea_) {
        for (int i = 0; i < MDIChildCount(); ++i) {
            // The shown children are asked first, the topmost one first. The first refusal ends
            // the search, and the frame's own OnCloseQuery is then not called.
            if (!MDIChildren(i)->CloseQuery()) {
                return false;
            }
        }
    }
    bool canClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(this, canClose);
    }
    return canClose;
}

bool TForm::CloseModal() {
    if (!CloseQuery()) {
        // The result is taken back together with the refusal, so the dialog stays open and can get
        // a new one.
        modalResult_ = mrNone;
        return false;
    }
    TCloseAction action = caHide;
    DoClose(action);
    // Only caNone keeps the dialog open; for the other actions this method just agrees to the
    // closing.
    if (action == caNone) {
        modalResult_ = mrNone;
        return false;
    }
    return true;
}

TModalResult TForm::ShowModal() {
    if (shown_ || modal_) {
        throw Exception(
            gbk::fromUtf8("窗口已显示，不能再以对话框方式打开。请把这条信息告诉管理员。"));
    }
    if (formStyle_ == fsMDIChild) {
        throw Exception(gbk::fromUtf8("子窗口不能以对话框方式打开。请把这条信息告诉管理员。"));
    }
    if (!Application) {
        throw Exception(
            gbk::fromUtf8("没有应用程序对象，无法打开对话框。请把这条信息告诉管理员。"));
    }
    modal_ = true;
    // A result left from an earlier run must not count for this one.
    modalResult_ = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    struct EndModal {
        TForm* form;
        ~EndModal() {
            form->modal_ = false;
            form->modalLoop_ = nullptr;
        }
    };
    QPointer<TForm> guard(this);
    {
        EndModal end{this};
        Show();
        Application->RunModal(this);
    }
    if (!guard) {
        return mrCancel;
    }
    // Copied before Hide, whose OnHide handler could still change the member.
    const TModalResult result = modalResult_;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
    return result;
}

void TForm::SetModalResult(TModalResult result) {
    modalResult_ = result;
    // Without a running loop the result is only stored, and mrNone does not end one.
    if (result != mrNone && modalLoop_) {
        modalLoop_->quit();
    }
}

void TForm::SetActiveControl(TControl* control) {
    if (control && shown_ && control->CanFocus()) {
        control->SetFocus();
    } else {
        // A control that cannot take the focus now is only remembered, without enter or exit
        // handlers.
        activeControl_ = control;
    }
}

void TForm::FocusEntered(TControl* control) {
    // A form that goes reports no focus moves: its handlers belong to a window that is no more
    // (Qt moves the focus while it deletes the children).
    if (destroyed_ || control == this || control == activeControl_) {
        return;
    }
    QPointer<TControl> old = activeControl_;
    if (old && !old->Destroying()) {
        TControl* o = old;
        o->DoExit();
        // The exit handler may have sent the focus elsewhere (back into the control, say).
        if (TControl::FromWidget(QApplication::focusWidget()) != control) {
            // The exit handler's own focus move has the last word, so this one stops. If the focus
            // went back to the old control, that is still activeControl_, and its return fires no
            // OnEnter.
            return;
        }
    }
    activeControl_ = control;
    control->DoEnter();
}

int TForm::MDIChildCount() const {
    if (!mdiArea_) {
        return 0;
    }
    int n = 0;
    for (TForm* f : AllForms()) {
        // Hidden children do not count. MDIChildren skips them as well, so the indexes 0 to
        // MDIChildCount() - 1 are valid there.
        if (f->subWindow_ && f->subWindow_->mdiArea() == mdiArea_ && f->shown_) {
            ++n;
        }
    }
    return n;
}

TForm* TForm::MDIChildren(int index) const {
    if (mdiArea_) {
        const auto subs = mdiArea_->subWindowList(QMdiArea::StackingOrder);
        int i = 0;
        // Qt lists the topmost sub-window last, so walking backwards makes index 0 the topmost
        // child.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            for (TForm* f : AllForms()) {
                if (f->subWindow_ == *it && f->shown_) {
                    if (i++ == index) {
                        return f;
                    }
                }
            }
        }
    }
    throw Exception(gbk::fromUtf8("子窗口序号超出范围（") + std::to_string(index) +
                    gbk::fromUtf8("）。请把这条信息告诉管理员。"));
}

TForm* TForm::ActiveMDIChild() const {
    // An active child that is hidden counts as none.
    return activeChild_ && activeChild_->shown_ ? activeChild_.data() : nullptr;
}

void TForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_NEXTDLGCTL:
        if (message.LParam != 0) {
            // With LParam set, WParam carries the address of the control itself, which must still
            // exist; null is ignored.
            if (auto* c = reinterpret_cast<TControl*>(message.WParam)) {
                c->SetFocus();
            }
        } else {
            TControl* current = TControl::FromWidget(QApplication::focusWidget());
            if (!current || current->ParentForm() != this) {
                current = ActiveControl();
            }
            // With LParam 0, a WParam of 0 moves to the next control and another value to the
            // previous one.
            SelectNext(current, message.WParam == 0, true);
        }
        return;
    case WM_CLOSE:
        Close();
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

bool TForm::WidgetEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Close:
        // The user closed the window: the form decides (OnCloseQuery, OnClose and its action).
        event->ignore();
        Close();
        return true;
    case QEvent::WindowActivate:
        // An MDI child is left out, as ChildActivated reports for it. The check of active_ keeps a
        // repeated event from firing OnActivate twice.
        if (!subWindow_ && !active_) {
            DoActivate();
        }
        break;
    case QEvent::WindowDeactivate:
        if (!subWindow_ && active_) {
            DoDeactivate();
        }
        break;
    default:
        break;
    }
    return TWinControl::WidgetEvent(event);
}

void TForm::DoShow() {
    if (OnShow) {
        OnShow(this);
    }
}

void TForm::DoHide() {
    if (OnHide) {
        OnHide(this);
    }
}

void TForm::DoActivate() {
    active_ = true;
    if (OnActivate) {
        OnActivate(this);
    }
}

void TForm::DoDeactivate() {
    active_ = false;
    if (OnDeactivate) {
        OnDeactivate(this);
    }
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose) {
        OnClose(this, action);
    }
}

// ---- TFrame ----------------------------------------------------------------------------------

TFrame::TFrame(TComponent* owner) : TWinControl(owner) {
    Widget()->resize(320, 240);
}

void TFrame::CreateWnd() {
    // The message is made up here and handed straight to WMCreate, so the frame's creation code
    // runs without a message from the system. DestroyWnd does the same with WMDestroy.
    TMessage m{0x0001 /* WM_CREATE */, 0, 0, 0};
    WMCreate(m);
}

void TFrame::DestroyWnd() {
    TMessage m{0x0002 /* WM_DESTROY */, 0, 0, 0};
    WMDestroy(m);
}

// ---- TDataModule -----------------------------------------------------------------------------

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

TDataModule::~TDataModule() {
    if (!destroyed_) {
        // Covers a module deleted without Free; as with forms, the error must not leave the
        // destructor.
        RunGuarded([this] { BeforeDestruction(); });
    }
}

void TDataModule::AfterConstruction() {
    // Unlike a form's, this has no guard against a second call, which would fire OnCreate again.
    fireOnCreate(this);
}

void TDataModule::BeforeDestruction() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (OnDestroy) {
        OnDestroy(this);
    }
}

void TDataModule::Free() {
    freeObject(this);
}
