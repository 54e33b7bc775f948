#include "desk/DeskDatabase.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"

#include "platform/data/Connection.h"
#include "platform/data/Value.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The module's tables must be there; what an older version lacks is added (one check for both).
void requireTables(db::Database& database, const std::string& url) {
    if (!demo::OpenModuleSchema(database)) {
        throw Exception(gbk::fromUtf8("数据库“" + url +
                                      "”中没有员工班组和扫描表；请用 velmora-demo --db " + url +
                                      " 创建它们，或不带 --db 启动以使用演示数据库。"));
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

namespace {

// The SQLite file the desk works on and what to do when SQLite finds it damaged (UTF-8).
struct TDamageAdvice {
    std::string Path;
    std::string WhatToDo;
};

TDamageAdvice& damageAdvice() {
    static TDamageAdvice advice;
    return advice;
}

bool isDamageCode(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

void RememberSqliteFile(const std::string& path, const std::string& whatToDo) {
    damageAdvice() = {path, whatToDo};
}

std::string DamageText(const db::DatabaseError& error) {
    const TDamageAdvice& advice = damageAdvice();
    int code = 0;
    const std::string& native = error.NativeCode();
    if (advice.Path.empty() || native.empty() ||
        std::from_chars(native.data(), native.data() + native.size(), code).ec != std::errc() ||
        !isDamageCode(code)) {
        return {};
    }
    return "数据库文件 " + advice.Path + " 已损坏（SQLite：" + sqlite3_errstr(code) + "）。" +
           advice.WhatToDo;
}

namespace {

// The lock beside the demo database under which one desk builds it; the others wait. flock locks
// go with the process, so a desk killed while building leaves none behind.
class TDemoLock {
public:
    explicit TDemoLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ < 0) {
            throw Exception(gbk::fromUtf8("无法创建演示数据库的锁文件 " + path + "：" +
                                          std::strerror(errno) + "；请检查该文件夹的写权限。"));
        }
    }
    ~TDemoLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    TDemoLock(const TDemoLock&) = delete;
    TDemoLock& operator=(const TDemoLock&) = delete;

    // Takes the lock, waiting for another desk's build; true when it had to wait.
    bool Take() {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return false;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                throw Exception(
                    gbk::fromUtf8(std::string("无法锁定演示数据库：") + std::strerror(errno)));
            }
        }
        return true;
    }

private:
    int fd_;
};

void removeIfThere(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw Exception(gbk::fromUtf8("无法删除上次未完成的演示数据库 " + path + "：" +
                                      std::strerror(errno) + "；请检查该文件夹的写权限。"));
    }
}

// The file's data and its name in the folder on disk before anyone relies on them.
void syncToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool sqliteHasNoTables(const std::string& path) {
    std::shared_ptr<db::Database> database = db::OpenDatabase("sqlite:" + path);
    const TDataPacket rows = database->Query("select count(1) from sqlite_master");
    return !rows.Rows.empty() && ValueToText(rows.Rows[0].at(0), TFieldType::ftString) == "0";
}

const std::string kDemoWhatToDo = std::string("演示数据库可以重建：运行 ") + kRebuildDemoCommand +
                                  "，原文件会改名保留在同一文件夹中。";

// Builds the demo network in a file beside the database and gives it the database's name when
// complete. The caller holds the lock.
void buildDemoFile(const std::string& path, const TDemoProgress& progress) {
    const std::string building = path + ".building";
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) {
        removeIfThere(building + tail); // left by a desk killed while building
    }
    if (progress.Started) {
        progress.Started(path);
    }
    demo::DemoOptions options;
    const QDate today = QDate::currentDate();
    options.ReferenceDate = {today.year(), today.month(), today.day()};
    if (progress.Progress) {
        options.OnProgress = [&progress](int percent, const std::string& note) {
            progress.Progress(percent, TModuleText(note));
        };
    }
    try {
        {
            std::shared_ptr<db::Database> database = db::OpenDatabase("sqlite:" + building);
            demo::BuildDemoNetwork(*database, options);
        } // closed: every page is in the file
        syncToDisk(building);
        if (::rename(building.c_str(), path.c_str()) != 0) {
            throw Exception(gbk::fromUtf8(std::string("无法把建好的数据库改名为 ") + path + "：" +
                                          std::strerror(errno)));
        }
        syncToDisk(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString());
    } catch (const Exception& e) {
        ::unlink(building.c_str());
        if (progress.Finished) {
            progress.Finished();
        }
        throw Exception(gbk::fromUtf8("创建演示数据库 " + path + " 失败：") + e.Message +
                        gbk::fromUtf8("。请检查磁盘空间和该文件夹的写权限，然后重新启动。"));
    }
    if (progress.Finished) {
        progress.Finished();
    }
}

// The damaged file and what SQLite keeps beside it, moved aside under a name with the time.
void moveAside(const std::string& path) {
    const std::string aside =
        path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) {
        const std::string from = path + tail;
        if (::rename(from.c_str(), (aside + tail).c_str()) != 0 && errno != ENOENT) {
            throw Exception(gbk::fromUtf8("无法把 " + from + " 改名保留：" + std::strerror(errno) +
                                          "；请检查该文件夹的写权限。"));
        }
    }
}

} // namespace

