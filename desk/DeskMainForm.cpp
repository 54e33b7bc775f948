#include "desk/DeskMainForm.h"
#include "desk/GroupHistory.h"

#include "contracts/Host.h"
#include "desk/DeskApplication.h"
#include "desk/DeskIcons.h"
#include "desk/EdgePanel.h"
#include "desk/GridCopy.h"
#include "desk/GridCsv.h"
#include "desk/GridPrint.h"
#include "desk/GridSearch.h"
#include "desk/GridSheet.h"
#include "desk/GridXlsx.h"
#include "desk/HostData.h"
#include "desk/ModuleWindows.h"
#include "desk/QueryProgress.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A menu entry that runs the command; what it throws is shown, not passed to the event loop.
QAction* addEntry(QMenu* menu, const QString& text, std::function<void()> run,
                  const QKeySequence& key = {}) {
    QAction* action = menu->addAction(text);
    action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, action,
                     [run = std::move(run)] { RunGuarded(run); });
    return action;
}

// True when the owner owns the object, directly or through the components between (a grid is
// owned by its frame, the frame by the window).
bool ownsDeep(const TComponent* owner, const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        if (o == owner) {
            return true;
        }
    }
    return false;
}

// A right click in a grid's data area opens the desk's menu for that grid.
class TGridMenuFilter : public QObject {
public:
    explicit TGridMenuFilter(TDeskMainForm* main) : main_(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) {
            return false;
        }
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (auto* grid = qobject_cast<TDBGridEh*>(TControl::FromWidget(w))) {
                main_->GridMenu(grid)->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
        }
        return false;
    }

private:
    TDeskMainForm* main_;
};

} // namespace

QString desk::QueryNote(int rows, double seconds) {
    if (rows <= 0) {
        return QString::fromUtf8("没有符合条件的记录");
    }
    return QString::fromUtf8("%1 行，%2 秒").arg(rows).arg(seconds, 0, 'f', 2);
}

TDeskMainForm::TDeskMainForm(TComponent* owner, TDeskSession session)
    : TForm(owner), session_(std::move(session)), chart_(session_.Connection) {
    SetName("frmDeskMain");
    SetFormStyle(fsMDIForm);
    QObject::connect(MdiArea(), &QMdiArea::subWindowActivated, Widget(),
                     [this](QMdiSubWindow* next) {
                         if (keepMaximised_ && next && next != closingWindow_) {
                             keepMaximised_ = false;
                             next->showMaximized();
                         }
                     });
    SetCaption(session_.Site.Gbk() + " - Velmora");
    Position = poScreenCenter;
    Widget()->resize(1200, 760);
    Widget()->setWindowIcon(DeskIcon());
    // The menus, the toolbar and the status bar are built as the window is first shown (before
    // its widget is), not with it; a batch run, which paints nothing (its updates are off until
    // an action draws the window), builds them only when it draws it. Either way nothing is
    // measured or loaded for them (text, fonts) that nobody sees.
    OnShow = [this](TObject*) {
        if (Widget()->updatesEnabled()) {
            EnsureChrome();
        }
    };
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = CloseModuleWindows(false); };
    OnClose = [](TObject*, TCloseAction& action) {
        action = caHide;
        // Not quit(): Qt 6 first asks the visible windows to close, and this one, still shown
        // while it closes, would refuse, leaving the loop running behind a hidden window.
        // Outside a loop (batch runs) exit() would instead end the next loop to start.
        if (QThread::currentThread()->loopLevel() > 0) {
            QCoreApplication::exit(0);
        }
    };
}

TDeskMainForm::~TDeskMainForm() = default;

