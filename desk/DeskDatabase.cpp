#include "desk/DeskDatabase.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace desk {

namespace {

std::string localPath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// The file of an sqlite: URL, read as db::OpenDatabase reads it.
std::string sqlitePath(const std::string& url) {
    std::string path = url.substr(std::string("sqlite:").size());
    if (path.rfind("//", 0) == 0) {
        path = path.substr(2);
    }
    return path;
}

void requireTables(db::Database& database, const std::string& url) {
    if (!demo::HasDemoTables(database)) {
        throw Exception("The database \"" + gbk::fromUtf8(url) +
                        "\" has none of the module's tables. Create them with velmora-demo --db " +
                        gbk::fromUtf8(url) +
                        ", or start the desk without --db for the demo database.");
    }
}

} // namespace

std::string DefaultDemoPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath() + "/.local/share/velmora";
    }
    return localPath(folder + "/demo.db");
}

std::shared_ptr<db::Database> OpenDemoDatabase(const std::string& path,
                                               const TDemoProgress& progress) {
    const QFileInfo file(QString::fromStdString(path));
    if (!QDir().mkpath(file.absolutePath())) {
        throw Exception("Cannot create the folder " +
                        gbk::fromUtf8(localPath(file.absolutePath())) + " for the demo database.");
    }
    std::shared_ptr<db::Database> database = db::OpenDatabase("sqlite:" + path);
    if (demo::HasDemoTables(*database)) {
        return database;
    }
    if (progress.Started) {
        progress.Started(path);
    }
    demo::DemoOptions options;
    const QDate today = QDate::currentDate();
    options.ReferenceDate = {today.year(), today.month(), today.day()};
    options.OnProgress = progress.Progress;
    try {
        demo::BuildDemoNetwork(*database, options);
    } catch (const Exception& e) {
        if (progress.Finished) {
            progress.Finished();
        }
        throw Exception("Creating the demo database " + gbk::fromUtf8(path) +
                        " failed: " + e.Message);
    }
    if (progress.Finished) {
        progress.Finished();
    }
    return database;
}

std::shared_ptr<db::Database> OpenNamedDatabase(const std::string& url) {
    CheckUrlCarriesNoPassword(url);
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = sqlitePath(url);
        if (!path.empty() && !QFileInfo::exists(QString::fromStdString(path))) {
            throw Exception("The database file " + gbk::fromUtf8(path) +
                            " does not exist. Create it with velmora-demo --db " +
                            gbk::fromUtf8(url) + ", or check the path.");
        }
    }
    std::shared_ptr<db::Database> database = db::OpenDatabase(url);
    requireTables(*database, database->Url());
    return database;
}

void CheckUrlCarriesNoPassword(const std::string& url) {
    if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0) {
        return;
    }
    const QUrl parsed(QString::fromStdString(url));
    const bool inQuery = QUrlQuery(parsed).hasQueryItem("password");
    if (!parsed.password().isEmpty() || inQuery) {
        throw Exception("The database URL carries a password, which every user of this machine "
                        "can read on the command line. Leave it out: the desk asks for it, or "
                        "set PGPASSWORD or a password file.");
    }
}

} // namespace desk
