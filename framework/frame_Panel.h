#pragma once
// TWorkPanel: the fold button of a window's criteria panel. Placed on that panel, it folds the
// panel down to the button's height, so the data view below takes almost the whole window, and
// unfolds it to the height it had. A window starts unfolded with the height of its design.
#include "platform/ui/Forms.h"

class TSpeedButton;
class TImageList;

class TWorkPanel : public TFrame {
    Q_OBJECT
public:
    explicit TWorkPanel(TComponent* owner = nullptr);

    TSpeedButton* ShowSpeed; // its Tag keeps the panel's height while it is folded
    TImageList* ShowHide;    // 0: blue chevron down (folded), 1: orange chevron up (unfolded)

    // Folds the parent panel when it is taller than the button, unfolds it otherwise.
    void ShowSpeedClick(TObject* Sender);

protected:
    void WMCreate(TMessage& message) override;

private:
    void ShowImage(int index);
};
