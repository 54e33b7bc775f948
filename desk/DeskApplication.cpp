#include "desk/DeskApplication.h"

#include "desk/DeskDatabase.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <algorithm>
#include <cstring>

namespace {

// One log line per box or error, whatever line breaks the text holds.
std::string oneLine(std::string text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one break, so "a\r\nb" becomes "a b" with a single space.
            // Comparing bytes is enough for UTF-8, where no byte of a multibyte character equals
            // CR or LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

// The word on a box's button (UTF-8), for the batch log.
std::string buttonText(int button) {
    switch (button) {
    case IDSAVE:
        return "保存";
    case IDDISCARD:
        return "放弃";
    case IDCANCEL:
        return "取消";
    case IDYES:
        return "是";
    case IDNO:
        return "否";
    case IDABORT:
        return "中止";
    case IDRETRY:
        return "重试";
    case IDIGNORE:
        return "忽略";
    default:
        return "确定";
    }
}

// Qt's own words on the boxes (their buttons, the details button) in Chinese: the desk ships no
// translation files, so the few texts a user reads on a box are given here.
class TBoxTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    // With no translation file loaded the base class would report itself empty, and Qt may pass
    // over an empty translator.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        struct Entry {
            const char* Context;
            const char* Source;
            const char* Chinese;
        };
        // Context and source must match Qt's strings exactly, including the ampersand of a
        // shortcut and the three dots.
        static const Entry kEntries[] = {
            {"QMessageBox", "Show Details...", "显示详细信息…"},
            {"QMessageBox", "Hide Details...", "隐藏详细信息"},
            {"QPlatformTheme", "OK", "确定"},
            {"QPlatformTheme", "Cancel", "取消"},
            {"QPlatformTheme", "&Yes", "是(&Y)"},
            {"QPlatformTheme", "&No", "否(&N)"},
            {"QPlatformTheme", "Abort", "中止"},
            {"QPlatformTheme", "Retry", "重试"},
            {"QPlatformTheme", "Ignore", "忽略"},
            {"QPlatformTheme", "Close", "关闭"},
        };
        for (const Entry& entry : kEntries) {
            if (std::strcmp(context, entry.Context) == 0 &&
                std::strcmp(sourceText, entry.Source) == 0) {
                return QString::fromUtf8(entry.Chinese);
            }
        }
        // A null string tells Qt to try the next translator and finally keep the source text.
        return {};
    }
};

} // namespace

namespace desk {

std::string DatabaseErrorSummary(db::DatabaseErrorKind kind) {
    // A default and no list of every kind: a kind added later gets the general text, not a
    // failed build.
    switch (kind) {
    case db::DatabaseErrorKind::ConnectionLost:
        return "连接中断：与数据库的连接已断开。请检查网络后重试；数据未丢失。";
    case db::DatabaseErrorKind::StatementRejected:
        return "语句被拒绝：数据库拒绝了这条查询或修改。请检查输入的条件，或把详细信息发给管理员。";
    case db::DatabaseErrorKind::DuplicateKey:
        return "编号重复：数据库中已有相同编号的记录。请改用另一个编号后重试。";
    case db::DatabaseErrorKind::UpdateConflict:
        return "修改冲突：这条记录在您读取之后已被其他用户修改或删除。请重新打开窗口读取最新数据，"
               "再重新修改。";
    case db::DatabaseErrorKind::Timeout:
        return "超时：数据库在规定的时间内没有答复，操作已中止。请稍后重试；如果经常出现，请缩小查"
               "询"
               "的范围或把详细信息发给管理员。";
    case db::DatabaseErrorKind::Cancelled:
        return "查询已取消：语句在数据库中已中止，窗口中的条件保持不变。需要时请重新查询。";
    case db::DatabaseErrorKind::Busy:
        return "数据库正被其他程序使用：它在等待的时间内一直被锁定，操作未完成，数据未丢失。请稍后"
               "重试。";
    default:
        return "数据库报告了错误，操作未完成。请稍后重试；如果再次出现，请把详细信息发给管理员。";
    }
}

TModuleText ServerText(const db::DatabaseError& error) {
    return TModuleText(error.ServerText());
}

std::string ErrorText(const std::exception& error) {
    if (const auto* database = dynamic_cast<const db::DatabaseError*>(&error)) {
        if (std::string damage = DamageText(*database); !damage.empty()) {
            return damage;
        }
    }
    if (const auto* worded = dynamic_cast<const TDeskDatabaseError*>(&error)) {
        return worded->Summary().Utf8();
    }
    if (const auto* database = dynamic_cast<const db::DatabaseError*>(&error)) {
        return DatabaseErrorSummary(database->Kind());
    }
    return gbk::toUtf8(error.what());
}

std::string DatabaseErrorDetails(const db::DatabaseError& error) {
    std::string details = "数据库的原文：\n" + ServerText(error).Utf8();
    if (!error.NativeCode().empty()) {
        details += "\n\n错误代码：" + gbk::toUtf8(error.NativeCode());
    }
    if (!error.Statement().empty()) {
        details += "\n\n语句：\n" + gbk::toUtf8(error.Statement());
    }
    return details;
}

std::string ErrorLogLine(const std::exception& error) {
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    if (!database) {
        return gbk::toUtf8(error.what());
    }
    const TModuleText server = ServerText(*database);
    return ErrorText(error) + (server.Empty() ? "" : "（数据库的原文：" + server.Utf8() + "）");
}

// The box is only built here; the caller owns it, runs it and must destroy it before the parent,
// which would otherwise delete it as its child.
std::unique_ptr<QMessageBox> DatabaseErrorBox(const db::DatabaseError& error,
                                              const std::string& captionUtf8, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QString::fromStdString(captionUtf8),
        QString::fromStdString(ErrorText(error)), QMessageBox::Ok, parent);
    box->setDetailedText(QString::fromStdString(DatabaseErrorDetails(error)));
    return box;
}

} // namespace desk

