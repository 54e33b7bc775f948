#pragma once
// The widget of a TDBGridEh: the data view, the footer rows under it and the horizontal scroll
// bar under them, so the footers stay in sight while the columns scroll.
#include <QFrame>

class QScrollBar;
class TGridView;
class TGridFooterView;

class TGridPanel : public QFrame {
    Q_OBJECT
public:
    explicit TGridPanel(QWidget* parent = nullptr);
    ~TGridPanel() override;

    TGridView* View() const { return view_; }
    TGridFooterView* Footer() const { return footer_; }
    QScrollBar* HorizontalBar() const { return hbar_; }

private:
    void FollowRange(int min, int max);
    TGridView* view_;
    TGridFooterView* footer_;
    QScrollBar* hbar_;
};
