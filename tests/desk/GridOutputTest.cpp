// What the desk makes of a grid as shown: the copied text, the workbook, the printed pages, the
// charts and the query criteria.
#include "DeskTestSupport.h"
#include "desk/GridCopy.h"
#include "desk/GridCsv.h"
#include "desk/GridPrint.h"
#include "desk/GridSheet.h"
#include "desk/GridXlsx.h"
#include "desk/PdfTextLayer.h"
#include "desk/ReportChart.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace {

TValue S(const char* utf8) {
    return TValue(G(utf8));
}

// Fixes the argument type at 64 bits, so that a plain literal such as 3 becomes the same kind of
// value as a real integer field.
TValue I(std::int64_t v) {
    return TValue(v);
}

// A scan report as the module shows it: two-level titles over the counts and amounts, footers
// with static texts and sums; the member 王五 appears in two rows of 扫描二组.
class ReportGrid : public ::testing::Test {
protected:
    // The rows are chosen so that count times price gives the total, as in 10 * 0.5 = 5. Over all
    // rows the counts add up to 19 and the totals to 8.12, which the workbook test expects in its
    // footers.
    void SetUp() override {
        data_.SetPacket({{{"GROUP_CODE", TFieldType::ftString, 10},
                          {"GROUP_NAME", TFieldType::ftString, 40},
                          {"SCAN_MAN", TFieldType::ftString, 40},
                          {"send_count", TFieldType::ftInteger, 0},
                          {"send_money", TFieldType::ftFloat, 0},
                          {"send_Total", TFieldType::ftFloat, 0}},
                         {{S("G1"), S("扫描一组"), S("张三"), I(3), TValue(0.04), TValue(0.12)},
                          {S("G2"), S("扫描二组"), S("李四"), I(10), TValue(0.5), TValue(5.0)},
                          {S("G2"), S("扫描二组"), S("王五"), I(2), TValue(0.5), TValue(1.0)},
                          {S("G2"), S("扫描二组"), S("王五"), I(4), TValue(0.5), TValue(2.0)}}});
        source_.SetDataSet(&data_);
        // With this on, captions that share the part before "|" are grouped under one upper
        // heading.
        grid_.SetUseMultiTitle(true);
        grid_.SetFooterRowCount(2);
        grid_.SumList()->SetActive(true);
        // Some field names differ from the data set's in letter case, so the fixture also relies
        // on field lookup ignoring case. A null footer text means that the column gets no footers.
        const struct {
            const char* Field;
            const char* Title;
            int Width;
            const char* FooterText;
        } columns[] = {{"group_code", "组编号", 80, "记录数"},
                       {"group_name", "组名称", 80, nullptr},
                       {"SCAN_MAN", "扫描员", 80, nullptr},
                       {"send_count", "发件|件数", 80, "总件数"},
                       {"send_money", "发件|单价", 70, nullptr},
                       {"send_Total", "发件|总金额", 70, "发件总金额"}};
        for (const auto& c : columns) {
            TColumnEh* column = grid_.Columns()->Add();
            column->SetFieldName(c.Field);
            column->Title()->SetCaption(G(c.Title));
            column->SetWidth(c.Width);
            if (c.FooterText) {
                // The first footer added fills the upper footer line with the text, and the second
                // fills the lower one with the figure. Two per column matches the footer row count
                // set above. The first column counts records; the others sum.
                TColumnFooterEh* text = column->Footers()->Add();
                text->SetValueType(fvtStaticText);
                text->SetValue(G(c.FooterText));
                column->Footers()->Add()->SetValueType(column->Index() == 0 ? fvtCount : fvtSum);
            }
            // As the report windows show money: two decimals.
            if (std::string(c.Field).find("_money") != std::string::npos ||
                std::string(c.Field).find("_Total") != std::string::npos) {
                column->SetDisplayFormat("0.00");
            }
        }
        grid_.SetDataSource(&source_);
    }

    // Adds rows to the selection by zero-based number, going through bookmarks, and keeps what was
    // selected before.
    void SelectRows(std::initializer_list<int> rows) {
        for (const int row : rows) {
            grid_.SelectedRows()->Select(data_.RowBookmark(row), true);
        }
    }

    TClientDataSet data_;
    TDataSource source_;
    TDBGridEh grid_;
};

