#include "desk/BatchRunner.h"
#include "desk/GroupHistory.h"

#include "desk/DeskApplication.h"
#include "desk/DeskMainForm.h"
#include "desk/GridCsv.h"
#include "desk/GridPrint.h"
#include "desk/GridSheet.h"
#include "desk/GridXlsx.h"
#include "desk/ReportChart.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/DBLookupComboEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TypedText.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// UTF-8, as the messages are built before they become GBK.
std::string windowLabel(const TForm* window) {
    return "“" + gbk::toUtf8(window->Caption()) + "”";
}

void settle() {
    QCoreApplication::processEvents();
}

// Visible and enabled, with every parent: what a user can reach.
bool usable(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled()) {
            return false;
        }
    }
    return true;
}

// The controls whose text a user types: edits, memos, combo boxes, lookups and date edits.
bool takesText(const TControl* control) {
    return qobject_cast<const TEdit*>(control) || qobject_cast<const TMemo*>(control) ||
           qobject_cast<const TComboBox*>(control) ||
           qobject_cast<const TDBLookupComboboxEh*>(control) ||
           qobject_cast<const TDBDateTimeEditEh*>(control);
}

// Whether the lookup shows the row whose code (its index field) was given: a code is taken as
// the name of its row ("1001" is kept as 张三).
bool codeOfShownRow(const TDBLookupComboboxEh* lookup, const TModuleText& given,
                    const TModuleText& kept) {
    TDataSet* list = lookup->ListSource() ? lookup->ListSource()->DataSet() : nullptr;
    if (!list || !list->Active() || lookup->IndexField.empty() || kept.Empty()) {
        return false;
    }
    const TBookmark at = list->GetBookmark();
    const bool shown = list->Locate(lookup->IndexField, {given.Gbk()}) &&
                       list->FieldByName(lookup->ShownField())->AsString() == kept.Gbk();
    if (at != kNoBookmark) {
        list->GotoBookmark(at);
    }
    return shown;
}

// Whether the control kept what was typed. A date edit shows its own pattern ("2024-03-01" is
// kept as "2024-03-01 00:00:00"), so its value is compared; a number edit's likewise; a memo
// holds its lines with CR LF, so LF and CR LF count as the same line break.
bool keptAsGiven(const TControl* control, const TModuleText& given, const TModuleText& kept) {
    if (kept == given) {
        return true;
    }
    if (qobject_cast<const TMemo*>(control)) {
        const auto lines = [](std::string text) {
            for (std::size_t at = text.find("\r\n"); at != std::string::npos;
                 at = text.find("\r\n", at)) {
                text.erase(at, 1);
            }
            return text;
        };
        return lines(given.Gbk()) == lines(kept.Gbk());
    }
    if (const auto* lookup = qobject_cast<const TDBLookupComboboxEh*>(control)) {
        return codeOfShownRow(lookup, given, kept);
    }
    if (const auto* date = qobject_cast<const TDBDateTimeEditEh*>(control)) {
        // The edit puts its own separators and blanks around what was typed; a text that is no
        // date is kept as typed too, for the window's check to refuse.
        const auto typedPart = [](const TModuleText& text) {
            const TFormatSettings& fs = FormatSettings();
            const QString trailing =
                QStringLiteral("_ ") + QChar(fs.DateSeparator) + QChar(fs.TimeSeparator);
            QString t = gbk::toQString(text.Gbk()).trimmed().replace('/', fs.DateSeparator);
            while (!t.isEmpty() && trailing.contains(t.back())) {
                t.chop(1);
            }
            return t;
        };
        if (typedPart(given) == typedPart(kept)) {
            return true;
        }
        TDateTime wanted = 0;
        return TryStrToDateTime(given.Gbk(), wanted) &&
               FormatDateTime(date->Format(), wanted) == kept.Gbk();
    }
    if (qobject_cast<const TDBNumberEditEh*>(control)) {
        bool givenOk = false;
        bool keptOk = false;
        const double a = gbk::toQString(given.Gbk()).trimmed().toDouble(&givenOk);
        const double b = gbk::toQString(kept.Gbk()).remove(',').trimmed().toDouble(&keptOk);
        return givenOk && keptOk && a == b;
    }
    return false;
}

} // namespace

TComponent* FindOwnedComponent(const TComponent* owner, const std::string& name) {
    const TModuleText wanted = TModuleText::FromUtf8(name);
    TComponent* found = nullptr;
    WalkOwnedComponents(owner, [&](TComponent* c) {
        if (gbk::equalsIgnoreAsciiCase(c->Name(), wanted.Gbk())) {
            found = c;
        }
        return found != nullptr;
    });
    return found;
}

