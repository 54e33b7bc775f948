#pragma once
// The standard controls: panels, group boxes, labels, bevels, buttons, speed buttons, edits, memos,
// check boxes, radio buttons and combo boxes. Texts are GBK.
#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QLabel;
class QCheckBox;
class QRadioButton;
class QGroupBox;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
    Q_OBJECT
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    void SetCaption(const std::string& caption) override;

    // The client area lies inside the border and the bevels.
    QRect AlignRect() const override;

private:
    friend class PanelWidget;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};

class TGroupBox : public TWinControl {
    Q_OBJECT
public:
    explicit TGroupBox(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    QRect AlignRect() const override;

private:
    QGroupBox* box_;
};

class TLabel : public TControl {
    Q_OBJECT
public:
    explicit TLabel(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    void SetWordWrap(bool wrap);
    void SetTransparent(bool transparent);
    // Clicking the label (or its accelerator) focuses this control.
    TWinControl* FocusControl = nullptr;

private:
    QLabel* label_;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
    Q_OBJECT
public:
    explicit TBevel(TComponent* owner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape s);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle s);

private:
    friend class BevelWidget;
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

class TButton : public TWinControl {
    Q_OBJECT
public:
    explicit TButton(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    // A button of a modal form ends the form's modal loop with this result when clicked.
    int ModalResult = 0;
    bool Default() const { return default_; }
    void SetDefault(bool d);
    bool Cancel = false;
    void Click() override;

private:
    QPushButton* button_;
    bool default_ = false;
};

class TSpeedButton : public TControl {
    Q_OBJECT
public:
    explicit TSpeedButton(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    // The picture; changing it shows at once.
    TBitmap* Glyph() { return &glyph_; }

private:
    void ShowGlyph();
    QToolButton* button_;
    TBitmap glyph_;
    bool flat_ = false;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEdit : public TWinControl {
    Q_OBJECT
public:
    explicit TEdit(TComponent* owner);
    std::string Text() const override;
    void SetText(const std::string& text) override;
    std::string Caption() const override { return Text(); }
    void SetCaption(const std::string& caption) override { SetText(caption); }
    bool ReadOnly() const;
    virtual void SetReadOnly(bool readOnly);
    // Limit in bytes of GBK text; 0 for none.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int bytes) { maxLength_ = bytes; }
    void SelectAll();
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int pos);
    void SetSelLength(int len);
    bool Modified = false;

    TNotifyEvent OnChange;

    QLineEdit* LineEdit() const { return edit_; }
    // The limit in bytes that typing is held to (0: none), and the name of the input in messages.
    virtual int ByteLimit() const { return maxLength_; }
    virtual std::string InputName() const;

protected:
    TEdit(TComponent* owner, QLineEdit* edit);
    // The user changed the text: the limit and the code page are held (an Exception for a
    // character the code page cannot hold), then Change runs.
    virtual void UserEdited();
    virtual void Change();
    void ShowText(const std::string& text); // sets the widget without counting as a user change
    TGbkText text_;

private:
    void Init();
    QLineEdit* edit_;
    int maxLength_ = 0;
    bool loading_ = false;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
    Q_OBJECT
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;

    // Lines end with CR LF, as the text of a multi-line edit reads.
    std::string Text() const override;
    void SetText(const std::string& text) override;
    std::string Caption() const override { return Text(); }
    void SetCaption(const std::string& caption) override { SetText(caption); }
    TStrings* Lines() { return lines_; }
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    void SetWordWrap(bool wrap);
    void SetScrollBars(TScrollStyle style);
    bool WantReturns = true;
    void SetWantTabs(bool wantTabs);
    void SelectAll();
    bool Modified = false;

    TNotifyEvent OnChange;

    QPlainTextEdit* TextEdit() const { return edit_; }

private:
    // A change of the user's: refused (an Exception) when it brings a character the code page
    // cannot hold, else OnChange runs.
    void UserChanged();
    QPlainTextEdit* edit_;
    TStrings* lines_;
    QString cachedPlain_; // what the program set, as the widget shows it
    QString lastPlain_;   // the text before the user's current change
    std::string cachedBytes_;
    bool loading_ = false;
};

class TCheckBox : public TWinControl {
    Q_OBJECT
public:
    explicit TCheckBox(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    // A change fires OnClick, also when the program makes it.
    void SetChecked(bool checked);

private:
    QCheckBox* box_;
};

class TRadioButton : public TWinControl {
    Q_OBJECT
public:
    explicit TRadioButton(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    // Checking one unchecks the others of the same parent, and fires OnClick.
    void SetChecked(bool checked);

private:
    QRadioButton* button_;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
    Q_OBJECT
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    TStrings* Items() { return items_; }
    int ItemIndex() const;
    void SetItemIndex(int index); // -1 clears the selection (and the text)
    // The shown text; free text in the drop-down style. In the list style setting a text selects
    // the item of that text (or none).
    std::string Text() const override;
    void SetText(const std::string& text) override;
    std::string Caption() const override { return Text(); }
    void SetCaption(const std::string& caption) override { SetText(caption); }
    bool DroppedDown() const;
    void SetDroppedDown(bool down);

    TNotifyEvent OnChange; // the user typed or picked
    TNotifyEvent OnSelect; // the user picked an item

    QComboBox* Combo() const { return combo_; }

protected:
    TComboBox(TComponent* owner, QComboBox* combo);
    // The limit in bytes that typing is held to (0: none), and the name of the input in messages.
    virtual int ByteLimit() const { return 0; }
    virtual std::string InputName() const;

private:
    void Init();
    // Typing into the line edit is held to the limit and the code page, then OnChange runs.
    void ConnectLineEdit();
    QComboBox* combo_;
    TStrings* items_;
    TComboBoxStyle style_ = csDropDown;
    TGbkText text_;
    bool loading_ = false;
};
