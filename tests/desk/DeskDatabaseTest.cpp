// Opening the desk's SQLite file reads what SQLite needs to open it and no more: a start costs the
// same on any size of file. Damage shows when SQLite meets it, with the file and what to do.
#include "desk/DeskDatabase.h"
#include "DeskTestSupport.h"
#include "desk/DeskAccess.h"
#include "desk/DeskApplication.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A VFS in front of the default one that counts the reads of main database files.
class TReadCounter {
public:
    TReadCounter() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "velmora-read-counter";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~TReadCounter() { sqlite3_vfs_unregister(&vfs_); }
    TReadCounter(const TReadCounter&) = delete;
    TReadCounter& operator=(const TReadCounter&) = delete;

    int Reads() const { return reads_; }

private:
    struct File {
        sqlite3_file Base;
        TReadCounter* Counter;
        bool Main;
        sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                    int* outFlags) {
        auto* counter = static_cast<TReadCounter*>(vfs->pAppData);
        File* file = Of(f);
        file->Counter = counter;
        file->Main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const int rc = counter->real_->xOpen(counter->real_, name, file->Real(), flags, outFlags);
        file->Base.pMethods = file->Real()->pMethods ? &kMethods : nullptr;
        return rc;
    }
    static int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        File* file = Of(f);
        if (file->Main) {
            ++file->Counter->reads_;
        }
        return file->Real()->pMethods->xRead(file->Real(), buffer, amount, offset);
    }
    static int Close(sqlite3_file* f) { return Of(f)->Real()->pMethods->xClose(Of(f)->Real()); }

    template <auto Member, class... A> static int Pass(sqlite3_file* f, A... a) {
        return (Of(f)->Real()->pMethods->*Member)(Of(f)->Real(), a...);
    }

    static const sqlite3_io_methods kMethods;

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
    int reads_ = 0;
};

const sqlite3_io_methods TReadCounter::kMethods = {
    3,
    &TReadCounter::Close,
    &TReadCounter::Read,
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return Of(f)->Real()->pMethods->xWrite(Of(f)->Real(), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        return Of(f)->Real()->pMethods->xTruncate(Of(f)->Real(), size);
    },
    [](sqlite3_file* f, int flags) { return Of(f)->Real()->pMethods->xSync(Of(f)->Real(), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) {
        return Of(f)->Real()->pMethods->xFileSize(Of(f)->Real(), size);
    },
    [](sqlite3_file* f, int lock) { return Of(f)->Real()->pMethods->xLock(Of(f)->Real(), lock); },
    [](sqlite3_file* f, int lock) { return Of(f)->Real()->pMethods->xUnlock(Of(f)->Real(), lock); },
    [](sqlite3_file* f, int* out) {
        return Of(f)->Real()->pMethods->xCheckReservedLock(Of(f)->Real(), out);
    },
    [](sqlite3_file* f, int op, void* arg) {
        return Of(f)->Real()->pMethods->xFileControl(Of(f)->Real(), op, arg);
    },
    [](sqlite3_file* f) { return Of(f)->Real()->pMethods->xSectorSize(Of(f)->Real()); },
    [](sqlite3_file* f) { return Of(f)->Real()->pMethods->xDeviceCharacteristics(Of(f)->Real()); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return Of(f)->Real()->pMethods->xShmMap(Of(f)->Real(), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return Of(f)->Real()->pMethods->xShmLock(Of(f)->Real(), offset, n, flags);
    },
    [](sqlite3_file* f) { Of(f)->Real()->pMethods->xShmBarrier(Of(f)->Real()); },
    [](sqlite3_file* f, int deleteFlag) {
        return Of(f)->Real()->pMethods->xShmUnmap(Of(f)->Real(), deleteFlag);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return Of(f)->Real()->pMethods->xFetch(Of(f)->Real(), offset, amount, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return Of(f)->Real()->pMethods->xUnfetch(Of(f)->Real(), offset, page);
    },
};

// A copy of the demo database with a table of filler pages, written just before: a start after
// a change (the case the desk once read through the whole file for).
std::string DemoCopyWithFiller(const QTemporaryDir& folder, const char* name, int rows) {
    const std::string path = folder.filePath(name).toStdString();
    DemoDatabase()->Execute("vacuum into '" + path + "'");
    const auto database = db::OpenDatabase("sqlite:" + path);
    database->Execute("create table FILLER (ID integer primary key, BODY text)");
    database->Execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                      std::to_string(rows) + ") insert into FILLER select i, zeroblob(900) from n");
    return path;
}

int ReadsToOpen(const std::string& path) {
    TReadCounter counter;
    desk::OpenDemoDatabase(path, {});
    return counter.Reads();
}

TEST(DeskDatabase, OpeningReadsTheSameFewPagesOfASmallAndALargeFile) {
    QTemporaryDir folder;
    const std::string small = DemoCopyWithFiller(folder, "small.db", 100);
    const std::string large = DemoCopyWithFiller(folder, "large.db", 40000); // about 40 MB
    ASSERT_GT(QFile(QString::fromStdString(large)).size(), 30'000'000);
    const int smallReads = ReadsToOpen(small);
    const int largeReads = ReadsToOpen(large);
    EXPECT_GT(smallReads, 0) << "the counter sees the reads";
    EXPECT_LE(smallReads, 40);
    EXPECT_EQ(largeReads, smallReads) << "the large file is read no further";
}

// Overwrites a page in the middle of the file, keeping its size.
void DamageMiddle(const std::string& path) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2 / 4096 * 4096);
    file.write(QByteArray(4096, '\x5a'));
}

