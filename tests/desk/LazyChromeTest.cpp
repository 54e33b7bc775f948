// The main window builds its menus, toolbar and status bar when it is first shown or one of them
// is wanted, not when it is made: a batch run that shows nothing lays out no text for them.
#include "DeskTestSupport.h"
#include "desk/DeskMainForm.h"
#include "platform/data/Connection.h"

#include <QLineEdit>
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
