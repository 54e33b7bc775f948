#include "desk/BatchRunner.h"

#include "desk/DeskApplication.h"
#include "desk/DeskMainForm.h"
#include "desk/GridCsv.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Messages are GBK; names and paths come as UTF-8.
std::string g(const std::string& utf8) {
    return gbk::fromUtf8(utf8);
}

template <class Visit> bool walkOwned(const TComponent* owner, const Visit& visit) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* c = owner->Components(i);
        if (visit(c) || walkOwned(c, visit)) {
            return true;
        }
    }
    return false;
}

std::string windowLabel(const TForm* window) {
    return "\"" + window->Caption() + "\"";
}

void settle() {
    QCoreApplication::processEvents();
}

} // namespace

TComponent* FindOwnedComponent(const TComponent* owner, const std::string& name) {
    TComponent* found = nullptr;
    walkOwned(owner, [&](TComponent* c) {
        if (gbk::equalsIgnoreAsciiCase(c->Name(), name)) {
            found = c;
        }
        return found != nullptr;
    });
    return found;
}

int PendingChanges(const TComponent* owner) {
    int changes = 0;
    walkOwned(owner, [&](TComponent* c) {
        if (auto* dataSet = qobject_cast<TClientDataSet*>(c); dataSet && dataSet->Active()) {
            changes += dataSet->ChangeCount();
        }
        return false;
    });
    return changes;
}

TBatchRunner::TBatchRunner(TDeskApplication& app, TDeskMainForm& main,
                           std::function<void(const std::string&)> open)
    : app_(app), main_(main), open_(std::move(open)) {}

bool TBatchRunner::Run(const std::vector<TDeskAction>& actions) {
    for (const TDeskAction& action : actions) {
        try {
            RunAction(action);
        } catch (const EAbort&) {
            // The module stopped its own action silently, having said why.
        } catch (const std::exception& e) {
            app_.HandleException(e);
            return false;
        }
        settle();
    }
    return true;
}

void TBatchRunner::Finish() {
    for (TForm* window : main_.ModuleWindows()) {
        if (const int changes = PendingChanges(window); changes > 0) {
            app_.HandleException(Exception(
                "The window " + windowLabel(window) + " still had " + std::to_string(changes) +
                " unsaved change(s) when the run ended; they are discarded (use --save)."));
        }
    }
    main_.CloseModuleWindows(true);
}

TForm* TBatchRunner::ActiveWindow() const {
    TForm* window = main_.ActiveMDIChild();
    if (!window) {
        throw Exception("No window is open: open one with --open first.");
    }
    return window;
}

TControl* TBatchRunner::RequireControl(TForm* window, const std::string& name) const {
    TComponent* component = FindOwnedComponent(window, g(name));
    if (!component) {
        throw Exception("The window " + windowLabel(window) + " has no control named \"" + g(name) +
                        "\".");
    }
    auto* control = qobject_cast<TControl*>(component);
    if (!control) {
        throw Exception("\"" + g(name) + "\" in the window " + windowLabel(window) +
                        " is no control.");
    }
    return control;
}

TDBGridEh* TBatchRunner::GridOf(TForm* window) const {
    // The grid the window handed to the search, else the first grid it has.
    if (TDBGridEh* grid = main_.SearchGrid()) {
        for (const QObject* o = grid; o; o = o->parent()) {
            if (o == window) {
                return grid;
            }
        }
    }
    TDBGridEh* first = nullptr;
    walkOwned(window, [&](TComponent* c) {
        first = qobject_cast<TDBGridEh*>(c);
        return first != nullptr;
    });
    if (!first) {
        throw Exception("The window " + windowLabel(window) + " has no grid to export.");
    }
    return first;
}

void TBatchRunner::Require(const desk::TCommandOutcome& outcome, const char* action) const {
    if (!outcome.Done) {
        throw Exception(std::string(action) + ": " + g(outcome.Note) + ".");
    }
}

