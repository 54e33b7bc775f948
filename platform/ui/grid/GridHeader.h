#pragma once
// The title row of a TDBGridEh: multi-level titles painted over the header's sections, sort
// markers in the columns' own cells, and clicks on those cells reported as title clicks.
#include "platform/ui/grid/GridTitles.h"

#include <QHeaderView>

class TGridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeaderView(QWidget* parent = nullptr);

    bool MultiTitle() const { return multiTitle_; }
    void SetMultiTitle(bool on);
    void SetFlat(bool flat);
    // Captions, markers or visibility changed: lay the titles out again.
    void TitlesChanged();
    // Positions of the shown sections, left to right, as the layout counts them.
    const std::vector<int>& ShownSections() const;
    const TGridTitleLayout& Layout() const;
    int LevelHeight() const;

    QSize sizeHint() const override;

signals:
    // A click on a column's own title cell (not a heading shared with others).
    void TitleClicked(int logicalIndex, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnSectionClicked(int logicalIndex);
    void EnsureLayout() const;
    QRect CellRect(const TGridTitleCell& cell) const;
    void PaintCell(QPainter& p, const TGridTitleCell& cell, int logicalIndex,
                   bool severalKeys) const;

    bool multiTitle_ = false;
    bool flat_ = true;
    QPoint pressPos_;
    Qt::KeyboardModifiers pressModifiers_;
    mutable bool dirty_ = true;
    mutable TGridTitleLayout layout_;
    mutable std::vector<int> shown_; // logical index per layout position
};
