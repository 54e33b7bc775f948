// A report window in the desk with the real module: the status bar tells how the query went,
// the chart beside the windows follows the query, and Ctrl+A, Ctrl+C copy the rows.
#include "DeskTestSupport.h"
#include "desk/BatchRunner.h"
#include "desk/DeskMainForm.h"
#include "desk/GridSheet.h"
#include "desk/ModuleLibrary.h"
#include "desk/ReportChart.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kConnection = 11;

// The desk with the module and the scan report open. The report keeps its column layout in the
// settings folder beside the executable, made for the test where there is none.
class DeskReport : public ::testing::Test {
protected:
    void SetUp() override {
        madeSettings_ = !settings_.exists() && settings_.mkpath(".");
        main =
            ShowDeskWithModule(module_, kConnection, EncodeDate(2024, 3, 15) + EncodeTime(9, 0, 0));
        TakeDeskLog();
        ActionNamed(*main, "扫描组扫描统计")->trigger();
        window = main->ActiveMDIChild();
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        main->CloseModuleWindows(true);
        module_.Unload();
        EXPECT_EQ(TakeDeskLog(), "") << "no box, no error";
        DeskApp().SetMainForm(nullptr);
        main->Free();
        if (madeSettings_) {
            settings_.removeRecursively();
        }
    }

    TDeskMainForm* main = nullptr;
    TForm* window = nullptr;

private:
    QDir settings_{QCoreApplication::applicationDirPath() + "/WindowsIni"};
    bool madeSettings_ = false;
    desk::TModuleLibrary module_;
};

TEST_F(DeskReport, QueryNoteChartAndCopyOfTheScanReport) {
    main->ChartAction()->setChecked(true);
    EXPECT_TRUE(std::holds_alternative<TGroupBars>(main->ChartPanel()->Chart()))
        << "the report's columns fit the bars even before a query";

    ActionNamed(*main, "查询(&Q)")->trigger();
    TClientDataSetEx* data = desk::MainDataSetOf(window);
    ASSERT_TRUE(data && data->Active());
    const int rows = data->RecordCount();
    ASSERT_GT(rows, 0);
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^%1 行，\\d+\\.\\d\\d 秒$").arg(rows))
                    .match(main->Note())
                    .hasMatch())
        << main->Note().toStdString();
    const auto& bars = std::get<TGroupBars>(main->ChartPanel()->Chart());
    ASSERT_FALSE(bars.Bars.empty()) << "redrawn after the query";
    for (std::size_t i = 1; i < bars.Bars.size(); ++i) {
        EXPECT_GE(bars.Bars[i - 1].Amount, bars.Bars[i].Amount);
    }

    // Ctrl+A, Ctrl+C: the titles and every row, one line each, tab-separated.
    QApplication::clipboard()->clear();
    QWidget* view = main->ActiveGrid()->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), rows + 1);
    EXPECT_EQ(lines[0],
              QString::fromUtf8("组编号\t组名称\t扫描员\t发件|件数\t发件|单价\t发件|总金额"));
    EXPECT_EQ(lines[1].count('\t'), 5);

    // A right click on the grid offers the grid's commands; 复制 copies the selected rows.
    QWidget* viewport = main->ActiveGrid()->View()->viewport();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &rightClick);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            entries << action->text();
        }
    }
    EXPECT_EQ(entries.join('|'), QString::fromUtf8("复制|全选|导出 Excel…|导出 CSV…|打印预览"));
    QApplication::clipboard()->clear();
    menu->actions().front()->trigger();
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts).size(), rows + 1);

    // A site without scans: the note says so, and the bars are gone.
    TControl* site = qobject_cast<TControl*>(FindOwnedComponent(window, "cbbScan_site"));
    ASSERT_TRUE(site);
    site->SetText(G("火星站"));
    ActionNamed(*main, "查询(&Q)")->trigger();
    EXPECT_EQ(main->Note(), QString::fromUtf8("没有符合条件的记录"));
    EXPECT_TRUE(std::get<TGroupBars>(main->ChartPanel()->Chart()).Bars.empty());

    // The volume report's grid shows a table built from its main dataset, the pair sums: the
    // note counts the table's rows, one per centre.
    ActionNamed(*main, "全网收派件票量统计")->trigger();
    TForm* volume = main->ActiveMDIChild();
    ASSERT_TRUE(volume && volume != window);
    ActionNamed(*main, "查询(&Q)")->trigger();
    TDataSet* table = main->ActiveGrid()->DataSet();
    TClientDataSetEx* pairs = desk::MainDataSetOf(volume);
    ASSERT_TRUE(table && table->Active() && pairs && pairs->Active());
    ASSERT_GT(table->RecordCount(), 0);
    ASSERT_NE(table->RecordCount(), pairs->RecordCount()) << "the case tells them apart";
    EXPECT_TRUE(main->Note().startsWith(QString::fromUtf8("%1 行，").arg(table->RecordCount())))
        << main->Note().toStdString();

    // A report's export heads its rows with the query's criteria; the group window, which has no
    // query, with none (its edits show the current row, which is no criterion).
    EXPECT_TRUE(ReadWindowSheet(window, window->findChild<TDBGridEh*>())
                    .Criteria.contains(QString::fromUtf8("网点：")));
    ActionNamed(*main, "员工班组维护")->trigger();
    TForm* groups = main->ActiveMDIChild();
    ASSERT_TRUE(groups && groups != volume);
    ASSERT_GT(main->ActiveGrid()->DataSet()->RecordCount(), 0) << "a current row to show";
    EXPECT_EQ(ReadWindowSheet(groups, main->ActiveGrid()).Criteria, QString());
}

// Typed into a report's date edit in the desk, whose menus have Ctrl+A of their own: the edit
// takes it, and a day that does not exist is the query's refusal, not another period.
TEST_F(DeskReport, TheDateEditTakesCtrlAAndAPeriodThatIsNoDateIsRefused) {
    auto* start = qobject_cast<TControl*>(FindOwnedComponent(window, "dtpStartDate"));
    ASSERT_TRUE(start);
    const auto type = [&](const char* text) {
        start->SetFocus();
        QWidget* edit = QApplication::focusWidget();
        ASSERT_TRUE(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    };

    type("2024-02-30 00:00:00");
    ActionNamed(*main, "查询(&Q)")->trigger();
    EXPECT_EQ(start->Text(), "2024-02-30 00:00:00");
    EXPECT_EQ(TakeDeskLog(), "[日期时间格式] 详细：您所输入的日期时间错误！\n");

    type("2024/02/03");
    ActionNamed(*main, "查询(&Q)")->trigger();
    EXPECT_EQ(start->Text(), "2024-02-03 00:00:00");
    EXPECT_EQ(TakeDeskLog(), "");
}

} // namespace
