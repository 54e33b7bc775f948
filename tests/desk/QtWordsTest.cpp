// Qt's own dialogs speak Chinese in the desk: its catalogue is loaded for the system's language,
// Chinese when the system names none (as in these tests).
#include "DeskTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <cstdlib>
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

// The print dialog too; VELMORA_PRINT_DIALOG_SCREENSHOT=PATH draws it for the user's guide.
TEST(QtWords, ThePrintDialogIsChinese) {
    DeskApp();
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("打印"));
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    EXPECT_TRUE(texts.contains(QString::fromUtf8("打印")) ||
                texts.contains(QString::fromUtf8("打印(&P)")))
        << texts.join('|').toStdString();
    if (const char* shot = std::getenv("VELMORA_PRINT_DIALOG_SCREENSHOT")) {
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
        }
        dialog.grab().save(QString::fromLocal8Bit(shot));
    }
    dialog.reject();
}

} // namespace