void TDeskMainForm::WatchQueries() {
    auto* database = dynamic_cast<db::Database*>(session_.Connection.get());
    if (!database || progress_) {
        return;
    }
    progress_ = std::make_unique<TQueryProgress>(Widget());
    // The window's query failed as cancelled, silently: the note says what became of it.
    progress_->OnCancelled = [this] { ShowNote(u("查询已取消")); };
    progress_->Watch(database);
    if (auto* reports = dynamic_cast<db::Database*>(session_.ReportDatabase.get())) {
        reportProgress_ = std::make_unique<TQueryProgress>(Widget());
        reportProgress_->OnCancelled = progress_->OnCancelled;
        reportProgress_->Watch(reports);
    }
}

// ---- Host data -------------------------------------------------------------------------------

TClientDataSetEx* TDeskMainForm::AddHostDataSet(const char* name, const TModuleText& sql) {
    auto* dataSet = new TClientDataSetEx(this);
    dataSet->SetName(name);
    dataSet->BindConnection(session_.ConnectionValue);
    dataSet->CommandText = sql.Gbk();
    dataSet->Open();
    dataSets_.Add(static_cast<TComponent*>(dataSet));
    return dataSet;
}

void TDeskMainForm::Publish() {
    AddHostDataSet(host::kAllSite, desk::AllSiteSql());
    AddHostDataSet(host::kSite, desk::SiteSql());
    AddHostDataSet(host::kLoginSiteEmployeeOwner, desk::LoginSiteEmployeeSql(session_.Site));

    // A plain control, not an edit: it is never shown, and an edit would lay out its text (loading
    // the fonts) as it is made.
    siteValue_ = new TControl(this);
    siteValue_->SetName(host::kSiteValue);
    siteValue_->SetText(session_.Site.Gbk());
    values_.Add(static_cast<TComponent*>(siteValue_));

    // The server's clock is read once; the local clock carries it on.
    if (!session_.ServerTime) {
        clockOffset_ = session_.Connection->ServerDateTime() - Now();
    }
}

TClientDataSetEx* TDeskMainForm::HostDataSet(const char* name) const {
    for (int i = 0; i < dataSets_.Count(); ++i) {
        auto* dataSet =
            static_cast<TClientDataSetEx*>(static_cast<TComponent*>(dataSets_.Items(i)));
        if (gbk::equalsIgnoreAsciiCase(dataSet->Name(), name)) {
            return dataSet;
        }
    }
    return nullptr;
}

void TDeskMainForm::BuildSiteTree() {
    auto* tree = new TfcTreeView(this);
    try {
        tree->SetName(host::kAllSiteTree);
        desk::FillSiteTree(tree->Items(), session_.Connection->Query(desk::SiteTreeSql().Gbk()));
    } catch (...) {
        delete tree;
        throw;
    }
    siteTree_ = tree;
    trees_.Add(static_cast<TComponent*>(tree));
}

void TDeskMainForm::SetGlobalTree(const QString& name) {
    globalTree_ = name;
    // The tree is read when it is first wanted. A failure is shown here (a property write must
    // not throw); the module then reports the tree as missing.
    if (!siteTree_ && gbk::equalsIgnoreAsciiCase(gbk::fromQString(name), host::kAllSiteTree)) {
        RunGuarded([this] { BuildSiteTree(); });
    }
}

double TDeskMainForm::ServerDateTime() const {
    return session_.ServerTime ? *session_.ServerTime : Now() + clockOffset_;
}

// ---- Search ----------------------------------------------------------------------------------

void TDeskMainForm::ResetSearch(QObject* grid) {
    TDBGridEh* target = qobject_cast<TDBGridEh*>(grid);
    if (searchBox_ && target != searchGrid_) {
        searchBox_->clear();
    }
    searchGrid_ = target;
    if (searchBox_) {
        searchBox_->setEnabled(target != nullptr); // else when the box is built
    }
}

bool TDeskMainForm::Search(const QString& text, bool next) {
    TDBGridEh* grid = searchGrid_.data();
    if (!grid || text.isEmpty()) {
        return false;
    }
    TDataSet* dataSet = grid->DataSet();
    if (!dataSet || !dataSet->Active()) {
        return false;
    }
    if (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert) {
        ShowNote(u("请先保存或取消正在编辑的记录，再查找"));
        return false;
    }
    const int current = std::max(dataSet->CurrentRow(), 0);
    const int row = FindGridRow(grid, text, next ? current + 1 : current);
    if (row < 0) {
        ShowNote(u("未找到“%1”").arg(text));
        return false;
    }
    GoToGridRow(grid, row);
    return true;
}