int PendingChanges(const TComponent* owner) {
    int changes = 0;
    WalkOwnedComponents(owner, [&](TComponent* c) {
        if (auto* dataSet = qobject_cast<TClientDataSet*>(c); dataSet && dataSet->Active()) {
            changes += dataSet->ChangeCount();
            // A row still being edited with values set is one more, not yet in the log.
            const TDataSetState state = dataSet->State();
            if ((state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) &&
                dataSet->Modified()) {
                ++changes;
            }
        }
        return false;
    });
    return changes;
}

TBatchRunner::TBatchRunner(TDeskApplication& app, TDeskMainForm& main,
                           std::function<void(const TModuleText&)> open)
    : app_(app), main_(main), open_(std::move(open)) {}

bool TBatchRunner::Run(const std::vector<TDeskAction>& actions) {
    for (const TDeskAction& action : actions) {
        // What the module showed while the action ran decides as much as the action itself: an
        // error (a failed query) ends the run, and so does a warning (a refused period, a row
        // check), which gives the run its own exit status.
        const int errors = app_.ErrorCount();
        const int warnings = app_.WarningCount();
        bool failed = false;
        try {
            RunAction(action);
            settle();
        } catch (const EAbort&) {
            // The module stopped its own action silently, having said why.
        } catch (const std::exception& e) {
            if (app_.WarningCount() > warnings && app_.ErrorCount() == errors) {
                // The warning already said why: the action's refusal follows from it.
                app_.Note("停止：" + desk::ErrorLogLine(e));
            } else {
                app_.HandleException(e);
            }
            failed = true;
        }
        if (failed || app_.ErrorCount() > errors || app_.WarningCount() > warnings) {
            return false;
        }
    }
    return true;
}

void TBatchRunner::Finish() {
    for (TForm* window : main_.ModuleWindows()) {
        if (const int changes = PendingChanges(window); changes > 0) {
            app_.HandleException(Exception(gbk::fromUtf8(
                "窗口" + windowLabel(window) + "在运行结束时还有 " + std::to_string(changes) +
                " 处改动未保存，已放弃；要保存请在关闭前加 --save。")));
        }
    }
    main_.CloseModuleWindows(true);
}

TForm* TBatchRunner::ActiveWindow() const {
    TForm* window = main_.ActiveMDIChild();
    if (!window) {
        throw Exception(gbk::fromUtf8("没有打开的窗口：请先用 --open 打开一个窗口。"));
    }
    return window;
}

TControl* TBatchRunner::RequireControl(TForm* window, const std::string& name) const {
    TComponent* component = FindOwnedComponent(window, name);
    if (!component) {
        throw Exception(gbk::fromUtf8("窗口" + windowLabel(window) + "中没有名为“" + name +
                                      "”的控件：请检查控件名。"));
    }
    auto* control = qobject_cast<TControl*>(component);
    if (!control) {
        throw Exception(gbk::fromUtf8("窗口" + windowLabel(window) + "中的“" + name +
                                      "”不是控件：请给出控件名。"));
    }
    return control;
}

TDBGridEh* TBatchRunner::GridOf(TForm* window) const {
    TDBGridEh* grid = main_.GridOf(window);
    if (!grid) {
        throw Exception(gbk::fromUtf8("窗口" + windowLabel(window) +
                                      "没有可导出的表格：请打开有表格的窗口再导出。"));
    }
    return grid;
}

void TBatchRunner::Require(const desk::TCommandOutcome& outcome, const char* action) const {
    if (!outcome.Done) {
        throw Exception(gbk::fromUtf8(std::string(action) + "：" + outcome.Note + "。"));
    }
    if (!outcome.Note.empty()) {
        app_.Note(std::string(action) + "：" + outcome.Note + "。");
    }
}

void TBatchRunner::RequireUsable(TControl* control, const std::string& name,
                                 const char* action) const {
    if (!usable(control)) {
        throw Exception(gbk::fromUtf8(std::string(action) + "：控件“" + name +
                                      "”已隐藏或不可用，用户无法操作它；请先让窗口显示并启用它。"));
    }
}

