/*
 * Wraps Qt widgets as panels, group boxes, labels, bevels, buttons, edits, memos, check and radio
 * buttons and combo boxes whose text is GBK bytes. Captions and text are converted to Qt strings
 * on their way to the widget. Where text is read back, the original bytes are returned as long as
 * the widget still shows what was set. Input comes the other way: constructors connect Qt signals
 * to Click, Change and the typed-text checks, run inside RunGuarded. In edits, memos and combo
 * boxes a loading_ flag marks changes made by the code itself, so that those handlers ignore them.
 */
#include "platform/ui/StdCtrls.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TypedText.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QTextCursor>
#include <QToolButton>

namespace {
// The lines of a memo, read from and written to its widget.
class MemoLines : public TStrings {
public:
    // The memo is not owned. It is the memo that creates this object and deletes it in its
    // destructor, so the pointer stays valid for as long as the list exists.
    explicit MemoLines(TMemo* memo) : memo_(memo) {}
    int Count() const override { return static_cast<int>(Lines().Count()); }
    std::string Strings(int index) const override {
        CheckIndex(index);
        return Lines().Strings(index);
    }
    void SetString(int index, const std::string& s) override {
        CheckIndex(index);
        // Each change works on a fresh copy of all the lines, which then replaces the whole text
        // through TMemo::SetText. OnChange therefore stays quiet, and the caret does not keep its
        // place.
        TStringList l = Lines();
        l.SetString(index, s);
        Store(l);
    }
    void Insert(int index, const std::string& s) override {
        CheckIndex(index, true);
        TStringList l = Lines();
        l.Insert(index, s);
        Store(l);
    }
    void Delete(int index) override {
        CheckIndex(index);
        TStringList l = Lines();
        l.Delete(index);
        Store(l);
    }
    void Clear() override { memo_->SetText(""); }
    std::string Text() const override { return memo_->Text(); }
    void SetText(const std::string& text) override { memo_->SetText(text); }

private:
    // Splits the memo's current text anew on every call, so nothing goes stale when the user
    // types. A loop over Strings splits the whole text once per line; for long memos, take Text
    // once instead.
    TStringList Lines() const {
        TStringList l;
        l.SetText(memo_->Text());
        return l;
    }
    void Store(const TStringList& l) { memo_->SetText(l.Text()); }
    TMemo* memo_;
};

// The items of a combo box, kept in its widget.
class ComboItems : public TStrings {
public:
    // bytes_ starts empty and must match the combo's items one for one, so the combo has to be
    // empty here, and later changes to its items have to go through this class.
    explicit ComboItems(QComboBox* combo) : combo_(combo) {}
    int Count() const override { return combo_->count(); }
    std::string Strings(int index) const override {
        CheckIndex(index);
        // Answers from the stored bytes, not from the widget, so an item comes back exactly as it
        // was added, whatever its conversion to a Qt string did to it.
        return bytes_[static_cast<std::size_t>(index)];
    }
    void SetString(int index, const std::string& s) override {
        CheckIndex(index);
        bytes_[static_cast<std::size_t>(index)] = s;
        {
            Keep keep(combo_);
            combo_->setItemText(index, gbk::toQString(s));
        }
        Changed();
    }
    void Insert(int index, const std::string& s) override {
        CheckIndex(index, true);
        // The bytes go in at the same index as the widget's item below. If the two lists differed
        // in order, Strings would return the text of another row.
        bytes_.insert(bytes_.begin() + index, s);
        {
            // The inner block ends Keep before Changed runs: by then the edit text is restored and
            // the combo's signals are on again. Qt makes the first item of an empty combo current
            // and would show its text in the edit field; Keep puts the earlier text back.
            Keep keep(combo_);
            combo_->insertItem(index, gbk::toQString(s));
        }
        Changed();
    }
    void Delete(int index) override {
        CheckIndex(index);
        bytes_.erase(bytes_.begin() + index);
        {
            Keep keep(combo_);
            combo_->removeItem(index);
        }
        Changed();
    }
    void Clear() override {
        bytes_.clear();
        {
            Keep keep(combo_);
            combo_->clear();
        }
        Changed();
    }

private:
    // Changing the items leaves an editable combo's text as it was, as a list of items should.
    struct Keep {
        explicit Keep(QComboBox* c) : combo(c), text(c->currentText()), blocker(c) {}
        // The destructor body runs before the members are destroyed, so the blocker still silences
        // the combo while the text is put back. A combo that is not editable shows its current
        // item and has no text to restore.
        ~Keep() {
            if (combo->isEditable()) {
                combo->setEditText(text);
            }
        }
        QComboBox* combo;
        QString text;
        QSignalBlocker blocker;
    };
    QComboBox* combo_;
    std::vector<std::string> bytes_;
};

// Maps to Qt flags that also centre the text vertically; Qt::AlignCenter already covers both
// directions. Values other than right and centre fall to the left.
Qt::Alignment toQtAlignment(TAlignment a) {
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Draws width nested rings, each one pixel inside the last, with the two colours swapped for a cut
// that is not raised. The rectangle is passed by value, so callers have to inset their own copy.
// The loop stops early once a side is down to one pixel, so a bevel too wide for its panel does
// not turn inside out.
void drawBevel(QPainter& p, QRect r, TBevelCut cut, int width, const QPalette& pal) {
    if (cut == bvNone) {
        return;
    }
    const QColor light = cut == bvRaised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const QColor dark = cut == bvRaised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        // bvSpace draws nothing, yet the callers count its width as they do for the visible cuts.
        if (cut != bvSpace) {
            p.setPen(light);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        r.adjust(1, 1, -1, -1);
    }
}
} // namespace

// ---- TPanel ----------------------------------------------------------------------------------

class PanelWidget : public QWidget {
public:
    TPanel* panel = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        // The pointer is filled in only after the widget has been constructed, so a paint without
        // a panel has nothing to draw.
        if (!panel) {
            return;
        }
        QPainter p(this);
        QRect r = rect();
        drawBevel(p, r, panel->bevelOuter_, panel->bevelWidth_, palette());
        // The inner bevel starts past the outer bevel and the border. With a bevel width of 2 and
        // a border of 3 it is inset by 5 pixels, or by 3 when the outer cut is bvNone. AlignRect
        // adds up the same parts and has to change along with this.
        const int outer = panel->bevelOuter_ == bvNone ? 0 : panel->bevelWidth_;
        r.adjust(outer + panel->borderWidth_, outer + panel->borderWidth_,
                 -(outer + panel->borderWidth_), -(outer + panel->borderWidth_));
        drawBevel(p, r, panel->bevelInner_, panel->bevelWidth_, palette());
        const QString caption = windowTitle();
        if (!caption.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(2, 0, -2, 0), static_cast<int>(toQtAlignment(panel->alignment_)),
                       caption);
        }
    }
};

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new PanelWidget) {
    static_cast<PanelWidget*>(Widget())->panel = this;
    Widget()->resize(185, 41);
}

