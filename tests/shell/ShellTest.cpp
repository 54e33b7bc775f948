// Loading and unloading step by step, the shared data modules, and the parts of exec and the base
// form that a host cannot see, with the module's own objects linked in.
#include "TestHost.h"

#include "contracts/Host.h"
#include "contracts/SocketConnection.h"
#include "datamodules/pas_Func.h"
#include "datamodules/udm_BasicData.h"
#include "datamodules/udm_GlobalData.h"
#include "framework/frame_DataView.h"
#include "framework/ufrm_BasicBoot.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/grid/DBGridEh.h"
#include "shell/Library.h"
#include "shell/WindowDispatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Reads the field row by row in the dataset's current order, which is how the tests check sorting.
// It moves the dataset's own cursor and leaves it at the end; an empty dataset gives an empty
// list.
std::vector<std::string> Column(TDataSet* dataSet, const char* field) {
    std::vector<std::string> values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        values.push_back(dataSet->FieldByName(field)->AsString());
    }
    return values;
}

// A host with its data published and the library loaded.
class ShellTest : public ::testing::Test {
protected:
    void Load(const std::string& leaveOut = {}) {
        PublishHostData(*host.Main, leaveOut);
        LoadModule();
        // Set only after LoadModule has returned, so TearDown does not unload a module whose
        // loading threw. A test that unloads by itself has to clear it again.
        loaded = true;
    }
    void TearDown() override {
        if (loaded) {
            UnloadModule();
        }
    }
    // ExecWindow returns no window, so the instance is looked up by its class name, without the
    // suffix. The result is null if no such window is open.
    Tfrm_BasicBoot* OpenBare(std::int32_t connection = 0, const char* name = "frm_BasicBoot000") {
        ExecWindow(host.App, host.Scr, &connection, 0, name);
        return dynamic_cast<Tfrm_BasicBoot*>(WindowInstance("frm_BasicBoot"));
    }

    TTestHost host;
    bool loaded = false;
};

TEST_F(ShellTest, TheSettingsFileLiesBesideTheHostExecutable) {
    Load();
    // The path is converted to GBK because the module holds its strings in that encoding; a
    // directory with Chinese characters would not match otherwise.
    const std::string expected =
        gbk::fromQString(QCoreApplication::applicationDirPath() + "/WindowsIni/Velmora.ini");
    EXPECT_EQ(SettingsFileName(), expected);
    ASSERT_NE(IniStorageManager, nullptr);
    EXPECT_EQ(IniStorageManager->IniFileName, expected);
    // Nothing is created for it.
    EXPECT_FALSE(QDir(QCoreApplication::applicationDirPath() + "/WindowsIni").exists());
}

struct LoadCase {
    const char* leaveOut;
    int allSites, sites, employees; // rows of the copies; -1: not copied (closed)
};

class LoadingWithout : public ShellTest, public ::testing::WithParamInterface<LoadCase> {};