void TBatchRunner::SetText(TForm* window, const TDeskAction& action) {
    TControl* control = RequireControl(window, action.Name);
    if (!control->CanFocus()) {
        throw Exception("\"" + g(action.Name) + "\" is disabled or hidden and takes no typing.");
    }
    control->SetFocus();
    settle();
    // The text goes in as typed: the whole content selected, then replaced by what an input
    // method commits (or deleted), so the control's change handling runs as for a user.
    QWidget* target = QApplication::focusWidget();
    if (!target || TControl::FromWidget(target) != control) {
        target =
            control->Widget()->focusProxy() ? control->Widget()->focusProxy() : control->Widget();
    }
    if (target->property("readOnly").toBool()) {
        throw Exception("\"" + g(action.Name) +
                        "\" is read-only now; start editing the row first (--edit or --new).");
    }
    if (!target->testAttribute(Qt::WA_InputMethodEnabled)) {
        control->SetText(g(action.Text));
    } else {
        // An editable combo box takes the typing in its line edit, which alone can select all.
        if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit()) {
            target = combo->lineEdit();
        }
        QMetaObject::invokeMethod(target, "selectAll");
        if (action.Text.empty()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromStdString(action.Text));
            QCoreApplication::sendEvent(target, &commit);
        }
    }
    settle();
    // Leaving the control runs its exit handling.
    SendMessage(window, WM_NEXTDLGCTL, 0, 0);
}

void TBatchRunner::Export(TForm* window, const std::string& path) {
    TDBGridEh* grid = GridOf(window);
    if (path == "-") {
        WriteGridCsv(grid, std::cout);
        std::cout.flush();
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw Exception("Cannot write " + g(path) + ": " + std::strerror(errno) + ".");
    }
    WriteGridCsv(grid, out);
    out.close();
    if (!out) {
        throw Exception("Writing " + g(path) + " failed: " + std::strerror(errno) + ".");
    }
}

void TBatchRunner::Screenshot(const std::string& path) {
    settle();
    const QPixmap image = main_.Widget()->grab();
    if (!image.save(QString::fromStdString(path), "PNG")) {
        throw Exception("Cannot write the screenshot " + g(path) + ".");
    }
}

void TBatchRunner::RunAction(const TDeskAction& action) {
    using Kind = TDeskAction::Kind;
    switch (action.Type) {
    case Kind::Open:
        open_(g(action.Name));
        return;
    case Kind::Screenshot:
        Screenshot(action.Name);
        return;
    case Kind::Wait: {
        // Another process decides when this run goes on; the end of input lets it go on too.
        app_.Note("--wait: waiting for a line on standard input");
        std::string line;
        std::getline(std::cin, line);
        return;
    }
    default:
        break;
    }
    TForm* window = ActiveWindow();
    switch (action.Type) {
    case Kind::Set:
        SetText(window, action);
        return;
    case Kind::Check: {
        TControl* control = RequireControl(window, action.Name);
        if (auto* box = qobject_cast<TCheckBox*>(control)) {
            box->SetChecked(action.Checked);
        } else if (auto* radio = qobject_cast<TRadioButton*>(control)) {
            radio->SetChecked(action.Checked);
        } else {
            throw Exception("\"" + g(action.Name) + "\" is no check box.");
        }
        return;
    }
    case Kind::Click: {
        TControl* control = RequireControl(window, action.Name);
        if (!control->Enabled()) {
            throw Exception("\"" + g(action.Name) + "\" is disabled and cannot be clicked.");
        }
        control->Click();
        return;
    }
    case Kind::Query:
        Require(desk::RunQuery(window), "--query");
        return;
    case Kind::New:
        Require(desk::NewRow(window), "--new");
        return;
    case Kind::Edit:
        Require(desk::EditRow(window), "--edit");
        return;
    case Kind::Post:
        Require(desk::PostRow(window), "--post");
        return;
    case Kind::Save:
        Require(desk::SaveRows(window), "--save");
        return;
    case Kind::Cancel:
        Require(desk::CancelRow(window), "--cancel");
        return;
    case Kind::Close:
        window->Close();
        return;
    case Kind::Export:
        Export(window, action.Name);
        return;
    case Kind::Open:
    case Kind::Screenshot:
    case Kind::Wait:
        return;
    }
}
