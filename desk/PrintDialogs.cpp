// The library libvelmora_desk_print: the dialogs of Qt Print Support, the only code of the desk
// that links it.
#include "desk/PrintDialogs.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>
#include <type_traits>

namespace {

// The preview, or the print dialog followed by the print, on a printer of the page layout.
void runDialog(bool preview, const QPageLayout& layout, const QString& caption, QWidget* parent,
               const desk::TPaintPages& paint) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(caption));
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter* target) { paint(target); });
        dialog.resize(1000, 760);
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印 - %1").arg(caption));
    if (dialog.exec() == QDialog::Accepted) {
        paint(&printer);
    }
}

} // namespace

extern "C" Q_DECL_EXPORT void VelmoraPrintPreview(const QPageLayout& layout, const QString& caption,
                                                  QWidget* parent, const desk::TPaintPages& paint) {
    runDialog(true, layout, caption, parent, paint);
}

extern "C" Q_DECL_EXPORT void VelmoraPrintWithDialog(const QPageLayout& layout,
                                                     const QString& caption, QWidget* parent,
                                                     const desk::TPaintPages& paint) {
    runDialog(false, layout, caption, parent, paint);
}

static_assert(std::is_same_v<decltype(&VelmoraPrintPreview), desk::TPrintDialogFunction>);
static_assert(std::is_same_v<decltype(&VelmoraPrintWithDialog), desk::TPrintDialogFunction>);
