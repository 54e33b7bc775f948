/*
 * Runs the desk program as a child process and gives tests its exit status, its output and its
 * exported CSV. A plain run goes through RunDesk, while TWaitingDesk needs Start, then Resume,
 * then Finish; both end in FinishDesk, which collects the result. TDemoHome builds the SQLite
 * database that its exports read, and its folder serves as the child's home. Failed expectations
 * are recorded without stopping the helper, so callers still get a result.
 */
#include "DeskBatch.h"

#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sstream>

QProcessEnvironment DeskEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    // The child would otherwise inherit a platform set for the test program itself, such as
    // "offscreen".
    env.remove("QT_QPA_PLATFORM");
    return env;
}

QStringList DeskBatchArgs(const QString& url, const std::string& site, const QStringList& actions) {
    QStringList args{"--batch",
                     "--db",
                     url,
                     "--site",
                     gbk::toQString(site),
                     "--server-time",
                     "2024-03-15 10:00:00"};
    return args + actions;
}

TDeskRun FinishDesk(QProcess& desk) {
    EXPECT_TRUE(desk.waitForFinished(300000)) << "velmora-desk did not finish";
    TDeskRun run;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash maps to -1.
    run.Status = desk.exitStatus() == QProcess::NormalExit ? desk.exitCode() : -1;
    run.Out = desk.readAllStandardOutput().toStdString();
    run.Err = desk.readAllStandardError().toStdString();
    return run;
}

bool TWaitingDesk::Start(const QProcessEnvironment& env, const QStringList& args) {
    desk_.setProcessEnvironment(env);
    desk_.start(VELMORA_DESK, args);
    if (!desk_.waitForStarted()) {
        return false;
    }
    // Output is accumulated, so a marker split across two reads is still found. The state check
    // ends the loop when the desk exits without reaching the wait.
    while (!early_.contains("--wait") && desk_.state() == QProcess::Running) {
        desk_.waitForReadyRead(1000);
        early_ += desk_.readAllStandardError();
    }
    return early_.contains("--wait");
}

void TWaitingDesk::Resume() {
    desk_.write("\n");
    EXPECT_TRUE(desk_.waitForBytesWritten(5000));
}

TDeskRun TWaitingDesk::Finish() {
    // Closing the channel gives the desk end of input, so a further read from it cannot block the
    // wait for its end.
    desk_.closeWriteChannel();
    TDeskRun run = FinishDesk(desk_);
    run.Err = early_.toStdString() + run.Err;
    return run;
}

TDeskRun RunDesk(const QProcessEnvironment& env, const QStringList& args, const QString& program) {
    QProcess desk;
    desk.setProcessEnvironment(env);
    desk.start(program, args);
    return FinishDesk(desk);
}

TDemoHome::TDemoHome(std::int64_t scansPerMonth) {
    EXPECT_TRUE(dir_.isValid());
    path_ = dir_.filePath("demo.db");
    database_ = db::OpenSqlite(gbk::fromQString(path_));
    demo::DemoOptions options;
    // This is the same day as the --server-time in DeskBatchArgs; change the two together.
    options.ReferenceDate = {2024, 3, 15};
    options.ScansPerMonth = scansPerMonth;
    demo::BuildDemoNetwork(*database_, options);
}

QString TDemoHome::ExportReport(const std::string& site, const char* window,
                                const QStringList& actions) {
    // The counter goes up first, so exports are named 1.csv, 2.csv and so on, and a later one
    // leaves earlier files alone.
    const QString csv = dir_.filePath(QString::number(++exports_) + ".csv");
    const TDeskRun run =
        RunDesk(DeskEnvironment(dir_.path()),
                DeskBatchArgs(Url(), site,
                              QStringList{"--csv-header", "fields", "--open", window} + actions +
                                  QStringList{"--query", "--export", csv}));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "") << "no box, no error";
    return csv;
}

std::vector<std::string> FileLines(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::istringstream in(file.readAll().toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> CsvFields(const std::string& line) {
    // Starting with one field keeps back() valid and makes an empty line yield one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the extra increment skips its
            // second half: "a ""b"", c",d gives the fields a "b", c and d.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string AsText(const TValue& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

double AsNumber(const TValue& v, double ifNull) {
    if (std::holds_alternative<double>(v)) {
        return std::get<double>(v);
    }
    return std::holds_alternative<std::int64_t>(v) ? static_cast<double>(std::get<std::int64_t>(v))
                                                   : ifNull;
}

std::int64_t CountOf(db::Database& database, const std::string& sql) {
    // A result without rows makes at() throw, while a null count becomes 0.
    return static_cast<std::int64_t>(AsNumber(database.Query(sql).Rows.at(0).at(0)));
}