TEST_F(ReportGrid, CopyGivesTitlesAndTheSelectedRowsInDisplayOrderAsShown) {
    const QString titles =
        QString::fromUtf8("组编号\t组名称\t扫描员\t发件|件数\t发件|单价\t发件|总金额\n");
    // Selected in reverse on purpose: the copied text must follow the grid's order, not the order
    // of selection.
    SelectRows({3, 0});
    EXPECT_EQ(GridCopyText(&grid_),
              titles + QString::fromUtf8("G1\t扫描一组\t张三\t3\t0.04\t0.12\n"
                                         "G2\t扫描二组\t王五\t4\t0.50\t2.00\n"));

    grid_.SelectedRows()->Clear();
    // Record numbers count from one, unlike the rows of SelectRows, so this is 李四.
    data_.SetRecNo(2);
    EXPECT_EQ(GridCopyText(&grid_),
              titles + QString::fromUtf8("G2\t扫描二组\t李四\t10\t0.50\t5.00\n"))
        << "without a selection the current row";

    SelectAllRows(&grid_);
    // Every line ends in a line feed, so one title line and four rows give five.
    EXPECT_EQ(GridCopyText(&grid_).count('\n'), 5) << "Ctrl+A: the titles and every row";

    data_.Close();
    EXPECT_EQ(GridCopyText(&grid_), QString()) << "nothing to copy from a closed grid";
}

// A CSV file for a spreadsheet program: marked as UTF-8, headed by the titles as the grid shows
// them (a two-level title joined by "|"), the rows as shown, no footers.
TEST_F(ReportGrid, CsvIsMarkedAsUtf8AndHeadedByTheTitlesWithoutTheFooters) {
    std::ostringstream out;
    WriteGridCsv(&grid_, out);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const QStringList lines = QString::fromUtf8(bytes.substr(3)).split('\n');
    EXPECT_EQ(lines, (QStringList{
                         QString::fromUtf8("组编号,组名称,扫描员,发件|件数,发件|单价,发件|总金额"),
                         QString::fromUtf8("G1,扫描一组,张三,3,0.04,0.12"),
                         QString::fromUtf8("G2,扫描二组,李四,10,0.50,5.00"),
                         QString::fromUtf8("G2,扫描二组,王五,2,0.50,1.00"),
                         QString::fromUtf8("G2,扫描二组,王五,4,0.50,2.00"), QString()}));

    std::ostringstream fields;
    WriteGridCsv(&grid_, fields, TCsvHeader::Fields);
    EXPECT_EQ(fields.str().substr(0, fields.str().find('\n')),
              "group_code,group_name,SCAN_MAN,send_count,send_money,send_Total");
}