void TPanel::SetBevelInner(TBevelCut b) {
    bevelInner_ = b;
    // The bevels and the border take room from AlignRect, so the aligned children are laid out
    // again before the repaint. SetAlignment moves only the caption and needs just the repaint.
    AlignControls();
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    AlignControls();
    Invalidate();
}

void TPanel::SetBevelWidth(int w) {
    // A bevel is at least one pixel wide; bvNone is the way to have none. The border, in contrast,
    // may be 0.
    bevelWidth_ = std::max(1, w);
    AlignControls();
    Invalidate();
}

void TPanel::SetBorderWidth(int w) {
    borderWidth_ = std::max(0, w);
    AlignControls();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

void TPanel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    Invalidate();
}

// The area left for aligned children: the border plus one bevel width for each cut that is not
// bvNone. With a border of 3, a bevel width of 2 and both bevels on, it is inset by 7 pixels on
// each side.
QRect TPanel::AlignRect() const {
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) {
        inset += bevelWidth_;
    }
    if (bevelInner_ != bvNone) {
        inset += bevelWidth_;
    }
    return Widget()->rect().adjusted(inset, inset, -inset, -inset);
}

// ---- TGroupBox -------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new QGroupBox) {
    box_ = static_cast<QGroupBox*>(Widget());
    box_->resize(185, 105);
    // The frame's top line runs through the middle of the caption, as the designs place their
    // controls: a style that draws the caption above the line (Fusion, with a tall CJK font)
    // would put the line across the first row of controls.
    box_->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"));
}

void TGroupBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    box_->setTitle(gbk::toQString(caption));
}

QRect TGroupBox::AlignRect() const {
    // Asks the style for the contents area, so the children follow the style sheet's margin and
    // border. The title and the label flag are part of the question because the caption's height
    // counts in the answer.
    QStyleOptionGroupBox option;
    option.initFrom(box_);
    option.text = box_->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    return box_->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                         box_);
}

// ---- TLabel ----------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {
    label_ = static_cast<QLabel*>(Widget());
    label_->setFocusPolicy(Qt::NoFocus);
    Windowed = false;
    // Sizes the still empty label; SetCaption fits it again for each new text while autoSize_ is
    // on. With autoSize_ off, the size set from outside stays.
    label_->resize(label_->sizeHint());
}

void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    label_->setText(gbk::toQString(caption));
    if (autoSize_) {
        label_->resize(label_->sizeHint());
    }
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    label_->setAlignment(toQtAlignment(a));
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    if (autoSize) {
        label_->resize(label_->sizeHint());
    }
}

void TLabel::SetWordWrap(bool wrap) {
    label_->setWordWrap(wrap);
}

void TLabel::SetTransparent(bool transparent) {
    // An opaque label fills its background itself; a transparent one leaves what its parent
    // painted showing through.
    label_->setAutoFillBackground(!transparent);
}

// ---- TBevel ----------------------------------------------------------------------------------

class BevelWidget : public QWidget {
public:
    TBevel* bevel = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!bevel || bevel->shape_ == bsSpacer) {
            return;
        }
        QPainter p(this);
        const QColor first =
            palette().color(bevel->style_ == bsLowered ? QPalette::Dark : QPalette::Light);
        const QColor second =
            palette().color(bevel->style_ == bsLowered ? QPalette::Light : QPalette::Dark);
        // One pixel is kept free at the right and the bottom because each shape is a pair of
        // lines, the second shifted by one pixel.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        // Draws the pair that makes an edge look cut: first the line in the leading colour, then
        // its copy at the offset. A lowered top line is dark at y 0 and light at y 1.
        auto line = [&](QPoint a, QPoint b, QPoint offset) {
            p.setPen(first);
            p.drawLine(a, b);
            p.setPen(second);
            p.drawLine(a + offset, b + offset);
        };
        switch (bevel->shape_) {
        case bsTopLine:
            line(r.topLeft(), r.topRight(), {0, 1});
            break;
        case bsBottomLine:
            line(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), {0, 1});
            break;
        case bsLeftLine:
            line(r.topLeft(), r.bottomLeft(), {1, 0});
            break;
        case bsRightLine:
            line(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), {1, 0});
            break;
        default:
            // The other shapes are two overlapping rectangles. drawRect's outline reaches one
            // pixel beyond the QRect's own right and bottom, so in a 50 by 50 widget the first
            // covers 0 to 48 and the second 1 to 49, which just fits.
            p.setPen(first);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(second);
            p.drawRect(r.adjusted(1, 1, 0, 0));
            break;
        }
    }
};

