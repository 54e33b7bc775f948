#pragma once
// The main window's status bar, along its bottom: the commands' notes, each for eight seconds,
// and the session's site and database. It is built with the rest of the window's chrome, when
// that is first wanted; a note given before waits and is shown as the bar is built.
#include <QString>

class QStatusBar;
class TForm;

class TDeskStatusBar {
public:
    // Once; site and database as the permanent labels say them.
    void Build(TForm* main, const QString& site, const QString& database);
    void ShowNote(const QString& text);
    QString Note() const;

private:
    QStatusBar* bar_ = nullptr;
    QString pendingNote_;
};
