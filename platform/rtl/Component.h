#pragma once
// TComponent: a QObject whose QObject parent is its Owner and whose objectName is its Name.
// It lives in the run-time library because datasets and data modules are components too, and
// every layer above owns components.
#include <QObject>
#include <string>
#include <vector>

class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(TComponent* owner = nullptr);
    // Frees the owned components, newest first, before the QObject part goes.
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    std::string Name() const;              // GBK (names are ASCII identifiers in practice)
    void SetName(const std::string& name); // also the objectName

    int Tag = 0;

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const; // creation order; Exception on a bad index
    // The owned component of that name, ASCII letters compared without regard to case; nullptr.
    TComponent* FindComponent(const std::string& name) const;

    // Hook for the subclass that must know when an owned component goes (forms drop references).
    virtual void Notification(TComponent* component, bool inserted) {
        (void)component, (void)inserted;
    }

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};

// A component of the class, owned by owner and named: what every factory of components begins
// with.
template <class TKind> TKind* NewComponent(TComponent* owner, const char* name) {
    auto* component = new TKind(owner);
    component->SetName(name);
    return component;
}

// Visits every component the owner owns, depth first (a component before those it owns), until
// visit returns true; true when it did.
template <class Visit> bool WalkOwnedComponents(const TComponent* owner, const Visit& visit) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* c = owner->Components(i);
        if (visit(c) || WalkOwnedComponents(c, visit)) {
            return true;
        }
    }
    return false;
}
