// The sources are UTF-8 like the desk's command lines; the tables hold GBK.
// Who may change what on a shared server: two desk users' login roles of two sites, each
// changing its own site's groups through the built desk; a save the server refuses; the same
// statement from psql; a role without sites; the record of every change, which the desk roles
// cannot alter; and TLS with the cluster's own certificate authority.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Name serves both as the PostgreSQL login and as the user name in TAB_DESK_USER_SITE. It stays
// empty until SetUp fills it in, which is how TearDown tells that there is no role to drop.
struct TRole {
    std::string Name;
    std::string Password;
    std::string Site; // GBK; empty: none
};

// A database of its own with the demo network, and three login roles of the desk: A may use
// the showcase site, B another site, C none.
class AccessTest : public ::testing::Test {
protected:
    // Two connections are needed: server_ creates and later drops the scratch database, and
    // database works inside it as the user velmora. A skip returns before either is opened, so
    // TearDown must cope with both being null.
    void SetUp() override {
        const char* url = std::getenv("VELMORA_PG_URL");
        if (!url || !*url) {
            GTEST_SKIP() << "VELMORA_PG_URL is not set";
        }
        base_ = url;
        server_ = db::OpenDatabase(base_);
        // Login roles belong to the whole cluster, not to one database, so the process id keeps
        // runs going on side by side from colliding on role names as well as on the database name.
        const std::string id = std::to_string(getpid());
        name_ = "velmora_access_" + id;
        CreateScratchDatabase(*server_, name_);
        database = db::OpenDatabase(UrlOf("velmora", name_));
        demo::DemoOptions options;
        options.ReferenceDate = {2024, 3, 15};
        options.ScansPerMonth = 600;
        demo::BuildDemoNetwork(*database, options);

        a = {"velmora_a_" + id, "a-secret-" + id, demo::ShowcaseSiteName()};
        // The literal is UTF-8 and is converted here, because Site is spliced into SQL and
        // compared with GBK table values as it stands.
        b = {"velmora_b_" + id, "b-secret-" + id, gbk::fromUtf8("深圳南山")};
        c = {"velmora_c_" + id, "c-secret-" + id, ""};
        // A run that ended early may have left a role with the same process id behind, and create
        // role would fail on it; hence the drop first.
        for (const TRole* role : {&a, &b, &c}) {
            database->Execute("drop role if exists " + role->Name);
            database->Execute("create role " + role->Name + " login password '" + role->Password +
                              "' in role velmora_desk");
            // C gets no row at all, the state that TheDeskStartsOnlyAtTheRolesSites relies on.
            if (!role->Site.empty()) {
                database->Execute("insert into TAB_DESK_USER_SITE values ('" + role->Name + "', '" +
                                  role->Site + "')");
            }
        }
    }
    void TearDown() override {
        // PostgreSQL does not drop a database that still has sessions, so this connection closes
        // before server_ drops it.
        database.reset();
        // Null when SetUp skipped or could not connect; nothing was created then.
        if (!server_) {
            return;
        }
        DropScratchDatabase(*server_, name_);
        // Dropping the database does not remove cluster-wide roles, so they go separately, over
        // the connection that is still open.
        for (const TRole* role : {&a, &b, &c}) {
            if (!role->Name.empty()) {
                server_->Execute("drop role if exists " + role->Name);
            }
        }
    }

    // The server's URL with another user and database.
    std::string UrlOf(const std::string& user, const std::string& databaseName) const {
        std::string rest = base_.substr(base_.find("://") + 3);
        // Without an @ the search yields npos, and npos + 1 wraps to 0, so the whole rest is kept.
        rest = rest.substr(rest.find('@') + 1);
        const std::size_t slash = rest.find('/');
        const std::size_t query = rest.find('?');
        return "postgresql://" + user + "@" + rest.substr(0, slash) + "/" + databaseName +
               (query == std::string::npos ? std::string() : rest.substr(query));
    }

    // The built desk in batch mode as the role at the site (GBK), its password from PGPASSWORD.
    TDeskRun DeskAs(const TRole& role, const std::string& site, const QStringList& actions) {
        QProcessEnvironment env = DeskEnvironment(home_.path());
        env.insert("PGPASSWORD", QString::fromStdString(role.Password));
        return RunDesk(
            env, DeskBatchArgs(QString::fromStdString(UrlOf(role.Name, name_)), site, actions));
    }

