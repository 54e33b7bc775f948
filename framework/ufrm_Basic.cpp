#include "framework/ufrm_Basic.h"

#include "contracts/Host.h"
#include "datamodules/udm_BasicData.h"
#include "framework/frame_DataView.h"
#include "framework/pas_FuncCommon.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// Every window of the module that exists. A plain pointer, so that it stays usable however late
// the library's unload runs among the static destructors.
std::vector<Tfrm_Basic*>* liveWindows = nullptr;

TForm* hostMainForm() {
    return Application ? Application->MainForm() : nullptr;
}

TDBGridEh* gridOf(const TDataView* view) {
    return view ? view->DataViewGrid : nullptr;
}

bool hasPendingChanges(TClientDataSetEx& dataSet) {
    if (!dataSet.Active()) {
        return false;
    }
    if (dataSet.ChangeCount() != 0) {
        return true;
    }
    // A row being edited with typed values is as unsaved as a logged change, and so is what is
    // still typed in a control, not yet in its field; a text its control cannot store is too.
    if (dataSet.State() != TDataSetState::dsEdit && dataSet.State() != TDataSetState::dsInsert) {
        return false;
    }
    try {
        dataSet.UpdateRecord();
    } catch (const std::exception&) {
        return true;
    }
    return dataSet.Modified();
}

} // namespace

Tfrm_Basic::Tfrm_Basic(TComponent* owner) : TForm(owner) {
    SetName("frm_Basic");
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMaximized);
    KeyPreview = true;
    SetBorderIcons(biSystemMenu | biMaximize);
    Position = poDefault;
    SetBounds(Left(), Top(), 696, 480);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    Font()->SetColor(clWindowText);
    SetColor(clBtnFace);
    SetCaption("frm_Basic");
    // The handlers are not virtual, so these lambdas run this class's own versions. A derived
    // window that assigns one of these events replaces the lambda and has to call the inherited
    // handler itself.
    OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnKeyDown = [this](TObject* Sender, unsigned short& Key, TShiftState Shift) {
        FormKeyDown(Sender, Key, Shift);
    };
    if (!liveWindows) {
        liveWindows = new std::vector<Tfrm_Basic*>;
    }
    // If a derived constructor throws after this point, the destructor below still runs and takes
    // the entry out again.
    liveWindows->push_back(this);
}

Tfrm_Basic::~Tfrm_Basic() {
    // The destruction handlers need this part of the window whole, so they run here at the
    // latest (a window freed by its owner rather than by Free).
    RunGuarded([this] { BeforeDestruction(); });
    if (liveWindows) {
        liveWindows->erase(std::remove(liveWindows->begin(), liveWindows->end(), this),
                           liveWindows->end());
    }
}

QObject* Tfrm_Basic::ActiveDataViewObject() const {
    return activeDataView_;
}
QObject* Tfrm_Basic::MainDataSetObject() const {
    return mainDataSet_;
}
QObject* Tfrm_Basic::QueryButtonObject() const {
    return queryButton_;
}

void Tfrm_Basic::SetMainControls(TDataView* DataView, TClientDataSetEx* DataSet,
                                 TControl* QueryButton, std::int32_t Value) {
    SetActiveDataView(DataView);
    SetMainDataSet(DataSet);
    SetQueryButton(QueryButton);
    SetCustomValue(Value);
}

void Tfrm_Basic::SetActiveDataView(TDataView* DataView) {
    // Registering the same view again does not reset the host's search. After creation the current
    // view is nullptr, so passing nullptr then does nothing either.
    if (DataView == activeDataView_) {
        return;
    }
    // Stored before the host is called, so the new view stays registered even if the call throws.
    activeDataView_ = DataView;
    CallResetSearchHandler(gridOf(DataView));
}

void Tfrm_Basic::SetMainDataSet(TClientDataSetEx* DataSet) {
    mainDataSet_ = DataSet;
}

void Tfrm_Basic::SetQueryButton(TControl* QueryButton) {
    queryButton_ = QueryButton;
}

void Tfrm_Basic::SetCustomValue(std::int32_t Value) {
    customValue_ = Value;
}

void Tfrm_Basic::SetInstanceRef(Tfrm_Basic** Ref) {
    instanceRef_ = Ref;
}

void Tfrm_Basic::SetOptions(const std::string& Options) {
    // "101" gives true, false, true; "1" sets the first flag alone; an empty string clears all
    // three.
    auto flag = [&](std::size_t i) { return i < Options.size() && Options[i] == '1'; };
    option1_ = flag(0);
    option2_ = flag(1);
    option3_ = flag(2);
}

void Tfrm_Basic::NotifyHost(unsigned msg) {
    if (TForm* main = hostMainForm()) {
        // The cast to TForm* comes first because the message carries a bare address: a pointer to
        // a base class may differ from one to the derived class, and the receiver must know which
        // type it gets.
        SendMessage(main, msg, reinterpret_cast<std::intptr_t>(static_cast<TForm*>(this)), 0);
    }
}

void Tfrm_Basic::CallResetSearchHandler(TDBGridEh* grid) {
    if (!resetSearchHandler_.Assigned()) {
        // Bound by the creation handler, or here when an error stopped that handler before.
        resetSearchHandler_ = MethodAddress(hostMainForm(), host::kResetSearch);
    }
    if (!resetSearchHandler_.Assigned()) {
        throw Exception("宿主程序的主窗体没有发布方法 ResetSearch，无法设置查找的表格");
    }
    resetSearchHandler_(grid);
}