// The parts of a workbook, read back as a spreadsheet program would.
QString Unzipped(const QString& file, const char* member) {
    QProcess unzip;
    // The -p option sends the member's bare content to standard output. The test therefore needs
    // the unzip program on the machine; a missing member shows up as a nonzero exit code.
    unzip.start("unzip", {"-p", file, QString::fromLatin1(member)});
    EXPECT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << member;
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The positions checked below follow from the layout: caption in row 1, criteria in row 2,
// headings in rows 3 and 4, the four records in rows 5 to 8 and the footers in rows 9 and 10. An
// extra line anywhere shifts every cell reference after it.
TEST_F(ReportGrid, WorkbookHoldsMergedTitlesNumbersAsNumbersMoneyFormatsAndFooters) {
    QTemporaryDir dir;
    const QString file = dir.filePath("report.xlsx");
    TGridSheet sheet = ReadGridSheet(&grid_);
    sheet.Caption = QString::fromUtf8("扫描组扫描统计");
    sheet.Criteria = QString::fromUtf8("网点：广东中心");
    WriteGridXlsx(sheet, file);

    const QString xml = Unzipped(file, "xl/worksheets/sheet1.xml");
    const QString strings = Unzipped(file, "xl/sharedStrings.xml");
    const QString styles = Unzipped(file, "xl/styles.xml");
    EXPECT_TRUE(strings.contains(QString::fromUtf8("<t>扫描组扫描统计</t>"))) << "Chinese as UTF-8";
    EXPECT_TRUE(strings.contains(QString::fromUtf8("<t>网点：广东中心</t>")));
    // Caption and criteria over the width of the table, then the headings: 发件 over three
    // columns, the one-level titles down both lines.
    for (const char* range : {"A1:F1", "A2:F2", "A3:A4", "C3:C4", "D3:F3"}) {
        EXPECT_TRUE(xml.contains(QString("<mergeCell ref=\"%1\"/>").arg(range))) << range;
    }
    // The expected width equals (80 + 5) / 7 cut down to a 256th: 85 / 7 * 256 is 3108.57, and
    // 3108 / 256 is 12.140625.
    EXPECT_TRUE(xml.contains("<col min=\"1\" max=\"1\" width=\"12.140625\" customWidth=\"1\"/>"))
        << "80 pixels";

    // Numbers are numbers; the price and the amount carry the two-decimal format.
    const auto cell = [&](const char* ref) {
        // Capture 2 is the style index, 4 the cell type and 6 the value. The parts are optional,
        // so an absent one reads as empty, and so does a cell that is not there at all. An empty
        // type therefore proves something only together with a check of the value.
        const QRegularExpression re(QString("<c r=\"%1\"( s=\"(\\d+)\")?( t=\"(\\w+)\")?>"
                                            "(<v>([^<]*)</v>)?")
                                        .arg(ref));
        return re.match(xml);
    };
    const QRegularExpression xfs("<xf [^>]*numFmtId=\"(\\d+)\"");
    QStringList formats; // numFmtId per cell style, in order
    // Starts at the cell formats because the style sheet may list other xf entries before them;
    // counting those would shift the indexes that the cells refer to.
    const int cellXfs = styles.indexOf("<cellXfs");
    for (auto it = xfs.globalMatch(styles.mid(cellXfs)); it.hasNext();) {
        formats << it.next().captured(1);
    }
    const auto formatOf = [&](const char* ref) {
        // A cell without a style attribute uses style 0; "0" stands in for its format, which keeps
        // it different from the money format.
        const QString s = cell(ref).captured(2);
        return s.isEmpty() ? QString("0") : formats.value(s.toInt());
    };
    // The id of a custom format is assigned by the writer, so it is looked up by its format code.
    // It must not be empty, or a failed style lookup, which also gives an empty string, would
    // compare as equal.
    const QString money =
        QRegularExpression("numFmtId=\"(\\d+)\" formatCode=\"#,##0.00\"").match(styles).captured(1);
    ASSERT_FALSE(money.isEmpty()) << styles.toStdString();
    EXPECT_EQ(cell("D5").captured(4), "") << "a count is no text";
    EXPECT_EQ(cell("D5").captured(6), "3");
    // F6 is the total of the second record: the cell stores 5, and only its format makes it show
    // two decimals.
    EXPECT_EQ(cell("F6").captured(6), "5");
    EXPECT_EQ(formatOf("F6"), money);
    EXPECT_EQ(formatOf("E5"), money);
    EXPECT_NE(formatOf("D5"), money);
    EXPECT_EQ(cell("A5").captured(4), "s") << "a code stays text";

    // The footers are the last two rows: the texts, then the count and the sums as numbers.
    EXPECT_EQ(cell("D9").captured(4), "s");
    // Four records, then 3 + 10 + 2 + 4 = 19. The sum of the totals is compared with a tolerance
    // because 0.12 has no exact binary form.
    EXPECT_EQ(cell("A10").captured(6), "4");
    EXPECT_EQ(cell("D10").captured(6), "19");
    EXPECT_NEAR(cell("F10").captured(6).toDouble(), 8.12, 1e-9);
    EXPECT_EQ(formatOf("F10"), money);
    EXPECT_FALSE(xml.contains("r=\"A11\""));
}

TEST_F(ReportGrid, WorkbookInAMissingFolderIsAnError) {
    EXPECT_THROW(WriteGridXlsx(ReadGridSheet(&grid_), "/nonexistent/folder/report.xlsx"),
                 Exception);
}

// Prints to a temporary PDF and returns the number of pages. The orientation is chosen first,
// since the page layout and so the page count depend on it, and is handed back through the
// pointer.
int PrintedPages(const TGridSheet& sheet, const TGridPrintSettings& settings,
                 QPageLayout::Orientation* orientation) {
    QTemporaryDir dir;
    // Declared after the folder, so the writer is destroyed and its file closed before the folder
    // is removed.
    QPdfWriter writer(dir.filePath("out.pdf"));
    writer.setResolution(150);
    *orientation = ChooseOrientation(sheet, settings);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), *orientation, settings.Margins,
                                     QPageLayout::Millimeter));
    return PrintGridSheet(sheet, settings, &writer);
}

