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
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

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

QString F(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Characters of the CJK radical blocks, which a PDF's text layer must not put in place of the
// ideographs drawn with the same glyphs.
const QRegularExpression kRadical(QStringLiteral("[\\x{2E80}-\\x{2FDF}]"));

// A figure of cents as a column shows it: money with two decimals, a weight with at most two.
QString CentsText(long long cents, bool money) {
    QString text =
        QString::number(cents / 100) + '.' + QString::number(cents % 100).rightJustified(2, '0');
    if (!money) {
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    return text;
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
    const QByteArray csvBytes = csv.readAll();
    EXPECT_TRUE(csvBytes.startsWith(
        "\xEF\xBB\xBF" + F("组编号,组名称,扫描员,发件|件数,发件|单价,发件|总金额\n").toUtf8()))
        << "marked as UTF-8, headed by the titles";
    const int rows = static_cast<int>(csvBytes.count('\n')) - 1;
    ASSERT_GT(rows, 100) << "enough rows for several pages";

    const QString strings = Program("unzip", {"-p", File("scan.xlsx"), "xl/sharedStrings.xml"}).Out;
    EXPECT_TRUE(strings.contains(QString::fromUtf8("<t>扫描组扫描统计</t>")));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("网点：广东中心")));

    // Every page: the caption, the criteria, the titles and its number; the rows run on from
    // page to page, each full page holding as many as the first; the footers end the last page.
    const QString info = Program("pdfinfo", {File("scan.pdf")}).Out;
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    ASSERT_GT(pages, 1) << info.toStdString();
    const QString pdfText = Program("pdftotext", {"-layout", File("scan.pdf"), "-"}).Out;
    EXPECT_FALSE(pdfText.contains(kRadical)) << "the characters drawn, not radicals";
    const QStringList texts = pdfText.split('\f');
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

// The follow-car report of an outlet as CSV and as PDF: every row the PDF prints is the CSV's row
// (跟车一组 extracts as itself), and the footers are the row count and the sums of the figures as
// the rows show them.
TEST_F(BatchExportTest, APdfPrintsTheGridsTextsAndFootersThatAddUpItsRows) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext is missing: scripts/setup installs it";
    }
    const TRun run = Desk({"--batch", "--site", "广州天河", "--open", "frmFollowCarEmpRPT000",
                           "--query", "--export", File("car.csv"), "--pdf", File("car.pdf")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    QFile csv(File("car.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    std::vector<QStringList> rows;
    for (const QByteArray& line : csv.readAll().mid(3).split('\n')) {
        if (!line.isEmpty()) {
            QStringList fields;
            for (const std::string& f : CsvFields(line.toStdString())) {
                fields << QString::fromStdString(f);
            }
            rows.push_back(fields);
        }
    }
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows[0].join(','),
              F("组编号,组名称,司机,跟车员,统计日期,发件确认|件数,发件确认|重量,"
                "发件确认|单价,发件确认|总金额,到件|件数,到件|重量,到件|单价,到件|"
                "总金额"));
    rows.erase(rows.begin());
    ASSERT_TRUE(rows[0][1].startsWith(F("跟车"))) << rows[0][1].toStdString();

    const QString text = Program("pdftotext", {"-layout", File("car.pdf"), "-"}).Out;
    EXPECT_TRUE(text.contains(F("跟车组扫描统计")));
    // Blanks between wide characters may be dropped by the extraction.
    EXPECT_TRUE(text.contains(QRegularExpression(F("第 ?1 ?页 ?/ ?共"))));
    EXPECT_FALSE(text.contains(kRadical));
    const QRegularExpression blanks("\\s+");
    const QStringList lines = text.split('\n');
    std::vector<QStringList> printed;
    QStringList footer;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList words = lines[i].split(blanks, Qt::SkipEmptyParts);
        if (!words.isEmpty() && QRegularExpression("^\\d{8}$").match(words[0]).hasMatch()) {
            printed.push_back(words);
        }
        if (lines[i].contains(F("记录数")) && i + 1 < lines.size()) {
            footer = lines[i + 1].split(blanks, Qt::SkipEmptyParts);
        }
    }
    ASSERT_EQ(printed.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(printed[r], rows[r]) << "row " << r;
    }
    // Pieces, weights and amounts of the rows as shown, added up in cents.
    long long sums[8] = {};
    for (const QStringList& row : rows) {
        for (int c = 5; c < 13; ++c) {
            sums[c - 5] += std::llround(row[c].toDouble() * 100);
        }
    }
    const QStringList expected = {QString::number(rows.size()),   QString::number(sums[0] / 100),
                                  CentsText(sums[1], false),      CentsText(sums[3], true),
                                  QString::number(sums[4] / 100), CentsText(sums[5], false),
                                  CentsText(sums[7], true)};
    EXPECT_EQ(footer, expected);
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