void Tfrm_Basic::CloseOwnedDataSets(bool remoteOnly) {
    // Closing leaves the component list as it is, so walking it by index is sound. FormClose
    // closes the remote datasets only; FormDestroy closes the other kinds as well.
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* component = Components(i);
        TDataSet* dataSet = remoteOnly ? dynamic_cast<TClientDataSetEx*>(component)
                                       : dynamic_cast<TDataSet*>(component);
        if (dataSet && dataSet->Active()) {
            dataSet->Close();
        }
    }
}

void Tfrm_Basic::FormCreate(TObject* Sender) {
    (void)Sender;
    // Set before the message goes out, so that a creation that fails later still makes FormDestroy
    // send the closed message.
    createdSent_ = true;
    NotifyHost(host::WM_CHILD_CREATED);
    // Controls, the custom value and options registered before this handler are lost here, so
    // windows register them afterwards. instanceRef_ is not reset.
    silentMode_ = false;
    activeDataView_ = nullptr;
    mainDataSet_ = nullptr;
    queryButton_ = nullptr;
    customValue_ = 0;
    option1_ = option2_ = option3_ = false;
    resetSearchHandler_ = MethodAddress(hostMainForm(), host::kResetSearch);
    // Without the data module the datasets are bound to connection 0.
    const std::int32_t connection = dm_BasicData ? dm_BasicData->HostConnection() : 0;
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* dataSet = dynamic_cast<TClientDataSetEx*>(Components(i))) {
            dataSet->BindConnection(connection);
        }
    }
}

void Tfrm_Basic::FormActivate(TObject* Sender) {
    (void)Sender;
    // Silent mode holds back the message only; the search still follows the active window's grid.
    if (!silentMode_) {
        NotifyHost(host::WM_CHILD_ACTIVATED);
    }
    CallResetSearchHandler(gridOf(activeDataView_));
}

void Tfrm_Basic::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    if (!silentMode_) {
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* dataSet = dynamic_cast<TClientDataSetEx*>(Components(i));
            if (!dataSet || !hasPendingChanges(*dataSet)) {
                continue;
            }
            const int answer =
                Application->MessageBox("详细：您所做的操作并未保存，确定要关闭吗？", Caption(),
                                        MB_SAVEDISCARDCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
            if (answer == IDDISCARD) {
                continue;
            }
            if (answer != IDSAVE || !SaveBeforeClose(*dataSet)) {
                Action = caNone;
                return;
            }
        }
    }
    CloseOwnedDataSets(true);
    closedSent_ = true;
    NotifyHost(host::WM_CHILD_CLOSED);
    // Only while it still holds this window: a queued release of an old window must not orphan a
    // new one opened meanwhile.
    if (instanceRef_ && *instanceRef_ == this) {
        *instanceRef_ = nullptr;
    }
    Action = caFree;
}

bool Tfrm_Basic::SaveBeforeClose(TClientDataSetEx& dataSet) {
    if (dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert) {
        // The row's checks run; one that refuses has said why, and the row stays being edited.
        try {
            dataSet.Post();
        } catch (const std::exception& e) {
            ShowError(e);
            return false;
        }
        if (dataSet.State() != TDataSetState::dsBrowse) {
            return false;
        }
    }
    if (dataSet.ChangeCount() == 0) {
        return true;
    }
    // The host saves its active window, and Ctrl+S goes to the control with the focus: both must
    // be this window, also when the host closes its windows one after the other as it quits.
    BringToFront();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !Widget()->isAncestorOf(focus)) {
        Widget()->setFocus();
    }
    SendCtrlS();
    // A failed save has shown its error and kept the changes.
    return !hasPendingChanges(dataSet);
}

void Tfrm_Basic::FormDestroy(TObject* Sender) {
    (void)Sender;
    CloseOwnedDataSets(false);
    // A window freed without a close (its construction failed, or the library goes with it
    // still open) leaves the host and the instance variable as a close would.
    if (createdSent_ && !closedSent_) {
        closedSent_ = true;
        NotifyHost(host::WM_CHILD_CLOSED);
    }
    if (instanceRef_ && *instanceRef_ == this) {
        *instanceRef_ = nullptr;
    }
}

void Tfrm_Basic::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
    (void)Sender;
    // Enter together with Shift, Ctrl or Alt is left to the focused control.
    const bool modified =
        Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt);
    if (KeyPreview && !modified && Key == VK_RETURN) {
        SendMessage(this, WM_NEXTDLGCTL, 0, 0);
    }
}

void Tfrm_Basic::Dispatch(TMessage& message) {
    if (message.Msg == host::WM_CHILD_SILENT) {
        silentMode_ = true;
        // The message ends here and is not passed to TForm.
        return;
    }
    TForm::Dispatch(message);
}

void FreeModuleWindows() {
    // Free runs the destructor, which removes the window from the list, and that is what ends the
    // loop. The last entry is looked up afresh each round because freeing one window may take
    // others with it.
    while (liveWindows && !liveWindows->empty()) {
        RunGuarded([] { liveWindows->back()->Free(); });
    }
    delete liveWindows;
    liveWindows = nullptr;
}
