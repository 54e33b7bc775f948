/*
 * Keeps the desk responsive during a blocking statement and lets the user stop it. The database
 * calls Waiting again and again while the statement runs; it opens the window once the delay has
 * passed and handles pending events. Cancel merely sets a flag, which makes Waiting return false,
 * and Ended then hides the window, resets the state for the next statement and reports the
 * cancellation.
 */
#include "desk/QueryProgress.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TQueryProgress::TQueryProgress(QWidget* parent) : parent_(parent) {}

TQueryProgress::~TQueryProgress() {
    // The hook's lambdas hold this object, so they must be off the database before it goes. The
    // window pointer is null if the parent has deleted the window already, and deleting null does
    // nothing.
    Watch(nullptr);
    delete window_.data();
}

void TQueryProgress::Watch(db::Database* database) {
    // The former database is still called here, so it must be alive: take the hook off with
    // nullptr before destroying it.
    if (database_) {
        database_->SetWaitHook({});
    }
    database_ = database;
    if (database_) {
        database_->SetWaitHook(
            {[this](std::chrono::steady_clock::duration elapsed) { return Waiting(elapsed); },
             [this] { Ended(); }});
    }
}

bool TQueryProgress::Waiting(std::chrono::steady_clock::duration elapsed) {
    // Tested first, so the notice set by Cancel is not overwritten with a new time.
    if (cancelled_) {
        return false;
    }
    // A statement of 300 ms never shows the window; at 2.34 seconds the text reads 2.3.
    if (elapsed < kShowAfter) {
        return true;
    }
    if (!shown_) {
        Show();
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    elapsed_->setText(u("正在等待数据库的答复，已用 %1 秒。").arg(seconds, 0, 'f', 1));
    // Only this window takes input meanwhile: it is modal, so the clicks and keys meant for the
    // others (another query, closing the window that waits) are refused.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Read again because the events just handled may have run Cancel.
    return !cancelled_;
}

void TQueryProgress::Ended() {
    if (shown_) {
        shown_ = false;
        // The window may have been destroyed with its parent, yet the cursor still has to be
        // restored.
        if (window_) {
            window_->hide();
        }
        if (arrow_) {
            QApplication::restoreOverrideCursor();
            arrow_ = false;
        }
    }
    // The flag is cleared before the callback, so a statement started from there is not cancelled
    // at once.
    const bool cancelled = cancelled_;
    cancelled_ = false;
    if (cancelled && OnCancelled) {
        OnCancelled();
    }
}

void TQueryProgress::Cancel() {
    if (cancelled_) {
        return;
    }
    // The statement is still running at this point, so shown_ stays set until Ended, even if Esc
    // has hidden the dialog.
    cancelled_ = true;
    if (window_ && shown_) {
        elapsed_->setText(u("正在取消查询，请稍候……"));
        cancel_->setEnabled(false);
    }
}

QDialog* TQueryProgress::Window() const {
    return shown_ ? window_.data() : nullptr;
}

QString TQueryProgress::ElapsedText() const {
    return elapsed_ ? elapsed_->text() : QString();
}

void TQueryProgress::Show() {
    // Built at the first slow statement and reused afterwards, or built anew if it was destroyed
    // meanwhile.
    if (!window_) {
        auto* window = new QDialog(parent_);
        window->setObjectName("QueryProgress");
        window->setWindowTitle(u("查询"));
        window->setWindowModality(Qt::ApplicationModal);
        window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* layout = new QVBoxLayout(window);
        elapsed_ = new QLabel(window);
        elapsed_->setMinimumWidth(280);
        layout->addWidget(elapsed_);
        auto* hint =
            new QLabel(u("查询的时间较长。点“取消”可中止查询，窗口中的条件保持不变。"), window);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        cancel_ = new QPushButton(u("取消"), window);
        cancel_->setObjectName("btnCancel");
        buttons->addWidget(cancel_);
        layout->addLayout(buttons);
        // The button does not close the dialog, so the cancelling notice stays visible until the
        // statement ends.
        QObject::connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
        // Esc and the close box cancel as well.
        QObject::connect(window, &QDialog::rejected, this, [this] { Cancel(); });
        window_ = window;
    }
    // A cancelled statement before this one may have left the button disabled.
    cancel_->setEnabled(true);
    shown_ = true;
    // The busy cursor stays over every other window; over this one the user clicks.
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    // Override cursors form a stack, so this flag pairs the push above with exactly one restore in
    // Ended.
    arrow_ = true;
    window_->show();
    window_->raise();
    window_->activateWindow();
}