// ---- Notifications and the window menu -------------------------------------------------------

void TDeskMainForm::Dispatch(TMessage& message) {
    auto* window = reinterpret_cast<TForm*>(message.WParam);
    switch (message.Msg) {
    case host::WM_CHILD_CREATED:
        if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
            windows_.emplace_back(window);
        }
        RefreshWindowMenu();
        return;
    case host::WM_CHILD_ACTIVATED:
        lastActivated_ = window;
        RefreshWindowMenu();
        RefreshChart();
        return;
    case host::WM_CHILD_CLOSED:
        // The MDI area shows the window that comes to the front in its normal size; the user had
        // them maximised, so the next one is too.
        keepMaximised_ = window && window->SubWindow() && window->SubWindow()->isMaximized();
        closingWindow_ = window ? window->SubWindow() : nullptr;
        windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                      [&](const QPointer<TForm>& w) { return !w || w == window; }),
                       windows_.end());
        if (lastActivated_ == window) {
            lastActivated_ = nullptr;
        }
        if (searchGrid_ && window && ownsDeep(window, searchGrid_.data())) {
            ResetSearch(nullptr);
        }
        RefreshWindowMenu();
        if (MDIChildCount() <= 1) {
            chart_.Clear();
        }
        return;
    default:
        TForm::Dispatch(message);
    }
}

std::vector<TForm*> TDeskMainForm::ModuleWindows() const {
    std::vector<TForm*> windows;
    for (const QPointer<TForm>& w : windows_) {
        if (w) {
            windows.push_back(w.data());
        }
    }
    return windows;
}

void TDeskMainForm::RefreshWindowMenu() {
    if (!chromeBuilt_) {
        return; // built with the window's current entries when it is first wanted
    }
    for (QAction* action : windowActions_) {
        windowMenu_->removeAction(action);
        action->deleteLater();
    }
    windowActions_.clear();
    int number = 0;
    for (TForm* window : ModuleWindows()) {
        const QString text =
            QStringLiteral("&%1 %2").arg(++number).arg(gbk::toQString(window->Caption()));
        QAction* action = windowMenu_->addAction(text);
        action->setCheckable(true);
        action->setChecked(window == lastActivated_);
        QPointer<TForm> target(window);
        QObject::connect(action, &QAction::triggered, action, [target] {
            RunGuarded([&] {
                if (target) {
                    target->Show();
                }
            });
        });
        windowActions_.push_back(action);
    }
}

bool TDeskMainForm::CloseModuleWindows(bool silently) {
    std::vector<QPointer<TForm>> open;
    for (int i = 0; i < MDIChildCount(); ++i) {
        open.emplace_back(MDIChildren(i));
    }
    for (const QPointer<TForm>& window : open) {
        if (!window) {
            continue;
        }
        if (silently) {
            SendMessage(window.data(), host::WM_CHILD_SILENT, 0, 0);
        }
        window->Close();
        // A closed window frees itself once the close has been handled.
        QCoreApplication::processEvents();
        if (window && window->Visible()) {
            return false;
        }
    }
    return MDIChildCount() == 0;
}

// ---- Commands --------------------------------------------------------------------------------

void TDeskMainForm::ShowNote(const QString& text) {
    statusBar_.ShowNote(text);
}

void TDeskMainForm::ShowModuleNote(const QString& text) {
    ShowNote(text);
    if (auto* app = dynamic_cast<TDeskApplication*>(Application)) {
        app->Note(text.toStdString());
    }
}

QString TDeskMainForm::Note() const {
    return statusBar_.Note();
}

// ---- The active grid: query note, export, print, copy, chart ---------------------------------

