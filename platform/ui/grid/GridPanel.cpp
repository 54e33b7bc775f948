#include "platform/ui/grid/GridPanel.h"

#include "platform/ui/grid/GridFooter.h"
#include "platform/ui/grid/GridView.h"

#include <QScrollBar>
#include <QVBoxLayout>

TGridPanel::TGridPanel(QWidget* parent)
    : QFrame(parent), view_(new TGridView(this)),
      footer_(new TGridFooterView(view_->TitleHeader(), this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    view_->setFrameShape(QFrame::NoFrame);
    // The view's own bar would sit above the footers; this one below them drives it.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusProxy(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    layout->addWidget(hbar_);
    hbar_->setVisible(false);

    QScrollBar* inner = view_->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, &TGridPanel::FollowRange);
    connect(inner, &QScrollBar::valueChanged, hbar_, &QScrollBar::setValue);
    connect(hbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, footer_, [footer = footer_] { footer->update(); });
    connect(view_, &TGridView::GeometryChanged, this, [this] {
        footer_->SetOffset(view_->viewport()->geometry().x());
        FollowRange(view_->horizontalScrollBar()->minimum(),
                    view_->horizontalScrollBar()->maximum());
    });
}

TGridPanel::~TGridPanel() {
    // Qt frees the children after this part of the panel is gone: the view must not tell it of
    // its last geometry changes.
    disconnect(view_, nullptr, this, nullptr);
    disconnect(view_->horizontalScrollBar(), nullptr, this, nullptr);
}

void TGridPanel::FollowRange(int min, int max) {
    QScrollBar* inner = view_->horizontalScrollBar();
    hbar_->setRange(min, max);
    hbar_->setPageStep(inner->pageStep());
    hbar_->setSingleStep(inner->singleStep());
    hbar_->setValue(inner->value());
    hbar_->setVisible(max > min);
}
