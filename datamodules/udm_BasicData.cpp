#include "datamodules/udm_BasicData.h"

#include "contracts/SocketConnection.h"
#include "datamodules/ModuleSettings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"

#include <QtGlobal>

Tdm_BasicData* dm_BasicData = nullptr;

namespace {

// The login of the application server is a setting of the deployment: the user from the
// environment or the settings file, the password from the environment only, so that it is never
// kept in a file in the clear.
void applyDeploymentLogin(TSocketConnectionEx& connection) {
    const QString user = qEnvironmentVariable("VELMORA_SERVER_USER");
    connection.LoginUser = !user.isEmpty()
                               ? gbk::fromQString(user)
                               : TIniFile(SettingsFileName()).ReadString("Server", "LoginUser", "");
    connection.SetLoginPassword(gbk::fromQString(qEnvironmentVariable("VELMORA_SERVER_PASSWORD")));
}

} // namespace

Tdm_BasicData::Tdm_BasicData(TComponent* owner)
    : TDataModule(owner), temp(new TSocketConnectionEx(this)),
      comm(NewComponent<TClientDataSetEx>(this, "comm")),
      comm1(NewComponent<TClientDataSetEx>(this, "comm1")),
      comm2(NewComponent<TClientDataSetEx>(this, "comm2")) {
    SetName("dm_BasicData");
    temp->SetName("temp");
    temp->ServerGUID = "{BC5C4BED-0B86-46A0-ACD7-B03EAF3608BE}";
    temp->ServerName = "ScktSrvr.Pooler8866";
    temp->Port = 8866;
    applyDeploymentLogin(*temp);
}

void Tdm_BasicData::SetHostConnection(std::int32_t value, TWindowUse use) {
    hostConnection_ = value;
    if (use == TWindowUse::Saves) {
        saverSeen_ = true;
    } else if (saverSeen_) {
        return; // a report's connection is its own
    }
    if (value == dataConnection_) {
        return;
    }
    dataConnection_ = value;
    comm->BindConnection(value);
    comm1->BindConnection(value);
    comm2->BindConnection(value);
}
