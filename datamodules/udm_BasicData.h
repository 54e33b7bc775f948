#pragma once
// Tdm_BasicData: the host's connection values and the three general remote datasets bound to it.
#include "platform/ui/Forms.h"

#include <cstdint>

class TSocketConnectionEx;
class TClientDataSetEx;

// What the window that an exec call opens does with its connection. A host may hand the report
// windows, which only read, a connection of their own (a standby of the primary).
enum class TWindowUse { Saves, ReadsOnly };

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
    // The connection of the shared datasets and of the lookups a window opens later (the employee
    // picker): that of the last exec of a window that saves, so that a report window opened in
    // between never sends the group window's reads to the reports' server; before any such exec,
    // HostConnection. With one connection for all windows the two are the same.
    std::int32_t DataConnection() const { return dataConnection_; }
    // Stores the value as HostConnection; for a window that saves, or while no such window has
    // come, as DataConnection too. A DataConnection that changes is passed to comm, comm1 and
    // comm2; the same value rebinds nothing.
    void SetHostConnection(std::int32_t value, TWindowUse use = TWindowUse::Saves);

private:
    std::int32_t hostConnection_ = 0;
    std::int32_t dataConnection_ = 0;
    bool saverSeen_ = false;
};

extern Tdm_BasicData* dm_BasicData;
