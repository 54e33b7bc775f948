#pragma once
// Property storage: a form's listed published properties kept in a store between runs. The
// storage of an active component restores them after the form's creation and saves them before
// the form goes.
#include "platform/rtl/Classes.h"
#include "platform/rtl/Component.h"

#include <QPointer>
#include <string>

// Where stored properties go; one section per storage, one key per property.
class TPropStorageManEh : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const = 0;
    virtual bool ValueExists(const std::string& section, const std::string& key) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
};

class TIniPropStorageManEh : public TPropStorageManEh {
    Q_OBJECT
public:
    explicit TIniPropStorageManEh(TComponent* owner = nullptr) : TPropStorageManEh(owner) {}

    std::string IniFileName;

    // An Exception names the missing file name before any read or write.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const override;
    bool ValueExists(const std::string& section, const std::string& key) const override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override;
};

class TPropStorageEh : public TComponent {
    Q_OBJECT
public:
    explicit TPropStorageEh(TComponent* owner = nullptr) : TComponent(owner) {}

    bool Active = false;
    // Watched: a manager freed first (at unload) leaves the storage without one.
    QPointer<TPropStorageManEh> StorageManager;
    // Entries "Property" (of the owner) or "Component.Property" (of an owned component).
    TStringList StoredProps;
    // The section; the owner's name when empty.
    std::string Section;

    // Both do nothing while inactive or without a storage manager, or with no properties listed.
    void SaveProperties();
    void LoadProperties();

private:
    std::string SectionName() const;
    QObject* Target(const std::string& entry, std::string& property) const;
};
