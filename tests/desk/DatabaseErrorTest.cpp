// How the desk shows a database error: a Chinese summary by kind in a warning box, the database's
// text, code and statement behind the details button, one line in the batch log.
#include "platform/db/DatabaseError.h"
#include "DeskTestSupport.h"
#include "desk/DeskApplication.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using db::DatabaseError;
using db::DatabaseErrorKind;

// As the back ends raise it: the server's words, then the shortened statement.
DatabaseError ServerError(DatabaseErrorKind kind, const std::string& code = "42P01") {
    DatabaseError error(kind, "relation \"tab_site\" does not exist", code,
                        "select * from tab_site where SITE_NAME = $1");
    error.ShowStatement("select * from tab_si...");
    return error;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

TEST(DatabaseErrorDisplay, TheBoxSummarisesByKindAndKeepsTheServerTextForItsDetails) {
    struct Case {
        DatabaseErrorKind Kind;
        const char* Summary;
    };
    const Case cases[] = {
        {DatabaseErrorKind::ConnectionLost,
         "连接中断：与数据库的连接已断开。请检查网络后重试；数据未丢失。"},
        {DatabaseErrorKind::StatementRejected, "语句被拒绝："},
        {DatabaseErrorKind::DuplicateKey, "编号重复："},
        {DatabaseErrorKind::UpdateConflict, "修改冲突："},
        {DatabaseErrorKind::Timeout, "超时："},
        {DatabaseErrorKind::Cancelled, "查询已取消："},
        {DatabaseErrorKind::Busy, "数据库正被其他程序使用："},
        // A kind added to the database layer later still gets a text that says what to do.
        {static_cast<DatabaseErrorKind>(99), "数据库报告了错误，操作未完成。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Summary);
        const auto box = desk::DatabaseErrorBox(ServerError(c.Kind), "Velmora");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        const std::string text = Utf8(box->text());
        EXPECT_EQ(text.rfind(c.Summary, 0), 0u) << text;
        EXPECT_NE(text.find("请"), std::string::npos) << "says what to do: " << text;
        EXPECT_EQ(text.find("tab_site"), std::string::npos) << "raw text in the summary: " << text;
        EXPECT_EQ(Utf8(box->detailedText()),
                  "数据库的原文：\nrelation \"tab_site\" does not exist\n\n错误代码：42P01\n\n"
                  "语句：\nselect * from tab_site where SITE_NAME = $1");
    }
}

TEST(DatabaseErrorDisplay, DetailsLeaveOutWhatTheDatabaseDidNotSay) {
    // A conflict is found by counting rows: no code; a lost connection belongs to no statement,
    // so its text is kept whole.
    const DatabaseError lost(DatabaseErrorKind::ConnectionLost,
                             "The connection is lost: server closed\nStatement: kept");
    EXPECT_EQ(desk::DatabaseErrorDetails(lost),
              "数据库的原文：\nThe connection is lost: server closed\nStatement: kept");
}

TEST(DatabaseErrorDisplay, ASaveFailureKeepsItsWordsAndTheDatabaseDetails) {
    const TDeskDatabaseError save(TModuleText::FromUtf8("保存失败：数据库拒绝了修改。"),
                                  ServerError(DatabaseErrorKind::DuplicateKey, "23505"));
    EXPECT_EQ(save.Kind(), DatabaseErrorKind::DuplicateKey);
    EXPECT_EQ(gbk::toUtf8(save.Message).rfind("保存失败：数据库拒绝了修改。\nrelation", 0), 0u);
    const auto box = desk::DatabaseErrorBox(save, "Velmora");
    EXPECT_EQ(Utf8(box->text()), "保存失败：数据库拒绝了修改。");
    EXPECT_NE(Utf8(box->detailedText()).find("语句：\nselect * from tab_site"), std::string::npos);
    EXPECT_EQ(desk::ErrorLogLine(save),
              "保存失败：数据库拒绝了修改。（数据库的原文：relation \"tab_site\" does not exist）");
}

TEST(DatabaseErrorDisplay, TheBatchLogHasOneLinePerErrorWithoutTheStatement) {
    const int errors = DeskApp().ErrorCount();
    DatabaseError error(DatabaseErrorKind::StatementRejected,
                        "syntax error at or near \"form\"\nLINE 1: select form", "42601",
                        "select form");
    DeskApp().HandleException(error.ShowStatement("select form"));
    EXPECT_EQ(TakeDeskLog(),
              "error: 语句被拒绝：数据库拒绝了这条查询或修改。请检查输入的条件，或把详细信息发给"
              "管理员。（数据库的原文：syntax error at or near \"form\" LINE 1: select form）\n");

    // Any other error keeps its message, as the box of the GUI does.
    const Exception other(gbk::fromUtf8("--click：控件“btnGo”不存在"));
    DeskApp().HandleException(other);
    EXPECT_EQ(TakeDeskLog(), "error: --click：控件“btnGo”不存在\n");
    EXPECT_EQ(desk::ErrorText(other), "--click：控件“btnGo”不存在");
    EXPECT_EQ(DeskApp().ErrorCount(), errors + 2);
}

// The box the GUI's error display shows for an error, answered at once.
struct TShownBox {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    std::string Text;
    std::string Details;
    std::string Buttons; // their texts, each followed by "|"
};

TShownBox ShowInGui(TDeskApplication& gui, const std::exception& error) {
    TShownBox shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = {box->icon(), Utf8(box->text()), Utf8(box->detailedText()), {}};
            for (const QAbstractButton* button : box->buttons()) {
                shown.Buttons += Utf8(button->text()) + "|";
            }
            box->done(QMessageBox::Ok);
        }
    });
    gui.HandleException(error);
    return shown;
}

TEST(DatabaseErrorDisplay, TheGuiShowsTheSummaryBoxAndLeavesOtherErrorsAsTheyAre) {
    TDeskApplication gui(false);
    const TShownBox database = ShowInGui(gui, ServerError(DatabaseErrorKind::ConnectionLost));
    EXPECT_EQ(database.Icon, QMessageBox::Warning);
    EXPECT_EQ(database.Text, desk::DatabaseErrorSummary(DatabaseErrorKind::ConnectionLost));
    EXPECT_NE(database.Details.find("select * from tab_site where"), std::string::npos);
    // Qt's own button texts too are Chinese, the details button's among them.
    EXPECT_NE(database.Buttons.find("确定|"), std::string::npos) << database.Buttons;
    EXPECT_NE(database.Buttons.find("显示详细信息…|"), std::string::npos) << database.Buttons;

    const TShownBox other = ShowInGui(gui, Exception(gbk::fromUtf8("站点数据缺少列 SITE_NAME")));
    EXPECT_EQ(other.Icon, QMessageBox::Critical);
    EXPECT_EQ(other.Text, "站点数据缺少列 SITE_NAME");
    EXPECT_EQ(other.Details, "");
    EXPECT_EQ(gui.ErrorCount(), 2);
}

} // namespace
