/*
 * Checks component ownership with a subclass that logs notifications in its own list and, on
 * destruction, its name in a vector shared by the probes. Constructing a probe with an owner
 * registers it there and tells the owner; deleting it takes it out again and tells the owner while
 * the name is still readable. The vector must outlive the probes, because their destructors append
 * to it.
 */
#include "platform/rtl/Component.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what it is told and, when freed, in which order its owned components went.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::vector<std::string>* freed) : TComponent(owner), freed_(freed) {}
    ~Probe() override {
        if (freed_) {
            // Name() still works here because the base part is destroyed only after this body has
            // run.
            freed_->push_back(Name());
        }
    }
    void Notification(TComponent* component, bool inserted) override {
        told.push_back((inserted ? "+" : "-") + component->Name());
    }
    std::vector<std::string> told;

private:
    std::vector<std::string>* freed_;
};

TEST(TComponent, OwnsFindsAndFreesItsComponents) {
    std::vector<std::string> freed;
    auto* owner = new Probe(nullptr, &freed);
    owner->SetName("frm_Owner");
    auto* first = new Probe(owner, &freed);
    first->SetName("cdsData");
    auto* second = new Probe(owner, &freed);
    second->SetName("btnQuery");

    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(1), second);
    EXPECT_EQ(second->Owner(), owner);
    EXPECT_EQ(second->parent(), owner);
    EXPECT_EQ(owner->FindComponent("CDSDATA"), first);
    EXPECT_EQ(owner->FindComponent("missing"), nullptr);
    EXPECT_EQ(owner->FindComponent(""), nullptr);
    EXPECT_THROW(owner->Components(2), Exception);
    EXPECT_EQ(owner->told, (std::vector<std::string>{"+", "+"})); // named after creation

    // Deleting an owned component directly must also take it off the owner's list, or deleting the
    // owner below would free it a second time.
    delete first;
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->told.back(), "-cdsData");

    auto* third = new Probe(owner, &freed);
    third->SetName("edtCode");
    // Drops the "cdsData" entry left by the deletion above, so only what the owner's deletion
    // frees is compared.
    freed.clear();
    delete owner; // its own destructor first, then its components, newest first
    EXPECT_EQ(freed, (std::vector<std::string>{"frm_Owner", "edtCode", "btnQuery"}));
}

} // namespace
