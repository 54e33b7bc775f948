/*
 * Creates a panel with the form as both owner and parent, aligns it, and returns it with an empty
 * layout for the caller to fill.
 */
#include "desk/EdgePanel.h"

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QVBoxLayout>

TEdgePanel NewEdgePanel(TForm* form, TAlign edge, int margin) {
    auto* panel = new TPanel(form);
    panel->SetBevelOuter(bvNone);
    panel->SetParent(form);
    panel->SetAlign(edge);
    auto* layout = new QVBoxLayout(panel->Widget());
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return {panel, layout};
}