TBevel::TBevel(TComponent* owner) : TControl(owner, new BevelWidget) {
    static_cast<BevelWidget*>(Widget())->bevel = this;
    Widget()->setFocusPolicy(Qt::NoFocus);
    Windowed = false;
    Widget()->resize(50, 50);
}

void TBevel::SetShape(TBevelShape s) {
    shape_ = s;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
    style_ = s;
    Invalidate();
}

// ---- TButton ---------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
    button_ = static_cast<QPushButton*>(Widget());
    // Otherwise Qt would make a button in a dialog the default one as soon as it has the focus;
    // here SetDefault decides.
    button_->setAutoDefault(false);
    button_->resize(75, 25);
    // Click comes from the button's own clicked signal, which also reports presses from the
    // keyboard, so the mouse release must not cause one as well.
    ClickOnMouseRelease = false;
    SetTabStop(true);
    // RunGuarded surrounds the handler because Qt does not support exceptions that pass through
    // its signal delivery. The other signal connections here do the same.
    QObject::connect(button_, &QPushButton::clicked, this,
                     [this] { RunGuarded([this] { Click(); }); });
}

void TButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    button_->setText(gbk::toQString(caption));
}

void TButton::SetDefault(bool d) {
    default_ = d;
    button_->setDefault(d);
}

// The form is given the modal result before the click handler runs, so what the handler itself
// sets on the form comes later. A ModalResult of 0 leaves the form alone, as does a button without
// a parent form.
void TButton::Click() {
    if (ModalResult != 0) {
        if (TForm* form = ParentForm()) {
            form->SetModalResult(ModalResult);
        }
    }
    TControl::Click();
}

// ---- TSpeedButton ----------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new QToolButton) {
    button_ = static_cast<QToolButton*>(Widget());
    // A click leaves the focus where it was, so the control being edited does not lose it.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->resize(23, 22);
    Windowed = false;
    ClickOnMouseRelease = false;
    // Changes to the glyph reach the button through this hook. The glyph is a member, so the
    // captured pointer does not outlive the button.
    glyph_.OnChange = [this] { ShowGlyph(); };
    QObject::connect(button_, &QToolButton::clicked, this,
                     [this] { RunGuarded([this] { Click(); }); });
}

void TSpeedButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    button_->setText(gbk::toQString(caption));
    // The button style depends on whether there is text, so a new caption has to choose it again.
    ShowGlyph();
}

void TSpeedButton::SetFlat(bool flat) {
    flat_ = flat;
    button_->setAutoRaise(flat);
}

// Without a glyph the button shows text only, even when the caption is empty; with one it shows
// the icon, and the text beside it if there is any. The icon size follows the picture, so a 24 by
// 24 glyph is not scaled down to the style's default.
void TSpeedButton::ShowGlyph() {
    button_->setIcon(glyph_.Empty() ? QIcon() : QIcon(glyph_.Pixmap()));
    if (!glyph_.Empty()) {
        button_->setIconSize(glyph_.Pixmap().size());
    }
    const bool hasText = !button_->text().isEmpty();
    button_->setToolButtonStyle(glyph_.Empty() ? Qt::ToolButtonTextOnly
                                : hasText      ? Qt::ToolButtonTextBesideIcon
                                               : Qt::ToolButtonIconOnly);
}

// ---- TEdit -----------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TEdit(owner, new QLineEdit) {}

// For derived edits that bring their own QLineEdit; the plain constructor delegates here too, so
// the set-up in Init is the same for both.
TEdit::TEdit(TComponent* owner, QLineEdit* edit) : TWinControl(owner, edit), edit_(edit) {
    Init();
}

void TEdit::Init() {
    edit_->resize(121, 21);
    SetTabStop(true);
    ClickOnMouseRelease = true;
    TrackTypedLine(edit_);
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString&) {
        if (!loading_) {
            RunGuarded([this] { UserEdited(); });
        }
    });
    // textEdited comes first; when its handler undid the change, the text reported here is stale.
    QObject::connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing and SetText both end up here, so OnChange fires for changes made by code too.
        // ShowText is the quiet way to set the text.
        if (!loading_ && text == edit_->text()) {
            RunGuarded([this] { Change(); });
        }
    });
}

