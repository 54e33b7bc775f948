/*
 * Plays the host for the module tests: an application, a screen and a main window with published
 * datasets, plus a log of what the module does to them. Messages from child windows arrive in
 * Dispatch and calls to the published methods in ResetSearch and SetGlobalTree; each is recorded
 * first and then passed to an optional handler, through which a test can step in or throw.
 * PublishHostData fills the main window and has to run before the module is loaded. TTestHost
 * swaps the global Application and Screen for its own and puts the old ones back at the end.
 */
#include "TestHost.h"

#include "contracts/Host.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

TTestMainForm::TTestMainForm(TComponent* owner) : TForm(owner) {
    SetName("frmTestMain");
    SetFormStyle(fsMDIForm);
}

// The form owns the dataset through the constructor; the DataSets list is where it is published.
// The packet is taken by value and moved on, so a caller's temporary is not copied.
TClientDataSet* TTestMainForm::AddDataSet(const std::string& name, TDataPacket packet) {
    auto* dataSet = new TClientDataSet(this);
    dataSet->SetName(name);
    dataSet->SetPacket(std::move(packet));
    DataSets.Add(static_cast<TComponent*>(dataSet));
    return dataSet;
}

TEdit* TTestMainForm::AddValue(const std::string& name, const std::string& text) {
    auto* edit = new TEdit(this);
    edit->SetName(name);
    edit->SetText(text);
    Values.Add(static_cast<TComponent*>(edit));
    return edit;
}

TfcTreeView* TTestMainForm::AddTree(const std::string& name) {
    auto* tree = new TfcTreeView(this);
    tree->SetName(name);
    Trees.Add(static_cast<TComponent*>(tree));
    return tree;
}

int TTestMainForm::CountOf(unsigned msg) const {
    int n = 0;
    for (const TRecordedMessage& m : Messages) {
        n += m.Msg == msg ? 1 : 0;
    }
    return n;
}

// Searches from the newest message back and gives null if no window was ever created. The pointer
// is the recorded one, so it may belong to a window that has been freed since.
TForm* TTestMainForm::LastCreated() const {
    for (auto it = Messages.rbegin(); it != Messages.rend(); ++it) {
        if (it->Msg == host::WM_CHILD_CREATED) {
            return it->Window;
        }
    }
    return nullptr;
}

void TTestMainForm::ResetSearch(QObject* grid) {
    // Recorded before the handler runs, so the call is in the log even when the handler throws.
    ResetSearchGrids.push_back(grid);
    if (OnResetSearch) {
        OnResetSearch(grid);
    }
}

void TTestMainForm::SetGlobalTree(const QString& name) {
    globalTree_ = name;
    TreeRequests.push_back(gbk::fromQString(name));
    if (OnTreeWanted) {
        OnTreeWanted(TreeRequests.back());
    }
}

void TTestMainForm::Dispatch(TMessage& message) {
    // The range takes in the child messages from activated to created, closing among them. They
    // stop here; other messages go on to TForm.
    if (message.Msg >= host::WM_CHILD_ACTIVATED && message.Msg <= host::WM_CHILD_CREATED) {
        auto* window = reinterpret_cast<TForm*>(message.WParam);
        Messages.push_back({message.Msg, window});
        if (message.Msg == host::WM_CHILD_CREATED && OnChildCreated) {
            OnChildCreated(window);
        }
        return;
    }
    TForm::Dispatch(message);
}

namespace {
TFieldDef text(const char* name, int size) {
    return {name, TFieldType::ftString, size};
}
} // namespace

// The rows are deliberately out of order by SUPERIOR_FINANCE_CENTER, and two share 广东中心, so a test
// can tell a sorted copy from a plain one.
TDataPacket AllSitePacket() {
    return {{text("site_name", 40), text("same_site", 400), text("SUPERIOR_FINANCE_CENTER", 40)},
            {{std::string("广州站"), std::string("('广州站')"), std::string("广东中心")},
             {std::string("北京站"), std::string("('北京站','北京二站')"), std::string("北京中心")},
             {std::string("深圳站"), std::string("('深圳站')"), std::string("广东中心")},
             {std::string("上海站"), std::string("('上海站')"), std::string("上海中心")}}};
}

TDataPacket SitePacket() {
    return {
        {text("SITE_CODE", 10), text("SITE_NAME", 40)},
        {{std::string("020"), std::string("广州站")}, {std::string("010"), std::string("北京站")}}};
}

TDataPacket EmployeePacket() {
    return {
        {text("EMPLOYEE_CODE", 10), text("EMPLOYEE_NAME", 20), text("OWNER_SITE", 40),
         text("DEPT_NAME", 40)},
        {{std::string("0001"), std::string("张三"), std::string("广州站"), std::string("扫描部")},
         {std::string("0002"), std::string("李四"), std::string("广州站"), std::string("操作部")},
         {std::string("0003"), std::string("王五"), std::string("深圳站"), std::string("操作部")}}};
}

// An empty leaveOut matches none of the names, so all three datasets are published. The site value
// is published in any case.
void PublishHostData(TTestMainForm& main, const std::string& leaveOut) {
    if (leaveOut != host::kAllSite) {
        main.AddDataSet(host::kAllSite, AllSitePacket());
    }
    if (leaveOut != host::kSite) {
        main.AddDataSet(host::kSite, SitePacket());
    }
    if (leaveOut != host::kLoginSiteEmployeeOwner) {
        main.AddDataSet(host::kLoginSiteEmployeeOwner, EmployeePacket());
    }
    main.AddValue(host::kSiteValue, "广州站");
}

// The old globals are saved in the initializer list, before the body replaces them. The new ones
// are set before the main window is created, so it already finds this host's application and
// screen.
TTestHost::TTestHost() : previousApplication_(Application), previousScreen_(Screen) {
    App = new TTestApplication(nullptr);
    Scr = new TScreen(nullptr);
    Application = App;
    Screen = Scr;
    Main = new TTestMainForm(App);
    App->SetMainForm(Main);
    Main->Show();
}

TTestHost::~TTestHost() {
    // The globals still point at these objects while they are being destroyed, and the old values
    // return only afterwards. The module has to be unloaded before this.
    delete App; // the main window and every window it owns go with it
    delete Scr;
    Application = previousApplication_;
    Screen = previousScreen_;
}
