#pragma once
// The footer rows of a TDBGridEh: painted under the data, cell for cell beneath the columns of the
// title header, scrolling with it.
#include <QColor>
#include <QWidget>
#include <functional>

class QHeaderView;

struct TGridFooterCell {
    QString Text;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class TGridFooterView : public QWidget {
    Q_OBJECT
public:
    TGridFooterView(QHeaderView* header, QWidget* parent = nullptr);

    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    // Where the header's viewport begins, in this widget's coordinates.
    void SetOffset(int x);
    int RowHeight() const;

    // The cell of a column (logical index) in a footer row.
    std::function<TGridFooterCell(int logicalIndex, int row)> Cell;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHeaderView* header_;
    int rowCount_ = 0;
    int offset_ = 0;
    QColor color_ = QColor(255, 221, 221);
};
