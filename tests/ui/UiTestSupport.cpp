/*
 * Gives each test its own application, screen and active main form, and requires the global
 * Application to be null before and after.
 */
#include "UiTestSupport.h"

#include "platform/ui/WinApi.h"

#include <QTest>

void UiTest::SetUp() {
    ASSERT_EQ(Application, nullptr);
    app = std::make_unique<TTestApplication>();
    screen = std::make_unique<TScreen>();
    ASSERT_EQ(Application, app.get());
    main = Create<TForm>(app.get());
    main->SetName("MainForm");
    main->SetFormStyle(fsMDIForm);
    main->SetBounds(0, 0, 800, 600);
    app->SetMainForm(main);
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
}

void UiTest::TearDown() {
    ResetSynthesisedModifiers();
    screen.reset();
    app.reset(); // frees the forms it owns, newest first
    Pump();
    ASSERT_EQ(Application, nullptr);
}

TForm* UiTest::NewChild(const char* name) {
    // Owned by app, so the pointer dies at app.reset() in TearDown; the caller shows the form
    // after adding its controls.
    auto* form = new TForm(app.get());
    form->SetName(name);
    form->SetFormStyle(fsMDIChild);
    form->KeyPreview = true;
    return form;
}
