/*
 * Checks how forms, frames, panels and the application object behave on top of Qt, from creation
 * and activation through messages, layout and named properties to closing and saving. Handlers
 * write into a log or flag that the test captured by reference, and the test then compares the
 * exact order of events. The fixture's application records errors, message boxes and modal runs,
 * and takes its answers from a queue filled beforehand; two tests go past it to the real modal
 * loop and the real box. Freeing a form on close is left to the event loop, so Pump has to run
 * before its effect is checked.
 */
#include "UiTestSupport.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TypInfo.h"
#include "platform/ui/WinApi.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The text is copied but the log is held by reference, so the log has to outlive the last call of
// the handler.
TNotifyEvent logger(Log& log, std::string what) {
    return [&log, what](TObject*) { log.push_back(what); };
}

// A form that handles a message of its own, as the module's windows handle the host's.
class MessageForm : public TForm {
public:
    using TForm::TForm;
    std::vector<TMessage> received;

    // Takes one message number, answers 7 through Result and stops there; other messages go on to
    // TForm. The message is copied before Result is set, so the list holds it as it arrived.
    void Dispatch(TMessage& message) override {
        if (message.Msg == WM_USER + 100) {
            received.push_back(message);
            message.Result = 7;
            return;
        }
        TForm::Dispatch(message);
    }
};

// Logs the two window hooks of a frame, and for the destroy hook whether the widget still exists
// then, as cleanup code in that hook may need it.
class FrameProbe : public TFrame {
public:
    FrameProbe(TComponent* owner, Log& log) : TFrame(owner), log_(log) {}

protected:
    void WMCreate(TMessage&) override { log_.push_back("create"); }
    void WMDestroy(TMessage&) override {
        log_.push_back(Widget() ? "destroy with widget" : "destroy without widget");
    }

private:
    Log& log_;
};

} // namespace

TEST_F(UiTest, CreationErrorGoesToErrorDisplayAndTheFormStillOpens) {
    struct Failing : TForm {
        // OnCreate is assigned in the constructor so that it is in place when the creation event
        // runs inside Create. Nothing calls Show: the form must come up visible and active
        // although its handler threw.
        explicit Failing(TComponent* owner) : TForm(owner) {
            SetFormStyle(fsMDIChild);
            OnCreate = [](TObject*) { throw Exception("dataset missing"); };
        }
    };
    auto* form = Create<Failing>(app.get());
    EXPECT_EQ(app->Errors, Log{"dataset missing"});
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(main->ActiveMDIChild(), form);
}

TEST_F(UiTest, MdiActivationIsReportedToTheForm) {
    Log log;
    TForm* a = NewChild("a");
    TForm* b = NewChild("b");
    a->OnActivate = logger(log, "a activate");
    a->OnDeactivate = logger(log, "a deactivate");
    b->OnActivate = logger(log, "b activate");
    b->OnDeactivate = logger(log, "b deactivate");
    a->OnShow = logger(log, "a show");

    a->Show();
    b->Show();
    // The old child is told it lost activation before the new one hears it gained it. The show of
    // b is missing because OnShow is set on a alone.
    EXPECT_EQ(log, (Log{"a show", "a activate", "a deactivate", "b activate"}));
    EXPECT_EQ(main->ActiveMDIChild(), b);

    // The user picks the other child: Qt's activation reaches the form as well.
    log.clear();
    main->MdiArea()->setActiveSubWindow(a->SubWindow());
    EXPECT_EQ(log, (Log{"b deactivate", "a activate"}));
    EXPECT_EQ(screen->ActiveForm(), a);

    // Showing the active child again reports nothing new.
    log.clear();
    a->Show();
    EXPECT_TRUE(log.empty());
}

TEST_F(UiTest, ActivationErrorsOfShowReachTheCaller) {
    TForm* a = NewChild("a");
    a->OnActivate = [](TObject*) { throw Exception("search failed"); };
    // An error during Show belongs to whoever called Show, so it is thrown on and the error
    // display stays empty, unlike an error in OnCreate.
    EXPECT_THROW(a->Show(), Exception);
    EXPECT_TRUE(app->Errors.empty());
}