// A weight summed by the database carries float noise that the cell does not show; the
// workbook holds the figure shown, as a spreadsheet's formula bar would show the noise.
TEST(GridSheet, AWeightWithoutAFormatIsTheNumberItsCellShows) {
    TClientDataSet data;
    data.SetPacket({{{"weight1", TFieldType::ftFloat, 0}, {"piece1", TFieldType::ftInteger, 0}},
                    {{TValue(9.619999999999999), I(3)}, {TValue(0.1 + 0.2), I(4)}}});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGridEh grid;
    for (const char* field : {"weight1", "piece1"}) {
        grid.Columns()->Add()->SetFieldName(field);
    }
    grid.SetDataSource(&source);

    const TGridSheet sheet = ReadGridSheet(&grid);
    ASSERT_EQ(sheet.Rows.size(), 2U);
    EXPECT_EQ(sheet.Rows[0][0].Text, "9.62");
    EXPECT_EQ(sheet.Rows[0][0].Number, 9.62);
    EXPECT_EQ(sheet.Rows[1][0].Number, 0.3);
    EXPECT_EQ(sheet.Rows[1][1].Number, 4.0);
}

TEST_F(ReportGrid, PagesTurnToLandscapeAndContinueWideColumnsAndLongTables) {
    const TGridPrintSettings settings;
    // Gives all six columns the same width, so the table is six times as wide, and repeats the
    // first record until there are enough rows. Appending an element of the same vector is allowed
    // even when the vector has to grow.
    const auto widened = [&](int width, int rows) {
        TGridSheet sheet = ReadGridSheet(&grid_);
        for (TSheetColumn& column : sheet.Columns) {
            column.Width = width;
        }
        while (static_cast<int>(sheet.Rows.size()) < rows) {
            sheet.Rows.push_back(sheet.Rows.front());
        }
        return sheet;
    };
    const struct {
        int Width;
        int Rows;
        QPageLayout::Orientation Orientation;
        int Pages;
    } cases[] = {
        {80, 4, QPageLayout::Portrait, 1},   // 480 pixels fit a portrait page
        {150, 4, QPageLayout::Landscape, 1}, // 900 pixels: too wide for portrait, fit landscape
        {400, 4, QPageLayout::Landscape, 3}, // 2400 pixels: three page widths, side by side
        {80, 300, QPageLayout::Portrait, 0}, // rows over several pages (counted below)
    };
    for (const auto& c : cases) {
        QPageLayout::Orientation orientation;
        const int pages = PrintedPages(widened(c.Width, c.Rows), settings, &orientation);
        EXPECT_EQ(orientation, c.Orientation) << c.Width;
        // Zero pages in the table means that no exact number is expected, because it depends on
        // row heights; a range is checked instead.
        if (c.Pages > 0) {
            EXPECT_EQ(pages, c.Pages) << c.Width;
        } else {
            // About 50 rows a page; the footers need room after the last one.
            EXPECT_GE(pages, 5);
            EXPECT_LE(pages, 8);
        }
    }
}

// The dialogs come from the print library, loaded on the first print or preview from where the
// module is; while it cannot be found, each try says where it looked, and a later try loads it.
TEST_F(ReportGrid, PrintDialogsComeFromThePrintLibraryLoadedOnFirstUse) {
    TGridSheet sheet = ReadGridSheet(&grid_);
    sheet.Caption = QString::fromUtf8("扫描组报表");
    const TGridPrintSettings settings;
    unsetenv("VELMORA_MODULE_DIR");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ShowPrintPreview(sheet, settings, nullptr);
            FAIL() << "no print library should be found beside the tests";
        } catch (const Exception& e) {
            const std::string text = gbk::toUtf8(e.Message);
            EXPECT_TRUE(text.starts_with("找不到打印组件 libvelmora_desk_print.so（已查找："))
                << text;
            EXPECT_TRUE(text.ends_with("或把 VELMORA_MODULE_DIR 设为模块所在的文件夹。")) << text;
        }
    }

    setenv("VELMORA_MODULE_DIR", VELMORA_MODULE_DIR, 1);
    QString title;
    int pages = -1;
    const auto readAndClose = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        if (const auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            pages = preview->pageCount();
        }
        qobject_cast<QDialog*>(dialog)->reject();
    };
    QTimer::singleShot(0, readAndClose);
    ShowPrintPreview(sheet, settings, nullptr);
    EXPECT_EQ(title, QString::fromUtf8("打印预览 - 扫描组报表"));
    EXPECT_EQ(pages, 1);

    QTimer::singleShot(0, readAndClose);
    PrintWithDialog(sheet, settings, nullptr); // rejected: nothing printed
    EXPECT_EQ(title, QString::fromUtf8("打印 - 扫描组报表"));
    unsetenv("VELMORA_MODULE_DIR");
}

