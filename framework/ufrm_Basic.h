#pragma once
// Tfrm_Basic: what makes a window a well-behaved MDI child of the host. It binds the window's
// remote datasets to the host's connection, tells the host's main window when the window is
// created, activated and closed, hands the host's search the grid of the active window, asks
// before pending changes are thrown away (saving them on request), clears the module's instance
// variable when the window goes, and turns Enter into a move to the next field.
//
// The fields are published (Qt properties) for the host, which receives the window object with
// every notification and reads MainDataSet, QueryButton and the rest by name.
#include "platform/ui/Forms.h"
#include "platform/ui/TypInfo.h"

#include <cstdint>
#include <string>

class TDataView;
class TClientDataSetEx;
class TDBGridEh;

class Tfrm_Basic : public TForm {
    Q_OBJECT
    Q_PROPERTY(bool SilentMode READ SilentMode)
    Q_PROPERTY(QObject* ActiveDataView READ ActiveDataViewObject)
    Q_PROPERTY(QObject* MainDataSet READ MainDataSetObject)
    Q_PROPERTY(QObject* QueryButton READ QueryButtonObject)
    Q_PROPERTY(int CustomValue READ CustomValue)
    Q_PROPERTY(bool Option1 READ Option1)
    Q_PROPERTY(bool Option2 READ Option2)
    Q_PROPERTY(bool Option3 READ Option3)
public:
    explicit Tfrm_Basic(TComponent* owner = nullptr);
    ~Tfrm_Basic() override;

    bool SilentMode() const { return silentMode_; }
    TDataView* ActiveDataView() const { return activeDataView_; }
    TClientDataSetEx* MainDataSet() const { return mainDataSet_; }
    TControl* QueryButton() const { return queryButton_; }
    std::int32_t CustomValue() const { return customValue_; }
    Tfrm_Basic** InstanceRef() const { return instanceRef_; }
    bool Option1() const { return option1_; }
    bool Option2() const { return option2_; }
    bool Option3() const { return option3_; }

    // What a business window registers from its show handler: its data view, main dataset and
    // query button (and a value for the host), each through its setter below, in this order.
    void SetMainControls(TDataView* DataView, TClientDataSetEx* DataSet, TControl* QueryButton,
                         std::int32_t Value);
    // A view other than the current one is stored and its grid (nullptr for no view) handed to
    // the host's ResetSearch.
    void SetActiveDataView(TDataView* DataView);
    void SetMainDataSet(TClientDataSetEx* DataSet);
    void SetQueryButton(TControl* QueryButton);
    void SetCustomValue(std::int32_t Value);
    // The address of the module's instance variable that holds this window; nil is written into
    // it when the window goes.
    void SetInstanceRef(Tfrm_Basic** Ref);
    // The option suffix: each flag is true when its character is "1"; a missing one counts as not.
    void SetOptions(const std::string& Options);

    // Event handlers. A window with a creation handler of its own runs the inherited one first.
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);

    // WM_CHILD_SILENT from the host sets SilentMode for the rest of the window's life.
    void Dispatch(TMessage& message) override;

private:
    QObject* ActiveDataViewObject() const;
    QObject* MainDataSetObject() const;
    QObject* QueryButtonObject() const;

    // Delivered synchronously to the host's main window; its answer is ignored.
    void NotifyHost(unsigned msg);
    void CallResetSearchHandler(TDBGridEh* grid);
    void CloseOwnedDataSets(bool remoteOnly);
    // The answer 保存 of the close question: posts the row being edited, then has the host save
    // (Ctrl+S, as the user would). True when nothing of the dataset is left unsaved.
    bool SaveBeforeClose(TClientDataSetEx& dataSet);

    bool silentMode_ = false;
    TDataView* activeDataView_ = nullptr;
    TClientDataSetEx* mainDataSet_ = nullptr;
    TControl* queryButton_ = nullptr;
    std::int32_t customValue_ = 0;
    Tfrm_Basic** instanceRef_ = nullptr;
    bool option1_ = false;
    bool option2_ = false;
    bool option3_ = false;
    // The main window's published ResetSearch, bound to the main window at creation.
    TMethod resetSearchHandler_;

    bool createdSent_ = false;
    bool closedSent_ = false;
};

// Frees every window of the module that still exists, open or closed and waiting to be freed:
// the library is going, and their code with it.
void FreeModuleWindows();
