/*
 * Holds the bar and its notes, with a null bar_ marking the time before Build. Until then ShowNote
 * keeps just the latest text, which Note reads back and Build passes on to the new bar.
 */
#include "desk/DeskStatusBar.h"

#include "desk/EdgePanel.h"

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
constexpr int kNoteMs = 8000;
} // namespace

void TDeskStatusBar::Build(TForm* main, const QString& site, const QString& database) {
    const auto [bottom, layout] = NewEdgePanel(main, alBottom);
    bar_ = new QStatusBar(bottom->Widget());
    bar_->setSizeGripEnabled(false);
    layout->addWidget(bar_);
    bar_->addPermanentWidget(new QLabel(QString::fromUtf8("站点：%1").arg(site)));
    bar_->addPermanentWidget(new QLabel(QString::fromUtf8("数据库：%1").arg(database)));
    // Shown by hand: built once the window is shown, it would stay a hidden child.
    bar_->show();
    // Measured after the bar and its labels are in place, since the hint depends on them.
    bottom->SetHeight(layout->sizeHint().height());
    if (!pendingNote_.isEmpty()) {
        bar_->showMessage(pendingNote_, kNoteMs);
        pendingNote_.clear();
    }
}

void TDeskStatusBar::ShowNote(const QString& text) {
    if (!bar_) {
        pendingNote_ = text;
        return;
    }
    bar_->showMessage(text, kNoteMs);
}

QString TDeskStatusBar::Note() const {
    // Empty again once a shown note has timed out.
    return bar_ ? bar_->currentMessage() : pendingNote_;
}
