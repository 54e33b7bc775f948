// The module as a host sees it: the built library loaded in-process and driven through exec, with
// the windows observed through their notifications and published properties.
#include "TestHost.h"

#include "contracts/Exec.h"
#include "contracts/Host.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TypInfo.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// The tests compare the whole flag word with this, so a box with one flag more or less fails too.
constexpr int kErrorBox = MB_OK | MB_ICONERROR;
const std::string kNotFound = "详细：此窗体不存在！";
const std::string kUnsaved = "详细：您所做的操作并未保存，确定要关闭吗？";

// The library, loaded as the desk loads it. Unloading is dlclose; the library really goes.
class TModule {
public:
    // RTLD_NOW resolves every symbol here, so a library that lacks one fails at load and not in
    // the middle of a test. The library already reads the host's data while it loads, so the host
    // must have published it before a TModule is built.
    TModule() : handle_(dlopen(VELMORA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            // dlerror describes the latest failure of the dl functions, so it is read before
            // another of them is called.
            throw std::runtime_error(dlerror());
        }
        exec_ = reinterpret_cast<ExecFunction>(dlsym(handle_, kExecSymbol));
        if (!exec_) {
            throw std::runtime_error("no exec in the library");
        }
    }
    ~TModule() { Unload(); }
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    // The parameter array is the local copy of connection, one element with 0 as its last index.
    // Its address holds only for the length of the call.
    void Exec(TApplication* app, TScreen* screen, const char* name, std::int32_t connection = 0) {
        exec_(app, screen, &connection, 0, name);
    }
    ExecFunction Function() const { return exec_; }
    void* Handle() const { return handle_; }
    // Clearing the handle makes a second call do nothing, so a test can unload early and the
    // destructor does not close the library twice. exec_ keeps its old address, so Exec must not
    // be called after this.
    void Unload() {
        if (handle_) {
            dlclose(handle_);
            handle_ = nullptr;
        }
    }

private:
    void* handle_;
    ExecFunction exec_ = nullptr;
};

bool IsLoaded() {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle counts
    // as a reference of its own, so without the dlclose below the check itself would keep the
    // library loaded.
    void* handle = dlopen(VELMORA_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

bool BoolProp(const QObject* window, const char* name) {
    return GetOrdProp(window, name) != 0;
}

// A dataset of the window with pending changes: rows appended and posted.
TClientDataSetEx* AddChangedDataSet(TForm* window, const char* name, int changes) {
    // The window as owner is the only link between the two: the close handling finds the dataset
    // through it, and the dataset is freed with the window.
    auto* dataSet = new TClientDataSetEx(window);
    dataSet->SetName(name);
    dataSet->FieldDefsToCreate = {{"GROUP_CODE", TFieldType::ftString, 10}};
    dataSet->CreateDataSet();
    // Each posted row counts as one pending change, so 2 gives a ChangeCount of 2. With 0 the
    // dataset is open but has nothing to save.
    for (int i = 0; i < changes; ++i) {
        dataSet->Append();
        dataSet->FieldByName("GROUP_CODE")->SetAsString("G" + std::to_string(i));
        dataSet->Post();
    }
    return dataSet;
}

class ModuleTest : public ::testing::Test {
protected:
    // Publishing comes first because the library looks for the datasets while it loads. leaveOut
    // names one to hold back, so that a test can see the error for it.
    void Load(const std::string& leaveOut = {}) {
        PublishHostData(*host.Main, leaveOut);
        module = std::make_unique<TModule>();
    }
    // exec with the host's own objects.
    void Exec(const char* name, std::int32_t connection = 0) {
        module->Exec(host.App, host.Scr, name, connection);
    }
    // Opens the bare window and returns it.
    TForm* OpenBare(const char* name = "frm_BasicBoot000", std::int32_t connection = 0) {
        Exec(name, connection);
        return host.Main->LastCreated();
    }
    // Lets queued frees run (a closed window frees itself after its close handler).
    static void ProcessEvents() { QCoreApplication::processEvents(); }

    void TearDown() override {
        module.reset(); // before the host goes: the library frees what it left open
    }

    TTestHost host;
    // Declared after host, so it is also destroyed before it. It stays empty until Load, which
    // lets a test choose what the host publishes first.
    std::unique_ptr<TModule> module;
};

TEST_F(ModuleTest, LoadingCopiesTheHostDataQuietlyAndTheBareWindowOpens) {
    Load();
    // Checked before any exec call, so an error here could only come from loading.
    EXPECT_TRUE(host.App->Errors.empty());
    TForm* window = OpenBare();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), "frm_BasicBoot");
    EXPECT_EQ(window->Name(), "frm_BasicBoot");
    EXPECT_EQ(window->FormStyle(), fsMDIChild);
    EXPECT_EQ(window->WindowState(), wsMaximized);
    EXPECT_EQ(window->BorderIcons(), unsigned(biSystemMenu | biMaximize));
    EXPECT_TRUE(window->KeyPreview);
    EXPECT_EQ(window->Owner(), host.App);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(host.Main->ActiveMDIChild(), window);
    EXPECT_TRUE(host.App->Boxes.empty());
    // Created first, then the first activation, which also points the search at no grid.
    ASSERT_EQ(host.Main->Messages.size(), 2u);
    EXPECT_EQ(host.Main->Messages[0].Msg, host::WM_CHILD_CREATED);
    EXPECT_EQ(host.Main->Messages[1].Msg, host::WM_CHILD_ACTIVATED);
    EXPECT_EQ(host.Main->Messages[1].Window, window);
    EXPECT_EQ(host.Main->ResetSearchGrids, std::vector<QObject*>{nullptr});
}