TEST_F(UiTest, CloseFollowsTheActionOfOnClose) {
    Log log;
    TForm* form = NewChild("child");
    TCloseAction next = caNone;
    // The action is read from a captured variable, so one handler serves the refused closes and
    // the final one.
    form->OnClose = [&](TObject*, TCloseAction& action) {
        log.push_back("close");
        action = next;
    };
    form->OnDestroy = logger(log, "destroy");
    // A QPointer turns null when its object is deleted, which lets the test ask about the form
    // after it has gone.
    QPointer<TForm> alive(form);
    form->Show();

    form->Close(); // caNone: the window stays
    Pump();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->SubWindow()->isVisible());

    // The user's close box goes the same way.
    form->SubWindow()->close();
    Pump();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(form->SubWindow()->isVisible());

    next = caFree;
    form->Close();
    EXPECT_TRUE(alive); // freed once the current event is handled
    Pump();
    EXPECT_FALSE(alive);
    // Three closes were asked: Close with caNone, the close box with caNone and Close with caFree.
    // The destroy event comes once, after the last.
    EXPECT_EQ(log, (Log{"close", "close", "close", "destroy"}));
    EXPECT_EQ(main->MDIChildCount(), 0);
}

TEST_F(UiTest, CloseQueryRefusalKeepsTheFormWithoutOnClose) {
    TForm* form = NewChild("child");
    bool closed = false;
    // A false canClose ends the closing before OnClose is asked, so the form stays visible and the
    // flag stays false.
    form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    form->Show();
    form->Close();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->Visible());
}

TEST_F(UiTest, MessagesReachTheirHandlerSynchronously) {
    auto* form = new MessageForm(app.get());
    int marker = 0;
    // WM_USER is 1024, so 1124 is the number MessageForm handles. A pointer travels in WParam and
    // has to arrive with its full width.
    const auto result = SendMessage(form, 1124, reinterpret_cast<std::intptr_t>(&marker), 0);
    EXPECT_EQ(result, 7);
    ASSERT_EQ(form->received.size(), 1u);
    EXPECT_EQ(form->received[0].WParam, reinterpret_cast<std::intptr_t>(&marker));
    EXPECT_EQ(form->received[0].LParam, 0);

    // A target that is no control gets an event whose type is the message number.
    struct Target : QObject {
        int seen = 0;
        bool event(QEvent* e) override {
            if (e->type() == static_cast<QEvent::Type>(WM_USER + 101)) {
                // The cast relies on the type check above: an event with this number is taken to
                // be a TMessageEvent. The value is read right after SendMessage, with no event
                // processing in between.
                seen = static_cast<int>(static_cast<TMessageEvent*>(e)->Message().WParam);
                return true;
            }
            return QObject::event(e);
        }
    } target;
    SendMessage(&target, WM_USER + 101, 42, 0);
    EXPECT_EQ(target.seen, 42);
    EXPECT_THROW(SendMessage(nullptr, WM_USER, 0, 0), Exception);
}

