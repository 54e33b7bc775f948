#include "datamodules/ModuleSettings.h"

#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QDir>

TIniPropStorageManEh* IniStorageManager = nullptr;

std::string SettingsFileName() {
    const QString path = QCoreApplication::applicationDirPath() + "/WindowsIni/Velmora.ini";
    return gbk::fromQString(QDir::toNativeSeparators(path));
}
