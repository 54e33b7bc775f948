#pragma once
// Tfrm_BasicBoot: the base form with a property storage attached to the module's settings file.
// Every window of the module derives from it; "frm_BasicBoot" opens a bare one.
#include "framework/ufrm_Basic.h"

class TPropStorageEh;

class Tfrm_BasicBoot : public Tfrm_Basic {
    Q_OBJECT
public:
    explicit Tfrm_BasicBoot(TComponent* owner = nullptr);

    TPropStorageEh* Prop; // inactive, no properties listed

    void FormCreate(TObject* Sender);
};