TDBGridEh* TDeskMainForm::GridOf(TForm* window) const {
    if (searchGrid_ && ownsDeep(window, searchGrid_.data())) {
        return searchGrid_.data();
    }
    return window->findChild<TDBGridEh*>();
}

TDBGridEh* TDeskMainForm::ActiveGrid() const {
    TForm* window = ActiveMDIChild();
    return window ? GridOf(window) : nullptr;
}

void TDeskMainForm::RunQueryCommand() {
    TForm* window = ActiveMDIChild();
    if (!window) {
        ShowNote(u("没有打开的窗口"));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    const desk::TCommandOutcome outcome = desk::RunQuery(window);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!outcome.Done) {
        ShowNote(QString::fromStdString(outcome.Note));
        return;
    }
    // A query the window refused (a bad period, say) leaves its dataset closed: it has said why.
    // The rows are those of the grid, which need not show the main dataset (the volume report's
    // main dataset holds the pair sums the table is built from).
    TDBGridEh* grid = ActiveGrid();
    TDataSet* shown = grid && grid->DataSet() ? grid->DataSet()
                                              : static_cast<TDataSet*>(desk::MainDataSetOf(window));
    if (shown && shown->Active()) {
        ShowNote(desk::QueryNote(shown->RecordCount(), seconds));
    }
    RefreshChart();
}

TForm* TDeskMainForm::WindowOf(TDBGridEh* grid) const {
    for (TForm* window : ModuleWindows()) {
        if (ownsDeep(window, grid)) {
            return window;
        }
    }
    return ActiveMDIChild();
}

void TDeskMainForm::ExportActiveGrid(TExportKind kind, TDBGridEh* grid) {
    grid = grid ? grid : ActiveGrid();
    TForm* window = grid ? WindowOf(grid) : nullptr;
    if (!grid || !window) {
        ShowNote(u("当前窗口没有可导出的表格"));
        return;
    }
    const struct {
        const char* Title;
        const char* Filter;
        const char* Suffix;
    } kinds[] = {{"导出 Excel", "Excel 工作簿 (*.xlsx)", ".xlsx"},
                 {"导出 CSV", "CSV 文件 (*.csv)", ".csv"},
                 {"导出 PDF", "PDF 文件 (*.pdf)", ".pdf"}};
    const auto& k = kinds[static_cast<int>(kind)];
    // The folder of the last export, as a spreadsheet program offers it again.
    QSettings settings("velmora", "desk");
    const QString folder = settings.value("export/folder").toString();
    const QDir start = !folder.isEmpty() && QDir(folder).exists() ? QDir(folder) : QDir::home();
    const QString suggested =
        start.filePath(gbk::toQString(window->Caption()) + QString::fromLatin1(k.Suffix));
    QString path = QFileDialog::getSaveFileName(Widget(), u(k.Title), suggested, u(k.Filter));
    if (path.isEmpty()) {
        return;
    }
    settings.setValue("export/folder", QFileInfo(path).absolutePath());
    if (!path.endsWith(QString::fromLatin1(k.Suffix), Qt::CaseInsensitive)) {
        path += QString::fromLatin1(k.Suffix);
    }
    switch (kind) {
    case TExportKind::Xlsx:
        WriteGridXlsx(ReadWindowSheet(window, grid), path);
        break;
    case TExportKind::Pdf:
        WriteGridPdf(ReadWindowSheet(window, grid), PrintSettingsOf(window, grid), path);
        break;
    case TExportKind::Csv: {
        std::ofstream out(path.toLocal8Bit().constData(), std::ios::binary | std::ios::trunc);
        if (out) {
            WriteGridCsv(grid, out);
            out.close();
        }
        if (!out) {
            throw Exception(
                gbk::fromQString(u("无法写入 %1：请检查文件夹是否存在、是否可写。").arg(path)));
        }
        break;
    }
    }
    ShowNote(u("已导出到 %1").arg(QDir::toNativeSeparators(path)));
}