void TBatchRunner::SetText(TForm* window, const TDeskAction& action) {
    TControl* control = RequireControl(window, action.Name);
    if (!takesText(control)) {
        throw Exception(
            gbk::fromUtf8("--set：控件“" + action.Name +
                          "”不接受文字输入（它不是编辑框、下拉框或日期框）；请给出可输入的控件。"));
    }
    RequireUsable(control, action.Name, "--set");
    // Nobody can type a line break into a one-line edit; stored, it would break the lists and
    // exports that read the field as one line.
    if (!qobject_cast<const TMemo*>(control) &&
        action.Text.find_first_of("\r\n") != std::string::npos) {
        throw Exception(gbk::fromUtf8("--set：控件“" + action.Name +
                                      "”只有一行，文字里不能有换行；请去掉换行后再给出。"));
    }
    control->SetFocus();
    settle();
    // What the control says while it takes the text and is left ends the run on its own.
    const int errors = app_.ErrorCount() + app_.WarningCount();
    // The text goes in as typed: the whole content selected, then replaced by what an input
    // method commits (or deleted), so the control's change handling runs as for a user.
    QWidget* target = QApplication::focusWidget();
    if (!target || TControl::FromWidget(target) != control) {
        target =
            control->Widget()->focusProxy() ? control->Widget()->focusProxy() : control->Widget();
    }
    if (target->property("readOnly").toBool()) {
        throw Exception(gbk::fromUtf8("--set：控件“" + action.Name +
                                      "”当前只读；请先用 --edit 或 --new 开始编辑记录。"));
    }
    if (!target->testAttribute(Qt::WA_InputMethodEnabled)) {
        // Set rather than typed: a character the code page cannot hold would become "?".
        const QString text = QString::fromStdString(action.Text);
        if (const qsizetype bad = gbk::firstUnmappable(text); bad >= 0) {
            throw Exception(
                RefusedCharacterMessage(gbk::codePointAt(text, bad), gbk::fromUtf8(action.Name)));
        }
        control->SetText(gbk::fromUtf8(action.Text));
    } else {
        // An editable combo box takes the typing in its line edit, which alone can select all.
        if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit()) {
            target = combo->lineEdit();
        }
        QMetaObject::invokeMethod(target, "selectAll");
        if (action.Text.empty()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromStdString(action.Text));
            QCoreApplication::sendEvent(target, &commit);
        }
    }
    settle();
    // Leaving the control runs its exit handling.
    SendMessage(window, WM_NEXTDLGCTL, 0, 0);
    settle();
    if (app_.ErrorCount() + app_.WarningCount() > errors) {
        return; // the control's check said what was wrong, and the run ends on it
    }
    // A control that refused the text or changed it would let the run go on with other criteria
    // than the script gave.
    const TModuleText kept(control->Text());
    const TModuleText given = TModuleText::FromUtf8(action.Text);
    if (!keptAsGiven(control, given, kept)) {
        const auto* edit = qobject_cast<const TEdit*>(control);
        const std::size_t bytes = given.Gbk().size();
        if (edit && edit->ByteLimit() > 0 && bytes > static_cast<std::size_t>(edit->ByteLimit())) {
            throw Exception(gbk::fromUtf8(
                "--set：控件“" + action.Name + "”最多接受 " + std::to_string(edit->ByteLimit()) +
                " 个字节（一个汉字占 2 个字节），给出的文字“" + action.Text + "”有 " +
                std::to_string(bytes) + " 个字节；请缩短后再给出。"));
        }
        const auto* date = qobject_cast<TDBDateTimeEditEh*>(control);
        const char* hint =
            date && date->Kind() == dtkDateEh ? "请给出日期，写成 YYYY-MM-DD（也可用“/”分隔）"
            : date && date->Kind() == dtkTimeEh ? "请给出时间，写成 HH:MM:SS"
            : date ? "请给出日期时间，写成 YYYY-MM-DD HH:MM:SS，或只写日期 "
                     "YYYY-MM-DD（即当天 00:00:00；也可用“/”分隔）"
            : qobject_cast<TDBLookupComboboxEh*>(control) ? "请给出下拉列表中有的名称或代码"
                                                          : "请给出该控件能接受的值";
        throw Exception(gbk::fromUtf8("--set：控件“" + action.Name + "”没有接受给定的文字“" +
                                      action.Text + "”，保留的是“" + kept.Utf8() + "”；" + hint +
                                      "。"));
    }
}

void TBatchRunner::Export(TForm* window, const std::string& path) {
    TDBGridEh* grid = GridOf(window);
    const QString file = QString::fromStdString(path);
    if (file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        WriteGridXlsx(ReadWindowSheet(window, grid), file);
        return;
    }
    if (path == "-") {
        WriteGridCsv(grid, std::cout, csvHeader_);
        std::cout.flush();
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw Exception(gbk::fromUtf8("--export：无法写入 " + path + "：" + std::strerror(errno) +
                                      "；请检查路径和写权限。"));
    }
    WriteGridCsv(grid, out, csvHeader_);
    out.close();
    if (!out) {
        throw Exception(gbk::fromUtf8("--export：写入 " + path + " 失败：" + std::strerror(errno) +
                                      "；请检查磁盘空间和写权限。"));
    }
}