    // psql as the role: its exit status and what it wrote.
    TDeskRun PsqlAs(const TRole& role, const std::string& sql) {
        // ON_ERROR_STOP makes psql exit with a nonzero status when a statement fails; without it a
        // refused insert would still end with 0. The -X option keeps a user's psqlrc from changing
        // the output that the tests search.
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", QString::fromStdString(role.Password));
        psql.setProcessEnvironment(env);
        // On standard input: the statement's GBK bytes pass unchanged.
        psql.start("psql", {"-X", "-v", "ON_ERROR_STOP=1", "-d",
                            QString::fromStdString(UrlOf(role.Name, name_))});
        psql.write(QByteArray::fromStdString(sql + ";\n"));
        // End of input is what makes psql quit; with the channel left open it would wait for more
        // and the 60 second limit would run out.
        psql.closeWriteChannel();
        EXPECT_TRUE(psql.waitForFinished(60000));
        // After a crash the exit code means nothing, so -1 stands in and cannot be taken for
        // success.
        return {psql.exitStatus() == QProcess::NormalExit ? psql.exitCode() : -1,
                psql.readAllStandardOutput().toStdString(),
                psql.readAllStandardError().toStdString()};
    }

    // The site's first group: its code and remark.
    std::pair<std::string, std::string> FirstGroup(const std::string& site) {
        // The desk runs name no row before --edit, so the tests count on the form starting at this
        // same group, the lowest GROUP_CODE. If the site has no group, at(0) throws and ends the
        // test after the failed expectation.
        const TDataPacket rows = database->Query(
            "select GROUP_CODE, REMARK from TAB_EMPLOYEE_GROUP where OWNER_SITE = '" + site +
            "' order by GROUP_CODE");
        EXPECT_FALSE(rows.Rows.empty());
        return {AsText(rows.Rows.at(0).at(0)), AsText(rows.Rows.at(0).at(1))};
    }

    // Reads over the velmora connection, apart from the role under test. A group that has vanished
    // makes at(0) throw, so a delete that got through would not go unnoticed.
    std::string Remark(const std::string& site, const std::string& code) {
        return AsText(database
                          ->Query("select REMARK from TAB_EMPLOYEE_GROUP where OWNER_SITE = '" +
                                  site + "' and GROUP_CODE = '" + code + "'")
                          .Rows.at(0)
                          .at(0));
    }

    const std::string& DatabaseName() const { return name_; }

    std::shared_ptr<db::Database> database;
    TRole a, b, c;

private:
    std::string base_;
    std::string name_;
    // Must stay connected to another database than the scratch one, since PostgreSQL cannot drop
    // the database a session is in.
    std::shared_ptr<db::Database> server_;
    QTemporaryDir home_;
};

