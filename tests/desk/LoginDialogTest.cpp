/*
 * Runs the modal site dialog and acts on it from a timer, since ChooseSite returns only when the
 * dialog has ended. A test sees the outcome in the returned optional: the chosen site's name, or
 * nothing after a cancel.
 */
#include "desk/LoginDialog.h"
#include "DeskTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const std::vector<desk::TLoginSite> kSites = {
    {TModuleText::FromUtf8("广东中心"), TModuleText::FromUtf8("中心"),
     TModuleText::FromUtf8("广东")},
    {TModuleText::FromUtf8("广州天河"), TModuleText::FromUtf8("站点"),
     TModuleText::FromUtf8("广东")},
    {TModuleText::FromUtf8("天河棠下"), TModuleText::FromUtf8("网点"),
     TModuleText::FromUtf8("广东")},
};

// Runs the dialog; `user` acts on it once it is up.
std::optional<TModuleText> Login(const QString& preferred,
                                 const std::function<void(QDialog&)>& user) {
    // The timer can fire only once an event loop runs, which is the dialog's own, so it must be
    // set before ChooseSite is called.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        user(*dialog);
    });
    return desk::ChooseSite(kSites, preferred);
}

TEST(LoginDialog, TheFilterNarrowsTheListAndOkTakesTheSiteShown) {
    const auto site = Login(QString::fromUtf8("广东中心"), [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        EXPECT_TRUE(list->currentItem()->text().startsWith(QString::fromUtf8("广东中心")));
        // Only 天河棠下 contains this text. The preferred site is filtered out, so the selection has
        // to move to the row still shown for OK to return it.
        dialog.findChild<QLineEdit*>()->setText(QString::fromUtf8("棠下"));
        int shown = 0;
        for (int i = 0; i < list->count(); ++i) {
            // Filtered rows are hidden, not removed, so count() still gives all three.
            shown += list->item(i)->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(shown, 1);
        dialog.accept();
    });
    EXPECT_EQ(site, TModuleText::FromUtf8("天河棠下"));
}

TEST(LoginDialog, CancelLogsInNowhere) {
    EXPECT_FALSE(Login({}, [](QDialog& dialog) { dialog.reject(); }));
}

} // namespace