// The second group adds up to 5 + 1 + 2 = 8 and so comes before the first with 0.12, although it
// stands later in the grid.
TEST_F(ReportGrid, GroupBarsSumTheAmountPerGroupSplitByMemberLargestFirst) {
    const auto bars = ReadGroupBars(ReadGridSheet(&grid_));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->PartTitle, QString::fromUtf8("扫描员"));
    EXPECT_EQ(bars->AmountTitle, QString::fromUtf8("总金额"));
    ASSERT_EQ(bars->Bars.size(), 2u);
    EXPECT_EQ(bars->Bars[0].Group, QString::fromUtf8("扫描二组"));
    EXPECT_DOUBLE_EQ(bars->Bars[0].Amount, 8.0);
    const std::vector<std::pair<QString, double>> parts = {{QString::fromUtf8("李四"), 5.0},
                                                           {QString::fromUtf8("王五"), 3.0}};
    // Exact comparison of doubles works here because 5, 1 + 2 and their sums are represented
    // exactly.
    EXPECT_EQ(bars->Bars[0].Parts, parts) << "王五's two rows are one slice";
    EXPECT_EQ(bars->Bars[1].Group, QString::fromUtf8("扫描一组"));

    QTemporaryDir dir;
    WriteChartPng(ReadGridSheet(&grid_), dir.filePath("bars.png"));
    const QImage image(dir.filePath("bars.png"));
    // No size was passed, so this pins the default of 1000 by 700.
    EXPECT_EQ(image.size(), QSize(1000, 700));
}

// The follow-car report earns by sends and by arrivals: a group's amount is both totals.
TEST(ReportChart, GroupBarsAddTheAmountsOfEveryTotalColumn) {
    TGridSheet sheet;
    // The first entry names std::pair so that the type of the list can be deduced; the others can
    // then be plain braces.
    for (const auto& [field, title] : {std::pair{"group_name", "组名称"},
                                       {"employee_name", "跟车员"},
                                       {"send_money", "发件确认|单价"},
                                       {"send_Total", "发件确认|总金额"},
                                       {"come_Total", "到件|总金额"}}) {
        const QString caption = QString::fromUtf8(title);
        // The section call takes the text after the last "|", or the whole caption when there is
        // none: "发件确认|总金额" gives 总金额, and "组名称" stays as it is. The money flag is derived from
        // that last part.
        sheet.Columns.push_back({field, caption, caption.section('|', -1), 70, Qt::AlignLeft,
                                 IsMoneyTitle(caption.section('|', -1))});
    }
    const auto row = [](const char* group, const char* member, double send, double come) {
        return std::vector<TSheetCell>{{QString::fromUtf8(group), {}},
                                       {QString::fromUtf8(member), {}},
                                       {"0.5", 0.5},
                                       {QString::number(send), send},
                                       {QString::number(come), come}};
    };
    // The two rows of 一车 are not neighbours, yet they must end in one bar: 1 + 2 + 0 + 3 = 6. The
    // price of 0.5 in each row must stay out of the sum.
    sheet.Rows = {row("一车", "甲", 1, 2), row("二车", "乙", 4, 0.5), row("一车", "丙", 0, 3)};
    const auto bars = ReadGroupBars(sheet);
    ASSERT_TRUE(bars);
    // The shared last part of the two titles comes first, and their upper headings follow in
    // brackets.
    EXPECT_EQ(bars->AmountTitle, QString::fromUtf8("总金额（发件确认＋到件）"));
    ASSERT_EQ(bars->Bars.size(), 2u);
    EXPECT_EQ(bars->Bars[0].Group, QString::fromUtf8("一车"));
    EXPECT_DOUBLE_EQ(bars->Bars[0].Amount, 6.0);
    EXPECT_DOUBLE_EQ(bars->Bars[1].Amount, 4.5);
}