bool desk::InstallQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    static QPointer<QCoreApplication> installedFor;
    static bool loaded = false;
    if (installedFor == app) {
        return loaded;
    }
    installedFor = app;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* qt = new QTranslator(app);
    // A system without a language of its own (the C locale of a service or a container), or one
    // Qt has no catalogue for, reads Chinese, as everything else the desk shows.
    const QLocale system = QLocale::system();
    loaded = (system.language() != QLocale::C &&
              qt->load(system, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) ||
             qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), folder);
    if (loaded) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
    // Installed last, so asked first: the desk's own words on boxes win over the catalogue's.
    QCoreApplication::installTranslator(new TBoxTranslator(app));
    return loaded;
}

TDeskApplication::TDeskApplication(bool batch, std::FILE* log) : batch_(batch), log_(log) {
    Title = gbk::fromUtf8("错误");
    desk::InstallQtTranslations();
}

int TDeskApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    if ((flags & 0xF0) == MB_ICONERROR) {
        ++errorCount_;
    } else if ((flags & 0xF0) == MB_ICONWARNING) {
        ++warningCount_;
    }
    if (!batch_) {
        return TApplication::MessageBox(text, caption, flags);
    }
    std::string line = "[" + gbk::toUtf8(caption) + "] " + gbk::toUtf8(text);
    int answer = MessageBoxDefaultButton(flags);
    const std::vector<int> buttons = MessageBoxButtons(flags);
    if (nextAnswer_ != 0 &&
        std::find(buttons.begin(), buttons.end(), nextAnswer_) != buttons.end()) {
        answer = nextAnswer_;
        nextAnswer_ = 0;
        line += "（已按“" + buttonText(answer) + "”回答）";
    }
    WriteLine(line);
    return answer;
}

void TDeskApplication::HandleException(const std::exception& error) {
    // EAbort is the silent exception: no box, no log line, no count.
    if (dynamic_cast<const EAbort*>(&error)) {
        return;
    }
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    if (database && database->Kind() == db::DatabaseErrorKind::Cancelled &&
        !dynamic_cast<const TDeskDatabaseError*>(&error)) {
        // The user stopped the query: the status bar says so, a box would only ask for a second
        // click. A stopped save still has its box, which tells that the changes are kept.
        Note(desk::DatabaseErrorSummary(database->Kind()));
        return;
    }
    if (!batch_ && (OnException || !database)) {
        TApplication::HandleException(error); // its box, with the error icon, counts
        return;
    }
    // Reached by batch errors and by interactive database errors without an OnException handler,
    // so database is not null in the branch below. The count is raised by hand because neither way
    // out passes through MessageBox.
    ++errorCount_;
    if (!batch_) {
        desk::DatabaseErrorBox(*database, gbk::toUtf8(Title), QApplication::activeWindow())->exec();
        return;
    }
    WriteLine("error: " + desk::ErrorLogLine(error));
}

void TDeskApplication::RunModal(TForm* form) {
    if (!batch_) {
        TApplication::RunModal(form);
        return;
    }
    WriteLine("[" + gbk::toUtf8(form->Caption()) +
              "] 已按“取消”关闭：批处理模式下没有人回答对话框");
    // The result is set first, so that whatever CloseModal runs already finds the form cancelled.
    // Neither counter changes.
    form->SetModalResult(mrCancel);
    form->CloseModal();
}

void TDeskApplication::Note(const std::string& utf8) {
    if (batch_) {
        WriteLine(utf8);
    }
}

void TDeskApplication::WriteLine(const std::string& utf8) {
    const std::string line = oneLine(utf8) + "\n";
    std::fwrite(line.data(), 1, line.size(), log_);
    // Flushing after each line keeps the log complete up to the last message if the process dies.
    std::fflush(log_);
}
