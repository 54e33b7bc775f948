/*
 * Lays out the picker dialog: the form's own properties first, then the tree inside the top panel,
 * the line and the button row. Each control is created with the form as its owner, so the form
 * frees it and the pointers in the returned frame are good only while the form lives. No events
 * are attached here; BuildPickerForm copies the pointers into the dialog's members and then
 * connects the handlers.
 */
#include "pickers/pas_PickerForm.h"

#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

namespace {

// The row ends at 399 + 25 = 424, 9 above the client height of 433. With the tab stop off, Tab
// passes over the buttons; the & letters in the captions still reach them.
TButton* newButton(TForm* form, const char* name, const char* caption, int left) {
    auto* button = new TButton(form);
    button->SetName(name);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetBounds(left, 399, 75, 25);
    button->SetTabStop(false);
    return button;
}

} // namespace

TPickerFrame BuildPickerFrame(TForm* form, const char* name, const char* caption, int panelHeight,
                              int bevelTop) {
    form->SetName(name);
    form->SetCaption(caption);
    form->SetBorderStyle(bsSingle);
    form->SetBorderIcons(biSystemMenu);
    form->SetClientSize(372, 433);
    form->Position = poDesktopCenter;
    // Lets the form's OnKeyDown see a key before the focused control, here usually the tree, gets
    // it.
    form->KeyPreview = true;
    form->SetColor(clBtnFace);
    form->Font()->SetName("宋体");
    form->Font()->SetHeight(-12);

    TPickerFrame frame{};
    frame.Panel = new TPanel(form);
    frame.Panel->SetName("Panel1");
    frame.Panel->SetParent(form);
    frame.Panel->SetAlign(alTop);
    frame.Panel->SetHeight(panelHeight);
    frame.Panel->SetBevelOuter(bvNone);
    // Insets the client-aligned tree by 10 on each side.
    frame.Panel->SetBorderWidth(10);

    frame.Tree = new TfcTreeView(form);
    frame.Tree->SetName("fcTreeView1");
    frame.Tree->SetParent(frame.Panel);
    frame.Tree->SetAlign(alClient);
    frame.Tree->SetTabStop(true);
    frame.Tree->SetOptions(TfcTreeViewOptions{tvoHideSelection, tvoShowButtons, tvoShowLines,
                                              tvoShowRoot, tvoToolTips});
    frame.Tree->SetIndent(19);
    frame.Tree->Font()->SetName("MS Sans Serif");
    frame.Tree->Font()->SetHeight(-11);

    frame.Bevel = new TBevel(form);
    frame.Bevel->SetName("Bevel1");
    frame.Bevel->SetParent(form);
    frame.Bevel->SetShape(bsTopLine);
    frame.Bevel->SetBounds(9, bevelTop, 354, 2);

    // The last button ends at 288 + 75 = 363, flush with the line's right end at 9 + 354.
    frame.Select = newButton(form, "Button1", "选 择(&S)", 207);
    frame.Clear = newButton(form, "Button2", "清 空(&C)", 288);
    frame.Invert = newButton(form, "Button3", "反 选(&I)", 127);
    frame.TickAll = newButton(form, "Button4", "全 选(&A)", 47);

    frame.Expand = new TSpeedButton(form);
    frame.Expand->SetName("SpeedButton1");
    frame.Expand->SetParent(form);
    frame.Expand->SetFlat(true);
    frame.Expand->SetCaption("展开");
    frame.Expand->SetBounds(9, 399, 30, 25);
    return frame;
}
