// velmora-desk --batch as a script runs it: the built desk and module on a demo database that
// the first run creates in a fresh data folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct DeskRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class BatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new QTemporaryDir;
        first_ = new DeskRun(
            Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--close"}));
    }
    static void TearDownTestSuite() {
        delete first_;
        delete home_;
    }

    static DeskRun Desk(const QStringList& args, const QString& program = VELMORA_DESK) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home_->filePath("data"));
        env.insert("XDG_CONFIG_HOME", home_->filePath("config"));
        env.insert("HOME", home_->path());
        env.remove("QT_QPA_PLATFORM"); // batch mode needs no display of its own
        env.insert("VELMORA_MODULE_DIR", VELMORA_MODULE_DIR);
        process.setProcessEnvironment(env);
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(300000)) << "velmora-desk did not finish";
        DeskRun run;
        run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Out = process.readAllStandardOutput().toStdString();
        run.Err = process.readAllStandardError().toStdString();
        return run;
    }

    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    static QTemporaryDir* home_;
    static DeskRun* first_;
};

QTemporaryDir* BatchTest::home_ = nullptr;
DeskRun* BatchTest::first_ = nullptr;

TEST_F(BatchTest, FirstRunCreatesTheDemoDatabaseThenOpensAndClosesTheBareWindow) {
    EXPECT_EQ(first_->Status, 0) << first_->Err;
    EXPECT_TRUE(Has(first_->Err, "creating the demo network")) << first_->Err;
    EXPECT_TRUE(QFileInfo::exists(home_->filePath("data/velmora/demo.db")));

    const DeskRun again =
        Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--close"});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(again.Err, "") << "no note, no box, no error";
}

TEST_F(BatchTest, ANameWithoutItsSuffixIsNoWindow) {
    const DeskRun run = Desk({"--batch", "--site", "广东中心", "--open", "frm_GroupMgrEx"});
    EXPECT_TRUE(Has(run.Err, "[DLL调用] 详细：此窗体不存在！\n")) << run.Err;
    EXPECT_NE(run.Status, 0) << "the box carries the error icon";
}

TEST_F(BatchTest, AnUnknownSiteIsAClearError) {
    const DeskRun run = Desk({"--batch", "--site", "火星站", "--open", "frm_BasicBoot000"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: Unknown site \"火星站\"")) << run.Err;
}

TEST_F(BatchTest, ActionsNeedAnOpenWindowAndNameRealControls) {
    DeskRun run = Desk({"--batch", "--site", "广东中心", "--close", "--open", "frm_BasicBoot000"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: No window is open")) << run.Err;

    run = Desk(
        {"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--click", "btnNowhere"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: The window \"frm_BasicBoot\" has no control named "
                             "\"btnNowhere\"."))
        << run.Err;

    run = Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--save"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "error: --save: ")) << run.Err;

    run = Desk({"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--export", "-"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Has(run.Err, "has no grid to export")) << run.Err;
}

TEST_F(BatchTest, UsageErrorsExitWithTwo) {
    const DeskRun run = Desk({"--batch", "--open", "frm_BasicBoot000"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Has(run.Err, "--batch needs --site")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "usage: velmora-desk")) << run.Err;
}

TEST_F(BatchTest, ExportOfTheGroupGridStartsWithItsFieldNames) {
    const DeskRun run =
        Desk({"--batch", "--site", "广州天河", "--open", "frm_GroupMgrEx000", "--export", "-"});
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

    DeskRun run = Desk(open + QStringList{"--close"}, desk);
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

    run = Desk(open + QStringList{"--export", "-", "--close"}, desk);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')),
              "send_count,group_code,group_name,SCAN_MAN,send_money,send_Total");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray again = file.readAll();
    EXPECT_TRUE(again.contains("group_code=150\r\n")) << again.data();
    EXPECT_TRUE(again.contains("FieldIndex=send_count;group_code;group_name;SCAN_MAN;send_money;"
                               "send_Total;"))
        << again.data();
}

} // namespace
