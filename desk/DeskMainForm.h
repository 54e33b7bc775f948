#pragma once
// The desk's main window: the MDI frame in which the module's windows open, and the host side of
// the module's contract. It publishes the host's globals as properties (the lists of datasets,
// values and trees, the tree wanted next, the server's clock) and ResetSearch, which points the
// search box at the active window's grid; it hears the windows' notifications (the window menu
// follows them) and offers the row commands, the save and the query on the active window.
#include "desk/DeskChart.h"
#include "desk/DeskStatusBar.h"
#include "desk/RowCommands.h"
#include "platform/data/Connection.h"
#include "platform/rtl/Classes.h"
#include "platform/text/ModuleText.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class TClientDataSetEx;
class TDBGridEh;
class TEdit;
class TfcTreeView;
class TQueryProgress;
class TReportChartPanel;
class QMdiSubWindow;

namespace desk {
// What the status bar says after a query: "17 行，0.03 秒", or that nothing matched.
QString QueryNote(int rows, double seconds);
} // namespace desk

struct TDeskSession {
    std::shared_ptr<IConnection> Connection;
    std::shared_ptr<IConnection> ReportDatabase; // the report windows' own server, else null
    std::int32_t ConnectionValue = 1;            // what the module's datasets are bound to
    TModuleText Site;
    std::string DatabaseName;         // UTF-8, for the status bar
    std::optional<double> ServerTime; // reported instead of the server's clock
};

class TDeskMainForm : public TForm {
    Q_OBJECT
    Q_PROPERTY(qint64 GlobalCdsAddr READ GlobalCdsAddr)
    Q_PROPERTY(qint64 GlobalValueAddr READ GlobalValueAddr)
    Q_PROPERTY(QString GlobalTree READ GlobalTree WRITE SetGlobalTree)
    Q_PROPERTY(qint64 GlobalTreeAddr READ GlobalTreeAddr)
    Q_PROPERTY(double ServerDateTime READ ServerDateTime)
public:
    TDeskMainForm(TComponent* owner, TDeskSession session);
    ~TDeskMainForm() override;

    // A statement of the session that runs long shows the progress window with 取消 (not in
    // batch runs, where nobody could answer it).
    void WatchQueries();
    TQueryProgress* QueryProgress() const { return progress_.get(); }

    // Reads the host datasets and the server's clock; an Exception when the database fails.
    // Runs before the module is loaded, as the module reads the globals while loading.
    void Publish();

    // The grid the search box works on; nullptr disables the box.
    Q_INVOKABLE void ResetSearch(QObject* grid);
    // The module windows' notifications.
    void Dispatch(TMessage& message) override;

    // What a menu entry of the module does: exec with that name (window name and suffix).
    std::function<void(const TModuleText& execName)> OnOpenWindow;

    const TDeskSession& Session() const { return session_; }
    // One of the host's datasets by its name in contracts/Host.h; nullptr.
    TClientDataSetEx* HostDataSet(const char* name) const;
    TfcTreeView* SiteTree() const { return siteTree_; } // nullptr until wanted
    // Builds the menus, the toolbar with the search box and the status bar, once: as the window
    // is first shown with its updates on (so not in a batch run until it draws the window), or
    // when one of them is first wanted.
    void EnsureChrome();
    QLineEdit* SearchBox() const;
    QMenu* WindowMenu() const;

    // The module windows in the order they told of their creation, and the one last activated.
    std::vector<TForm*> ModuleWindows() const;
    TForm* LastActivated() const { return lastActivated_.data(); }

    // Closes every module window (silently: without their questions, after WM_CHILD_SILENT);
    // false when one stays open because its user kept it.
    bool CloseModuleWindows(bool silently);

    // A command on the active window; what it could not do goes to the status bar.
    void RunCommand(desk::TCommandOutcome (*command)(QObject* window));
    // Searches the grid for the text from its current row (next: from the row after it).
    bool Search(const QString& text, bool next);
    void ShowNote(const QString& text);
    // Published (host::kShowNote): a note of the module; a batch run writes it to its log too,
    // where nobody reads the status bar.
    Q_INVOKABLE void ShowModuleNote(const QString& text);
    QString Note() const;

    // The grid of the window: the one it handed to the search, else its first; nullptr.
    TDBGridEh* GridOf(TForm* window) const;
    TDBGridEh* ActiveGrid() const; // of the active window

    // Runs the active window's query, then tells the rows and the time, and redraws the chart.
    void RunQueryCommand();
    // The grid of the active window (or the grid given) to a file the user picks; the print
    // preview and the print.
    enum class TExportKind { Xlsx, Csv, Pdf };
    void ExportActiveGrid(TExportKind kind, TDBGridEh* grid = nullptr);
    void PrintActiveGrid(bool preview, TDBGridEh* grid = nullptr);
    // Copies the selected rows (or the current row) of the active grid; Ctrl+A selects all.
    void CopyActiveGrid(TDBGridEh* grid = nullptr);
    void SelectAllOfActiveGrid(TDBGridEh* grid = nullptr);
    // The menu a right click on a grid opens: 复制, 全选, 导出 Excel…, 导出 CSV…, 打印预览.
    QMenu* GridMenu(TDBGridEh* grid);
    // The site of a group by its code, for the chart's labels; "" when unknown.
    QString GroupSite(const QString& code);
    // The chart panel beside the windows, shown by the 图表 button.
    void ShowChart(bool on);
    void RefreshChart();
    TReportChartPanel* ChartPanel() const;
    QAction* ChartAction() const;

private:
    qint64 GlobalCdsAddr() const { return reinterpret_cast<qint64>(&dataSets_); }
    qint64 GlobalValueAddr() const { return reinterpret_cast<qint64>(&values_); }
    qint64 GlobalTreeAddr() const { return reinterpret_cast<qint64>(&trees_); }
    QString GlobalTree() const { return globalTree_; }
    void SetGlobalTree(const QString& name);
    double ServerDateTime() const;

    void BuildMenus();
    // The module window that holds the grid (the active one when none does).
    TForm* WindowOf(TDBGridEh* grid) const;
    void RefreshWindowMenu();
    TClientDataSetEx* AddHostDataSet(const char* name, const TModuleText& sql);
    void BuildSiteTree();
    QAction* AddCommand(QMenu* menu, const QString& text, const QKeySequence& key,
                        desk::TCommandOutcome (*command)(QObject* window));

    TDeskSession session_;
    TList dataSets_;
    TList values_;
    TList trees_;
    QString globalTree_;
    TControl* siteValue_ = nullptr;
    TfcTreeView* siteTree_ = nullptr;
    double clockOffset_ = 0; // server minus local clock, in days

    std::vector<QPointer<TForm>> windows_;
    QPointer<TForm> lastActivated_;
    QPointer<TDBGridEh> searchGrid_;

    bool chromeBuilt_ = false;
    QMenu* windowMenu_ = nullptr;
    QLineEdit* searchBox_ = nullptr;
    TDeskStatusBar statusBar_;
    TDeskChart chart_;
    QAction* chartAction_ = nullptr;
    std::vector<QAction*> windowActions_;
    std::unique_ptr<QObject> gridMenuFilter_;
    bool keepMaximised_ = false; // the window closing was maximised: so is the next in front
    QPointer<QMdiSubWindow> closingWindow_;
    std::unique_ptr<TQueryProgress> progress_;
    std::unique_ptr<TQueryProgress> reportProgress_; // for the report database
};