// The copies are made in the order AllSite, site, employees, and the first missing one ends the
// copying. Without "site" the row counts are 4, -1, -1 with one error, although the employees were
// published. The empty name leaves nothing out.
TEST_P(LoadingWithout, TheCopiesBeforeTheMissingDataSetAreMade) {
    const LoadCase c = GetParam();
    Load(c.leaveOut);
    // The -1 sets a copy that was never opened apart from one that is open but has no rows.
    auto rows = [](TClientDataSetEx* d) { return d->Active() ? d->RecordCount() : -1; };
    ASSERT_NE(dm_GlobalData, nullptr);
    EXPECT_EQ(rows(dm_GlobalData->cdsAllSite), c.allSites);
    EXPECT_EQ(rows(dm_GlobalData->cdssite), c.sites);
    EXPECT_EQ(rows(dm_GlobalData->employee), c.employees);
    EXPECT_EQ(host.App->Errors.size(), std::string(c.leaveOut).empty() ? 0u : 1u);
    // The missing dataset ends just the copying; the other shared objects are created all the
    // same.
    EXPECT_NE(dm_BasicData, nullptr);
    EXPECT_NE(IniStorageManager, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shell, LoadingWithout,
                         ::testing::Values(LoadCase{"", 4, 2, 3}, LoadCase{"AllSite", -1, -1, -1},
                                           LoadCase{"site", 4, -1, -1},
                                           LoadCase{"loginSiteEmployeeOwner", 4, 2, -1}));

TEST_F(ShellTest, TheCopiesAreOrderedOnceAndNeverRefreshed) {
    Load();
    // The host publishes the centres as 广东, 北京, 广东, 上海, so this order shows that the copy was
    // sorted and that equal values stay together.
    EXPECT_EQ(Column(dm_GlobalData->cdsAllSite, "SUPERIOR_FINANCE_CENTER"),
              (std::vector<std::string>{"北京中心", "广东中心", "广东中心", "上海中心"}));
    EXPECT_EQ(dm_GlobalData->ds_AllSite->DataSet(), dm_GlobalData->cdsAllSite);
    EXPECT_EQ(dm_GlobalData->ds_site->DataSet(), dm_GlobalData->cdssite);
    EXPECT_EQ(dm_GlobalData->ds_employee->DataSet(), dm_GlobalData->employee);
    // Copies: the host's cursor and later rows are its own.
    TClientDataSet* site = GetGlobalCds("site");
    site->Append();
    site->FieldByName("SITE_NAME")->SetAsString("深圳站");
    site->Post();
    EXPECT_EQ(dm_GlobalData->cdssite->RecordCount(), 2);
    EXPECT_EQ(Column(dm_GlobalData->employee, "EMPLOYEE_NAME"),
              (std::vector<std::string>{"张三", "李四", "王五"}));
}

TEST_F(ShellTest, TheDesignTimeConnectionNamesTheServerAndTakesTheLoginFromTheDeployment) {
    ::setenv("VELMORA_SERVER_USER", "desk", 1);
    ::setenv("VELMORA_SERVER_PASSWORD", "s3cret", 1);
    // The login is read from the environment during loading, so the variables can be removed
    // straight afterwards and do not reach the tests that follow.
    Load();
    ::unsetenv("VELMORA_SERVER_USER");
    ::unsetenv("VELMORA_SERVER_PASSWORD");
    TSocketConnectionEx* temp = dm_BasicData->temp;
    EXPECT_EQ(temp->ServerGUID, "{BC5C4BED-0B86-46A0-ACD7-B03EAF3608BE}");
    EXPECT_EQ(temp->ServerName, "ScktSrvr.Pooler8866");
    EXPECT_EQ(temp->Port, 8866);
    EXPECT_FALSE(temp->Connected());
    EXPECT_EQ(temp->LoginUser, "desk");
    // Only the presence of a password can be asked for here; its text is not compared.
    EXPECT_TRUE(temp->HasLoginPassword());
    for (TClientDataSetEx* d : {dm_BasicData->comm, dm_BasicData->comm1, dm_BasicData->comm2}) {
        EXPECT_FALSE(d->Active());
        EXPECT_TRUE(d->CommandText.empty());
    }
}

TEST_F(ShellTest, WithoutTheEnvironmentTheUserComesFromTheSettingsFile) {
    const QString dir = QCoreApplication::applicationDirPath() + "/WindowsIni";
    // The directory has to exist before the settings are written, and the settings before loading,
    // which is when the user name is read. The test relies on the environment variables being
    // unset.
    ASSERT_TRUE(QDir().mkpath(dir));
    TIniFile(SettingsFileName()).WriteString("Server", "LoginUser", "desk2");
    Load();
    // Removed as soon as loading has read the file, because another test expects that this
    // directory does not exist.
    QDir(dir).removeRecursively();
    EXPECT_EQ(dm_BasicData->temp->LoginUser, "desk2");
    EXPECT_FALSE(dm_BasicData->temp->HasLoginPassword());
}

TEST_F(ShellTest, ANewConnectionValueRebindsTheSharedDataSets) {
    Load();
    // Maps unbound to -1, which keeps it apart from a dataset bound to the value 0.
    auto bound = [] {
        std::vector<std::int32_t> values;
        for (TClientDataSetEx* d : {dm_BasicData->comm, dm_BasicData->comm1, dm_BasicData->comm2}) {
            values.push_back(d->Bound() ? d->ConnectionValue() : -1);
        }
        return values;
    };
    const std::vector<std::int32_t> unbound{-1, -1, -1};
    std::int32_t value = 0;
    // No window is called "none", so these calls end in the not-found box. The connection is taken
    // all the same, which lets it be tested without opening a window.
    ExecWindow(host.App, host.Scr, &value, 0, "none000");
    EXPECT_EQ(bound(), unbound); // 0 on the first call is no change
    value = 7;
    ExecWindow(host.App, host.Scr, &value, 0, "none000");
    EXPECT_EQ(dm_BasicData->HostConnection(), 7);
    EXPECT_EQ(bound(), (std::vector<std::int32_t>{7, 7, 7}));
    // A null array and a last index of -1 carry no value, so the stored 7 stays.
    ExecWindow(host.App, host.Scr, nullptr, 0, "none000");
    ExecWindow(host.App, host.Scr, &value, -1, "none000");
    EXPECT_EQ(dm_BasicData->HostConnection(), 7);
    // A window created later binds its own datasets to the stored value.
    Tfrm_BasicBoot* window = OpenBare(7);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Prop->StorageManager, IniStorageManager);
    EXPECT_FALSE(window->Prop->Active);
}

