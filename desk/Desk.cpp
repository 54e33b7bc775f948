#include "desk/Desk.h"

#include "desk/BatchRunner.h"
#include "desk/DeskAccess.h"
#include "desk/DeskApplication.h"
#include "desk/DeskDatabase.h"
#include "desk/DeskMainForm.h"
#include "desk/HostData.h"
#include "desk/LoginDialog.h"
#include "desk/ModuleLibrary.h"
#include "desk/ModuleWindows.h"
#include "desk/ReportDatabase.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Postgres.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

namespace {

// The value under which the desk registers its connection; the module's datasets are bound to
// it. Any value but 0 (which means "no connection" to the module) would do.
constexpr std::int32_t kConnectionValue = 1;
// The report windows' connection, when a report database is set.
constexpr std::int32_t kReportConnectionValue = 2;

// The report database the option or else the setting names; null for none.
std::shared_ptr<db::Database> openReportDatabase(const TDeskOptions& options) {
    if (!options.ReportDatabaseUrl.empty()) {
        return desk::OpenReportDatabase(options.ReportDatabaseUrl, desk::kReportDbOption);
    }
    if (options.DatabaseUrl.empty()) {
        return nullptr; // the demo database has no standby
    }
    const QString url = QSettings("velmora", "desk").value(desk::kReportDbSetting).toString();
    if (url.trimmed().isEmpty()) {
        return nullptr;
    }
    return desk::OpenReportDatabase(url.trimmed().toStdString(),
                                    std::string("设置 ") + desk::kReportDbSetting);
}

// A path below the home folder as ~/..., the way the user knows it.
std::string homeShortened(const std::string& path) {
    const QString home = QDir::homePath();
    const QString p = QString::fromStdString(path);
    return p.startsWith(home + "/") ? ("~" + p.mid(home.size())).toStdString() : path;
}

// The window that tells of the demo database being made; maximum 0: no end known.
std::unique_ptr<QProgressDialog> demoProgressDialog(const QString& label, int maximum) {
    auto dialog = std::make_unique<QProgressDialog>();
    dialog->setWindowTitle(QString::fromUtf8("Velmora"));
    dialog->setLabelText(label);
    dialog->setCancelButton(nullptr);
    dialog->setRange(0, maximum);
    dialog->setMinimumDuration(0);
    return dialog;
}

std::shared_ptr<db::Database> openDatabase(const TDeskOptions& options, TDeskApplication& app) {
    if (app.Batch()) {
        // Nobody could type it: libpq's own sources or nothing.
        db::SetPasswordPrompt([](const std::string&) { return std::nullopt; });
    } else {
        db::SetPasswordPrompt([](const std::string& url) { return desk::AskPassword(url); });
    }
    if (!options.DatabaseUrl.empty()) {
        return desk::OpenNamedDatabase(options.DatabaseUrl);
    }
    desk::TDemoProgress progress;
    std::unique_ptr<QProgressDialog> dialog;
    if (app.Batch()) {
        progress.Waiting = [&app](const std::string& path) {
            app.Note("velmora-desk：另一个桌面正在创建演示数据库 " + path + "，等它完成");
        };
        progress.Started = [&app](const std::string& path) {
            app.Note("velmora-desk：首次运行，正在创建演示数据库 " + path);
        };
    } else {
        // The lock is waited for without an event loop: the window shows what is happening
        // before the wait begins.
        progress.Waiting = [&dialog](const std::string& path) {
            dialog =
                demoProgressDialog(QString::fromUtf8("另一个桌面正在创建演示数据库，请稍候\n%1")
                                       .arg(QString::fromStdString(path)),
                                   0);
            dialog->show();
            QCoreApplication::processEvents();
        };
        progress.Started = [&dialog](const std::string& path) {
            dialog = demoProgressDialog(QString::fromUtf8("首次运行：正在创建演示数据库\n%1")
                                            .arg(QString::fromStdString(path)),
                                        100);
            dialog->setValue(0);
            QCoreApplication::processEvents();
        };
        progress.Progress = [&dialog](int percent, const TModuleText& note) {
            if (dialog) {
                dialog->setLabelText(QString::fromUtf8("首次运行：正在创建演示数据库\n%1")
                                         .arg(gbk::toQString(note.Gbk())));
                dialog->setValue(percent);
                QCoreApplication::processEvents();
            }
        };
        progress.Finished = [&dialog] { dialog.reset(); };
    }
    return desk::OpenDemoDatabase(desk::DefaultDemoPath(), progress, options.RebuildDemo);
}

// The module keeps its grid layouts in WindowsIni beside the host's executable, or in the user's
// configuration folder when nothing can be written there (a system-wide install), and leaves
// creating the folder to the host. What the user should know of the choice, or empty.
QString prepareSettingsFolder() {
    const QString beside = QCoreApplication::applicationDirPath() + "/WindowsIni";
    const QString user =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/WindowsIni";
    QDir().mkpath(beside);
    if (!ChooseSettingsFolder(beside.toStdString(), "").empty()) {
        return {};
    }
    QDir().mkpath(user);
    if (!ChooseSettingsFolder(user.toStdString(), "").empty()) {
        return QString::fromUtf8("程序文件夹 %1 不可写，表格布局保存在 %2")
            .arg(QDir::toNativeSeparators(beside), QDir::toNativeSeparators(user));
    }
    return QString::fromUtf8("表格布局无法保存：%1 和 %2 都不可写；请为其中一个加上写权限")
        .arg(QDir::toNativeSeparators(beside), QDir::toNativeSeparators(user));
}

// What the database has to tell (a report database lagging, a save found saved after all): to
// the status bar, and to the log, where a batch run writes it.
void tellDatabaseNote(TDeskMainForm* main, TDeskApplication& app, const TModuleText& note) {
    if (main) {
        main->ShowNote(gbk::toQString(note.Gbk()));
    }
    app.Note(note.Utf8());
}

std::vector<desk::TLoginSite> loginSites(IConnection& connection) {
    const TDataPacket rows = connection.Query(desk::LoginSitesSql().Gbk());
    const auto text = [](const TValue& value) {
        return TModuleText(ValueToText(value, TFieldType::ftString));
    };
    std::vector<desk::TLoginSite> sites;
    sites.reserve(rows.Rows.size());
    for (const TRow& row : rows.Rows) {
        sites.push_back({text(row.at(0)), text(row.at(1)), text(row.at(2))});
    }
    return sites;
}

// The site to log in to, or nullopt when the user cancelled the login.
// Only the sites the login role may use (all of them for a role the server does not limit).
std::optional<TModuleText> chooseSite(const TDeskOptions& options, db::Database& database) {
    const std::vector<desk::TLoginSite> all = loginSites(database);
    if (all.empty()) {
        throw Exception(
            gbk::fromUtf8("数据库中没有可登录的网点；请先用 velmora-demo 创建演示数据。"));
    }
    const desk::TDeskAccount account = desk::ReadDeskAccount(database);
    std::vector<TModuleText> names;
    for (const desk::TLoginSite& site : all) {
        names.push_back(site.Name);
    }
    const std::vector<TModuleText> usable = desk::UsableSites(account, names);
    if (!options.Site.empty()) {
        const TModuleText wanted = TModuleText::FromUtf8(options.Site);
        for (const desk::TLoginSite& site : all) {
            if (site.Name == wanted) {
                desk::CheckSiteAllowed(account, site.Name);
                return site.Name;
            }
        }
        throw Exception(
            gbk::fromUtf8("未知的网点“" + options.Site +
                          "”：数据库中没有这个名称的网点（名称须完全一致）；请检查 --site。"));
    }
    // The login dialog offers the usable sites only.
    std::vector<desk::TLoginSite> sites;
    for (const desk::TLoginSite& site : all) {
        if (std::find(usable.begin(), usable.end(), site.Name) != usable.end()) {
            sites.push_back(site);
        }
    }
    QSettings settings("velmora", "desk");
    const QString last = settings.value("login/site").toString();
    std::optional<TModuleText> site = desk::ChooseSite(sites, last);
    if (site) {
        settings.setValue("login/site", gbk::toQString(site->Gbk()));
    }
    return site;
}

} // namespace

