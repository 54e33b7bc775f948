/*
 * Folds and unfolds the panel that holds the button. The constructor pins the frame's size and
 * draws both chevrons, and WMCreate shows the unfolded one. Each click compares the panel's height
 * with the button's to choose the direction, then changes height, image and hint together.
 */
#include "framework/frame_Panel.h"

#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

namespace {
constexpr TColor kOrange = 0x0080FF; // red 255, green 128, blue 0
constexpr int kFoldedHeight = 10;
} // namespace

TWorkPanel::TWorkPanel(TComponent* owner)
    : TFrame(owner), ShowSpeed(new TSpeedButton(this)), ShowHide(new TImageList(this, 16, 16)) {
    SetName("WorkPanel");
    SetBounds(0, 0, 106, kFoldedHeight);
    SetConstraints(106, kFoldedHeight, 106, kFoldedHeight);

    ShowSpeed->SetName("ShowSpeed");
    ShowSpeed->SetParent(this);
    ShowSpeed->SetBounds(0, 0, 22, kFoldedHeight);
    ShowSpeed->SetFlat(true);
    ShowSpeed->SetHint("最小化面板");
    ShowSpeed->SetShowHint(true);
    ShowSpeed->OnClick = [this](TObject* Sender) { ShowSpeedClick(Sender); };

    ShowHide->SetName("ShowHide");
    // The order of these two calls sets the indexes ShowImage uses.
    ShowHide->AddChevron(true, clBlue);
    ShowHide->AddChevron(false, kOrange);
}

void TWorkPanel::WMCreate(TMessage& message) {
    TFrame::WMCreate(message);
    ShowImage(1);
}

void TWorkPanel::ShowImage(int index) {
    ShowSpeed->Glyph()->Assign(nullptr);
    ShowHide->GetBitmap(index, ShowSpeed->Glyph());
}

void TWorkPanel::ShowSpeedClick(TObject* Sender) {
    (void)Sender;
    TWinControl* panel = Parent();
    if (!panel) {
        return;
    }
    if (panel->Height() != ShowSpeed->Height()) {
        ShowImage(0);
        // The height must be stored before it changes. A panel of 120 leaves 120 in Tag and
        // shrinks to 10; the next click restores 120.
        ShowSpeed->Tag = panel->Height();
        panel->SetHeight(ShowSpeed->Height());
        ShowSpeed->SetHint("最大化面板");
    } else if (ShowSpeed->Tag > 0) {
        // A panel designed as low as the button has no taller height to go back to.
        ShowImage(1);
        panel->SetHeight(ShowSpeed->Tag);
        ShowSpeed->SetHint("最小化面板");
    }
}