void TDeskMainForm::PrintActiveGrid(bool preview, TDBGridEh* grid) {
    grid = grid ? grid : ActiveGrid();
    TForm* window = grid ? WindowOf(grid) : nullptr;
    if (!grid || !window) {
        ShowNote(u("当前窗口没有可打印的表格"));
        return;
    }
    const TGridSheet sheet = ReadWindowSheet(window, grid);
    const TGridPrintSettings settings = PrintSettingsOf(window, grid);
    if (preview) {
        ShowPrintPreview(sheet, settings, Widget());
    } else {
        PrintWithDialog(sheet, settings, Widget());
    }
}

void TDeskMainForm::CopyActiveGrid(TDBGridEh* grid) {
    grid = grid ? grid : ActiveGrid();
    if (!grid) {
        ShowNote(u("当前窗口没有表格可复制"));
        return;
    }
    const int rows = static_cast<int>(RowsToCopy(grid).size());
    if (!CopyGrid(grid)) {
        ShowNote(u("表格中没有记录可复制"));
        return;
    }
    ShowNote(u("已复制 %1 行").arg(rows));
}

void TDeskMainForm::SelectAllOfActiveGrid(TDBGridEh* grid) {
    if ((grid = grid ? grid : ActiveGrid())) {
        SelectAllRows(grid);
    }
}

QMenu* TDeskMainForm::GridMenu(TDBGridEh* grid) {
    auto* menu = new QMenu(grid->Widget());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TDBGridEh> target(grid);
    const auto add = [&](const char* text, std::function<void(TDBGridEh*)> run) {
        addEntry(menu, u(text), [target, run = std::move(run)] {
            if (target) {
                run(target.data());
            }
        });
    };
    add("复制", [this](TDBGridEh* g) { CopyActiveGrid(g); });
    add("全选", [this](TDBGridEh* g) { SelectAllOfActiveGrid(g); });
    menu->addSeparator();
    add("导出 Excel…", [this](TDBGridEh* g) { ExportActiveGrid(TExportKind::Xlsx, g); });
    add("导出 CSV…", [this](TDBGridEh* g) { ExportActiveGrid(TExportKind::Csv, g); });
    add("打印预览", [this](TDBGridEh* g) { PrintActiveGrid(true, g); });
    return menu;
}

QString TDeskMainForm::GroupSite(const QString& code) {
    return chart_.GroupSite(code);
}

void TDeskMainForm::ShowChart(bool on) {
    EnsureChrome();
    chart_.SetVisible(on);
    if (chartAction_->isChecked() != on) {
        chartAction_->setChecked(on);
    }
    RefreshChart();
}

void TDeskMainForm::RefreshChart() {
    chart_.Refresh(ActiveMDIChild(), ActiveGrid());
}

void TDeskMainForm::RunCommand(desk::TCommandOutcome (*command)(QObject* window)) {
    TForm* window = ActiveMDIChild();
    if (!window) {
        ShowNote(u("没有打开的窗口"));
        return;
    }
    const desk::TCommandOutcome outcome = command(window);
    if (!outcome.Note.empty()) {
        ShowNote(QString::fromStdString(outcome.Note));
    }
}

QAction* TDeskMainForm::AddCommand(QMenu* menu, const QString& text, const QKeySequence& key,
                                   desk::TCommandOutcome (*command)(QObject* window)) {
    QAction* action = addEntry(
        menu, text, [this, command] { RunCommand(command); }, key);
    action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove('&'),
                                                     key.toString(QKeySequence::NativeText)));
    return action;
}

QLineEdit* TDeskMainForm::SearchBox() const {
    const_cast<TDeskMainForm*>(this)->EnsureChrome();
    return searchBox_;
}

QMenu* TDeskMainForm::WindowMenu() const {
    const_cast<TDeskMainForm*>(this)->EnsureChrome();
    return windowMenu_;
}