std::shared_ptr<db::Database> OpenDemoDatabase(const std::string& path,
                                               const TDemoProgress& progress, bool rebuild) {
    const QFileInfo file(QString::fromStdString(path));
    if (!QDir().mkpath(file.absolutePath())) {
        throw Exception(gbk::fromUtf8("无法创建演示数据库的文件夹 " +
                                      localPath(file.absolutePath()) +
                                      "；请检查上级文件夹的写权限，或用 --db 指定其他数据库。"));
    }
    const auto exists = [&] { return QFileInfo::exists(QString::fromStdString(path)); };
    // A demo file is whole by how it was built (aside, renamed when complete), so nothing is
    // read through here: a start costs the same on any size of file. Damage shows where SQLite
    // meets it, with the command that rebuilds the file.
    RememberSqliteFile(path, kDemoWhatToDo);
    const auto openComplete = [&]() -> std::shared_ptr<db::Database> {
        try {
            std::shared_ptr<db::Database> database = db::OpenDatabase("sqlite:" + path);
            // The record of changes is added to a demo made before it.
            if (demo::OpenModuleSchema(*database)) {
                return database;
            }
        } catch (const db::DatabaseError& e) {
            if (const std::string damage = DamageText(e); !damage.empty()) {
                throw Exception(gbk::fromUtf8(damage));
            }
            throw;
        }
        return nullptr;
    };
    if (!rebuild && exists()) {
        if (std::shared_ptr<db::Database> database = openComplete()) {
            return database;
        }
    }
    TDemoLock lock(path + ".lock");
    if (lock.Take() && progress.Waiting) {
        progress.Waiting(path);
    }
    // Another desk may have built it while this one waited.
    if (!rebuild && exists()) {
        if (std::shared_ptr<db::Database> database = openComplete()) {
            return database;
        }
        // An empty file (an earlier desk's failed start) holds nothing to keep; anything else
        // may be someone's data.
        if (!sqliteHasNoTables(path)) {
            throw Exception(gbk::fromUtf8(
                "文件 " + path + " 不是演示数据库：其中有别的表，却没有员工班组和扫描表。" +
                kDemoWhatToDo));
        }
    }
    if (rebuild && exists()) {
        moveAside(path);
    }
    buildDemoFile(path, progress);
    std::shared_ptr<db::Database> database = openComplete();
    if (!database) {
        throw Exception(
            gbk::fromUtf8("演示数据库 " + path + " 建好后仍缺少员工班组表。" + kDemoWhatToDo));
    }
    return database;
}

std::shared_ptr<db::Database> OpenNamedDatabase(const std::string& url) {
    CheckUrlCarriesNoPassword(url);
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = sqlitePath(url);
        if (!path.empty() && !QFileInfo::exists(QString::fromStdString(path))) {
            throw Exception(gbk::fromUtf8("数据库文件 " + path +
                                          " 不存在；请检查路径，或用 velmora-demo --db " + url +
                                          " 创建它。"));
        }
    }
    if (url.rfind("sqlite:", 0) == 0 && !sqlitePath(url).empty()) {
        RememberSqliteFile(
            sqlitePath(url),
            "请从备份恢复该文件；若其中没有要保留的数据，也可以用 velmora-demo --db " + url +
                " 另建一个演示数据库。");
    }
    try {
        std::shared_ptr<db::Database> database = db::OpenDatabase(url);
        requireTables(*database, database->Url());
        return database;
    } catch (const db::DatabaseError& e) {
        if (const std::string damage = DamageText(e); !damage.empty()) {
            throw Exception(gbk::fromUtf8(damage));
        }
        throw;
    }
}

void CheckUrlCarriesNoPassword(const std::string& url) {
    if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0) {
        return;
    }
    // Read as libpq reads it, not as one URL: an address may name several hosts
    // ("user:pw@h1:5432,h2:5433"), which a general URL parser refuses.
    const std::string rest = url.substr(url.find("://") + 3);
    const std::size_t query = rest.find('?');
    const std::string authority = rest.substr(0, std::min(rest.find('/'), query));
    const std::size_t at = authority.rfind('@');
    bool secret = at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos;
    if (query != std::string::npos) {
        for (const QString& item : QString::fromStdString(rest.substr(query + 1)).split('&')) {
            const QString key = QString::fromUtf8(
                QByteArray::fromPercentEncoding(item.section('=', 0, 0).toUtf8()));
            // sslpassword unlocks the client's TLS key: as secret as the password.
            secret = secret || key == "password" || key == "sslpassword";
        }
    }
    if (secret) {
        throw Exception(
            gbk::fromUtf8("数据库 URL 中含有密码，本机的每个用户都能在命令行中看到它；请去掉密码："
                          "桌面会询问密码，也可以设置 PGPASSWORD 或密码文件。"));
    }
}

} // namespace desk