void TBatchRunner::Screenshot(const std::string& path) {
    settle();
    // Batch runs paint only what is asked for, and build the menus for it.
    main_.Widget()->setUpdatesEnabled(true);
    main_.EnsureChrome();
    const QPixmap image = main_.Widget()->grab();
    if (!image.save(QString::fromStdString(path), "PNG")) {
        throw Exception(
            gbk::fromUtf8("--screenshot：无法写入截图 " + path + "；请检查路径和写权限。"));
    }
}

void TBatchRunner::Close(TForm* window, TDeskAction::Kind kind) {
    using Kind = TDeskAction::Kind;
    if (kind == Kind::CloseSave) {
        // The window has the desk save through its Ctrl+S, the key of the save command.
        main_.EnsureChrome();
        app_.AnswerNextBox(IDSAVE);
    } else if (kind == Kind::CloseDiscard) {
        app_.AnswerNextBox(IDDISCARD);
    }
    const int errors = app_.ErrorCount();
    const int warnings = app_.WarningCount();
    const QPointer<TForm> guard(window);
    const std::string label = windowLabel(window);
    window->Close();
    app_.AnswerNextBox(0); // a window that asked nothing leaves no answer for a later box
    settle();
    if (!guard || !guard->Visible() || app_.ErrorCount() > errors ||
        app_.WarningCount() > warnings) {
        return; // closed, or what kept it open has been said
    }
    throw Exception(gbk::fromUtf8("--close：窗口" + label +
                                  "有未保存的修改，没有关闭。要先保存再关闭请用 --close-save，"
                                  "要放弃这些修改并关闭请用 --close-discard。"));
}

void TBatchRunner::RunAction(const TDeskAction& action) {
    using Kind = TDeskAction::Kind;
    switch (action.Type) {
    case Kind::Open:
        open_(TModuleText::FromUtf8(action.Name));
        return;
    case Kind::Screenshot:
        Screenshot(action.Name);
        return;
    case Kind::History:
        desk::OpenGroupHistory(main_, main_.Session().Site, TModuleText::FromUtf8(action.Name));
        return;
    case Kind::Wait: {
        // Another process decides when this run goes on; the end of input lets it go on too.
        app_.Note("--wait：等待标准输入的一行；输入一行（或结束输入）后继续运行");
        std::string line;
        std::getline(std::cin, line);
        return;
    }
    default:
        break;
    }
    TForm* window = ActiveWindow();
    switch (action.Type) {
    case Kind::Set:
        SetText(window, action);
        return;
    case Kind::Check: {
        TControl* control = RequireControl(window, action.Name);
        if (!qobject_cast<TCheckBox*>(control) && !qobject_cast<TRadioButton*>(control)) {
            throw Exception(
                gbk::fromUtf8("--check：控件“" + action.Name + "”不是勾选框或单选按钮。"));
        }
        RequireUsable(control, action.Name, "--check");
        if (auto* box = qobject_cast<TCheckBox*>(control)) {
            box->SetChecked(action.Checked);
        } else if (auto* radio = qobject_cast<TRadioButton*>(control)) {
            radio->SetChecked(action.Checked);
        }
        return;
    }
    case Kind::Click: {
        // A hidden query button is the desk's to click, through --query.
        TControl* control = RequireControl(window, action.Name);
        RequireUsable(control, action.Name, "--click");
        control->Click();
        return;
    }
    case Kind::Query:
        Require(desk::RunQuery(window), "--query");
        return;
    case Kind::New:
        Require(desk::NewRow(window), "--new");
        return;
    case Kind::Edit:
        Require(desk::EditRow(window), "--edit");
        return;
    case Kind::Post:
        Require(desk::PostRow(window), "--post");
        return;
    case Kind::Save:
        Require(desk::SaveRows(window), "--save");
        return;
    case Kind::Cancel:
        Require(desk::CancelRow(window), "--cancel");
        return;
    case Kind::Close:
    case Kind::CloseSave:
    case Kind::CloseDiscard:
        Close(window, action.Type);
        return;
    case Kind::Export:
        Export(window, action.Name);
        return;
    case Kind::Pdf: {
        TDBGridEh* grid = GridOf(window);
        WriteGridPdf(ReadWindowSheet(window, grid), PrintSettingsOf(window, grid),
                     QString::fromStdString(action.Name));
        return;
    }
    case Kind::Chart:
        WriteChartPng(ReadWindowSheet(window, GridOf(window)), QString::fromStdString(action.Name),
                      QSize(1000, 700),
                      [this](const QString& code) { return main_.GroupSite(code); });
        return;
    case Kind::Open:
    case Kind::Screenshot:
    case Kind::Wait:
    case Kind::History:
        return;
    }
}
