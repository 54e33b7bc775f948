#include "framework/ufrm_BasicBoot.h"

#include "platform/ui/PropStorageEh.h"
#include "shell/Library.h"
#include "shell/WindowDispatch.h"

namespace {
[[maybe_unused]] const bool registered = RegisterWindowClass<Tfrm_BasicBoot>();
}

Tfrm_BasicBoot::Tfrm_BasicBoot(TComponent* owner)
    : Tfrm_Basic(owner), Prop(new TPropStorageEh(this)) {
    SetName("frm_BasicBoot");
    SetCaption("frm_BasicBoot");
    Prop->SetName("Prop");
    Prop->Active = false;
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

void Tfrm_BasicBoot::FormCreate(TObject* Sender) {
    Tfrm_Basic::FormCreate(Sender);
    Prop->StorageManager = IniStorageManager;
}
