#include "platform/ui/PropStorageEh.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/ui/TypInfo.h"

#include <QMetaProperty>
#include <QVariant>

namespace {
void requireFile(const std::string& name) {
    if (name.empty()) {
        throw Exception("The property storage has no INI file name");
    }
}

QMetaProperty findProperty(const QObject* object, const std::string& name) {
    const QMetaObject* meta = object->metaObject();
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(wanted, Qt::CaseInsensitive) == 0) {
            return p;
        }
    }
    throw EPropertyError("Property \"" + name + "\" does not exist in " + meta->className());
}
} // namespace

std::string TIniPropStorageManEh::ReadString(const std::string& section, const std::string& key,
                                             const std::string& defaultValue) const {
    requireFile(IniFileName);
    return TIniFile(IniFileName).ReadString(section, key, defaultValue);
}

bool TIniPropStorageManEh::ValueExists(const std::string& section, const std::string& key) const {
    requireFile(IniFileName);
    return TIniFile(IniFileName).ValueExists(section, key);
}

void TIniPropStorageManEh::WriteString(const std::string& section, const std::string& key,
                                       const std::string& value) {
    requireFile(IniFileName);
    TIniFile(IniFileName).WriteString(section, key, value);
}

std::string TPropStorageEh::SectionName() const {
    if (!Section.empty()) {
        return Section;
    }
    return Owner() ? Owner()->Name() : Name();
}

QObject* TPropStorageEh::Target(const std::string& entry, std::string& prop) const {
    const auto dot = entry.rfind('.');
    if (dot == std::string::npos) {
        prop = entry;
        return Owner();
    }
    prop = entry.substr(dot + 1);
    TComponent* owner = Owner();
    TComponent* c = owner ? owner->FindComponent(entry.substr(0, dot)) : nullptr;
    if (!c) {
        throw Exception("Component \"" + entry.substr(0, dot) + "\" of the stored property \"" +
                        entry + "\" does not exist");
    }
    return c;
}

void TPropStorageEh::SaveProperties() {
    if (!Active || !StorageManager) {
        return;
    }
    for (const std::string& entry : StoredProps) {
        std::string name;
        QObject* target = Target(entry, name);
        if (!target) {
            continue;
        }
        const QVariant value = findProperty(target, name).read(target);
        StorageManager->WriteString(SectionName(), entry, gbk::fromQString(value.toString()));
    }
}

void TPropStorageEh::LoadProperties() {
    if (!Active || !StorageManager) {
        return;
    }
    for (const std::string& entry : StoredProps) {
        if (!StorageManager->ValueExists(SectionName(), entry)) {
            continue;
        }
        std::string name;
        QObject* target = Target(entry, name);
        if (!target) {
            continue;
        }
        const QMetaProperty p = findProperty(target, name);
        QVariant value(gbk::toQString(StorageManager->ReadString(SectionName(), entry, "")));
        if (!value.convert(p.metaType()) || !p.write(target, value)) {
            throw EPropertyError("Stored value of \"" + entry + "\" does not suit the property");
        }
    }
}
