#pragma once
// What the tests that run the built desk in batch mode share: the desk's process and its
// environment, a demo network in a SQLite file of a fresh folder, the exported CSV, and reading
// values back from the tables. A test target that uses it gets VELMORA_DESK (and
// VELMORA_MODULE_DIR) from velmora_desk_batch in tests/CMakeLists.txt.
#include "platform/data/Value.h"
#include "platform/db/Database.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How a desk ended: its exit code (-1 when it crashed) and what it wrote (UTF-8).
struct TDeskRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// The desk's environment with its home, data and settings folders in home; batch mode needs no
// display of its own.
QProcessEnvironment DeskEnvironment(const QString& home);

// The batch arguments that open a session on the database at the site (GBK) on the demo's day,
// then the actions.
QStringList DeskBatchArgs(const QString& url, const std::string& site, const QStringList& actions);

// Waits for a started desk (five minutes at the most) and collects what it wrote.
TDeskRun FinishDesk(QProcess& desk);
TDeskRun RunDesk(const QProcessEnvironment& env, const QStringList& args,
                 const QString& program = VELMORA_DESK);

// A desk in batch mode whose actions hold a "--wait": it is held at that step while the test
// changes the world around it, then let go on. What it wrote before the wait stays in its run.
class TWaitingDesk {
public:
    // Starts the desk and reads its error output until it has reached the wait; false when it
    // ended first (Said tells what it wrote).
    bool Start(const QProcessEnvironment& env, const QStringList& args);
    std::string Said() const { return early_.toStdString(); }
    // Lets it go on past the wait.
    void Resume();
    // Waits for its end: its run, with what it wrote before the wait.
    TDeskRun Finish();

private:
    QProcess desk_;
    QByteArray early_;
};

// A demo network of the day the batch arguments name, in a SQLite file of a folder of its own
// that is also the desks' home.
class TDemoHome {
public:
    explicit TDemoHome(std::int64_t scansPerMonth = 30000);

    QString Folder() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    QString Url() const { return "sqlite:" + path_; }
    db::Database& Database() const { return *database_; }
    std::shared_ptr<db::Database> Shared() const { return database_; }

    // The desk in batch mode at the site (GBK) with the window open, the actions run, the query
    // run and the grid exported as CSV: it ends well and says nothing. The CSV's path.
    QString ExportReport(const std::string& site, const char* window, const QStringList& actions);

private:
    QTemporaryDir dir_;
    QString path_;
    std::shared_ptr<db::Database> database_;
    int exports_ = 0;
};

// A file's lines (its bytes as stored); an unreadable file is a failure and no lines.
std::vector<std::string> FileLines(const QString& path);
// One CSV line of the desk's export: fields split at commas, quoted ones unquoted.
std::vector<std::string> CsvFields(const std::string& line);

std::string AsText(const TValue& v);
double AsNumber(const TValue& v, double ifNull = 0);
// The first value of the statement's first row, a count.
std::int64_t CountOf(db::Database& database, const std::string& sql);