std::string TEdit::Text() const {
    return text_.Get(edit_->text());
}

void TEdit::SetText(const std::string& text) {
    // The bytes are recorded even when the shown text turns out to be the same. Returning early
    // then keeps the caret, the selection and the undo history, which setText would reset, and
    // fires no OnChange.
    const QString shown = text_.Set(text);
    if (shown == edit_->text()) {
        return;
    }
    edit_->setText(shown);
}

// Shows a text without OnChange: loading_ makes both signal handlers skip the change. Modified
// stays as it was.
void TEdit::ShowText(const std::string& text) {
    loading_ = true;
    edit_->setText(text_.Set(text));
    loading_ = false;
}

void TEdit::UserEdited() {
    // The limit and the name are asked for at the time of each edit, so a changed limit applies
    // from the next key on. Modified is set only when the typed change is kept, and never by
    // SetText.
    if (HoldTypedLine(edit_, ByteLimit(), [this] { return InputName(); })) {
        Modified = true;
    }
}

std::string TEdit::InputName() const {
    return ::InputName(this, Name());
}

void TEdit::Change() {
    if (OnChange) {
        OnChange(this);
    }
}

bool TEdit::ReadOnly() const {
    return edit_->isReadOnly();
}
void TEdit::SetReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}
void TEdit::SelectAll() {
    edit_->selectAll();
}

int TEdit::SelStart() const {
    // Qt reports a selection start of -1 when nothing is selected; the caret position stands in
    // for it. Positions and lengths count Qt characters, not GBK bytes: a selected Chinese
    // character has length 1 but takes two bytes in Text.
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

int TEdit::SelLength() const {
    return static_cast<int>(edit_->selectedText().size());
}
void TEdit::SetSelStart(int pos) {
    edit_->setCursorPosition(pos);
}
void TEdit::SetSelLength(int len) {
    // Selects from the caret onwards, so SetSelStart has to come first: start 2 and length 3
    // select positions 2 to 4. The caret then stands at 5, so a new length needs a new start.
    edit_->setSelection(edit_->cursorPosition(), len);
}

// ---- TMemo -----------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit) {
    edit_ = static_cast<QPlainTextEdit*>(Widget());
    edit_->setTabChangesFocus(true);
    edit_->resize(185, 89);
    SetTabStop(true);
    lines_ = new MemoLines(this);
    // The viewport gets the mouse; the edit itself keeps the focus (and the keys).
    QObject::connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) {
            RunGuarded([this] { UserChanged(); });
        }
    });
}

// Runs after the widget has already changed, so the check compares the new text with lastPlain_,
// the last text accepted.
void TMemo::UserChanged() {
    const QString plain = edit_->toPlainText();
    const TTypedChange change =
        HoldTypedChange(lastPlain_, plain, edit_->textCursor().position(), 0);
    if (change.Refused != 0) {
        // setPlainText fires textChanged again; the flag keeps that from coming back into this
        // method. The caret is set afterwards because replacing the text moves it to the start.
        loading_ = true;
        edit_->setPlainText(change.Text);
        QTextCursor cursor = edit_->textCursor();
        cursor.setPosition(change.Cursor);
        edit_->setTextCursor(cursor);
        loading_ = false;
        // The exception ends in the RunGuarded around the signal handler. Thrown here, it skips
        // Modified and OnChange, so a refused character does not count as an edit.
        throw Exception(RefusedCharacterMessage(change.Refused, ::InputName(this, Name())));
    }
    // Recorded before OnChange, whose handler may call SetText and so set a newer lastPlain_ that
    // must not be overwritten.
    lastPlain_ = plain;
    Modified = true;
    if (OnChange) {
        OnChange(this);
    }
}

