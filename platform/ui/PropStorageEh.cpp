/*
 * Saves the listed properties of an owner and its components as text and reads them back. Both
 * directions walk StoredProps, let Target split each entry into an object and a property name, and
 * look that name up in Qt's meta-object with findProperty. Values then pass through the storage
 * manager, whose INI version makes a new TIniFile for a single access. The key is the whole entry
 * and the section comes from SectionName, so renaming either leaves earlier saved values unread.
 */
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
        throw Exception(gbk::fromUtf8(
            "窗口设置无法读写：没有指定保存设置的 INI 文件。请把这条信息告诉管理员。"));
    }
}

// Matches without regard to case, so the entry "width" finds a property "Width". An unknown name
// throws instead of being skipped.
QMetaProperty findProperty(const QObject* object, const std::string& name) {
    const QMetaObject* meta = object->metaObject();
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(wanted, Qt::CaseInsensitive) == 0) {
            return p;
        }
    }
    throw EPropertyError(gbk::fromUtf8("窗口设置无法读写：") + meta->className() +
                         gbk::fromUtf8(" 没有属性“") + name +
                         gbk::fromUtf8("”。请把这条信息告诉管理员。"));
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
    // The last dot separates the property: "Panel1.Edit1.Text" asks the owner for component
    // "Panel1.Edit1" and yields property "Text".
    const auto dot = entry.rfind('.');
    if (dot == std::string::npos) {
        prop = entry;
        return Owner();
    }
    prop = entry.substr(dot + 1);
    TComponent* owner = Owner();
    TComponent* c = owner ? owner->FindComponent(entry.substr(0, dot)) : nullptr;
    if (!c) {
        throw Exception(gbk::fromUtf8("窗口设置无法读写：设置项“") + entry +
                        gbk::fromUtf8("”所属的控件“") + entry.substr(0, dot) +
                        gbk::fromUtf8("”不存在。请把这条信息告诉管理员。"));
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
        // Null only for an entry without a dot when the storage has no owner.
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
        // A property that was never saved keeps its present value, as on a first run.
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
        // convert changes the value in place to the property's own type. A failure ends the loop,
        // with the earlier entries already applied.
        if (!value.convert(p.metaType()) || !p.write(target, value)) {
            throw EPropertyError(
                gbk::fromUtf8("窗口设置无法读取：保存的设置项“") + entry +
                gbk::fromUtf8("”的值不合适。删除设置文件中的这一项后重新打开窗口即可。"));
        }
    }
}