TEST(DeskDatabase, DamageIsReportedWhenSqliteMeetsItWithWhatToDo) {
    QTemporaryDir folder;
    const std::string path = DemoCopyWithFiller(folder, "demo.db", 3000);
    DamageMiddle(path);
    const auto database = desk::OpenDemoDatabase(path, {}); // opens: nothing read that far
    try {
        database->Query("select count(BODY), sum(length(BODY)) from FILLER");
        FAIL() << "the damaged page was read without error";
    } catch (const db::DatabaseError& e) {
        const std::string text = desk::ErrorText(e);
        EXPECT_EQ(text.rfind("数据库文件 " + path + " 已损坏（SQLite：", 0), 0u) << text;
        EXPECT_NE(text.find("运行 velmora-desk --rebuild-demo"), std::string::npos) << text;
    }

    // A file that is no database at all fails at once, with the advice for a named file.
    const std::string other = folder.filePath("other.db").toStdString();
    QFile file(QString::fromStdString(other));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("SQLite format 3") + QByteArray(4096, '\x7f'));
    file.close();
    try {
        desk::OpenNamedDatabase("sqlite:" + other);
        FAIL() << "no database opened";
    } catch (const Exception& e) {
        const std::string text = gbk::toUtf8(e.Message);
        EXPECT_NE(text.find("已损坏"), std::string::npos) << text;
        EXPECT_NE(text.find("请从备份恢复该文件"), std::string::npos) << text;
    }
}

TEST(DeskUrl, APasswordInTheUrlIsRefusedWhereverItStands) {
    for (const char* url :
         {"postgresql://desk:secret@db.example/velmora",
          "postgresql://desk@db.example/velmora?password=secret",
          "postgres://desk@db.example/velmora?sslmode=verify-full&sslpassword=key",
          "postgresql://desk:secret@h1:5432,h2:5433/velmora?target_session_attrs=read-write",
          "postgresql://h1,h2/velmora?pass%77ord=secret", "postgresql://desk:secret@h1"}) {
        try {
            desk::CheckUrlCarriesNoPassword(url);
            ADD_FAILURE() << "accepted: " << url;
        } catch (const Exception& e) {
            EXPECT_NE(gbk::toUtf8(e.Message).find("请去掉密码"), std::string::npos) << e.Message;
            EXPECT_EQ(e.Message.find("secret"), std::string::npos);
        }
    }
    EXPECT_NO_THROW(desk::CheckUrlCarriesNoPassword(
        "postgresql://desk@db.example/velmora?sslmode=verify-full&sslrootcert=/etc/velmora/"
        "ca.crt"));
    EXPECT_NO_THROW(desk::CheckUrlCarriesNoPassword(
        "postgresql://desk@h1:5432,h2:5433/velmora?target_session_attrs=read-write"));
}

std::vector<TModuleText> moduleTexts(std::initializer_list<const char*> utf8) {
    std::vector<TModuleText> texts;
    for (const char* text : utf8) {
        texts.push_back(TModuleText::FromUtf8(text));
    }
    return texts;
}

TEST(DeskAccount, TheLoginOffersOnlyTheRolesSites) {
    const std::vector<TModuleText> sites = moduleTexts({"A", "B", "C"});
    const desk::TDeskAccount owner{TModuleText::FromUtf8("velmora"), std::nullopt};
    EXPECT_EQ(desk::UsableSites(owner, sites), sites) << "a role the server does not limit";
    EXPECT_NO_THROW(desk::CheckSiteAllowed(owner, TModuleText::FromUtf8("C")));

    const desk::TDeskAccount clerk{TModuleText::FromUtf8("wang_li"), moduleTexts({"C", "A", "X"})};
    EXPECT_EQ(desk::UsableSites(clerk, sites), moduleTexts({"A", "C"}))
        << "in the list's order, sites the database lacks left out";
    EXPECT_NO_THROW(desk::CheckSiteAllowed(clerk, TModuleText::FromUtf8("A")));
    try {
        desk::CheckSiteAllowed(clerk, TModuleText::FromUtf8("B"));
        ADD_FAILURE() << "B allowed";
    } catch (const Exception& e) {
        EXPECT_EQ(
            gbk::toUtf8(e.Message),
            "数据库用户“wang_li”不能以网点“B”登录（可登录的网点：C、A、X）。请检查 "
            "--site，或请管理员在表 TAB_DESK_USER_SITE 中为数据库用户“wang_li”加上可登录的网点。");
    }
    for (const desk::TDeskAccount& none :
         {desk::TDeskAccount{TModuleText::FromUtf8("li"), moduleTexts({})},
          desk::TDeskAccount{TModuleText::FromUtf8("li"), moduleTexts({"X"})}}) {
        EXPECT_THROW(desk::UsableSites(none, sites), Exception) << "no site of the database";
    }
}

} // namespace