TMemo::~TMemo() {
    delete lines_;
}

namespace {
QString toPlain(const std::string& gbkText) {
    QString s = gbk::toQString(gbkText);
    // The pairs have to go first. If lone carriage returns were replaced before them, "a\r\nb"
    // would become "a\n\nb", with an empty line too many.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

std::string fromPlain(const QString& plain) {
    QString s = plain;
    s.replace(QChar('\n'), QStringLiteral("\r\n"));
    return gbk::fromQString(s);
}
} // namespace

std::string TMemo::Text() const {
    const QString plain = edit_->toPlainText();
    // While the widget still shows what SetText put there, the original bytes come back with their
    // own line ends: "a\nb" stays "a\nb". Once edited, the text is converted from the widget and
    // each line break becomes "\r\n".
    return plain == cachedPlain_ ? cachedBytes_ : fromPlain(plain);
}

void TMemo::SetText(const std::string& text) {
    cachedBytes_ = text;
    cachedPlain_ = toPlain(text);
    // Setting the text by code is silent, unlike in TEdit: neither OnChange nor Modified reacts.
    loading_ = true;
    edit_->setPlainText(cachedPlain_);
    loading_ = false;
    // Read back because the widget may hand out a slightly different text than it was given, a
    // plain space for a no-break space for instance. Text compares with this form, so keeping the
    // converted input would make an untouched memo look edited.
    cachedPlain_ = edit_->toPlainText();
    lastPlain_ = cachedPlain_;
}

bool TMemo::ReadOnly() const {
    return edit_->isReadOnly();
}
void TMemo::SetReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

void TMemo::SetWordWrap(bool wrap) {
    edit_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle style) {
    // A bar that the style does not ask for still appears when the text needs it; it is not
    // switched off.
    edit_->setHorizontalScrollBarPolicy(
        style == ssHorizontal || style == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    edit_->setVerticalScrollBarPolicy(
        style == ssVertical || style == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TMemo::SetWantTabs(bool wantTabs) {
    edit_->setTabChangesFocus(!wantTabs);
}
void TMemo::SelectAll() {
    edit_->selectAll();
}

// ---- TCheckBox -------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new QCheckBox) {
    box_ = static_cast<QCheckBox*>(Widget());
    box_->resize(97, 17);
    SetTabStop(true);
    ClickOnMouseRelease = false;
    // toggled reports changes made by SetChecked too, so setting another state by code also runs
    // Click. Setting the state it already has does nothing.
    QObject::connect(box_, &QCheckBox::toggled, this,
                     [this](bool) { RunGuarded([this] { Click(); }); });
}

void TCheckBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    box_->setText(gbk::toQString(caption));
}

bool TCheckBox::Checked() const {
    return box_->isChecked();
}
void TCheckBox::SetChecked(bool checked) {
    box_->setChecked(checked);
}

// ---- TRadioButton ----------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new QRadioButton) {
    button_ = static_cast<QRadioButton*>(Widget());
    button_->resize(113, 17);
    SetTabStop(true);
    ClickOnMouseRelease = false;
    QObject::connect(button_, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing one button switches its neighbour off, and both report toggled. Only the one
        // switched on clicks, so one choice gives one Click.
        if (on) {
            RunGuarded([this] { Click(); });
        }
    });
}

void TRadioButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    button_->setText(gbk::toQString(caption));
}

bool TRadioButton::Checked() const {
    return button_->isChecked();
}
void TRadioButton::SetChecked(bool checked) {
    button_->setChecked(checked);
}

// ---- TComboBox -------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner) : TComboBox(owner, new QComboBox) {}

TComboBox::TComboBox(TComponent* owner, QComboBox* combo)
    : TWinControl(owner, combo), combo_(combo) {
    Init();
}