// The volume cross table: dispatch centres down (fixed-width names), a weight/pieces pair of
// columns per sending centre.
TEST(ReportChart, CrossTableBecomesAHeatMapOfWeights) {
    TClientDataSet data;
    data.SetPacket({{{"CENTER_NAME", TFieldType::ftString, 12},
                     {"weight1", TFieldType::ftFloat, 0},
                     {"piece1", TFieldType::ftFloat, 0},
                     {"weight2", TFieldType::ftFloat, 0},
                     {"piece2", TFieldType::ftFloat, 0}},
                    {{S("华南中心    "), TValue(0.0), TValue(0.0), TValue(812.5), TValue(40.0)},
                     {S("华东中心    "), TValue(120.0), TValue(9.0), TValue(0.0), TValue(0.0)}}});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGridEh grid;
    grid.SetUseMultiTitle(true);
    for (const auto& [field, title] : {std::pair{"CENTER_NAME", "站点中心"},
                                       {"weight1", "华南中心|重量"},
                                       {"piece1", "华南中心|票数"},
                                       {"weight2", "华东中心|重量"},
                                       {"piece2", "华东中心|票数"}}) {
        TColumnEh* column = grid.Columns()->Add();
        column->SetFieldName(field);
        column->Title()->SetCaption(G(title));
    }
    grid.SetDataSource(&source);

    const auto table = ReadCrossTable(ReadGridSheet(&grid));
    ASSERT_TRUE(table);
    // The senders come from the upper headings, one for each pair of columns, and the dispatchers
    // from the first column with their padding blanks removed.
    EXPECT_EQ(table->Senders,
              QStringList({QString::fromUtf8("华南中心"), QString::fromUtf8("华东中心")}));
    EXPECT_EQ(table->Dispatchers,
              QStringList({QString::fromUtf8("华南中心"), QString::fromUtf8("华东中心")}));
    // The outer index is the dispatcher and the inner one the sender, so the 812.5 sent by 华东中心 to
    // 华南中心 stands at [0][1].
    EXPECT_EQ(table->Weight, (std::vector<std::vector<double>>{{0, 812.5}, {120, 0}}));
    EXPECT_EQ(table->Pieces, (std::vector<std::vector<double>>{{0, 40}, {9, 0}}));

    QTemporaryDir dir;
    WriteChartPng(ReadGridSheet(&grid), dir.filePath("heat.png"), QSize(600, 400));
    const QImage image(dir.filePath("heat.png"));
    // An image that failed to load has no pixels, which would make the count below fail for a
    // misleading reason.
    ASSERT_FALSE(image.isNull());
    int red = 0; // the heaviest cell is dark red
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 140 && c.green() < 40 ? 1 : 0;
        }
    }
    // The image has 240000 pixels, so this asks for a filled area rather than a few stray dark
    // dots.
    EXPECT_GT(red, 1000);
}

