#pragma once
// TSocketConnectionEx: the design-time connection of the remote dataset service. The module
// never opens it: at run time its datasets go over the host's connection (BindConnection), so it
// only carries the settings that name the application server. The login user and password are
// settings of the deployment; the password is kept out of every text form of the object.
#include "platform/rtl/Component.h"

#include <string>

class TSocketConnectionEx : public TComponent {
public:
    explicit TSocketConnectionEx(TComponent* owner = nullptr) : TComponent(owner) {}

    std::string ServerGUID;
    std::string ServerName;
    int Port = 211;
    std::string LoginUser;

    void SetLoginPassword(std::string password) { loginPassword_ = std::move(password); }
    bool HasLoginPassword() const { return !loginPassword_.empty(); }
    // Never opened by the module.
    bool Connected() const { return false; }

private:
    std::string loginPassword_;
};