class MissingHostDataSet : public ModuleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingHostDataSet, IsShownOnceAndLoadingGoesOn) {
    Load(GetParam());
    // The whole list is compared, so a second message, or one about another dataset, fails as
    // well.
    EXPECT_EQ(host.App->Errors,
              std::vector<std::string>{"全局数据集\"" + std::string(GetParam()) + "\"不存在！"});
    EXPECT_NE(OpenBare(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachOfTheThree, MissingHostDataSet,
                         ::testing::Values(host::kAllSite, host::kSite,
                                           host::kLoginSiteEmployeeOwner));

TEST_F(ModuleTest, NamesWithoutAWindowGiveTheNotFoundBox) {
    Load();
    const char* names[] = {
        "frm_GroupMgrEx",   // no suffix: cut to "frm_Group", which names nothing
        "frm_basicboot000", // other letter case
        "FRM_BASICBOOT000",
        "frm_BasicBoo000",
        "frm_Unknown000",
        "",
        "f",
        "fr",
        "frm",
        "000",
        nullptr, // a null name from the host
    };
    for (const char* name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        // Emptied for each name, so the size of 1 below means one box for this name and not a sum
        // over the earlier ones.
        host.App->Boxes.clear();
        Exec(name);
        ASSERT_EQ(host.App->Boxes.size(), 1u);
        EXPECT_EQ(host.App->Boxes[0].Text, kNotFound);
        EXPECT_EQ(host.App->Boxes[0].Caption, "DLL调用");
        EXPECT_EQ(host.App->Boxes[0].Flags, kErrorBox);
    }
    // Checked after the loop, so it covers all the names: none of them got as far as creating a
    // window.
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CREATED), 0);
}