// A central site's report has hundreds of groups: the 20 largest, then one bar for the rest; a
// name several sites use carries the group's site.
TEST(ReportChart, ManyGroupsShowTheLargestAndOneBarForTheRest) {
    const auto sheetOf = [](int groups) {
        TGridSheet sheet;
        for (const auto& [field, title] : {std::pair{"group_code", "组编号"},
                                           {"group_name", "组名称"},
                                           {"SCAN_MAN", "扫描员"},
                                           {"send_Total", "发件|总金额"}}) {
            const QString caption = QString::fromUtf8(title);
            sheet.Columns.push_back({field, caption, caption.section('|', -1), 70, Qt::AlignLeft,
                                     IsMoneyTitle(caption.section('|', -1))});
        }
        for (int g = 1; g <= groups; ++g) {
            // Every third group is a 扫描一组 of another site; the others have names of their own.
            const QString name =
                g % 3 == 0 ? QString::fromUtf8("扫描一组") : QString::fromUtf8("组%1").arg(g);
            sheet.Rows.push_back({{QString::number(10000000 + g), {}},
                                  {name, {}},
                                  {QString::fromUtf8("甲"), {}},
                                  {QString::number(g), static_cast<double>(g)}});
        }
        return sheet;
    };
    const auto siteOf = [](const QString& code) { return QString::fromUtf8("站") + code.right(2); };

    const auto many = ReadGroupBars(sheetOf(30), siteOf);
    ASSERT_TRUE(many);
    ASSERT_EQ(many->Bars.size(), kShownGroupBars + 1);
    EXPECT_DOUBLE_EQ(many->Bars.front().Amount, 30);
    EXPECT_DOUBLE_EQ(many->Bars[kShownGroupBars - 1].Amount, 11);
    const TGroupBar& rest = many->Bars.back();
    EXPECT_EQ(rest.Group, QString::fromUtf8("其他"));
    EXPECT_EQ(rest.Rest, 10);
    EXPECT_DOUBLE_EQ(rest.Amount, 55); // 1 + 2 + ... + 10
    EXPECT_EQ(many->Bars.front().Group, QString::fromUtf8("扫描一组（站30）"));
    EXPECT_EQ(many->Bars[1].Group, QString::fromUtf8("组29")) << "a name of its own stays bare";

    // One group more than shown is drawn as itself: a bar 其他 of one group tells nothing.
    const auto few = ReadGroupBars(sheetOf(21));
    ASSERT_EQ(few->Bars.size(), 21u);
    EXPECT_EQ(few->Bars.back().Rest, 0);
    EXPECT_EQ(few->Bars.front().Group, QString::fromUtf8("扫描一组（10000021）"))
        << "without sites the code tells them apart";

    // So with the members of a bar: a central site's group has hundreds.
    TGridSheet members = sheetOf(1);
    members.Rows.clear();
    for (int m = 1; m <= 30; ++m) {
        members.Rows.push_back({{"10000001", {}},
                                {QString::fromUtf8("分拣大组"), {}},
                                {QString::fromUtf8("员%1").arg(m), {}},
                                {QString::number(m), static_cast<double>(m)}});
    }
    const auto one = ReadGroupBars(members);
    ASSERT_EQ(one->Bars.size(), 1u);
    const auto& parts = one->Bars[0].Parts;
    ASSERT_EQ(parts.size(), kShownGroupBars + 1);
    EXPECT_EQ(parts.front(), std::pair(QString::fromUtf8("员30"), 30.0));
    EXPECT_EQ(parts.back(), std::pair(QString::fromUtf8("其他"), 55.0));
    EXPECT_DOUBLE_EQ(one->Bars[0].Amount, 465);
}

// The heat map's names across stay readable from 13 to 200 centres: side by side while they
// fit, else upright, every so many so that they never overlap, and never cut.
TEST(ReportChart, HeatMapLabelsAcrossStayReadable) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    for (const int centres : {3, 13, 60, 200}) {
        SCOPED_TRACE(centres);
        QStringList senders;
        for (int i = 0; i < centres; ++i) {
            senders << QString::fromUtf8("%1号转运中心").arg(i + 1);
        }
        const double width = 900.0 / centres;
        const TCrossLabels labels = LayOutCrossLabels(metrics, senders, width, 150);
        double longest = 0;
        for (const QString& name : senders) {
            longest = std::max(longest, metrics.horizontalAdvance(name));
        }
        if (!labels.Upright) {
            EXPECT_LE(longest, width - 2);
            continue;
        }
        EXPECT_GE(labels.Step * width, metrics.height()) << "upright names overlap";
        EXPECT_GE(labels.Height - 4, longest) << "names cut";
        EXPECT_LE(labels.Step, std::max(1, static_cast<int>(metrics.height() / width) + 1));
    }
    EXPECT_FALSE(LayOutCrossLabels(metrics, {QString::fromUtf8("广州中心")}, 900, 150).Upright);
}

TEST(ReportChart, AGridWithoutGroupsOrCentresHasNoChart) {
    TClientDataSet data;
    data.SetPacket({{{"K", TFieldType::ftString, 4}}, {{S("a")}}});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    QTemporaryDir dir;
    EXPECT_THROW(WriteChartPng(ReadGridSheet(&grid), dir.filePath("none.png")), Exception);
    // The refusal must also leave no empty or partial picture behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));
}

