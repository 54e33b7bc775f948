/*
 * Works out the settings file's path and, separately, has an unfit file at the shared manager's
 * path set aside and reported, through the main form or a message box.
 */
#include "datamodules/ModuleSettings.h"

#include "contracts/Host.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Application.h"
#include "platform/ui/PropStorageEh.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QStandardPaths>

TIniPropStorageManEh* IniStorageManager = nullptr;

std::string SettingsFileName() {
    // Beside the host's executable; where that cannot be written (a system-wide install), in the
    // user's configuration folder, which the host creates.
    const QString beside = QCoreApplication::applicationDirPath() + "/WindowsIni";
    const QString user =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/WindowsIni";
    // Folders go in and come back as UTF-8; only the finished path becomes GBK.
    const std::string chosen = ChooseSettingsFolder(beside.toStdString(), user.toStdString());
    // With no folder chosen, the path still names the one beside the executable, so it is never
    // empty.
    const QString folder = chosen.empty() ? beside : QString::fromStdString(chosen);
    return gbk::fromQString(QDir::toNativeSeparators(folder + "/Velmora.ini"));
}

void SetAsideUnfitSettingsFile() {
    if (!IniStorageManager || IniStorageManager->IniFileName.empty()) {
        return;
    }
    // Runs before the Application check: without an Application the file is still dealt with and
    // only the note is lost.
    const std::string note = SetAsideUnfitIniFile(IniStorageManager->IniFileName);
    if (note.empty() || !Application) {
        return;
    }
    TForm* main = Application->MainForm();
    const QMetaObject* meta = main ? main->metaObject() : nullptr;
    // The lookup needs the full signature, so this literal must change together with
    // host::kShowNote.
    if (meta && meta->indexOfMethod("ShowModuleNote(QString)") >= 0) {
        QMetaObject::invokeMethod(main, host::kShowNote, Qt::DirectConnection,
                                  Q_ARG(QString, gbk::toQString(note)));
    } else {
        Application->MessageBox(note, gbk::fromUtf8("窗口设置"), MB_OK | MB_ICONWARNING);
    }
}
