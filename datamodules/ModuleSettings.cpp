#include "datamodules/ModuleSettings.h"

#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

TIniPropStorageManEh* IniStorageManager = nullptr;

std::string SettingsFileName() {
    // Beside the host's executable; where that cannot be written (a system-wide install), in the
    // user's configuration folder, which the host creates.
    const QString beside = QCoreApplication::applicationDirPath() + "/WindowsIni";
    const QString user =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/WindowsIni";
    const std::string chosen = ChooseSettingsFolder(beside.toStdString(), user.toStdString());
    const QString folder = chosen.empty() ? beside : QString::fromStdString(chosen);
    return gbk::fromQString(QDir::toNativeSeparators(folder + "/Velmora.ini"));
}
