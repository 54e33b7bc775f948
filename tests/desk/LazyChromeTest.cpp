// The main window builds its menus, toolbar and status bar when it is first shown or one of them
// is wanted, not when it is made: a batch run that shows nothing lays out no text for them.
#include "DeskTestSupport.h"
#include "desk/DeskMainForm.h"
#include "platform/data/Connection.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kConnection = 31;

TDeskSession demoSession() {
    TDeskSession session;
    session.Connection = DemoDatabase();
    session.ConnectionValue = kConnection;
    session.Site = TModuleText::FromUtf8("广东中心");
    session.DatabaseName = "demo";
    return session;
}

} // namespace

TEST(LazyChrome, BuiltAtTheFirstShowNotBefore) {
    ConnectionRegistry::Register(kConnection, DemoDatabase());
    auto* main = new TDeskMainForm(&DeskApp(), demoSession());
    main->Publish();
    EXPECT_EQ(main->Widget()->findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(main->Widget()->findChild<QLineEdit*>(), nullptr)
        << "not even the host's site value is an edit";
    main->Show();
    ASSERT_NE(main->Widget()->findChild<QMenuBar*>(), nullptr);
    EXPECT_NE(main->Widget()->findChild<QStatusBar*>(), nullptr);
    EXPECT_NE(ActionNamed(*main, "查询(&Q)"), nullptr);
    main->Show(); // shown again: built once
    EXPECT_EQ(main->Widget()->findChildren<QMenuBar*>().size(), 1);
    main->Free();
    ConnectionRegistry::Unregister(kConnection);
}

TEST(LazyChrome, WantingAPartBuildsItAndKeepsTheState) {
    auto* main = new TDeskMainForm(&DeskApp(), demoSession());
    main->ShowNote(QString::fromUtf8("提示"));
    EXPECT_EQ(main->Note(), QString::fromUtf8("提示"));
    ASSERT_NE(main->SearchBox(), nullptr);
    EXPECT_FALSE(main->SearchBox()->isEnabled()) << "no grid to search yet";
    EXPECT_NE(main->WindowMenu(), nullptr);
    main->Free();
}

// A batch run shows the window with its updates off and builds the menus only when an action
// draws it: they must then be laid out as if built before the show, and keep what was noted.
TEST(LazyChrome, BuiltAfterAShowWithoutUpdatesIsLaidOut) {
    ConnectionRegistry::Register(kConnection, DemoDatabase());
    auto* main = new TDeskMainForm(&DeskApp(), demoSession());
    main->Publish();
    main->Widget()->setUpdatesEnabled(false);
    main->Show();
    EXPECT_EQ(main->Widget()->findChild<QMenuBar*>(), nullptr);
    main->ShowNote(QString::fromUtf8("表格布局保存在别处"));
    main->Widget()->setUpdatesEnabled(true);
    main->EnsureChrome();
    auto* menuBar = main->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    EXPECT_TRUE(menuBar->isVisible());
    EXPECT_GT(menuBar->height(), 0);
    auto* statusBar = main->Widget()->findChild<QStatusBar*>();
    ASSERT_NE(statusBar, nullptr);
    EXPECT_TRUE(statusBar->isVisible());
    EXPECT_GT(statusBar->height(), 0);
    EXPECT_EQ(statusBar->currentMessage(), QString::fromUtf8("表格布局保存在别处"));
    EXPECT_GE(main->MdiArea()->geometry().top(), menuBar->height())
        << "the windows' area below the menus";
    main->Free();
    ConnectionRegistry::Unregister(kConnection);
}
