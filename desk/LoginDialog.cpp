/*
 * Shows the two modal prompts that come before the main window. ChooseSite keeps every site in the
 * list and lets the filter only hide items, so an item's stored index into sites stays valid until
 * the choice is read back. The signal handlers keep the current item and the OK button in step
 * with what is visible. In both functions cancelling gives nullopt, which differs from an empty
 * answer.
 */
#include "desk/LoginDialog.h"

#include "platform/text/Gbk.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace desk {

std::optional<TModuleText> ChooseSite(const std::vector<TLoginSite>& sites,
                                      const QString& preferred) {
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8("登录 - Velmora"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromUtf8("请选择登录站点："), &dialog));
    auto* filter = new QLineEdit(&dialog);
    filter->setPlaceholderText(QString::fromUtf8("输入站点名称筛选"));
    filter->setClearButtonEnabled(true);
    layout->addWidget(filter);
    auto* list = new QListWidget(&dialog);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    dialog.resize(360, 480);

    for (std::size_t i = 0; i < sites.size(); ++i) {
        const TLoginSite& site = sites[i];
        // The three texts go into one arg call, so a percent sign followed by a digit in a site's
        // name is not taken for a placeholder.
        auto* item = new QListWidgetItem(QStringLiteral("%1    %2 %3")
                                             .arg(gbk::toQString(site.Name.Gbk()),
                                                  gbk::toQString(site.Province.Gbk()),
                                                  gbk::toQString(site.Type.Gbk())),
                                         list);
        item->setData(Qt::UserRole, static_cast<int>(i));
        // When several sites bear the preferred name, the last of them ends up selected; when none
        // does, the first row is taken below.
        if (gbk::toQString(site.Name.Gbk()) == preferred) {
            list->setCurrentItem(item);
        }
    }
    if (!list->currentItem() && list->count() > 0) {
        list->setCurrentRow(0);
    }
    const auto updateOk = [&] {
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(list->currentItem() && !list->currentItem()->isHidden());
    };
    // The whole label is searched, so typing a province or a site type narrows the list too. Empty
    // text matches every item and shows the full list again.
    QObject::connect(filter, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
        QListWidgetItem* firstShown = nullptr;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            const bool shown = item->text().contains(text, Qt::CaseInsensitive);
            item->setHidden(!shown);
            if (shown && !firstShown) {
                firstShown = item;
            }
        }
        // A selection that is still visible is kept. Without a match firstShown is null, which
        // clears the current item and so disables OK.
        if (!list->currentItem() || list->currentItem()->isHidden()) {
            list->setCurrentItem(firstShown);
        }
        updateOk();
    });
    QObject::connect(list, &QListWidget::currentItemChanged, &dialog, [&] { updateOk(); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&] { dialog.accept(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    updateOk();
    filter->setFocus();

    // The second test guards the dereference below, as an empty list has no current item.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) {
        return std::nullopt;
    }
    const int index = list->currentItem()->data(Qt::UserRole).toInt();
    return sites[static_cast<std::size_t>(index)].Name;
}

std::optional<std::string> AskPassword(const std::string& url) {
    bool ok = false;
    const QString password = QInputDialog::getText(
        nullptr, QString::fromUtf8("数据库登录"),
        QString::fromUtf8("数据库 %1 需要密码：").arg(QString::fromStdString(url)),
        QLineEdit::Password, QString(), &ok);
    // getText returns an empty string on cancel, so only ok tells that from an empty password,
    // which is passed on as an empty string.
    if (!ok) {
        return std::nullopt;
    }
    return password.toStdString();
}

} // namespace desk
