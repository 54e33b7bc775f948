#pragma once
// The window of a statement that takes long. The desk hands the connection's wait hook to it: a
// statement still running after half a second opens a modal window with the time waited and
// 取消, and keeps the desk's events going while the statement runs. 取消 (or closing the window)
// stops the statement on the database, which fails as cancelled; the window closes when the
// statement ends either way. The module sees an ordinary synchronous query: while the window is
// open it blocks the input of every other window, and the database refuses a second statement.
#include "platform/db/Database.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

class TQueryProgress : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowAfter{500};

    // parent: the window the progress window stands over.
    explicit TQueryProgress(QWidget* parent);
    ~TQueryProgress() override;

    // Installs the hook on the database (and takes it off the one before); nullptr takes it off.
    void Watch(db::Database* database);

    // The hook: true to go on waiting. elapsed: since the statement started.
    bool Waiting(std::chrono::steady_clock::duration elapsed);
    void Ended();
    // What 取消 does: the statement is stopped at the hook's next call.
    void Cancel();

    // The window while it is shown; nullptr otherwise.
    QDialog* Window() const;
    QString ElapsedText() const;

    // After a statement the user stopped has ended ("查询已取消" in the status bar).
    std::function<void()> OnCancelled;

private:
    void Show();

    QPointer<QWidget> parent_;
    db::Database* database_ = nullptr;
    QPointer<QDialog> window_;
    QLabel* elapsed_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool shown_ = false;
    bool cancelled_ = false;
    bool arrow_ = false; // our arrow cursor is over the busy one
};
