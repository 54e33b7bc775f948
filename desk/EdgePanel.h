#pragma once
// The panels the main window's chrome stands in (the menus and toolbar, the status bar, the
// chart): plain, along one edge of the window, their Qt widgets one below the other.
#include "platform/ui/Controls.h"

class QVBoxLayout;
class TForm;
class TPanel;

struct TEdgePanel {
    TPanel* Panel;
    QVBoxLayout* Layout; // its widgets, no space between them
};

// A panel without bevel on the form along the edge (alTop, alBottom, alRight), its widgets
// margin pixels in from its sides.
TEdgePanel NewEdgePanel(TForm* form, TAlign edge, int margin = 0);
