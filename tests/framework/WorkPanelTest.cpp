/*
 * Checks a small button frame that folds the panel it sits on down to its own height and restores
 * it. Each test clicks ShowSpeed and reads the effect from the heights of pnl1 and the data view,
 * the hint and the glyph. The form is shown in SetUp, so the layout is already in place when
 * heights are read.
 */
#include "FrameworkTest.h"

#include "framework/frame_DataView.h"
#include "framework/frame_Panel.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

namespace {

// A window as the reports lay it out: a criteria panel on top with the work panel in its corner,
// the data view filling the rest.
class WorkPanelTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(app.get());
        form->SetFormStyle(fsMDIChild);
        form->SetBounds(0, 0, 700, 500);
        pnl1 = new TPanel(form);
        pnl1->SetParent(form);
        pnl1->SetAlign(alTop);
        pnl1->SetHeight(121);
        panel = new TWorkPanel(form);
        panel->SetName("WorkPanel1");
        // The click acts on this parent, not on the form.
        panel->SetParent(pnl1);
        view = new TDataView(form);
        view->SetParent(form);
        ShowAndActivate(form);
    }

    // Compares pixels, so it tells which picture of the image list the button shows now.
    bool Shows(int image) const {
        return panel->ShowSpeed->Glyph()->Pixmap().toImage() ==
               panel->ShowHide->Image(image).toImage();
    }

    TForm* form = nullptr;
    TPanel* pnl1 = nullptr;
    TWorkPanel* panel = nullptr;
    TDataView* view = nullptr;
};

TEST_F(WorkPanelTest, IsASmallFixedFrameWithOneFlatButton) {
    EXPECT_EQ(panel->Width(), 106);
    EXPECT_EQ(panel->Height(), 10);
    // The frame keeps its size whatever bounds it is given.
    panel->SetBounds(0, 0, 300, 80);
    EXPECT_EQ(panel->Width(), 106);
    EXPECT_EQ(panel->Height(), 10);
    EXPECT_EQ(panel->ShowSpeed->Width(), 22);
    EXPECT_EQ(panel->ShowSpeed->Height(), 10);
    EXPECT_TRUE(panel->ShowSpeed->Flat());
    EXPECT_TRUE(panel->ShowSpeed->ShowHint());
    EXPECT_EQ(panel->ShowHide->Count(), 2);
    EXPECT_EQ(panel->ShowHide->Width(), 16);
}

TEST_F(WorkPanelTest, FoldsThePanelToTheButtonAndBack) {
    EXPECT_EQ(panel->ShowSpeed->Hint(), "最小化面板");
    EXPECT_TRUE(Shows(1));
    const int gridHeight = view->Height();

    panel->ShowSpeed->Click();
    EXPECT_EQ(pnl1->Height(), 10);
    // The 121 - 10 = 111 pixels given up by the panel go to the view.
    EXPECT_EQ(view->Height(), gridHeight + 111);
    EXPECT_EQ(panel->ShowSpeed->Hint(), "最大化面板");
    EXPECT_TRUE(Shows(0));

    panel->ShowSpeed->Click();
    EXPECT_EQ(pnl1->Height(), 121);
    EXPECT_EQ(view->Height(), gridHeight);
    EXPECT_EQ(panel->ShowSpeed->Hint(), "最小化面板");
    EXPECT_TRUE(Shows(1));

    // Repeated folding must not let the remembered height drift.
    for (int i = 0; i < 5; ++i) {
        panel->ShowSpeed->Click();
        panel->ShowSpeed->Click();
    }
    EXPECT_EQ(pnl1->Height(), 121);
}

// At 10 pixels there is nothing to fold, so the hint must not switch to the folded state either.
TEST_F(WorkPanelTest, APanelAsLowAsTheButtonIsLeftAlone) {
    pnl1->SetHeight(10);
    panel->ShowSpeed->Click();
    EXPECT_EQ(pnl1->Height(), 10);
    EXPECT_EQ(panel->ShowSpeed->Hint(), "最小化面板");
}

} // namespace