int RunDesk(const TDeskOptions& options, TDeskApplication& app) {
    std::shared_ptr<db::Database> database;
    TDeskMainForm* main = nullptr;
    desk::TModuleLibrary module;
    const auto shutDown = [&] {
        // The module's windows go first, the library after them, the main window last.
        if (main) {
            main->CloseModuleWindows(true);
        }
        module.Unload();
        if (main) {
            main->Free();
            main = nullptr;
        }
        ConnectionRegistry::Unregister(kConnectionValue);
        ConnectionRegistry::Unregister(kReportConnectionValue);
    };
    try {
        const QString settingsNote = prepareSettingsFolder();
        database = openDatabase(options, app);
        const std::optional<TModuleText> site = chooseSite(options, *database);
        if (!site) {
            return 0;
        }
        const std::shared_ptr<db::Database> reports = openReportDatabase(options);
        bool reportsApart = false;
        if (reports) {
            // Saves note the primary's WAL position, which the next report waits for.
            auto mark = std::make_shared<desk::TSaveMark>();
            auto primary = std::make_shared<desk::TPrimaryConnection>(database, mark);
            auto routed = std::make_shared<desk::TReportConnection>(reports, primary, mark);
            routed->OnLag = [&app, &main](const TModuleText& note) {
                tellDatabaseNote(main, app, note);
            };
            ConnectionRegistry::Register(kConnectionValue, primary);
            ConnectionRegistry::Register(kReportConnectionValue, routed);
            reportsApart = true;
        } else {
            ConnectionRegistry::Register(kConnectionValue, database);
        }

        TDeskSession session;
        session.Connection = database;
        session.ReportDatabase = reports;
        session.ConnectionValue = kConnectionValue;
        session.Site = *site;
        session.DatabaseName =
            options.DatabaseUrl.empty() ? homeShortened(desk::DefaultDemoPath()) : database->Url();
        session.ServerTime = options.ServerTime;
        main = new TDeskMainForm(&app, session);
        // A save found saved after its connection was lost at the commit is told, not silent.
        database->SetNoticeHook([&app, &main](const std::string& note) {
            tellDatabaseNote(main, app, TModuleText(note));
        });
        app.SetMainForm(main);
        // The module reads the published session as it loads. A batch run does both with its
        // first window of the module, as it loads any library only when it uses it; a desk with
        // a window does both as it starts, so a module that cannot load shows at once.
        bool published = false;
        const auto publish = [&] {
            if (!published) {
                main->Publish();
                published = true;
            }
        };
        const auto loadModule = [&] {
            publish();
            if (!module.Loaded()) {
                module.Load(
                    desk::ModuleSearchDirs(QCoreApplication::applicationDirPath().toStdString()));
            }
        };
        if (!app.Batch()) {
            publish();
        } else {
            // Nobody looks: the window is shown, so its controls count as visible and take the
            // focus, but not painted (no fonts rendered, no icons decoded) unless an action
            // draws it.
            main->Widget()->setUpdatesEnabled(false);
        }
        // A batch run without actions shows nothing: no window is laid out, no text measured.
        if (!app.Batch() || !options.Actions.empty()) {
            main->Show();
        }
        if (!settingsNote.isEmpty()) {
            main->ShowNote(settingsNote); // once, not at every close of a window
            app.Note(settingsNote.toStdString());
        }
        QCoreApplication::processEvents();

        if (!app.Batch()) {
            loadModule();
        }
        const auto open = [&module, &loadModule, reportsApart](const TModuleText& execName) {
            loadModule();
            const bool report = reportsApart && desk::IsReportWindow(execName);
            module.Exec(Application, Screen, report ? kReportConnectionValue : kConnectionValue,
                        execName);
        };
        main->OnOpenWindow = open;

        if (app.Batch()) {
            TBatchRunner runner(app, *main, open);
            runner.SetCsvHeader(options.CsvFieldNames ? TCsvHeader::Fields : TCsvHeader::Titles);
            runner.Run(options.Actions);
            runner.Finish();
        } else {
            main->WatchQueries();
            QApplication::exec();
        }
        shutDown();
    } catch (const std::exception& e) {
        app.HandleException(e);
        try {
            shutDown();
        } catch (const std::exception& again) {
            app.HandleException(again);
        }
        return kExitError;
    }
    if (!app.Batch()) {
        return kExitDone;
    }
    if (app.ErrorCount() > 0) {
        return kExitError;
    }
    return app.WarningCount() > 0 ? kExitRefused : kExitDone;
}