void TComboBox::Init() {
    // Making the combo editable creates its line edit, which setCompleter and ConnectLineEdit
    // need, so this comes first. Dropping the completer keeps Qt from finishing typed text by
    // itself, and NoInsert from adding it to the list.
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setCompleter(nullptr);
    combo_->resize(145, 21);
    SetTabStop(true);
    ClickOnMouseRelease = false;
    items_ = new ComboItems(combo_);
    // activated reports only the user's choice from the list, even when the same item is picked
    // again; changes of the index by code stay silent. OnSelect comes before OnChange.
    QObject::connect(combo_, &QComboBox::activated, this, [this](int) {
        RunGuarded([this] {
            if (OnSelect) {
                OnSelect(this);
            }
            if (OnChange) {
                OnChange(this);
            }
        });
    });
    ConnectLineEdit();
}

void TComboBox::ConnectLineEdit() {
    QLineEdit* edit = combo_->lineEdit();
    TrackTypedLine(edit);
    // textEdited reports typing but not setEditText, so setting the text by code fires no
    // OnChange. Typing that is not kept fires none either.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString&) {
        if (loading_) {
            return;
        }
        RunGuarded([this, edit] {
            if (HoldTypedLine(edit, ByteLimit(), [this] { return InputName(); }) && OnChange) {
                OnChange(this);
            }
        });
    });
}

std::string TComboBox::InputName() const {
    return ::InputName(this, Name());
}

TComboBox::~TComboBox() {
    delete items_;
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    if (style == style_) {
        return;
    }
    style_ = style;
    // Changing the editable state can disturb the choice, so the index is remembered here and set
    // again at the end.
    const int index = combo_->currentIndex();
    combo_->setEditable(style == csDropDown);
    if (style == csDropDown) {
        combo_->setInsertPolicy(QComboBox::NoInsert);
        combo_->setCompleter(nullptr);
        // Qt deletes the line edit, and its connections with it, when a combo stops being
        // editable, and makes a new one on the way back. The new one needs the whole set-up again,
        // completer and insert policy included.
        ConnectLineEdit();
    }
    combo_->setCurrentIndex(index);
}

// An index counts only while the text still matches its item: with "Paris" chosen and then cut to
// "Par", the result is -1 although Qt keeps the old index.
int TComboBox::ItemIndex() const {
    if (combo_->isEditable() && combo_->currentIndex() >= 0 &&
        combo_->currentText() != combo_->itemText(combo_->currentIndex())) {
        return -1; // the text was typed over
    }
    return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
    loading_ = true;
    QSignalBlocker block(combo_);
    // An index out of range clears the choice, and below also the edit text, instead of raising an
    // error.
    combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
    if (combo_->isEditable()) {
        combo_->setEditText(index >= 0 && index < combo_->count() ? combo_->itemText(index)
                                                                  : QString());
    }
    loading_ = false;
}

std::string TComboBox::Text() const {
    const int index = combo_->currentIndex();
    // While the shown text is that of the current item, the item's own bytes are returned;
    // otherwise the text was typed or set freely and text_ supplies the bytes.
    if (index >= 0 && combo_->currentText() == combo_->itemText(index)) {
        return items_->Strings(index);
    }
    return text_.Get(combo_->currentText());
}

void TComboBox::SetText(const std::string& text) {
    loading_ = true;
    QSignalBlocker block(combo_);
    // The index is -1 when the text is not in the list. An editable combo then still shows the
    // text, without a current item; one that is not editable ends up with nothing chosen.
    const int index = items_->IndexOf(text);
    if (combo_->isEditable()) {
        combo_->setCurrentIndex(index);
        combo_->setEditText(text_.Set(text));
    } else {
        combo_->setCurrentIndex(index);
    }
    loading_ = false;
}

bool TComboBox::DroppedDown() const {
    return combo_->view() && combo_->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool down) {
    if (down) {
        combo_->showPopup();
    } else {
        combo_->hidePopup();
    }
}