TEST_F(ModuleTest, BadParameterArraysLeaveTheConnectionAsItWas) {
    Load();
    // Each window binds its own datasets to the stored connection value when it is created.
    TClientDataSetEx* probe = nullptr;
    // The handler runs while the window is being created, early enough for the probe to be bound
    // along with the window's own datasets.
    host.Main->OnChildCreated = [&](TForm* window) {
        probe = new TClientDataSetEx(window);
        probe->SetName("cdsProbe");
    };
    auto openAndClose = [&](const std::int32_t* params, std::int32_t lastIndex) {
        module->Function()(host.App, host.Scr, params, lastIndex, "frm_BasicBoot000");
        EXPECT_TRUE(probe->Bound());
        // Read before the window closes, because the probe belongs to the window and is freed with
        // it.
        const std::int32_t value = probe->ConnectionValue();
        // An open window would be reused by the next call and bind nothing new. Closing it and
        // running the queued free forces a new window, and a new probe, each time.
        host.Main->LastCreated()->Close();
        ProcessEvents();
        return value;
    };
    const std::int32_t seven[] = {7, 99};
    // Only the first element counts: 7 is taken and 99 ignored.
    EXPECT_EQ(openAndClose(seven, 1), 7);
    EXPECT_EQ(openAndClose(nullptr, 0), 7);
    const std::int32_t eight = 8;
    // A last index of -1 means an empty array, so the 8 is not taken although the pointer is good,
    // and the 7 of the first call stays.
    EXPECT_EQ(openAndClose(&eight, -1), 7);
    const std::int32_t zero = 0;
    EXPECT_EQ(openAndClose(&zero, 0), 0); // a new value, even 0, is taken
    EXPECT_TRUE(host.App->Boxes.empty());
}

TEST_F(ModuleTest, OneWindowPerClassKeepsTheOptionsItWasCreatedWith) {
    Load();
    // Each character after the class name sets one option, and "1" turns it on: "101" gives on,
    // off, on.
    TForm* window = OpenBare("frm_BasicBoot101");
    EXPECT_TRUE(BoolProp(window, host::kOption1));
    EXPECT_FALSE(BoolProp(window, host::kOption2));
    EXPECT_TRUE(BoolProp(window, host::kOption3));

    // The window is still open, so this call only brings it forward. The count stays at 1 and the
    // suffix "000" does not switch off options 1 and 3.
    Exec("frm_BasicBoot000");
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CREATED), 1);
    EXPECT_TRUE(BoolProp(window, host::kOption1));
    EXPECT_TRUE(BoolProp(window, host::kOption3));

    // Closed, the next call makes a new window with the new suffix.
    QPointer<TForm> closed(window);
    window->Close();
    ProcessEvents();
    // A QPointer turns null when its object is destroyed, so this proves that the window was freed
    // and not just hidden.
    EXPECT_TRUE(closed.isNull());
    // Characters other than "1" are accepted and leave their options off, so "abc" opens a window
    // with none set.
    TForm* again = OpenBare("frm_BasicBootabc");
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CREATED), 2);
    EXPECT_FALSE(BoolProp(again, host::kOption1));
    EXPECT_FALSE(BoolProp(again, host::kOption2));
    EXPECT_FALSE(BoolProp(again, host::kOption3));
    EXPECT_EQ(GetOrdProp(again, host::kCustomValue), 0);
    EXPECT_EQ(GetObjectProp(again, host::kMainDataSet), nullptr);
    EXPECT_EQ(GetObjectProp(again, host::kQueryButton), nullptr);
}

TEST_F(ModuleTest, AnErrorWhileShowingIsReportedAndTheNextCallTriesAgain) {
    Load();
    // The search is reset during the first activation, so this error strikes when the window
    // already exists but exec has not finished.
    host.Main->OnResetSearch = [](QObject*) { throw Exception("查找框不可用"); };
    Exec("frm_BasicBoot000");
    ASSERT_EQ(host.App->Boxes.size(), 1u);
    EXPECT_EQ(host.App->Boxes[0].Text, "详细：因为查找框不可用调用失败！");
    EXPECT_EQ(host.App->Boxes[0].Caption, "DLL调用");
    EXPECT_EQ(host.App->Boxes[0].Flags, kErrorBox);
    // The half-made window went again, and the host was told so.
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 1);
    EXPECT_EQ(host.Main->MDIChildCount(), 0);

    host.Main->OnResetSearch = nullptr;
    TForm* window = OpenBare();
    // The failed attempt counts as well, since its window had been created before the error: one
    // then and one now.
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CREATED), 2);
    EXPECT_EQ(host.Main->ActiveMDIChild(), window);
    // Still the box of the failed call; the second attempt added none.
    EXPECT_EQ(host.App->Boxes.size(), 1u);
}

