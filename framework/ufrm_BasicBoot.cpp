/*
 * Adds a property storage to the base window. The constructor leaves it inactive, and FormCreate
 * attaches IniStorageManager after the inherited creation steps, replacing the base class's
 * OnCreate.
 */
#include "framework/ufrm_BasicBoot.h"

#include "datamodules/ModuleSettings.h"
#include "platform/ui/PropStorageEh.h"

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
