// The exports of velmora-desk --batch as a script runs them: the scan report at the central site
// as CSV, workbook, PDF and chart, read back with the system's tools (unzip, poppler's pdfinfo and
// pdftotext), on a demo database that the first run creates in a fresh data folder.
#include "tests/support/DeskBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

TRun Program(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(300000)) << program.toStdString() << " did not finish";
    TRun run;
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class BatchExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home_ = new QTemporaryDir; }
    static void TearDownTestSuite() { delete home_; }

    static TRun Desk(const QStringList& args) {
        QProcessEnvironment env = DeskEnvironment(home_->path());
        env.insert("VELMORA_MODULE_DIR", VELMORA_MODULE_DIR);
        return Program(VELMORA_DESK, args, env);
    }
    static QString File(const char* name) { return home_->filePath(name); }

    static QTemporaryDir* home_;
};

QTemporaryDir* BatchExportTest::home_ = nullptr;

// Text extracted from a PDF may name a CJK character by the radical that shares its glyph in
// the font (⽹ for 网, ⻚ for 页); NFKC folds the Kangxi radicals, not ⻚. Expected texts are
// folded the same way (NFKC also makes "：" a ":").
QString Folded(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).replace(QChar(0x2EDA), QChar(0x9875));
}

QString F(const char* utf8) {
    return Folded(QString::fromUtf8(utf8));
}

TEST_F(BatchExportTest, ScanReportAtTheCentralSiteAsCsvWorkbookPdfAndChart) {
    for (const char* tool : {"unzip", "pdfinfo", "pdftotext"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool << " is missing: scripts/setup installs it";
        }
    }
    const TRun run = Desk({"--batch", "--site", "广东中心", "--open", "frm_ScanEmpRPT000",
                           "--query", "--export", File("scan.csv"), "--export", File("scan.xlsx"),
                           "--pdf", File("scan.pdf"), "--chart", File("scan.png")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();

    QFile csv(File("scan.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const int rows = static_cast<int>(csv.readAll().count('\n')) - 1;
    ASSERT_GT(rows, 100) << "enough rows for several pages";

    const QString strings = Program("unzip", {"-p", File("scan.xlsx"), "xl/sharedStrings.xml"}).Out;
    EXPECT_TRUE(strings.contains(QString::fromUtf8("<t>扫描组扫描统计</t>")));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("网点：广东中心")));

    // Every page: the caption, the criteria, the titles and its number; the rows run on from
    // page to page, each full page holding as many as the first; the footers end the last page.
    const QString info = Program("pdfinfo", {File("scan.pdf")}).Out;
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    ASSERT_GT(pages, 1) << info.toStdString();
    const QStringList texts =
        Folded(Program("pdftotext", {"-layout", File("scan.pdf"), "-"}).Out).split('\f');
    ASSERT_GE(texts.size(), pages);
    const QRegularExpression dataLine("^\\s*(\\d{8}|空)\\s", QRegularExpression::MultilineOption);
    int printed = 0;
    int perPage = 0;
    for (int p = 0; p < pages; ++p) {
        const QString& page = texts[p];
        const std::string where = "page " + std::to_string(p + 1);
        EXPECT_TRUE(page.contains(F("扫描组扫描统计"))) << where;
        EXPECT_TRUE(page.contains(F("网点：广东中心"))) << where;
        EXPECT_TRUE(page.contains(F("组编号"))) << where;
        EXPECT_TRUE(page.contains(F("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages))) << where;
        EXPECT_EQ(page.contains(F("发件总金额")), p + 1 == pages) << where;
        int lines = 0;
        for (auto it = dataLine.globalMatch(page); it.hasNext(); it.next()) {
            ++lines;
        }
        if (p == 0) {
            perPage = lines;
        } else if (p + 1 < pages) {
            EXPECT_EQ(lines, perPage) << where;
        }
        printed += lines;
    }
    EXPECT_EQ(printed, rows) << "every row once";
    const int full = (rows + perPage - 1) / perPage;
    const int onLast = rows - (full - 1) * perPage;
    EXPECT_EQ(pages, full + (onLast + 2 > perPage ? 1 : 0))
        << "a page of its own for the footers only when they do not fit after the last row";

    const QImage chart(File("scan.png"));
    EXPECT_FALSE(chart.isNull());
    EXPECT_GT(QFileInfo(File("scan.png")).size(), 1000);
}

TEST_F(BatchExportTest, OutputsThatCannotBeMadeEndTheRunWithAnError) {
    const struct {
        const char* Option;
        const char* Path;
        const char* Message;
    } cases[] = {
        {"--export", "/nonexistent/folder/a.xlsx", "无法"},
        {"--pdf", "/nonexistent/folder/a.pdf", "无法"},
        {"--chart", "/nonexistent/folder/a.png", "无法写入图片"},
    };
    for (const auto& c : cases) {
        const TRun run = Desk(
            {"--batch", "--site", "广东中心", "--open", "frm_ScanEmpRPT000", c.Option, c.Path});
        EXPECT_EQ(run.Status, 1) << c.Option;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8("error: ") + QString::fromUtf8(c.Message)))
            << run.Err.toStdString();
    }
    const TRun bare = Desk(
        {"--batch", "--site", "广东中心", "--open", "frm_BasicBoot000", "--pdf", File("bare.pdf")});
    EXPECT_EQ(bare.Status, 1);
    EXPECT_TRUE(bare.Err.contains(QString::fromUtf8("没有可导出的表格"))) << bare.Err.toStdString();
}

} // namespace
