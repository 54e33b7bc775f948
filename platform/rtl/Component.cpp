/*
 * Maintains a tree of components in which each one enters its owner's list when built and leaves
 * it when destroyed. The owner is notified both times. Destroying a component first destroys those
 * it owns, and lookups search direct children without descending.
 */
#include "platform/rtl/Component.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : QObject(owner), owner_(owner) {
    if (owner_) {
        owner_->components_.push_back(this);
        owner_->Notification(this, true);
    }
}

TComponent::~TComponent() {
    // Owned components go first, newest first, while this object is still whole enough for their
    // destructors to unregister themselves.
    while (!components_.empty()) {
        // The deleted component's destructor takes it out of components_, which ends the loop; a
        // pop here would lose another one.
        delete components_.back();
    }
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // If the owner is itself in ~TComponent, this reaches the empty base Notification and no
        // subclass override.
        owner_->Notification(this, false);
    }
}

std::string TComponent::Name() const {
    return gbk::fromQString(objectName());
}

void TComponent::SetName(const std::string& name) {
    setObjectName(gbk::toQString(name));
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) {
        throw Exception(gbk::fromUtf8("列表序号超出范围（") + std::to_string(index) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (TComponent* c : components_) {
        if (gbk::equalsIgnoreAsciiCase(c->Name(), name)) {
            return c;
        }
    }
    return nullptr;
}