// The criteria line: each shown input with the label left of it, ticked check boxes, nothing
// hidden and nothing from the grid's own frame.
// The ToUnicode maps as Qt writes them: a single glyph, an array of glyphs and a run of
// consecutive code points; only the targets are replaced, each in its own four digits.
TEST(PdfTextLayer, MapsNameTheDrawnCharactersInPlaceOfTheirAliases) {
    const QByteArray pdf = "1 0 obj <0001> <2F00> endobj\n"
                           "begincmap\n"
                           "3 beginbfrange\n"
                           "<0001> <0001> <2F00>\n"
                           "<0002> <0004> [<0031> <2ECB> <2F00> ]\n"
                           "<0010> <001A> <2F00>\n"
                           "endbfrange\n"
                           "1 beginbfchar\n"
                           "<2F00> <2ECB>\n"
                           "endbfchar\n"
                           "endcmap\n";
    const std::map<char16_t, char16_t> aliases{{0x2F00, 0x4E00}, {0x2ECB, 0x8F66}};
    const QByteArray mended = MendToUnicodeMaps(pdf, aliases);
    EXPECT_EQ(mended, QByteArray("1 0 obj <0001> <2F00> endobj\n"
                                 "begincmap\n"
                                 "3 beginbfrange\n"
                                 "<0001> <0001> <4E00>\n"
                                 "<0002> <0004> [<0031> <8F66> <4E00> ]\n"
                                 "<0010> <001A> <2F00>\n"
                                 "endbfrange\n"
                                 "1 beginbfchar\n"
                                 "<2F00> <8F66>\n"
                                 "endbfchar\n"
                                 "endcmap\n"));
}

// 一 and 车 are drawn with the glyphs of the radicals ⼀ and ⻋ in the CJK fonts: those code points
// stand for them, unless a radical was drawn itself.
TEST(PdfTextLayer, AliasesAreTheLowerCodePointsOfTheDrawnCharactersGlyphs) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    if (!QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese).supportsCharacter(0x2F00)) {
        GTEST_SKIP() << "no CJK font with the radicals: scripts/setup installs fonts-noto-cjk";
    }
    const std::map<char16_t, char16_t> aliases =
        GlyphAliases({QString::fromUtf8("跟车一组"), QStringLiteral("12")}, {font});
    EXPECT_EQ(aliases.at(0x2F00), 0x4E00);
    EXPECT_EQ(aliases.at(0x2ECB), 0x8F66);
    EXPECT_EQ(aliases.count('1'), 0u);
    EXPECT_EQ(GlyphAliases({QString::fromUtf8("一⼀")}, {font}).count(0x2F00), 0u)
        << "a radical that was drawn names itself";
}

// The criteria line: each shown input with the label left of it, ticked check boxes, nothing
// hidden and nothing from the grid's own frame.
TEST(GridSheet, CriteriaAreTheShownInputsWithTheirLabels) {
    TForm form;
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 600, 100);
    const auto label = [&](const char* text, int left, int top) {
        auto* l = new TLabel(&form);
        l->SetParent(panel);
        l->SetCaption(G(text));
        l->SetBounds(left, top, 48, 14);
        return l;
    };
    const auto edit = [&](const char* text, int left, int top) {
        auto* e = new TEdit(&form);
        e->SetParent(panel);
        // The box is 21 high against the label's 14; raising it by 4 puts their middles within a
        // pixel of each other, as labels and inputs sit on a real form.
        e->SetBounds(left, top - 4, 120, 21);
        e->SetText(G(text));
        return e;
    };
    // The blanks that stretch this label are dropped from the criteria line, which reads 网点.
    label("网    点", 10, 10);
    edit("广东中心", 60, 10);
    label("扫描组", 200, 10);
    edit("全部", 250, 10);
    label("扫描员", 10, 40);
    edit("", 60, 40); // empty: left out
    label("隐藏", 200, 40);
    // The label itself stays visible, so it must not appear without its hidden input.
    edit("秘密", 250, 40)->SetVisible(false);
    // A check box needs no label beside it; its own caption goes into the line, without a value.
    auto* similar = new TCheckBox(&form);
    similar->SetParent(panel);
    similar->SetCaption(G("相似网点勾选"));
    similar->SetChecked(true);
    auto* frame = new TPanel(&form);
    frame->SetParent(&form);
    // A local declared after the form, so it is destroyed before its owner.
    TDBGridEh grid(&form);
    grid.SetParent(frame);
    // This input is visible and filled, so only its place beside the grid keeps it out; that is
    // why QueryCriteria is given the grid.
    auto* inFrame = new TEdit(&form);
    inFrame->SetParent(frame);
    inFrame->SetText(G("表格里的"));

    EXPECT_EQ(QueryCriteria(&form, &grid),
              QString::fromUtf8("网点：广东中心  扫描组：全部  相似网点勾选"));
}

} // namespace