TEST_F(UiTest, SynthesisedCtrlSFiresTheMainWindowShortcut) {
    int saves = 0;
    auto* save = new QAction(main->Widget());
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The shortcut belongs to the main window while the focus is in an edit of a child form, so
    // the key has to find its way from the edit up to the window.
    save->setShortcutContext(Qt::WindowShortcut);
    main->Widget()->addAction(save);
    QObject::connect(save, &QAction::triggered, [&] { ++saves; });

    TForm* form = NewChild("child");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    ShowAndActivate(form);
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());

    // Virtual key 0x11 is Ctrl and 0x53 is S; their scan codes are 0x1D and 0x1F, and the third
    // check maps one back. A key without a scan code gives 0.
    EXPECT_EQ(MapVirtualKeyA(0x11, MAPVK_VK_TO_VSC), 0x1Du);
    EXPECT_EQ(MapVirtualKeyA(0x53, MAPVK_VK_TO_VSC), 0x1Fu);
    EXPECT_EQ(MapVirtualKeyA(0x1F, MAPVK_VSC_TO_VK), 0x53u);
    EXPECT_EQ(MapVirtualKeyA(0xE9, MAPVK_VK_TO_VSC), 0u);

    // Ctrl must still be down when S arrives, so it is pressed first and released last. The
    // shortcut takes the key, which is why the edit stays empty.
    keybd_event(0x11, static_cast<unsigned char>(MapVirtualKeyA(0x11, 0)), 0, 0);
    keybd_event(0x53, static_cast<unsigned char>(MapVirtualKeyA(0x53, 0)), 0, 0);
    keybd_event(0x53, static_cast<unsigned char>(MapVirtualKeyA(0x53, 0)), KEYEVENTF_KEYUP, 0);
    keybd_event(0x11, static_cast<unsigned char>(MapVirtualKeyA(0x11, 0)), KEYEVENTF_KEYUP, 0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(edit->Text(), "");

    // As the group window asks for a save: from the key handler of Enter in an edit.
    edit->OnKeyDown = [](TObject*, unsigned short& key, TShiftState) {
        if (key == VK_RETURN) {
            // The scan codes are 0 here: the virtual key alone is enough. The keys are sent while
            // the edit is still handling Enter, and the shortcut must fire once even then.
            keybd_event(VK_CONTROL, 0, 0, 0);
            keybd_event('S', 0, 0, 0);
            keybd_event('S', 0, KEYEVENTF_KEYUP, 0);
            keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
        }
    };
    QTest::keyClick(edit->LineEdit(), Qt::Key_Return);
    EXPECT_EQ(saves, 2);
    edit->OnKeyDown = nullptr;

    // With Ctrl released the same key types into the focused edit.
    keybd_event(0x53, 0, 0, 0);
    keybd_event(0x53, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(edit->Text(), "s");
}

TEST_F(UiTest, ModalFormsAreAnsweredByTheTestApplication) {
    Log log;
    auto* dialog = new TForm(app.get());
    dialog->SetName("dlg");
    dialog->SetCaption("Pick");
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->ModalResult = mrOk;
    dialog->OnShow = logger(log, "show");
    dialog->OnClose = [&](TObject*, TCloseAction& action) {
        log.push_back("close " + std::to_string(action));
    };

    // The answer clicks the dialog's OK button.
    app->AnswerModal(mrCancel, [&](TForm* f) {
        EXPECT_EQ(f, dialog);
        EXPECT_TRUE(f->Modal());
        ok->Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(dialog->Visible());
    // The action arrives in OnClose as caHide, so a dialog that is closed is hidden and can be
    // shown again, as happens next.
    EXPECT_EQ(log, (Log{"show", "close " + std::to_string(caHide)}));
    ASSERT_EQ(app->Modals.size(), 1u);
    EXPECT_EQ(app->Modals[0].FormName, "dlg");
    EXPECT_EQ(app->Modals[0].Result, mrOk);

    // Nobody answers: cancel.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);

    // A form whose OnClose refuses takes the next answer.
    int refusals = 1;
    dialog->OnClose = [&](TObject*, TCloseAction& action) {
        // The counter is 1 at the first close, which is refused, and 0 at the second, which
        // passes. So mrOk is used up without ending the form and mrYes becomes the result; no
        // answer is left over.
        if (refusals-- > 0) {
            action = caNone;
        }
    };
    app->AnswerModal(mrOk);
    app->AnswerModal(mrYes);
    EXPECT_EQ(dialog->ShowModal(), mrYes);
    EXPECT_EQ(app->PendingModalAnswers(), 0);

    auto* child = NewChild("child");
    // An MDI child cannot run modally, so ShowModal throws.
    EXPECT_THROW(child->ShowModal(), Exception);
}

TEST_F(UiTest, TheInteractiveModalLoopEndsWithTheModalResult) {
    // A plain TApplication takes the place of the recording one, so ShowModal really waits in an
    // event loop.
    TApplication interactive;
    Application = &interactive;
    auto* dialog = new TForm(app.get());
    // The timer is set before ShowModal because that call returns once a modal result is there; it
    // fires inside the loop and sets one.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dialog->Widget()->isVisible());
        dialog->SetModalResult(mrYes);
    });
    const TModalResult result = dialog->ShowModal();
    // The global pointer must go back to the fixture's application before the local one is
    // destroyed at the end of the test.
    Application = app.get();
    EXPECT_EQ(result, mrYes);
    EXPECT_FALSE(dialog->Widget()->isVisible());
}

TEST_F(UiTest, MessageBoxesAreRecordedAndAnswered) {
    // With no answer queued the default button decides: the second of OK and Cancel gives
    // IDCANCEL. Further down a queued IDOK beats the same default.
    EXPECT_EQ(app->MessageBox("sure?", "cap", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDCANCEL);
    EXPECT_EQ(app->MessageBox("note", "cap", MB_OK | MB_ICONWARNING), IDOK);
    app->AnswerBox(IDOK);
    EXPECT_EQ(app->MessageBox("sure?", "cap", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
    ASSERT_EQ(app->Boxes.size(), 3u);
    EXPECT_EQ(app->Boxes[0].Text, "sure?");
    EXPECT_EQ(app->Boxes[0].Caption, "cap");
    EXPECT_EQ(app->Boxes[0].Flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(MessageBoxDefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    // Yes and No are just two buttons, so a third default falls on the last one, IDNO.
    EXPECT_EQ(MessageBoxDefaultButton(MB_YESNO | MB_DEFBUTTON3), IDNO);
    EXPECT_EQ(MessageBoxDefaultButton(MB_SAVEDISCARDCANCEL | MB_DEFBUTTON3), IDCANCEL);
}

// The real box of the question about unsaved changes: its buttons say what they do to the
// changes, 取消 is the default (Esc), and each answers its own id. Its owner is active again as it
// returns, so a key sent next reaches the owner.
TEST_F(UiTest, TheSaveDiscardCancelBoxNamesItsButtons) {
    TForm* child = NewChild("child");
    ShowAndActivate(child);
    QWidget* owner = child->Widget()->window();
    const std::pair<QMessageBox::StandardButton, int> cases[] = {
        {QMessageBox::Save, IDSAVE},
        {QMessageBox::Discard, IDDISCARD},
        {QMessageBox::NoButton, IDCANCEL}, // Esc
    };
    for (const auto& [clicked, answer] : cases) {
        QString save;
        QString discard;
        bool cancelIsDefault = false;
        // MessageBox blocks, so the click is queued beforehand and runs while the box is open. The
        // button texts and the default are copied out then, because the box is no longer there for
        // the checks below.
        QTimer::singleShot(0, [&, clicked = clicked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            ASSERT_EQ(box->buttons().size(), 3);
            save = box->button(QMessageBox::Save)->text();
            discard = box->button(QMessageBox::Discard)->text();
            cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            if (clicked == QMessageBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(clicked)->click();
            }
        });
        // The qualified call goes past the test application's own MessageBox, which would record
        // and answer without opening a box.
        EXPECT_EQ(app->TApplication::MessageBox(
                      "unsaved", "cap", MB_SAVEDISCARDCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3),
                  answer);
        EXPECT_EQ(save, QString::fromUtf8("保存"));
        EXPECT_EQ(discard, QString::fromUtf8("放弃"));
        EXPECT_TRUE(cancelIsDefault);
        EXPECT_EQ(QApplication::activeWindow(), owner);
    }
}

TEST_F(UiTest, ErrorsOfHandlersGoToTheErrorDisplayAndAbortIsSilent) {
    TForm* form = NewChild("child");
    auto* button = new TButton(form);
    button->SetParent(form);
    ShowAndActivate(form);
    button->OnClick = [](TObject*) { throw Exception("query failed"); };
    // A real click runs the handler from within Qt's event delivery, where no caller could catch
    // the exception. Two clicks leave one entry: the abort of the second is not reported.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    button->OnClick = [](TObject*) { Abort(); };
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(app->Errors, Log{"query failed"});
}

TEST_F(UiTest, FrameWindowHooksRunAtShowAndBeforeTheFormGoes) {
    Log log;
    TForm* form = NewChild("child");
    auto* frame = new FrameProbe(form, log);
    frame->SetParent(form);
    EXPECT_TRUE(log.empty());
    // The create hook waits for the first Show, as the log is empty before it. Hiding and showing
    // again does not repeat it.
    form->Show();
    form->Hide();
    form->Show();
    EXPECT_EQ(log, Log{"create"});
    form->Free();
    EXPECT_EQ(log, (Log{"create", "destroy with widget"}));
}

TEST_F(UiTest, AlignedPanelsShareTheParentAndFollowItsSize) {
    TForm* form = new TForm(app.get());
    form->SetClientSize(400, 300);
    auto* bottom = new TPanel(form);
    bottom->SetParent(form);
    bottom->SetHeight(20);
    bottom->SetAlign(alBottom);
    auto* top = new TPanel(form);
    top->SetParent(form);
    top->SetHeight(100);
    top->SetAlign(alTop);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    auto* second = new TPanel(form);
    second->SetParent(form);
    // The starting position sets the order among panels aligned to the top: y 200 puts this one
    // under the panel at 0, and its own x, y and width are then replaced.
    second->SetBounds(0, 200, 10, 30); // below the first top panel
    second->SetAlign(alTop);
    form->Show();

    EXPECT_EQ(top->Widget()->geometry(), QRect(0, 0, 400, 100));
    EXPECT_EQ(second->Widget()->geometry(), QRect(0, 100, 400, 30));
    EXPECT_EQ(bottom->Widget()->geometry(), QRect(0, 280, 400, 20));
    // The client gets what is left: it starts at 100 + 30 = 130 and is 300 - 130 - 20 = 150 high.
    EXPECT_EQ(client->Widget()->geometry(), QRect(0, 130, 400, 150));

    top->SetHeight(10); // folding a criteria panel gives the rest to the client
    // With the top panel at 10 the client starts at 10 + 30 = 40 and has 300 - 40 - 20 = 240.
    EXPECT_EQ(client->Widget()->geometry(), QRect(0, 40, 400, 240));
    form->Widget()->resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->Widget()->geometry(), QRect(0, 40, 500, 340));

    // Borders and bevels of a panel narrow what its children share.
    top->SetHeight(100);
    top->SetBorderWidth(10);
    auto* inner = new TPanel(top);
    inner->SetParent(top);
    inner->SetAlign(alClient);
    // The border of 10 and a bevel of 1 take 11 from each side: 500 - 22 = 478 wide and 100 - 22 =
    // 78 high.
    EXPECT_EQ(inner->Widget()->geometry(), QRect(11, 11, 478, 78));
}

namespace {
// Carries one property of each kind the lookup functions handle, with and without a setter. A
// Q_OBJECT class defined in a source file needs the .moc include at the end, or it does not link.
class HostWindow : public TForm {
    Q_OBJECT
    Q_PROPERTY(qlonglong GlobalCdsAddr READ Cds)
    Q_PROPERTY(QString GlobalTree READ Tree WRITE SetTree)
    Q_PROPERTY(double ServerDateTime READ ServerTime)
    Q_PROPERTY(bool Ready READ Ready WRITE SetReady)
public:
    using TForm::TForm;
    qlonglong Cds() const { return 12345678901LL; }
    QString Tree() const { return tree_; }
    void SetTree(const QString& t) { tree_ = t; }
    double ServerTime() const { return 45356.25; }
    bool Ready() const { return ready_; }
    void SetReady(bool r) { ready_ = r; }
    // Notes the argument first and then throws if it is the window itself, so a test can provoke
    // an error inside a method called by name.
    Q_INVOKABLE void ResetSearch(QObject* grid) {
        searched.push_back(grid);
        if (grid == this) {
            throw Exception("no grid");
        }
    }
    std::vector<QObject*> searched;

private:
    QString tree_;
    bool ready_ = false;
};
} // namespace

TEST_F(UiTest, PublishedPropertiesAndMethodsAreFoundByName) {
    auto* host = new HostWindow(app.get());
    // The value does not fit into 32 bits, so a lookup that cut it down would fail here.
    EXPECT_EQ(GetOrdProp(host, "GlobalCdsAddr"), 12345678901LL);
    EXPECT_EQ(GetOrdProp(host, "globalcdsaddr"), 12345678901LL); // names ignore case
    SetStrProp(host, "GlobalTree", "AllSiteTree");
    EXPECT_EQ(GetStrProp(host, "GlobalTree"), "AllSiteTree");
    EXPECT_DOUBLE_EQ(GetFloatProp(host, "ServerDateTime"), 45356.25);
    // A bool counts as an ordinal, so 1 sets it to true.
    SetOrdProp(host, "Ready", 1);
    EXPECT_TRUE(host->Ready());
    EXPECT_EQ(GetOrdProp(host, "Width"), host->Width()); // the controls' own properties

    EXPECT_THROW(GetOrdProp(host, "GlobalValueAddr"), EPropertyError);
    EXPECT_THROW(SetOrdProp(host, "GlobalCdsAddr", 1), EPropertyError); // read-only
    EXPECT_THROW(GetStrProp(host, "ServerDateTime"), EPropertyError);   // wrong kind
    // Written as try and catch because the message has to be looked at: it must name the property
    // that was not found.
    try {
        GetOrdProp(host, "Missing");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_NE(e.Message.find("Missing"), std::string::npos);
    }

    TMethod reset = MethodAddress(host, "resetsearch");
    ASSERT_TRUE(reset.Assigned());
    EXPECT_EQ(reset.Data(), host);
    auto* grid = new TPanel(host);
    reset(grid);
    reset(nullptr);
    // A null argument is passed on as a real one, while the call with no argument below is refused
    // because the method takes one.
    EXPECT_EQ(host->searched, (std::vector<QObject*>{grid, nullptr}));
    EXPECT_THROW(reset(host), Exception); // the method's own error reaches the caller
    EXPECT_THROW(reset(), Exception);     // wrong parameter list

    // Looking up an unknown method does not throw; it gives an unassigned TMethod, and calling
    // that does.
    TMethod missing = MethodAddress(host, "NoSuchMethod");
    EXPECT_FALSE(missing.Assigned());
    EXPECT_THROW(missing(grid), Exception);
}

TEST_F(UiTest, PropertyStorageRestoresAfterCreationAndSavesBeforeTheFormGoes) {
    QTemporaryDir dir;
    TIniPropStorageManEh manager;
    manager.IniFileName = dir.filePath("WindowsIni.ini").toStdString();
    struct Stored : TForm {
        Stored(TComponent* owner, TPropStorageManEh* manager) : TForm(owner) {
            SetName("frm_Stored");
            panel = new TPanel(this);
            panel->SetName("pnl1");
            panel->SetParent(this);
            prop = new TPropStorageEh(this);
            prop->StorageManager = manager;
            // The entry names a component of the form and one of its properties. The same text
            // becomes the key in the file, under a section named after the form.
            prop->StoredProps.Add("pnl1.Height");
        }
        TPanel* panel;
        TPropStorageEh* prop;
    };
    auto* first = new Stored(app.get(), &manager);
    // Called by hand because the form comes from plain new; stored values are read back at this
    // point, after the constructor has made the panel they belong to.
    first->AfterConstruction();
    first->panel->SetHeight(77);
    first->Free(); // inactive: nothing is written
    EXPECT_FALSE(TIniFile(manager.IniFileName).SectionExists("frm_Stored"));

    auto* second = new Stored(app.get(), &manager);
    second->prop->Active = true;
    second->AfterConstruction();
    second->panel->SetHeight(77);
    // Freeing the form is what writes the height, so the panel must still be readable while the
    // form goes.
    second->Free();
    EXPECT_EQ(TIniFile(manager.IniFileName).ReadString("frm_Stored", "pnl1.Height", ""), "77");

    auto* third = new Stored(app.get(), &manager);
    third->prop->Active = true;
    third->AfterConstruction();
    // This form never sets a height itself, so 77 can come from the file alone.
    EXPECT_EQ(third->panel->Height(), 77);
    EXPECT_TRUE(app->Errors.empty());
}

TEST_F(UiTest, AMainFormFreedBeforeItsChildrenLeavesThemWhole) {
    TForm* child = NewChild("child");
    auto* edit = new TEdit(child);
    edit->SetParent(child);
    child->Show();
    main->Free();
    // Cleared so that the fixture does not go on using the freed main form. The child and its edit
    // have to keep working without it until the child is freed.
    main = nullptr;
    edit->SetText("still here");
    EXPECT_EQ(edit->Text(), "still here");
    child->Free();
}

TEST_F(UiTest, ScreenCursorTakesRegisteredShapesAndRestores) {
    screen->RegisterCursor(102, QCursor(Qt::BusyCursor));
    screen->SetCursor(102);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    screen->SetCursor(crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. Two shapes were set and one crDefault leaves none, so
    // a new shape replaces the one before instead of piling up.
    screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(screen->Cursor(), crDefault);
}

#include "FormsTest.moc"