TEST_F(ShellTest, UnloadingPutsTheObjectsBackBeforeFreeingTheDataModules) {
    Load();
    TTestApplication otherApp(nullptr);
    TScreen otherScreen(nullptr);
    Application = &otherApp; // as exec does with a host's objects
    Screen = &otherScreen;

    std::vector<std::string> freed;
    std::vector<TApplication*> applicationWhenFreed;
    // destroyed is emitted from the object's destructor, so the list records the order of the
    // frees and what Application was at that moment. name is captured by value because the
    // parameter is gone when the signal comes.
    auto watch = [&](QObject* object, const char* name) {
        QObject::connect(object, &QObject::destroyed, [&, name] {
            freed.push_back(name);
            applicationWhenFreed.push_back(Application);
        });
    };
    watch(dm_BasicData, "dm_BasicData");
    watch(dm_GlobalData, "dm_GlobalData");
    watch(IniStorageManager, "IniStorageManager");
    UnloadModule();
    // Keeps TearDown from unloading a second time.
    loaded = false;
    EXPECT_EQ(freed,
              (std::vector<std::string>{"dm_BasicData", "dm_GlobalData", "IniStorageManager"}));
    // Three entries, all host.App: Application had been put back before the first object was
    // freed.
    EXPECT_EQ(applicationWhenFreed, (std::vector<TApplication*>(3, host.App)));
    EXPECT_EQ(Screen, host.Scr);
    EXPECT_EQ(dm_BasicData, nullptr);
    EXPECT_EQ(dm_GlobalData, nullptr);
    EXPECT_EQ(IniStorageManager, nullptr);
}

TEST_F(ShellTest, AWindowOfTheTableThatThisBuildLacksIsNotFound) {
    Load();
    // Cut to "frm_GroupMgrEx", a class that is not linked in here, so the host gets the same box
    // as for an unknown name.
    ExecWindow(host.App, host.Scr, nullptr, 0, "frm_GroupMgrEx101");
    ASSERT_EQ(host.App->Boxes.size(), 1u);
    EXPECT_EQ(host.App->Boxes[0].Text, "详细：此窗体不存在！");
    // Only classes of the table can register.
    EXPECT_FALSE(RegisterWindowClass(TForm::staticMetaObject, nullptr));
}

