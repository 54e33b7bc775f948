#pragma once
// Tdm_BasicData: the host's connection value and the three general remote datasets bound to it.
#include "platform/ui/Forms.h"

#include <cstdint>

class TSocketConnectionEx;
class TClientDataSetEx;

class Tdm_BasicData : public TDataModule {
    Q_OBJECT
public:
    explicit Tdm_BasicData(TComponent* owner = nullptr);

    // The design-time connection that comm, comm1 and comm2 name; never opened.
    TSocketConnectionEx* temp;
    TClientDataSetEx* comm;
    TClientDataSetEx* comm1;
    TClientDataSetEx* comm2;

    // The connection value of the last exec call that brought a new one; 0 until then. Windows
    // bind their own datasets to it when they are created.
    std::int32_t HostConnection() const { return hostConnection_; }
    // A value that differs from the stored one is stored and passed to comm, comm1 and comm2;
    // the same value rebinds nothing.
    void SetHostConnection(std::int32_t value);

private:
    std::int32_t hostConnection_ = 0;
};

extern Tdm_BasicData* dm_BasicData;
