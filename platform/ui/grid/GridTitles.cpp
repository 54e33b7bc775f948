/*
 * Arranges captions into title cells, each covering a range of column positions and of levels.
 * BuildTitleLayout splits the captions at '|' and emits the cells level by level, left to right;
 * CellAt and LeafOf then search that list.
 */
#include "platform/ui/grid/GridTitles.h"

#include <QStringList>
#include <algorithm>

namespace {
using Parts = std::vector<QString>;

// Parts 0..level of a and b agree (both have them).
bool SamePrefix(const Parts& a, const Parts& b, int level) {
    // Both captions must have more than level parts, as nothing is checked here. Comparing from
    // part 0 keeps equal texts under different headings apart: "A|X|1" and "B|X|2" do not share X.
    for (int i = 0; i <= level; ++i) {
        if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)]) {
            return false;
        }
    }
    return true;
}

int LastLevel(const Parts& p) {
    return static_cast<int>(p.size()) - 1;
}
} // namespace

const TGridTitleCell* TGridTitleLayout::CellAt(int pos, int level) const {
    for (const TGridTitleCell& c : Cells) {
        if (pos >= c.First && pos <= c.Last && level >= c.Level && level < c.Level + c.LevelSpan) {
            return &c;
        }
    }
    return nullptr;
}

const TGridTitleCell* TGridTitleLayout::LeafOf(int pos) const {
    for (const TGridTitleCell& c : Cells) {
        // A leaf covers a single position, so comparing First is enough.
        if (c.Leaf && c.First == pos) {
            return &c;
        }
    }
    return nullptr;
}

TGridTitleLayout BuildTitleLayout(const std::vector<QString>& captions, bool multiTitle) {
    std::vector<Parts> parts;
    parts.reserve(captions.size());
    for (const QString& caption : captions) {
        if (multiTitle) {
            // An empty caption still splits into one empty part, so each column gets a leaf.
            const QStringList split = caption.split(QLatin1Char('|'));
            parts.emplace_back(split.begin(), split.end());
        } else {
            parts.push_back({caption});
        }
    }

    TGridTitleLayout layout;
    for (const Parts& p : parts) {
        layout.Levels = std::max(layout.Levels, static_cast<int>(p.size()));
    }
    const int n = static_cast<int>(parts.size());
    // "Price|Net", "Price|Tax" and "Name" give two levels: Price over positions 0 to 1 and Name at
    // 2 on level 0, then Net and Tax on level 1. Name spans both levels, since a leaf reaches down
    // to the bottom.
    for (int level = 0; level < layout.Levels; ++level) {
        for (int i = 0; i < n; ++i) {
            const Parts& p = parts[static_cast<std::size_t>(i)];
            if (LastLevel(p) < level) {
                continue; // covered by the column's own part above
            }
            TGridTitleCell cell;
            cell.First = i;
            cell.Last = i;
            cell.Level = level;
            cell.Text = p[static_cast<std::size_t>(level)];
            if (LastLevel(p) == level) {
                cell.Leaf = true;
                cell.LevelSpan = layout.Levels - level;
            } else {
                // A heading over further parts: neighbours with the same leading parts (and parts
                // below them) join it. A neighbour's own caption never joins a heading.
                while (cell.Last + 1 < n) {
                    const Parts& q = parts[static_cast<std::size_t>(cell.Last + 1)];
                    // The length test must come first, because SamePrefix reads part number level
                    // of q.
                    if (LastLevel(q) <= level || !SamePrefix(p, q, level)) {
                        break;
                    }
                    ++cell.Last;
                }
                // Skips the columns that joined, so the heading is emitted once.
                i = cell.Last;
            }
            layout.Cells.push_back(cell);
        }
    }
    return layout;
}