// A main window that publishes its globals but no ResetSearch.
class TMainFormWithoutSearch : public TForm {
public:
    explicit TMainFormWithoutSearch(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

TEST_F(ShellTest, AHostWithoutResetSearchIsToldSoWhenTheWindowIsShown) {
    Load();
    // Made the main form only after loading, so the missing method comes up when the window is
    // shown and the search is to be reset.
    auto* main = new TMainFormWithoutSearch(host.App);
    host.App->SetMainForm(main);
    main->Show();
    ExecWindow(host.App, host.Scr, nullptr, 0, "frm_BasicBoot000");
    ASSERT_EQ(host.App->Boxes.size(), 1u);
    EXPECT_EQ(host.App->Boxes[0].Text,
              "详细：因为宿主程序的主窗体没有发布方法 ResetSearch，无法设置查找的表格调用失败！");
    // The window that could not be shown is freed again, and its instance is cleared.
    EXPECT_EQ(WindowInstance("frm_BasicBoot"), nullptr);
}

TEST_F(ShellTest, OptionFlagsAreTheSuffixCharactersThatAreOne) {
    Load();
    Tfrm_BasicBoot* window = OpenBare();
    struct Case {
        const char* suffix;
        bool o1, o2, o3;
    };
    // Each position is judged by itself and counts only if it is '1'; positions beyond the end of
    // a short suffix are off, so "1" gives on, off, off. One window serves all cases, so each call
    // must also clear the flags of the one before.
    for (const Case& c : {Case{"101", true, false, true}, Case{"1", true, false, false},
                          Case{"abc", false, false, false}, Case{"", false, false, false},
                          Case{"011", false, true, true}}) {
        SCOPED_TRACE(c.suffix);
        window->SetOptions(c.suffix);
        EXPECT_EQ(window->Option1(), c.o1);
        EXPECT_EQ(window->Option2(), c.o2);
        EXPECT_EQ(window->Option3(), c.o3);
    }
}

TEST_F(ShellTest, TheSearchIsPointedAtANewDataViewOnly) {
    Load();
    Tfrm_BasicBoot* window = OpenBare();
    auto* view = new TDataView(window);
    view->SetParent(window);
    auto* data = new TClientDataSetEx(window);
    // Opening the window has already recorded a reset without a grid, which would stand in front
    // of the entries checked below.
    host.Main->ResetSearchGrids.clear();

    // This call and the next together point the search once, at the view's grid. Taking the view
    // away is passed on too, as a null grid.
    window->SetMainControls(view, data, nullptr, 0);
    window->SetActiveDataView(view);
    EXPECT_EQ(host.Main->ResetSearchGrids, std::vector<QObject*>{view->DataViewGrid});
    EXPECT_EQ(window->MainDataSet(), data);
    window->SetActiveDataView(nullptr);
    EXPECT_EQ(host.Main->ResetSearchGrids, (std::vector<QObject*>{view->DataViewGrid, nullptr}));
    // Each activation points it at the current view's grid again.
    window->SetActiveDataView(view);
    window->FormActivate(window);
    EXPECT_EQ(host.Main->ResetSearchGrids.back(), view->DataViewGrid);
}

TEST_F(ShellTest, ARowBeingEditedCountsAsUnsaved) {
    Load();
    Tfrm_BasicBoot* window = OpenBare();
    auto* data = new TClientDataSetEx(window);
    data->FieldDefsToCreate = {{"GROUP_CODE", TFieldType::ftString, 10}};
    data->CreateDataSet();
    // The row is not posted, so it is the insert state and not a posted change that makes the
    // window ask. After Cancel the dataset is still in that state, with the edit not lost.
    data->Append();
    data->FieldByName("GROUP_CODE")->SetAsString("G1");
    host.App->AnswerBox(IDCANCEL);
    window->Close();
    EXPECT_EQ(host.App->Boxes.size(), 1u);
    EXPECT_EQ(data->State(), TDataSetState::dsInsert);
}

TEST_F(ShellTest, FreeingAWindowClosesEveryDataSetItOwns) {
    Load();
    Tfrm_BasicBoot* window = OpenBare();
    auto* local = new TClientDataSet(window); // not a remote one: closed all the same
    local->FieldDefsToCreate = {{"A", TFieldType::ftString, 4}};
    local->CreateDataSet();
    bool closed = false;
    local->AfterClose = [&](TDataSet*) { closed = true; };
    // Frees at once, without the close question and without a queued step, so the results can be
    // checked directly. local is gone with the window; only the flag set by its handler may be
    // read.
    window->Free();
    EXPECT_TRUE(closed);
    EXPECT_EQ(WindowInstance("frm_BasicBoot"), nullptr);
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 1);
}

} // namespace