TEST_F(AccessTest, EachRoleChangesItsOwnSitesGroupAndTheRecordSaysWhoWhenAndWhat) {
    // Both this value and CHANGED_AT are brought to whole seconds by the same session, so they
    // compare in one time zone. Rounding keeps their order: 10.6 becomes 11 and a change at 11.2
    // becomes 11, which still passes the check for not earlier.
    const double before = std::get<double>(database->Query("select localtimestamp(0)").Rows[0][0]);
    for (const TRole* role : {&a, &b}) {
        // Read before the desk runs, because the old remark is later compared with OLD_REMARK in
        // the record.
        const auto [code, old] = FirstGroup(role->Site);
        const std::string remark = "由 " + role->Name + " 修改";
        const TDeskRun run = DeskAs(*role, role->Site,
                                    {"--open", "frm_GroupMgrEx000", "--edit", "--set",
                                     QString::fromStdString("edtRemark=" + remark), "--save"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(Remark(role->Site, code), gbk::fromUtf8(remark));

        const TDataPacket record = database->Query(
            "select CHANGED_BY, CHANGE_KIND, OLD_REMARK, NEW_REMARK, OLD_OWNER_SITE, "
            "cast(CHANGED_AT as timestamp(0)) from TAB_EMPLOYEE_GROUP_HISTORY where GROUP_CODE = "
            "'" +
            code + "' and NEW_OWNER_SITE = '" + role->Site + "' order by CHANGE_ID");
        ASSERT_EQ(record.Rows.size(), 1u) << "one update, recorded once";
        const TRow& row = record.Rows[0];
        EXPECT_EQ(AsText(row[0]), role->Name);
        EXPECT_EQ(AsText(row[1]), "U");
        EXPECT_EQ(AsText(row[2]), old);
        EXPECT_EQ(AsText(row[3]), gbk::fromUtf8(remark));
        EXPECT_EQ(AsText(row[4]), role->Site);
        EXPECT_GE(std::get<double>(row[5]), before) << "the server's clock at the change";

        // The desk shows the record and exports it.
        const TDeskRun shown =
            DeskAs(*role, role->Site, {"--history", QString::fromStdString(code), "--export", "-"});
        ASSERT_EQ(shown.Status, 0) << shown.Err;
        // The leading comma ties the match to the start of a CSV field, and the kind stored as U
        // is expected as the desk's own word for a change.
        EXPECT_TRUE(Has(shown.Out, ("," + role->Name + ",修改," + code).c_str())) << shown.Out;
        EXPECT_TRUE(Has(shown.Out, remark.c_str())) << shown.Out;
    }
}

TEST_F(AccessTest, ASaveOfAGroupOfASiteTheRoleMayNotChangeIsRefusedByTheServer) {
    const auto [code, old] = FirstGroup(a.Site);
    // A loads and changes the group; meanwhile the administrator gives the site to B.
    QProcessEnvironment env = DeskEnvironment(QDir::tempPath());
    env.insert("PGPASSWORD", QString::fromStdString(a.Password));
    // The run halts at --wait, after the edit is posted but before it is saved. The desk has thus
    // already admitted A when the right is taken away, and only the save can meet the refusal.
    TWaitingDesk desk;
    ASSERT_TRUE(
        desk.Start(env, DeskBatchArgs(QString::fromStdString(UrlOf(a.Name, DatabaseName())), a.Site,
                                      {"--open", "frm_GroupMgrEx000", "--edit", "--set",
                                       "edtRemark=越权修改", "--post", "--wait", "--save"})))
        << desk.Said();
    // Changing the row instead of adding one takes the site from A in the same step as B gains it;
    // B then holds two sites.
    database->Execute("update TAB_DESK_USER_SITE set USER_NAME = '" + b.Name +
                      "' where USER_NAME = '" + a.Name + "'");
    desk.Resume();
    const TDeskRun run = desk.Finish();

    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, ("不能修改班组 " + code).c_str())) << "names the group: " << run.Err;
    EXPECT_TRUE(Has(run.Err, ("网点“" + gbk::toUtf8(a.Site) + "”").c_str())) << run.Err;
    EXPECT_TRUE(Has(run.Err, "未保存的修改仍然保留在窗口中")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "还有 1 处改动未保存")) << "the change log was kept: " << run.Err;
    EXPECT_EQ(Remark(a.Site, code), old) << "nothing stored";

    // The server is the guard: psql as A gets the same answer. An update or delete of the group
    // finds no row, an insert of a group of that site fails.
    const std::string update =
        "update TAB_EMPLOYEE_GROUP set REMARK = 'psql' where OWNER_SITE = '" + a.Site +
        "' and GROUP_CODE = '" + code + "'";
    const TDeskRun updated = PsqlAs(a, update);
    // Row-level security hides the row from an update instead of raising an error, so the status
    // is 0 either way and only the row count in the output shows the refusal.
    EXPECT_EQ(updated.Status, 0) << updated.Err;
    EXPECT_TRUE(Has(updated.Out, "UPDATE 0")) << updated.Out;
    const TDeskRun deleted = PsqlAs(a, "delete from TAB_EMPLOYEE_GROUP where OWNER_SITE = '" +
                                           a.Site + "' and GROUP_CODE = '" + code + "'");
    EXPECT_TRUE(Has(deleted.Out, "DELETE 0")) << deleted.Out;
    const TDeskRun inserted =
        PsqlAs(a, "insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, OWNER_SITE) "
                  "values ('Z99', 'x', 'x', '" +
                      a.Site + "')");
    EXPECT_NE(inserted.Status, 0);
    EXPECT_TRUE(Has(inserted.Err, "row-level security")) << inserted.Err;
    // Has to come before B's update below, which does change the remark to psql.
    EXPECT_EQ(Remark(a.Site, code), old);
    // B, who has the site now, may change it.
    EXPECT_TRUE(Has(PsqlAs(b, update).Out, "UPDATE 1"));
    // B's successful update may be on record by now, so the count is narrowed to A.
    EXPECT_EQ(CountOf(*database, "select count(1) from TAB_EMPLOYEE_GROUP_HISTORY where "
                                 "CHANGED_BY = '" +
                                     a.Name + "'"),
              0)
        << "nothing of A's on record";
}