TEST_F(ModuleTest, AnErrorOfTheCreationHandlerGoesToTheErrorDisplayAndTheWindowOpens) {
    Load();
    // Unlike an error while showing, this one does not undo the window: its message goes to
    // Errors, no box appears and the window becomes the active one.
    host.Main->OnChildCreated = [](TForm*) { throw Exception("全局数据集\"site\"不存在！"); };
    TForm* window = OpenBare();
    EXPECT_EQ(host.App->Errors, std::vector<std::string>{"全局数据集\"site\"不存在！"});
    EXPECT_TRUE(host.App->Boxes.empty());
    EXPECT_EQ(host.Main->ActiveMDIChild(), window);
}

TEST_F(ModuleTest, ErrorsOfOtherClassesAreNotCaught) {
    Load();
    // std::runtime_error is not derived from Exception, so it passes through exec to the caller,
    // and no box is shown for it.
    host.Main->OnResetSearch = [](QObject*) { throw std::runtime_error("not an Exception"); };
    EXPECT_THROW(Exec("frm_BasicBoot000"), std::runtime_error);
    EXPECT_TRUE(host.App->Boxes.empty());
    host.Main->OnResetSearch = nullptr;
    EXPECT_NE(OpenBare(), nullptr);
}

TEST_F(ModuleTest, ClosingADataSetWithTwoChangesAsksOnce) {
    Load();
    TForm* window = OpenBare();
    TClientDataSetEx* data = AddChangedDataSet(window, "cdsData", 2);
    ASSERT_EQ(data->ChangeCount(), 2);

    // The answer has to be waiting before Close, because the question is asked inside that call.
    host.App->AnswerBox(IDCANCEL);
    window->Close();
    ProcessEvents();
    // The question is put once per changed dataset, not once per change: two changes, one box.
    ASSERT_EQ(host.App->Boxes.size(), 1u);
    EXPECT_EQ(host.App->Boxes[0].Text, kUnsaved);
    EXPECT_EQ(host.App->Boxes[0].Caption, "frm_BasicBoot");
    EXPECT_EQ(host.App->Boxes[0].Flags, MB_SAVEDISCARDCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(data->ChangeCount(), 2);
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 0);

    QPointer<TForm> guard(window);
    host.App->AnswerBox(IDDISCARD);
    window->Close();
    EXPECT_EQ(host.App->Boxes.size(), 2u);
    // Discarding closes the dataset within Close itself. It must be looked at before
    // ProcessEvents, which frees the window and the dataset with it.
    EXPECT_FALSE(data->Active());
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 1);
    ProcessEvents();
    EXPECT_TRUE(guard.isNull());
    // The instance variable is nil again: the next call creates a new window.
    OpenBare();
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CREATED), 2);
}

TEST_F(ModuleTest, TwoChangedDataSetsAskTwice) {
    Load();
    TForm* window = OpenBare();
    AddChangedDataSet(window, "cdsData", 1);
    AddChangedDataSet(window, "cdsDetail", 1);
    AddChangedDataSet(window, "cdsClean", 0);

    host.App->AnswerBox(IDDISCARD);
    // Cancelling the second question stops the whole close, although the first was answered with
    // discard.
    host.App->AnswerBox(IDCANCEL);
    window->Close();
    EXPECT_EQ(host.App->Boxes.size(), 2u);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 0);

    host.App->AnswerBox(IDDISCARD);
    host.App->AnswerBox(IDDISCARD);
    window->Close();
    // Two boxes from the cancelled close and two from this one. The first dataset asks again, so
    // its earlier discard had not been carried out, and cdsClean never asks.
    EXPECT_EQ(host.App->Boxes.size(), 4u);
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 1);
}

