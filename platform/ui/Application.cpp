/*
 * Shows errors and questions in message boxes and runs the nested event loop of a modal form. A
 * callback run through RunGuarded has what it throws caught there and passed to ShowError, which
 * hands it to the global Application's HandleException and so to OnException or a box, or to
 * stderr while there is no Application. Texts stay GBK until MessageBox converts them for Qt.
 * RunModal shares its loop and the modal result with the form and leaves the decision to close to
 * the form's CloseModal.
 */
#include "platform/ui/Application.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

TApplication* Application = nullptr;

namespace {
// An error that is no std::exception says nothing about itself: tell what the user can do.
const std::string kUnknownError =
    gbk::fromUtf8("发生了未知错误，操作已中止。请重试；如果再次出现，请告诉管理员。");
} // namespace

// OnException is foreign code and may throw. This runs inside the handlers of RunGuarded, so an
// escaping exception would end the program; the catch-all below keeps it in.
void ShowError(const std::exception& error) noexcept {
    try {
        if (Application) {
            Application->HandleException(error);
            return;
        }
        std::fprintf(stderr, "%s\n", gbk::toUtf8(error.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "%s\n", "显示错误时又发生了错误。");
    }
}

void RunGuarded(const std::function<void()>& fn, const char* unknownError) noexcept {
    try {
        fn();
    } catch (const EAbort&) {
        // the silent error: the action stops, nothing is shown
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        // unknownError has to be GBK, since what() is read as GBK on the way to the box.
        ShowError(Exception(unknownError));
    }
}

void RunGuarded(const std::function<void()>& fn) noexcept {
    RunGuarded(fn, kUnknownError.c_str());
}

// ---- Message boxes ---------------------------------------------------------------------------

std::vector<int> MessageBoxButtons(int flags) {
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_SAVEDISCARDCANCEL:
        return {IDSAVE, IDDISCARD, IDCANCEL};
    // MB_OK and unknown values end here, so the list has at least one button, which size() - 1 and
    // ids.back() below rely on.
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultButton(int flags) {
    const auto buttons = MessageBoxButtons(flags);
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: index 1, so IDNO. An index past the last button means the
    // last one.
    const std::size_t index = static_cast<std::size_t>((flags >> 8) & 0xF);
    return buttons[std::min(index, buttons.size() - 1)];
}

// ---- TApplication ----------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    if (!Application) {
        Application = this;
    }
}

TApplication::~TApplication() {
    // A module may have put its host's object here; that one must stay.
    if (Application == this) {
        Application = nullptr;
    }
}

std::string TApplication::ExeName() const {
    return gbk::fromQString(QCoreApplication::applicationFilePath());
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The icon is a number in these four bits, not a set of flags: 0x30 is a warning, not error
    // and question together.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    auto toQt = [](int id) {
        switch (id) {
        case IDOK:
            return QMessageBox::Ok;
        case IDCANCEL:
            return QMessageBox::Cancel;
        case IDABORT:
            return QMessageBox::Abort;
        case IDRETRY:
            return QMessageBox::Retry;
        case IDIGNORE:
            return QMessageBox::Ignore;
        case IDYES:
            return QMessageBox::Yes;
        case IDSAVE:
            return QMessageBox::Save;
        case IDDISCARD:
            return QMessageBox::Discard;
        default:
            return QMessageBox::No;
        }
    };
    const auto ids = MessageBoxButtons(flags);
    // The nested loop of exec can destroy the owner; the guarded pointer is then null in the test
    // after it.
    const QPointer<QWidget> owner = QApplication::activeWindow();
    QMessageBox box(icon, gbk::toQString(caption), gbk::toQString(text), QMessageBox::NoButton,
                    owner);
    for (int id : ids) {
        QPushButton* button = box.addButton(toQt(id));
        // The platform themes word these two differently ("Close without Saving"): the box says
        // what the button does to the changes.
        if (id == IDSAVE) {
            button->setText(QString::fromUtf8("保存"));
        } else if (id == IDDISCARD) {
            button->setText(QString::fromUtf8("放弃"));
        }
    }
    box.setDefaultButton(toQt(MessageBoxDefaultButton(flags)));
    const int pressed = box.exec();
    // The owner is active again as the box returns, not only once the window system says so: a
    // key the caller then sends (the module's Ctrl+S) must reach the owner's focus and shortcuts.
    if (owner && owner->isVisible() && QApplication::activeWindow() != owner) {
        QApplication::setActiveWindow(owner);
    }
    // Maps Qt's answer back through the same toQt. Without a match, MB_YESNO, which has no
    // IDCANCEL, answers its last button, IDNO.
    for (int id : ids) {
        if (pressed == toQt(id)) {
            return id;
        }
    }
    // Closed without a button: the answer of Esc.
    return std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end() ? IDCANCEL : ids.back();
}

void TApplication::HandleException(const std::exception& error) {
    if (dynamic_cast<const EAbort*>(&error)) {
        return;
    }
    if (OnException) {
        OnException(this, error);
    } else {
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error) {
    MessageBox(error.what(), Title, MB_OK | MB_ICONERROR);
}

void TApplication::RunModal(TForm* form) {
    QPointer<TForm> guard(form);
    QEventLoop loop;
    form->modalLoop_ = &loop;
    for (;;) {
        // A result set before the loop starts must skip exec, as nothing might end it any more.
        if (form->ModalResult() == mrNone) {
            loop.exec(QEventLoop::DialogExec);
        }
        // The form was deleted while the loop ran, so not even modalLoop_ may be touched.
        if (!guard) {
            return;
        }
        if (form->ModalResult() == mrNone) {
            form->modalResult_ = mrCancel; // the loop ended from outside
        }
        // A refused close goes round again and waits once ModalResult is mrNone.
        if (form->CloseModal()) {
            break;
        }
    }
    // The loop is a local of this call; the form must not keep its address.
    form->modalLoop_ = nullptr;
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
