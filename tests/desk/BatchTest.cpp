// velmora-desk --batch as a script runs it: the built desk and module on a demo database that
// the first run creates in a fresh data folder.
#include "tests/support/DeskBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the built program as a child process and judges it by exit status, output and files. Most
// tests share one home folder and the database made there by the first run; a test that needs an
// untouched account, or damages one, makes its own home.
class BatchTest : public ::testing::Test {
protected:
    // The folder must exist before the run, because Desk reads home_. The result is kept so that
    // the first test can check what a first start prints, which no later run in this home can show
    // again.
    static void SetUpTestSuite() {
        home_ = new QTemporaryDir;
        first_ = new TDeskRun(
            Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--close"}));
    }
    // Deleting the QTemporaryDir also removes the folder with the database and the copied desk in
    // it.
    static void TearDownTestSuite() {
        delete first_;
        delete home_;
    }

    // The quoted name is the variable the child process sees; the bare one is a macro that
    // supplies its value. Tests may change the returned copy further without affecting other runs.
    static QProcessEnvironment Environment(const QString& home) {
        QProcessEnvironment env = DeskEnvironment(home);
        env.insert("VELMORA_MODULE_DIR", VELMORA_MODULE_DIR);
        return env;
    }

    // Returns without waiting, so a caller can kill the process or start several side by side. The
    // environment has to be set first, as a running process no longer picks it up.
    static void Start(QProcess& process, const QStringList& args, const QProcessEnvironment& env,
                      const QString& program = VELMORA_DESK) {
        process.setProcessEnvironment(env);
        process.start(program, args);
    }

    static TDeskRun Desk(const QStringList& args, const QString& program = VELMORA_DESK) {
        return RunDesk(Environment(home_->path()), args, program);
    }

    // The desk copied into a folder of its own, as a settings file lies beside the host.
    static QString DeskIn(const QString& folder) {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString desk = folder + "/velmora-desk";
        // QFile::copy does not overwrite, so a copy already there is used again. The checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QFile::exists(desk) || QFile::copy(VELMORA_DESK, desk));
        return desk;
    }

    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty one and
    // the marker shows up in a failed comparison.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Replaces the whole content. The file is closed when the helper returns, so a desk started
    // afterwards reads all of it.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    static QTemporaryDir* home_;
    static TDeskRun* first_;
};

QTemporaryDir* BatchTest::home_ = nullptr;
TDeskRun* BatchTest::first_ = nullptr;

TEST_F(BatchTest, FirstRunCreatesTheDemoDatabaseThenOpensAndClosesTheBareWindow) {
    EXPECT_EQ(first_->Status, 0) << first_->Err;
    EXPECT_TRUE(Has(first_->Err, "首次运行，正在创建演示数据库")) << first_->Err;
    EXPECT_TRUE(QFileInfo::exists(home_->filePath("data/velmora/demo.db")));

    // The same command on the same home: with the database in place, even the first-run note must
    // be gone.
    const TDeskRun again =
        Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--close"});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(again.Err, "") << "no note, no box, no error";
}

TEST_F(BatchTest, ANameWithoutItsSuffixIsNoWindow) {
    // The other tests open windows by a name ending in 000; without that ending the module must
    // not find one.
    const TDeskRun run = Desk({"--batch", "--site", "广东中心", "--open", "frm_GroupMgrEx"});
    EXPECT_TRUE(Has(run.Err, "[DLL调用] 详细：此窗体不存在！\n")) << run.Err;
    EXPECT_NE(run.Status, 0) << "the box carries the error icon";
}

TEST_F(BatchTest, AnUnknownSiteIsAClearError) {
    const TDeskRun run = Desk({"--batch", "--site", "火星站", "--open", "frm_BasicBoot000"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: 未知的网点“火星站”")) << run.Err;
}

TEST_F(BatchTest, ActionsNeedAnOpenWindowAndNameRealControls) {
    // Actions run in the order given, so this close comes while no window is open yet.
    TDeskRun run = Desk({"--batch", "--site", "广东中心", "--close", "--open", "frm_BasicBoot000"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: 没有打开的窗口：请先用 --open 打开一个窗口。")) << run.Err;

    // The message names the form, frm_BasicBoot, and not the name with 000 by which it was opened.
    run = Desk(
        {"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--click", "btnNowhere"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: 窗口“frm_BasicBoot”中没有名为“btnNowhere”的控件")) << run.Err;

    // Saving in a window that has no data at all is an error. Saving where there is data but no
    // change is not: the status table further down expects 0 for that.
    run = Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--save"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: --save：当前窗口没有可操作的数据。")) << run.Err;

    // "-" sends the export to standard output, which the tests read from Out.
    run = Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--export", "-"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "没有可导出的表格")) << run.Err;
}

TEST_F(BatchTest, UsageErrorsExitWithTwo) {
    // Without a site the command line itself is incomplete, so the status is 2 and the usage text
    // follows, unlike the 1 for an action that fails.
    const TDeskRun run = Desk({"--batch", "--open", "frm_BasicBoot000"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Has(run.Err, "--batch 需要 --site")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "用法: velmora-desk")) << run.Err;
}

TEST_F(BatchTest, ExportOfTheGroupGridStartsWithItsFieldNames) {
    const TDeskRun run = Desk({"--batch", "--site", "广州天河", "--csv-header", "fields", "--open",
                               "frm_GroupMgrEx000", "--export", "-"});
    if (Has(run.Err, "此窗体不存在")) {
        GTEST_SKIP() << "this build of the module brings no group window";
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')),
              "GROUP_CODE,GROUP_NAME,GROUP_TYPE,DRIVER,CAR_NUMBER,CLASS_TYPE,SEND_CONFIRM_MONEY,"
              "ARRIVE_MONEY,PERSONNEL,EMPLOYEE_NAME,SITE_NAMES,REMARK");
    EXPECT_GT(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << "the site has groups";
}

// The settings file lies beside the host, so the desk runs from a folder of its own here.
TEST_F(BatchTest, AReportKeepsItsColumnLayoutInTheSettingsFileBesideTheDesk) {
    const QString bin = home_->filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString desk = bin + "/velmora-desk";
    ASSERT_TRUE(QFile::exists(desk) || QFile::copy(VELMORA_DESK, desk));
    const QStringList open = {"--batch", "--site", "广州天河", "--open", "frm_ScanEmpRPT000"};

    TDeskRun run = Desk(open + QStringList{"--close"}, desk);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const QString ini = bin + "/WindowsIni/Velmora.ini";
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the close saved the layout";
    QByteArray saved = file.readAll();
    file.close();
    EXPECT_TRUE(saved.contains("[frm_ScanEmpRPT.dtvw1.DataViewGrid.]\r\n")) << saved.data();
    EXPECT_TRUE(saved.contains("FieldIndex=group_code;group_name;SCAN_MAN;send_count;send_money;"
                               "send_Total;"))
        << saved.data();

    // As if the user had moved the count first and widened the code column.
    saved.replace("group_code=80", "group_code=150");
    saved.replace("FieldIndex=group_code;", "FieldIndex=send_count;group_code;");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(saved);
    file.close();

    run = Desk(open + QStringList{"--csv-header", "fields", "--export", "-", "--close"}, desk);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')),
              "send_count,group_code,group_name,SCAN_MAN,send_money,send_Total");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray again = file.readAll();
    EXPECT_TRUE(again.contains("group_code=150\r\n")) << again.data();
    EXPECT_TRUE(again.contains("FieldIndex=send_count;group_code;group_name;SCAN_MAN;send_money;"
                               "send_Total;"))
        << again.data();

    // A layout as it was saved is not written again.
    const QFileInfo before(ini);
    QThread::msleep(20);
    run = Desk(open + QStringList{"--close"}, desk);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(QFileInfo(ini).lastModified(), before.lastModified());
    EXPECT_EQ(Read(ini), again);
}

// A script can tell from the status alone whether the desk did what it was told: a warning box
// (a refused period) has its own status, apart from an error and from a command line it cannot
// read.
TEST_F(BatchTest, ExitStatusesTellARefusalFromAnErrorAndFromSuccess) {
    // The fixed server time keeps the dates the report starts with independent of the day the test
    // runs.
    const QStringList report = {"--batch",  "--server-time", "2024-03-15 10:00:00", "--site",
                                "广州天河", "--open",        "frm_ScanEmpRPT000"};
    // Each case gives the actions added to the report, the expected status and a text the error
    // output must contain. The first asks for 1 January to 1 March 2024, which is 60 days, and
    // expects 3 for the refusal; failed actions give 1.
    const struct {
        QStringList actions;
        int status;
        std::string log;
    } cases[] = {
        {{"--set", "dtpStartDate=2024-01-01 00:00:00", "--set", "dtpEndDate=2024-03-01 00:00:00",
          "--query", "--export", "-"},
         3,
         "] 详细："},
        {{"--set", "dtpStartDate=garbage", "--query"},
         1,
         "error: --set：控件“dtpStartDate”没有接受给定的文字“garbage”"},
        {{"--set", "DBLookupComboboxEh1=无此人", "--query"},
         1,
         "error: --set：控件“DBLookupComboboxEh1”没有接受给定的文字“无此人”，保留的是“”"},
        {{"--check", "chk3=1"}, 1, "error: --check：控件“chk3”已隐藏或不可用"},
        {{"--click", "btnQuery"}, 1, "error: --click：控件“btnQuery”已隐藏或不可用"},
        {{"--set", "dtvw1=x"}, 1, "error: --set：控件“dtvw1”不接受文字输入"},
        {{"--save"}, 0, "--save：没有需要保存的修改。"},
        {{"--query", "--export", "-"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actions.join(' ').toStdString());
        // Each case is a process of its own, so dates or errors from one do not reach the next.
        const TDeskRun run = Desk(report + c.actions);
        EXPECT_EQ(run.Status, c.status) << run.Err;
        EXPECT_TRUE(Has(run.Err, c.log)) << run.Err;
        if (c.status == 3) {
            EXPECT_EQ(run.Out, "") << "the export after the refused query did not run";
        }
    }
    // The years 1 and 9999 lie just outside or far outside the accepted range of 1000 to 9998. The
    // value is refused as a command line error, with status 2, although no window was asked for.
    for (const char* time : {"0001-01-01 00:00:00", "9999-12-31 23:59:59"}) {
        const TDeskRun run = Desk({"--batch", "--server-time", time, "--site", "广州天河"});
        EXPECT_EQ(run.Status, 2) << time;
        EXPECT_TRUE(Has(run.Err, "--server-time 的年份须在 1000 到 9998 之间")) << run.Err;
    }
}

// The first start builds the demo database beside its final name and renames it when complete:
// a desk killed at any moment leaves no database or a working one, and the next start works.
TEST_F(BatchTest, KilledDuringTheFirstStartTheNextStartWorks) {
    const QStringList args = {"--batch", "--site",           "广东中心",
                              "--open",  "frm_BasicBoot000", "--close"};
    for (const int delayMs : {0, 10, 40, 100, 250}) {
        SCOPED_TRACE(delayMs);
        // A new home for each delay, so that every round starts without a database.
        QTemporaryDir home;
        const QProcessEnvironment env = Environment(home.path());
        QProcess first;
        Start(first, args, env);
        // From the moment it says it builds, then a little later each time.
        while (!first.readAllStandardError().contains("正在创建演示数据库") &&
               first.state() == QProcess::Running) {
            // Waits up to a second for more output. The loop ends when the note appears or when
            // the process is no longer running, so a desk that fails early does not hang the test.
            first.waitForReadyRead(1000);
        }
        QThread::msleep(static_cast<unsigned long>(delayMs));
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        // Lets the killed process end completely before the next desk starts on the same folder.
        first.waitForFinished(10000);

        const QString db = home.filePath("data/velmora/demo.db");
        const TDeskRun again = RunDesk(env, args);
        EXPECT_EQ(again.Status, 0) << again.Err;
        EXPECT_TRUE(QFileInfo::exists(db));
        EXPECT_FALSE(QFileInfo::exists(db + ".building")) << "the unfinished file was removed";
    }
}

TEST_F(BatchTest, EightDesksStartedTogetherOnAFreshAccountAllSucceed) {
    QTemporaryDir home;
    const QProcessEnvironment env = Environment(home.path());
    // Held by pointer because a QProcess can be neither copied nor moved into the vector.
    std::vector<std::unique_ptr<QProcess>> desks;
    // All eight are started before the first is waited for, so that they meet while no database
    // exists yet.
    for (int i = 0; i < 8; ++i) {
        desks.push_back(std::make_unique<QProcess>());
        Start(*desks.back(),
              {"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--close"}, env);
    }
    int builders = 0;
    for (auto& desk : desks) {
        const TDeskRun run = FinishDesk(*desk);
        EXPECT_EQ(run.Status, 0) << run.Err;
        builders += Has(run.Err, "首次运行，正在创建演示数据库") ? 1 : 0;
    }
    // None would mean that the note was lost, and two or more that desks built over each other.
    EXPECT_EQ(builders, 1) << "one desk built the database, the others waited for it";
}

// A damaged demo database is reported with the command that rebuilds it, and never rebuilt over
// by itself; the rebuild keeps the damaged file under another name.
TEST_F(BatchTest, ADamagedDemoDatabaseIsReportedAndRebuiltOnlyOnRequest) {
    QTemporaryDir home;
    const QProcessEnvironment env = Environment(home.path());
    const QString folder = home.filePath("data/velmora");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Starts with the words of a SQLite file but has only filler after them, 15 + 4096 = 4111
    // bytes, so the file is neither missing nor empty and still cannot be used.
    const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(4096, '\x7f');
    Write(folder + "/demo.db", damaged);
    const QStringList args = {"--batch", "--site",           "广东中心",
                              "--open",  "frm_BasicBoot000", "--close"};

    TDeskRun run = RunDesk(env, args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "已损坏")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "运行 velmora-desk --rebuild-demo")) << run.Err;
    EXPECT_EQ(Read(folder + "/demo.db"), damaged) << "the file was left as it was";

    // The rebuild is put in front of the same arguments, so one run sets the damaged file aside,
    // builds a new database and opens the window on it.
    run = RunDesk(env, QStringList{"--rebuild-demo"} + args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The end of the new name varies, so it is found by pattern. Exactly one match is required
    // before aside[0] is read.
    const QStringList aside = QDir(folder).entryList({"demo.db.damaged-*"});
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(Read(folder + "/" + aside[0]), damaged);
    // A plain start without the option must now accept the rebuilt database.
    EXPECT_EQ(RunDesk(env, args).Status, 0);
}

// A batch run loads the module with its first window: a run that opens none logs in without it,
// and one that opens a window where no module can be found says where it looked.
TEST_F(BatchTest, TheModuleIsLoadedWithTheFirstWindow) {
    const QString desk = DeskIn(home_->filePath("no-module/bin"));
    const QProcessEnvironment env = DeskEnvironment(home_->path()); // no VELMORA_MODULE_DIR
    const TDeskRun login = RunDesk(env, {"--batch", "--site", "广州天河"}, desk);
    EXPECT_EQ(login.Status, 0) << login.Err;
    EXPECT_EQ(login.Err, "");
    const TDeskRun open =
        RunDesk(env, {"--batch", "--site", "广州天河", "--open", "frm_BasicBoot000"}, desk);
    EXPECT_EQ(open.Status, 1);
    EXPECT_TRUE(Has(open.Err, "找不到模块 libVelmora.so（已查找：")) << open.Err;
}

// A batch run has no status bar to read: a settings file set aside is told in its log, and the
// window still opens and saves its layout into a new file.
TEST_F(BatchTest, ASettingsFileSetAsideIsToldInTheLog) {
    const QString desk = DeskIn(home_->filePath("fifo-bin"));
    const QString ini = home_->filePath("fifo-bin/WindowsIni/Velmora.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    const TDeskRun run =
        Desk({"--batch", "--site", "广州天河", "--open", "frm_ScanEmpRPT000", "--close"}, desk);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Has(run.Err, "窗口按设计的布局打开：设置文件 ")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "已改名为 ")) << run.Err;
    EXPECT_TRUE(QFileInfo(ini + ".unusable").exists());
    EXPECT_TRUE(QFileInfo(ini).isFile()) << "the close wrote a new settings file";
}

// Where nothing can be written beside the desk (a system-wide install), the layouts go to the
// user's configuration folder, said once; where neither can be written, the error says why.
TEST_F(BatchTest, LayoutsGoToTheUsersFolderWhenTheDesksFolderCannotBeWritten) {
    QTemporaryDir home;
    QProcessEnvironment env = Environment(home.path());
    // Only the data folder is shared with the other tests; the configuration folder stays in this
    // test's own home, where the layout is looked for below.
    env.insert("XDG_DATA_HOME", home_->filePath("data")); // the demo database already built
    const QString desk = DeskIn(home.filePath("bin"));
    // A file where the folder would be stops even root from writing there.
    Write(home.filePath("bin/WindowsIni"), "not a folder");
    // Opens and closes the report twice in one run, so the layout is saved on two occasions and a
    // repeated note would show.
    const QStringList args = {
        "--batch", "--site", "广州天河",          "--open", "frm_ScanEmpRPT000",
        "--close", "--open", "frm_ScanEmpRPT000", "--close"};

    TDeskRun run = RunDesk(env, args, desk);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // First and last position are equal if the text occurs once, but also if it does not occur at
    // all, so the next check is needed as well.
    EXPECT_EQ(run.Err.find("不可写，表格布局保存在"), run.Err.rfind("不可写，表格布局保存在"))
        << "said once: " << run.Err;
    EXPECT_TRUE(Has(run.Err, "不可写，表格布局保存在")) << run.Err;
    EXPECT_TRUE(Read(home.filePath("config/velmora/WindowsIni/Velmora.ini"))
                    .contains("[frm_ScanEmpRPT.dtvw1.DataViewGrid.]"));

    // A plain file as the configuration folder: nothing can be created below it, so now both
    // places for the layout are closed.
    Write(home.filePath("blocked"), "not a folder");
    env.insert("XDG_CONFIG_HOME", home.filePath("blocked"));
    run = RunDesk(env, args, desk);
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "表格布局无法保存")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "中有一段是文件而不是文件夹")) << "the real cause: " << run.Err;
}

} // namespace