TEST_F(AccessTest, TheDeskStartsOnlyAtTheRolesSites) {
    struct Case {
        const TRole* Role;
        std::string Site;
        const char* Said;
    };
    // Two different refusals: C has no site anywhere, while A has one but asks for another's.
    const Case cases[] = {
        {&c, a.Site, "没有可登录的网点，桌面无法启动"},
        {&a, b.Site, "不能以网点“深圳南山”登录"},
    };
    for (const Case& test : cases) {
        const TDeskRun run = DeskAs(*test.Role, test.Site, {"--open", "frm_GroupMgrEx000"});
        EXPECT_EQ(run.Status, 1) << test.Role->Name;
        EXPECT_TRUE(Has(run.Err, test.Said)) << run.Err;
        EXPECT_TRUE(Has(run.Err, "TAB_DESK_USER_SITE")) << "says whom to ask: " << run.Err;
        // The connection's password must not leak into the message the user sees.
        EXPECT_FALSE(Has(run.Err, test.Role->Password.c_str())) << run.Err;
    }
}

TEST_F(AccessTest, TheRecordAndTheRulesStayAsTheOwnerMadeThem) {
    // The URL carries no password and this connection is opened in the test's own process, so the
    // variable is set here just for the connect and removed before anything else connects.
    setenv("PGPASSWORD", a.Password.c_str(), 1);
    std::shared_ptr<db::Database> desk = db::OpenDatabase(UrlOf(a.Name, DatabaseName()));
    unsetenv("PGPASSWORD");
    EXPECT_NO_THROW(CountOf(*desk, "select count(1) from TAB_EMPLOYEE_GROUP_HISTORY"))
        << "the record is readable";
    for (const char* sql :
         {"delete from TAB_EMPLOYEE_GROUP_HISTORY",
          "update TAB_EMPLOYEE_GROUP_HISTORY set CHANGED_BY = 'nobody'",
          "insert into TAB_EMPLOYEE_GROUP_HISTORY (CHANGED_AT, CHANGED_BY, CHANGE_KIND, "
          "GROUP_CODE) "
          "values (now(), 'nobody', 'U', 'X')",
          "truncate TAB_EMPLOYEE_GROUP_HISTORY",
          "alter table TAB_EMPLOYEE_GROUP disable row level security",
          "drop policy TAB_EMPLOYEE_GROUP_CHANGE on TAB_EMPLOYEE_GROUP",
          "alter table TAB_EMPLOYEE_GROUP disable trigger TAB_EMPLOYEE_GROUP_RECORD",
          "insert into TAB_DESK_USER_SITE values (session_user, 'x')"}) {
        try {
            desk->Execute(sql);
            ADD_FAILURE() << "allowed: " << sql;
        } catch (const db::DatabaseError& e) {
            // 42501 is PostgreSQL's code for insufficient privilege and 42809 for a wrong object
            // type. Any other code, such as one for a misspelt table, fails the test, so a broken
            // statement cannot pass as a refusal.
            EXPECT_TRUE(e.NativeCode() == "42501" || e.NativeCode() == "42809")
                << sql << ": " << e.Message;
        }
    }
}

