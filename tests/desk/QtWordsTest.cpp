// Qt's own dialogs speak Chinese in the desk: its catalogue is loaded for the system's language,
// Chinese when the system names none (as in these tests).
#include "DeskTestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(QtWords, TheFileDialogsButtonsAreChinese) {
    DeskApp(); // the desk's application object loads the catalogue
    EXPECT_TRUE(desk::InstallQtTranslations()) << "package qt6-translations-l10n missing?";
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    ASSERT_TRUE(buttons->button(QDialogButtonBox::Save));
    EXPECT_TRUE(
        buttons->button(QDialogButtonBox::Save)->text().startsWith(QString::fromUtf8("保存")))
        << buttons->button(QDialogButtonBox::Save)->text().toStdString();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
}

} // namespace