TReportChartPanel* TDeskMainForm::ChartPanel() const {
    const_cast<TDeskMainForm*>(this)->EnsureChrome();
    return chart_.Panel();
}

QAction* TDeskMainForm::ChartAction() const {
    const_cast<TDeskMainForm*>(this)->EnsureChrome();
    return chartAction_;
}

void TDeskMainForm::EnsureChrome() {
    if (chromeBuilt_) {
        return;
    }
    chromeBuilt_ = true;
    BuildMenus();
    statusBar_.Build(this, gbk::toQString(session_.Site.Gbk()),
                     QString::fromStdString(session_.DatabaseName));
    chart_.Build(this);
    gridMenuFilter_ = std::make_unique<TGridMenuFilter>(this);
    QCoreApplication::instance()->installEventFilter(gridMenuFilter_.get());
    RefreshWindowMenu();
    searchBox_->setEnabled(searchGrid_ != nullptr);
    AlignControls();
}

void TDeskMainForm::BuildMenus() {
    const auto [top, topLayout] = NewEdgePanel(this, alTop);
    auto* menuBar = new QMenuBar(top->Widget());
    auto* toolBar = new QToolBar(top->Widget());
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(16, 16));
    topLayout->addWidget(menuBar);
    topLayout->addWidget(toolBar);

    QMenu* fileMenu = menuBar->addMenu(u("文件(&F)"));
    const auto fileCommand = [&](const char* text, const char* icon, QStyle::StandardPixmap std,
                                 std::function<void()> run) {
        QAction* action = addEntry(fileMenu, u(text), std::move(run));
        action->setIcon(ThemeIcon(icon, std));
        return action;
    };
    QAction* exportXlsx =
        fileCommand("导出 Excel(&E)…", "x-office-spreadsheet", QStyle::SP_DialogSaveButton,
                    [this] { ExportActiveGrid(TExportKind::Xlsx); });
    fileCommand("导出 CSV(&V)…", "text-csv", QStyle::SP_FileIcon,
                [this] { ExportActiveGrid(TExportKind::Csv); });
    fileMenu->addSeparator();
    QAction* preview =
        fileCommand("打印预览(&R)", "document-print-preview", QStyle::SP_FileDialogContentsView,
                    [this] { PrintActiveGrid(true); });
    QAction* print = fileCommand("打印(&P)…", "document-print", QStyle::SP_DialogOkButton,
                                 [this] { PrintActiveGrid(false); });
    print->setShortcut(QKeySequence(QKeySequence::Print));
    fileCommand("导出 PDF(&D)…", "application-pdf", QStyle::SP_FileIcon,
                [this] { ExportActiveGrid(TExportKind::Pdf); });
    fileMenu->addSeparator();
    addEntry(fileMenu, u("退出(&X)"), [this] { Close(); });

    QMenu* moduleMenu = menuBar->addMenu(u("业务(&B)"));
    for (const desk::TModuleWindow& entry : desk::kModuleWindows) {
        if (std::string(entry.ExecName).rfind("frm_BasicBoot", 0) == 0) {
            moduleMenu->addSeparator();
        }
        const TModuleText name = TModuleText::FromUtf8(entry.ExecName);
        addEntry(moduleMenu, u(entry.MenuText), [this, name] {
            if (OnOpenWindow) {
                OnOpenWindow(name);
            }
        });
    }

    QMenu* editMenu = menuBar->addMenu(u("编辑(&E)"));
    const std::vector<QAction*> rowActions = {
        AddCommand(editMenu, u("新增(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N), desk::NewRow),
        AddCommand(editMenu, u("修改(&M)"), QKeySequence(Qt::Key_F2), desk::EditRow),
        AddCommand(editMenu, u("删除(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                   desk::DeleteRow),
        AddCommand(editMenu, u("取消(&C)"), QKeySequence(Qt::Key_Escape), desk::CancelRow),
        AddCommand(editMenu, u("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), desk::SaveRows),
    };
    editMenu->addSeparator();
    QAction* query = addEntry(
        editMenu, u("查询(&Q)"), [this] { RunQueryCommand(); }, Qt::Key_F5);
    query->setToolTip(u("查询 (F5)"));
    editMenu->addSeparator();
    addEntry(
        editMenu, u("复制(&Y)"), [this] { CopyActiveGrid(); }, QKeySequence::Copy);
    addEntry(
        editMenu, u("全选(&A)"), [this] { SelectAllOfActiveGrid(); }, QKeySequence::SelectAll);
    addEntry(
        editMenu, u("查找(&F)"),
        [this] {
            if (searchBox_->isEnabled()) {
                searchBox_->setFocus();
                searchBox_->selectAll();
            }
        },
        Qt::CTRL | Qt::Key_F);
    editMenu->addSeparator();
    desk::AddGroupHistoryCommand(editMenu, *this);

    windowMenu_ = menuBar->addMenu(u("窗口(&W)"));
    addEntry(windowMenu_, u("层叠(&C)"), [this] { MdiArea()->cascadeSubWindows(); });
    addEntry(windowMenu_, u("平铺(&T)"), [this] { MdiArea()->tileSubWindows(); });
    addEntry(
        windowMenu_, u("关闭(&L)"),
        [this] {
            if (TForm* window = ActiveMDIChild()) {
                window->Close();
            }
        },
        Qt::CTRL | Qt::Key_F4);
    addEntry(windowMenu_, u("全部关闭(&A)"), [this] { CloseModuleWindows(false); });
    windowMenu_->addSeparator();
    QObject::connect(windowMenu_, &QMenu::aboutToShow, windowMenu_,
                     [this] { RefreshWindowMenu(); });

    const std::pair<const char*, QStyle::StandardPixmap> rowIcons[] = {
        {"document-new", QStyle::SP_FileIcon},
        {"document-edit", QStyle::SP_FileDialogDetailedView},
        {"edit-delete", QStyle::SP_TrashIcon},
        {"edit-undo", QStyle::SP_DialogCancelButton},
        {"document-save", QStyle::SP_DialogSaveButton},
    };
    for (std::size_t i = 0; i < rowActions.size(); ++i) {
        rowActions[i]->setIcon(ThemeIcon(rowIcons[i].first, rowIcons[i].second));
        toolBar->addAction(rowActions[i]);
    }
    toolBar->addSeparator();
    query->setIcon(ThemeIcon("view-refresh", QStyle::SP_BrowserReload));
    toolBar->addAction(query);
    toolBar->addSeparator();
    toolBar->addAction(exportXlsx);
    toolBar->addAction(preview);
    chartAction_ = toolBar->addAction(
        ThemeIcon("x-office-presentation", QStyle::SP_FileDialogInfoView), u("图表"));
    chartAction_->setCheckable(true);
    chartAction_->setToolTip(u("在表格旁显示图表"));
    QObject::connect(chartAction_, &QAction::toggled, chartAction_,
                     [this](bool on) { RunGuarded([&] { ShowChart(on); }); });
    toolBar->addSeparator();
    toolBar->addWidget(new QLabel(u(" 查找 "), toolBar));
    searchBox_ = new QLineEdit(toolBar);
    searchBox_->setPlaceholderText(u("在当前表格中查找"));
    searchBox_->setClearButtonEnabled(true);
    searchBox_->setFixedWidth(240);
    searchBox_->setEnabled(false);
    toolBar->addWidget(searchBox_);
    QObject::connect(searchBox_, &QLineEdit::textEdited, searchBox_,
                     [this](const QString& text) { RunGuarded([&] { Search(text, false); }); });
    QObject::connect(searchBox_, &QLineEdit::returnPressed, searchBox_,
                     [this] { RunGuarded([this] { Search(searchBox_->text(), true); }); });
    // Shown by hand: built once the window is shown, they would stay hidden children.
    menuBar->show();
    toolBar->show();
    top->SetHeight(topLayout->sizeHint().height());
}
