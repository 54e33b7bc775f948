#pragma once
// A host for the module's tests: the test application object (it records every box and error and
// answers the boxes as told) and an MDI main window that publishes the host's globals as the
// module expects them and records the notifications it receives.
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestApplication.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

class TEdit;
class TfcTreeView;

struct TRecordedMessage {
    unsigned Msg = 0;
    TForm* Window = nullptr;
};

class TTestMainForm : public TForm {
    Q_OBJECT
    Q_PROPERTY(qint64 GlobalCdsAddr READ GlobalCdsAddr)
    Q_PROPERTY(qint64 GlobalValueAddr READ GlobalValueAddr)
    Q_PROPERTY(QString GlobalTree READ GlobalTree WRITE SetGlobalTree)
    Q_PROPERTY(qint64 GlobalTreeAddr READ GlobalTreeAddr)
    Q_PROPERTY(double ServerDateTime READ ServerDateTime)
public:
    explicit TTestMainForm(TComponent* owner);

    TClientDataSet* AddDataSet(const std::string& name, TDataPacket packet);
    TEdit* AddValue(const std::string& name, const std::string& text);
    TfcTreeView* AddTree(const std::string& name);

    TList DataSets;
    TList Values;
    TList Trees;
    bool ZeroAddresses = false; // publish 0 for every list, as a host without lists
    double ServerTime = 0;

    // Every notification of a module window, in order.
    std::vector<TRecordedMessage> Messages;
    int CountOf(unsigned msg) const;
    // The window of the last WM_CHILD_CREATED; nullptr before any.
    TForm* LastCreated() const;
    // The argument of every ResetSearch call.
    std::vector<QObject*> ResetSearchGrids;
    // Each name written to GlobalTree, in order.
    std::vector<std::string> TreeRequests;
    // Each note for the status bar, in order.
    std::vector<QString> Notes;

    // Hooks that run inside the host's handlers; they may throw.
    std::function<void(TForm* window)> OnChildCreated;
    std::function<void(QObject* grid)> OnResetSearch;
    std::function<void(const std::string& name)> OnTreeWanted;

    Q_INVOKABLE void ResetSearch(QObject* grid);
    Q_INVOKABLE void ShowModuleNote(const QString& text) { Notes.push_back(text); }
    void Dispatch(TMessage& message) override;

private:
    qint64 AddressOf(const TList& list) const {
        return ZeroAddresses ? 0 : reinterpret_cast<qint64>(&list);
    }
    qint64 GlobalCdsAddr() const { return AddressOf(DataSets); }
    qint64 GlobalValueAddr() const { return AddressOf(Values); }
    qint64 GlobalTreeAddr() const { return AddressOf(Trees); }
    QString GlobalTree() const { return globalTree_; }
    void SetGlobalTree(const QString& name);
    double ServerDateTime() const { return ServerTime; }

    QString globalTree_;
};

// The three host datasets with a few rows each.
TDataPacket AllSitePacket();  // site_name, same_site, SUPERIOR_FINANCE_CENTER (unordered)
TDataPacket SitePacket();     // SITE_CODE, SITE_NAME
TDataPacket EmployeePacket(); // EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE, DEPT_NAME
// Publishes the three, leaving out the one named (none when empty), and the value "Site".
void PublishHostData(TTestMainForm& main, const std::string& leaveOut = {});

// A test's host: the application, the screen and the shown MDI main window, made the globals.
// The previous globals come back when it goes.
class TTestHost {
public:
    TTestHost();
    ~TTestHost();
    TTestHost(const TTestHost&) = delete;
    TTestHost& operator=(const TTestHost&) = delete;

    TTestApplication* App;
    TScreen* Scr;
    TTestMainForm* Main;

private:
    TApplication* previousApplication_;
    TScreen* previousScreen_;
};
