// The damage check of an SQLite file remembers the files that passed it, so an unchanged file is
// not read through at every start; a file written since, even to the same size, is checked again.
#include "desk/DeskDatabase.h"
#include "desk/DeskAccess.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IntactCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", home_.filePath("cache").toUtf8());
        path_ = home_.filePath("sites.db").toStdString();
        std::shared_ptr<db::Database> database = db::OpenDatabase("sqlite:" + path_);
        database->Execute("create table T (ID integer primary key, NAME text)");
        // Enough rows for pages beyond the first, where damage hides from a look at the header.
        database->Execute("with recursive n(i) as (select 1 union all select i + 1 from n "
                          "where i < 2000) insert into T select i, printf('site %05d', i) from n");
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", savedCache_); }

    // Overwrites part of the file's third page, keeping its size.
    void Damage() {
        QFile file(QString::fromStdString(path_));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        ASSERT_GT(size, 3 * 4096);
        file.seek(2 * 4096);
        file.write(QByteArray(4096, '\x5a'));
        file.close();
        EXPECT_EQ(QFile(QString::fromStdString(path_)).size(), size);
    }

    QTemporaryDir home_;
    QByteArray savedCache_;
    std::string path_;
};

TEST_F(IntactCheck, AFileWrittenSinceItPassedIsCheckedAgain) {
    ASSERT_NO_THROW(desk::CheckSqliteFileIntact(path_, ""));
    EXPECT_TRUE(QFile::exists(home_.filePath("cache/velmora/intact-databases")))
        << "the pass is remembered in the user's cache folder";
    ASSERT_NO_THROW(desk::CheckSqliteFileIntact(path_, "")); // remembered: passes again
    Damage();
    try {
        desk::CheckSqliteFileIntact(path_, "请从备份恢复。");
        FAIL() << "the damaged file passed";
    } catch (const Exception& e) {
        const std::string message = gbk::toUtf8(e.Message);
        EXPECT_NE(message.find("已损坏"), std::string::npos) << message;
        EXPECT_NE(message.find("请从备份恢复。"), std::string::npos) << message;
    }
}

TEST_F(IntactCheck, AnUnwritableCacheOnlyCostsTheCheck) {
    // A file where the cache folder should be: nothing can be remembered, every check reads.
    QFile blocker(home_.filePath("cache"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_NO_THROW(desk::CheckSqliteFileIntact(path_, ""));
    Damage();
    EXPECT_THROW(desk::CheckSqliteFileIntact(path_, ""), Exception);
}

TEST(DeskUrl, APasswordInTheUrlIsRefusedWhereverItStands) {
    for (const char* url :
         {"postgresql://desk:secret@db.example/velmora",
          "postgresql://desk@db.example/velmora?password=secret",
          "postgres://desk@db.example/velmora?sslmode=verify-full&sslpassword=key"}) {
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
}

TEST(DeskAccount, TheLoginOffersOnlyTheRolesSites) {
    const std::vector<std::string> sites = {"A", "B", "C"};
    const desk::TDeskAccount owner{"velmora", std::nullopt};
    EXPECT_EQ(desk::UsableSites(owner, sites), sites) << "a role the server does not limit";
    EXPECT_NO_THROW(desk::CheckSiteAllowed(owner, "C"));

    const desk::TDeskAccount clerk{"wang_li", std::vector<std::string>{"C", "A", "X"}};
    EXPECT_EQ(desk::UsableSites(clerk, sites), (std::vector<std::string>{"A", "C"}))
        << "in the list's order, sites the database lacks left out";
    EXPECT_NO_THROW(desk::CheckSiteAllowed(clerk, "A"));
    try {
        desk::CheckSiteAllowed(clerk, "B");
        ADD_FAILURE() << "B allowed";
    } catch (const Exception& e) {
        EXPECT_EQ(
            gbk::toUtf8(e.Message),
            "数据库用户“wang_li”不能以网点“B”登录（可登录的网点：C、A、X）。请检查 "
            "--site，或请管理员在表 TAB_DESK_USER_SITE 中为数据库用户“wang_li”加上可登录的网点。");
    }
    for (const desk::TDeskAccount& none :
         {desk::TDeskAccount{"li", std::vector<std::string>{}},
          desk::TDeskAccount{"li", std::vector<std::string>{"X"}}}) {
        EXPECT_THROW(desk::UsableSites(none, sites), Exception) << "no site of the database";
    }
}

} // namespace