TEST_F(ModuleTest, SilentModeActivatesWithoutNoticeAndClosesWithoutAsking) {
    Load();
    TForm* window = OpenBare();
    auto* other = new TForm(host.App); // a window of the host's own
    other->SetFormStyle(fsMDIChild);
    // Takes the front, so the next exec call has a window to bring back. Without it there would be
    // no new activation to count.
    other->Show();

    Exec("frm_BasicBoot000"); // back to the front: a notice and the search
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_ACTIVATED), 2);
    EXPECT_EQ(host.Main->ResetSearchGrids.size(), 2u);

    EXPECT_FALSE(BoolProp(window, host::kSilentMode));
    SendMessage(window, host::WM_CHILD_SILENT, 0, 0);
    EXPECT_TRUE(BoolProp(window, host::kSilentMode));
    other->Show();
    Exec("frm_BasicBoot000");
    EXPECT_EQ(host.Main->ActiveMDIChild(), window);
    // In silent mode the window still comes to the front and the search is still reset, 3 times by
    // now, but the host gets no further activation notice, so this stays at 2.
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_ACTIVATED), 2);
    EXPECT_EQ(host.Main->ResetSearchGrids.size(), 3u);

    TClientDataSetEx* data = AddChangedDataSet(window, "cdsData", 2);
    window->Close();
    // Two changes are pending, yet nothing is asked: they are dropped, the dataset is closed and
    // the host still hears of the closing.
    EXPECT_TRUE(host.App->Boxes.empty());
    EXPECT_FALSE(data->Active());
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 1);
}

TEST_F(ModuleTest, EnterMovesToTheNextControlUnlessAModifierIsHeld) {
    Load();
    TForm* window = OpenBare();
    auto* first = new TEdit(window);
    first->SetParent(window);
    auto* second = new TEdit(window);
    second->SetParent(window);
    // Focus can only be checked in an active window, so the test stops here if the main window
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.Main->Widget()));

    const Qt::KeyboardModifiers modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                               Qt::AltModifier};
    for (Qt::KeyboardModifiers held : modifiers) {
        // Put back on each pass, so that every modifier is tried from the same starting point.
        first->SetFocus();
        QTest::keyClick(first->LineEdit(), Qt::Key_Return, held);
        EXPECT_TRUE(first->Focused()) << held;
    }
    first->SetFocus();
    QTest::keyClick(first->LineEdit(), Qt::Key_Return);
    EXPECT_TRUE(second->Focused());
}

TEST_F(ModuleTest, UnloadingPutsBackTheObjectsOfLoadTimeAndFreesWhatWasLeft) {
    Load();
    // A host that hands over objects of its own, other than those the module saw at load.
    auto otherApp = std::make_unique<TTestApplication>(nullptr);
    auto otherScreen = std::make_unique<TScreen>(nullptr);
    // The second application shares the main form, so the notices of the new window still arrive
    // at host.Main.
    otherApp->SetMainForm(host.Main);
    module->Exec(otherApp.get(), otherScreen.get(), "frm_BasicBoot000");
    EXPECT_EQ(Application, otherApp.get());
    EXPECT_EQ(Screen, otherScreen.get());
    QPointer<TForm> window(host.Main->LastCreated());
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->Owner(), otherApp.get());

    module->Unload();
    // If the library stayed in the process, the load further down would find its old state and
    // prove nothing about a fresh start.
    EXPECT_FALSE(IsLoaded());
    EXPECT_EQ(Application, host.App);
    EXPECT_EQ(Screen, host.Scr);
    // The host left the window open: it went with the library, and the host was told.
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CLOSED), 1);

    // Loading again starts afresh.
    module = std::make_unique<TModule>();
    OpenBare();
    EXPECT_EQ(host.Main->CountOf(host::WM_CHILD_CREATED), 2);
}

} // namespace
