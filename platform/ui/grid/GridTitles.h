#pragma once
// The layout of multi-level column titles: a caption "A|B" stacks the heading A over B, and
// neighbouring columns whose captions begin with the same parts share one cell for them.
#include <QString>
#include <vector>

struct TGridTitleCell {
    int First = 0; // first and last position, among the shown columns, that the cell spans
    int Last = 0;
    int Level = 0;     // 0 is the top line
    int LevelSpan = 1; // a column's own (last) part reaches down to the bottom line
    QString Text;
    bool Leaf = false; // the column's own part: it carries the title button and the sort marker
};

struct TGridTitleLayout {
    int Levels = 1;
    std::vector<TGridTitleCell> Cells; // by level, then left to right

    // The cell that covers the column at position pos on the given line; nullptr.
    const TGridTitleCell* CellAt(int pos, int level) const;
    const TGridTitleCell* LeafOf(int pos) const;
};

// captions: those of the shown columns, left to right. Without multiTitle every caption is one
// line as it stands, "|" included.
TGridTitleLayout BuildTitleLayout(const std::vector<QString>& captions, bool multiTitle);