TEST_F(AccessTest, ADatabaseMadeBeforeTheAccountsGetsThemWhenItsOwnerConnects) {
    for (const char* sql : {"drop trigger TAB_EMPLOYEE_GROUP_RECORD on TAB_EMPLOYEE_GROUP",
                            "drop policy TAB_EMPLOYEE_GROUP_READ on TAB_EMPLOYEE_GROUP",
                            "drop policy TAB_EMPLOYEE_GROUP_ADD on TAB_EMPLOYEE_GROUP",
                            "drop policy TAB_EMPLOYEE_GROUP_CHANGE on TAB_EMPLOYEE_GROUP",
                            "drop policy TAB_EMPLOYEE_GROUP_REMOVE on TAB_EMPLOYEE_GROUP",
                            "alter table TAB_EMPLOYEE_GROUP disable row level security",
                            "drop table TAB_EMPLOYEE_GROUP_HISTORY"}) {
        // TAB_DESK_USER_SITE is left alone, so A still has its site and the failed start below
        // comes from the dropped objects.
        database->Execute(sql); // as an older version made it
    }
    // A desk user cannot add what is missing, and is told whom to ask.
    const TDeskRun early = DeskAs(a, a.Site, {"--open", "frm_GroupMgrEx000"});
    EXPECT_EQ(early.Status, 1);
    EXPECT_TRUE(Has(early.Err, "请管理员以这些表的所有者身份用桌面连接一次数据库")) << early.Err;

    // The same user that built the tables. DeskAs takes the site as its own argument, so the empty
    // Site here plays no part.
    const TRole owner{"velmora", "", ""};
    const TDeskRun upgraded = DeskAs(owner, b.Site, {"--open", "frm_GroupMgrEx000"});
    ASSERT_EQ(upgraded.Status, 0) << upgraded.Err;
    const auto [code, old] = FirstGroup(b.Site);
    const TDeskRun refused = PsqlAs(a, "update TAB_EMPLOYEE_GROUP set REMARK = 'x' where "
                                       "OWNER_SITE = '" +
                                           b.Site + "' and GROUP_CODE = '" + code + "'");
    EXPECT_TRUE(Has(refused.Out, "UPDATE 0")) << "the policies are back: " << refused.Out;
    // The refused update showed the policies; this save at A's own site shows that the trigger and
    // its table work again.
    const TDeskRun changed =
        DeskAs(a, a.Site,
               {"--open", "frm_GroupMgrEx000", "--edit", "--set", "edtRemark=升级后", "--save"});
    ASSERT_EQ(changed.Status, 0) << changed.Err;
    // The old history went with its table and the refused update touched no row, so exactly this
    // one save is counted.
    EXPECT_EQ(CountOf(*database, "select count(1) from TAB_EMPLOYEE_GROUP_HISTORY where "
                                 "CHANGED_BY = '" +
                                     a.Name + "'"),
              1)
        << "recorded again";
}

// The cluster requires TLS for the database velmora_tls; the other databases take both.
TEST(AccessTls, VerifiedTlsConnectsAndAPlainConnectionIsRefusedWhereTlsIsRequired) {
    const char* url = std::getenv("VELMORA_PG_URL");
    const char* ca = std::getenv("VELMORA_PG_CA");
    if (!url || !*url || !ca || !*ca) {
        GTEST_SKIP() << "VELMORA_PG_URL or VELMORA_PG_CA is not set";
    }
    std::string base = url;
    base = base.substr(0, base.rfind('/')) + "/velmora_tls";
    std::shared_ptr<db::Database> tls =
        db::OpenDatabase(base + "?sslmode=verify-full&sslrootcert=" + ca);
    // Asks the server about this very session, so the answer does not rest on the client's
    // settings. The cast yields the word true, where a plain boolean would be sent as t.
    EXPECT_EQ(AsText(tls->Query("select cast(ssl as varchar(5)) from pg_stat_ssl "
                                "where pid = pg_backend_pid()")
                         .Rows.at(0)
                         .at(0)),
              "true");
    // The mode has to be named: libpq's default would try TLS first and connect.
    EXPECT_THROW(db::OpenDatabase(base + "?sslmode=disable"), Exception);
    // verify-full checks the name: a server the authority did not certify is refused.
    EXPECT_THROW(db::OpenDatabase(base + "?sslmode=verify-full&sslrootcert=/dev/null"), Exception);
}

} // namespace
