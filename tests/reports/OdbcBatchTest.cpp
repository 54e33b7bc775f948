// Every report exported by the built desk in batch mode through the ODBC back end is the same file,
// byte for byte, as through the PostgreSQL back end on the same demo database: a database of its
// own on the server VELMORA_PG_URL names, reached through the data source VELMORA_ODBC_URL names.
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/DeskBatch.h"
#include "tests/support/ScratchDatabase.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

class OdbcBatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* pg = Env("VELMORA_PG_URL");
        const char* odbc = Env("VELMORA_ODBC_URL");
        if (!pg || !odbc) {
            return;
        }
        std::shared_ptr<db::Database> server = db::OpenDatabase(pg);
        name_ = "velmora_odbc_batch_" + std::to_string(getpid());
        CreateScratchDatabase(*server, name_);
        server_ = new std::shared_ptr<db::Database>(server);
        // The same database through both: the URL's database replaced, and the data source's
        // overridden by the connection string.
        pgUrl_ = WithDatabase(pg, name_);
        const std::string target = std::string(odbc).substr(std::string("odbc:").size());
        odbcUrl_ = "odbc:" + (target.find('=') == std::string::npos ? "DSN=" + target : target) +
                   ";Database=" + name_;
        std::shared_ptr<db::Database> database = db::OpenDatabase(pgUrl_);
        demo::DemoOptions options;
        options.ReferenceDate = {2024, 3, 15};
        options.ScansPerMonth = 3000;
        demo::BuildDemoNetwork(*database, options);
    }
    static void TearDownTestSuite() {
        if (server_) {
            DropScratchDatabase(**server_, name_);
            delete server_;
            server_ = nullptr;
        }
    }

    void SetUp() override {
        if (!server_) {
            GTEST_SKIP() << "VELMORA_PG_URL and VELMORA_ODBC_URL are not both set";
        }
        ASSERT_TRUE(home_.isValid());
    }

    // The CSV the desk exports through the URL with the window open and the actions run.
    QByteArray Export(const std::string& url, const std::string& site, const char* window,
                      const QStringList& actions) {
        const QString csv = home_.filePath(QString::number(++exports_) + ".csv");
        const TDeskRun run = RunDesk(DeskEnvironment(home_.path()),
                                     DeskBatchArgs(QString::fromStdString(url), site,
                                                   QStringList{"--open", window} + actions +
                                                       QStringList{"--query", "--export", csv}));
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << "no box, no error";
        QFile file(csv);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << csv.toStdString();
        return file.readAll();
    }

    static std::shared_ptr<db::Database>* server_;
    static std::string name_, pgUrl_, odbcUrl_;
    QTemporaryDir home_;
    int exports_ = 0;
};

std::shared_ptr<db::Database>* OdbcBatchTest::server_ = nullptr;
std::string OdbcBatchTest::name_;
std::string OdbcBatchTest::pgUrl_;
std::string OdbcBatchTest::odbcUrl_;

struct ReportCase {
    const char* Window;
    bool Central; // at the central site over the whole network, else at the showcase site
    QStringList Actions;
};

TEST_F(OdbcBatchTest, EveryReportExportsTheSameBytesAsThroughThePostgresBackEnd) {
    const ReportCase cases[] = {
        {"frm_ScanEmpRPT000", false, {}},
        {"frm_ScanEmpRPT000", true, {"--set", "cbbScan_site="}},
        {"frm_StaEmpRPT000", false, {}},
        {"frm_StaEmpRPT000", true, {"--set", "cbbScan_site="}},
        {"frmFollowCarEmpRPT000", false, {}},
        {"frmFollowCarEmpRPT000", false, {"--check", "rb2=1"}},
        {"frm_TotalReceive000", true, {}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(std::string(c.Window) + (c.Central ? " central " : " ") +
                     c.Actions.join(' ').toStdString());
        const std::string site = c.Central ? demo::CentralSiteName() : demo::ShowcaseSiteName();
        const QByteArray viaPostgres = Export(pgUrl_, site, c.Window, c.Actions);
        const QByteArray viaOdbc = Export(odbcUrl_, site, c.Window, c.Actions);
        EXPECT_GT(viaPostgres.count('\n'), 1) << "rows to compare";
        EXPECT_EQ(viaOdbc.toStdString(), viaPostgres.toStdString());
    }
}

} // namespace
