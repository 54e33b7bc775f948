/*
 * Controls the cursor shown over the whole application and finds the active form and control.
 * SetCursor holds at most one entry on Qt's stack of override cursors, with overridden_ telling
 * whether it is there, and the destructor takes it off again. The active form and control are
 * found by mapping Qt's active window and focus widget back to their controls.
 */
#include "platform/ui/Screen.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QGuiApplication>

TScreen* Screen = nullptr;

// ---- TScreen ---------------------------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
    if (!Screen) {
        Screen = this;
    }
}

TScreen::~TScreen() {
    if (overridden_ && QGuiApplication::instance()) {
        QGuiApplication::restoreOverrideCursor();
    }
    if (Screen == this) {
        Screen = nullptr;
    }
}

void TScreen::RegisterCursor(int id, const QCursor& shape) {
    cursors_.insert(id, shape);
}

bool TScreen::HasCursor(int id) const {
    return cursors_.contains(id);
}

void TScreen::SetCursor(int cursor) {
    cursor_ = cursor;
    // Without a GUI application the number is still remembered, but nothing is shown.
    if (!QGuiApplication::instance()) {
        return;
    }
    if (cursor == crDefault) {
        if (overridden_) {
            QGuiApplication::restoreOverrideCursor();
            overridden_ = false;
        }
        return;
    }
    QCursor shape(Qt::ArrowCursor);
    // A registered shape comes before the built-in ones, so a host can replace crHourGlass;
    // crDefault has already returned.
    if (cursors_.contains(cursor)) {
        shape = cursors_.value(cursor);
    } else {
        switch (cursor) {
        case crHourGlass:
        case crSQLWait:
            shape = QCursor(Qt::WaitCursor);
            break;
        case crCross:
            shape = QCursor(Qt::CrossCursor);
            break;
        case crIBeam:
            shape = QCursor(Qt::IBeamCursor);
            break;
        case crHandPoint:
            shape = QCursor(Qt::PointingHandCursor);
            break;
        default:
            break;
        }
    }
    // Changing the top entry instead of pushing another means that one restore is enough, even
    // after crHourGlass was followed by crCross.
    if (overridden_) {
        QGuiApplication::changeOverrideCursor(shape);
    } else {
        QGuiApplication::setOverrideCursor(shape);
        overridden_ = true;
    }
}

TForm* TScreen::ActiveForm() const {
    if (auto* form = dynamic_cast<TForm*>(TControl::FromWidget(QApplication::activeWindow()))) {
        if (form->MdiArea()) {
            if (TForm* child = form->ActiveMDIChild()) {
                return child;
            }
        }
        return form;
    }
    // When the active window belongs to no form, the main form's active MDI child is the answer,
    // not the main form itself.
    if (Application && Application->MainForm()) {
        return Application->MainForm()->ActiveMDIChild();
    }
    return nullptr;
}

TControl* TScreen::ActiveControl() const {
    return TControl::FromWidget(QApplication::focusWidget());
}

int TScreen::FormCount() const {
    return static_cast<int>(AllForms().size());
}

TForm* TScreen::Forms(int index) const {
    if (index < 0 || index >= FormCount()) {
        throw Exception(gbk::fromUtf8("窗口序号超出范围（") + std::to_string(index) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return AllForms()[static_cast<std::size_t>(index)];
}
