/*
 * Ties the program's controls to Qt widgets: a TControl holds one widget, filters its events and
 * deletes it in the end. Events come in through eventFilter, which turns them into handler calls
 * run under RunGuarded, so that no exception passes through Qt. The registry leads from a widget
 * back to its control, which key and focus handling need. A TWinControl keeps its children twice,
 * in controls_ for layout and in tabList_ for the tab order, and SetParent keeps both in step with
 * the Qt parent. Changes to an aligned child make the parent run AlignControls again.
 */
#include "platform/ui/Controls.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace {
// Which control owns which widget, so a focus widget or a key's target can be traced back.
QHash<const QWidget*, TControl*>& registry() {
    // Built at the first call, so it exists however early the first control is made. The
    // constructor of TControl adds an entry and the destructor removes it.
    static QHash<const QWidget*, TControl*> map;
    return map;
}

QColor toQColor(TColor c) {
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}
} // namespace

// ---- TWidgetFont -----------------------------------------------------------------------------

std::string TWidgetFont::Name() const {
    return gbk::fromQString(FontWidget()->font().family());
}

void TWidgetFont::SetName(const std::string& name) {
    QFont f = FontWidget()->font();
    const QString family = gbk::toQString(name);
    // The designs' Windows font, where it is not installed, is drawn with a CJK font of its
    // metrics: digits half as wide as a character, so that the designed column widths hold their
    // numbers. Only on screen: printing chooses its own fonts.
    if (family == QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93") /* 宋体 */ ||
        family == QStringLiteral("SimSun")) {
        // The requested name stays first in the list, so Name() reads back what was set whichever
        // font is drawn.
        f.setFamilies({family, QStringLiteral("SimSun"), QStringLiteral("Noto Sans Mono CJK SC"),
                       QStringLiteral("Noto Sans CJK SC")});
    } else {
        f.setFamily(family);
    }
    ApplyFont(f);
}

int TWidgetFont::Height() const {
    const QFont f = FontWidget()->font();
    // A font sized in points has no pixel size (-1) and is converted at 96 dpi below: 9 points
    // give 12.5, cut to 12, and the result is -12. The negative sign is part of the value; Size()
    // turns it round again.
    if (f.pixelSize() > 0) {
        return -f.pixelSize();
    }
    return -static_cast<int>(f.pointSizeF() * 96.0 / 72.0 + 0.5);
}

void TWidgetFont::SetHeight(int height) {
    if (height == 0) {
        return;
    }
    QFont f = FontWidget()->font();
    // The sign is dropped: -12 and 12 both set 12 pixels. Qt takes no pixel size of 0, which is
    // why 0 returned above.
    f.setPixelSize(height < 0 ? -height : height);
    ApplyFont(f);
}

int TWidgetFont::Size() const {
    // Undoes the rounding of Height(): 10 points give a height of -13, and 13 * 0.75 + 0.5 = 10.25
    // is cut to 10.
    return static_cast<int>(-Height() * 72.0 / 96.0 + 0.5);
}

void TWidgetFont::SetSize(int points) {
    if (points <= 0) {
        return;
    }
    QFont f = FontWidget()->font();
    // Qt keeps either a point size or a pixel size, so the later call of SetSize and SetHeight
    // wins.
    f.setPointSize(points);
    ApplyFont(f);
}

bool TWidgetFont::Bold() const {
    return FontWidget()->font().bold();
}

void TWidgetFont::SetBold(bool bold) {
    QFont f = FontWidget()->font();
    f.setBold(bold);
    ApplyFont(f);
}

void TWidgetFont::SetColor(TColor color) {
    // A QFont has no colour, so it is kept here and reaches the widget through its palette.
    color_ = color;
    ApplyColor();
}

// ---- TFont -----------------------------------------------------------------------------------

QWidget* TFont::FontWidget() const {
    return control_->Widget();
}

void TFont::ApplyFont(const QFont& font) {
    control_->Widget()->setFont(font);
}

void TFont::ApplyColor() {
    control_->ApplyStyle();
}

// ---- TControl --------------------------------------------------------------------------------

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(widget ? widget : new QWidget), font_(this) {
    // From here on the widget belongs to this control, whether it was passed in or made here. The
    // entry must be in place before events arrive, because FromWidget looks it up.
    registry().insert(widget_.data(), this);
    widget_->installEventFilter(this);
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
}

TControl::~TControl() {
    // Comes first: the steps below raise events on the widget, and eventFilter lets them pass once
    // the flag is set.
    MarkDestroying();
    if (parent_) {
        parent_->RemoveControl(this);
        parent_ = nullptr;
    }
    if (widget_) {
        // Entry and filter go before the widget does, so that the events of its deletion no longer
        // lead to this half-destroyed control.
        registry().remove(widget_.data());
        widget_->removeEventFilter(this);
        delete widget_.data();
    }
}

void TControl::MarkDestroying() {
    destroying_ = true;
}

TControl* TControl::FromWidget(const QWidget* w) {
    // Climbs to the nearest registered widget, so an inner widget, such as the line edit inside a
    // combo box, leads to the control around it. Null when no ancestor is registered.
    for (; w; w = w->parentWidget()) {
        if (TControl* c = registry().value(w, nullptr)) {
            return c;
        }
    }
    return nullptr;
}

void TControl::WatchWidget(QWidget* inner) {
    if (inner) {
        // Inner widgets share this filter, but there they count for keys alone: the other cases of
        // eventFilter test for watched == widget_.
        inner->installEventFilter(this);
    }
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) {
        return;
    }
    if (parent == this) {
        throw Exception(gbk::fromUtf8("控件不能是自己的父控件。请把这条信息告诉管理员。"));
    }
    TWinControl* old = parent_;
    if (old) {
        old->RemoveControl(this);
    }
    parent_ = parent;
    // Saved because Qt moves a widget to the origin of its new parent.
    const QRect geometry = widget_->geometry();
    if (parent_) {
        widget_->setParent(parent_->ClientWidget());
        widget_->setGeometry(geometry);
        // Inserted after the Qt parent has changed, so that a layout finds the widget already
        // inside the client widget.
        parent_->InsertControl(this);
        // Qt hides a widget when its parent changes; the wanted state has to be set again.
        widget_->setVisible(visible_);
        // A parent that has its handle already will not create one for a late child by itself, so
        // the child's is created now.
        if (auto* self = dynamic_cast<TWinControl*>(this); self && parent_->HandleAllocated()) {
            self->HandleNeeded();
        }
        if (align_ != alNone) {
            parent_->AlignControls();
        }
    } else {
        // Without a parent, a visible widget would become a window of its own.
        widget_->hide();
        widget_->setParent(nullptr);
    }
    // The old parent closes the gap last, when the move is complete.
    if (old) {
        old->AlignControls();
    }
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    // The search starts at this control, so a form finds itself; callers that pass work on to the
    // form therefore test form != this.
    while (c) {
        if (auto* form = dynamic_cast<TForm*>(const_cast<TControl*>(c))) {
            return form;
        }
        c = c->parent_;
    }
    return nullptr;
}

int TControl::Left() const {
    return widget_->geometry().x();
}
int TControl::Top() const {
    return widget_->geometry().y();
}
int TControl::Width() const {
    return widget_->geometry().width();
}
int TControl::Height() const {
    return widget_->geometry().height();
}
int TControl::ClientWidth() const {
    return widget_->contentsRect().width();
}
int TControl::ClientHeight() const {
    return widget_->contentsRect().height();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become 0. For an aligned control the parent then overrides part of this: an
    // alTop control keeps its height, while its top merely decides its place among the other alTop
    // ones.
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
    RequestParentRealign();
}

void TControl::SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    widget_->setMinimumSize(minWidth, minHeight);
    // A maximum of 0 or less means no limit.
    widget_->setMaximumSize(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX,
                            maxHeight > 0 ? maxHeight : QWIDGETSIZE_MAX);
}

void TControl::RequestParentRealign() {
    if (parent_ && align_ != alNone) {
        parent_->AlignControls();
    }
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) {
        return;
    }
    align_ = align;
    // Runs for a change to alNone as well, since the siblings must fill the space given up.
    // RequestParentRealign would skip that case.
    if (parent_) {
        parent_->AlignControls();
    }
}

void TControl::SetVisible(bool visible) {
    // Without a parent only the wish is stored, as showing the widget would open a window;
    // SetParent applies it later.
    visible_ = visible;
    if (parent_) {
        widget_->setVisible(visible);
        if (align_ != alNone) {
            parent_->AlignControls();
        }
    }
}

bool TControl::Showing() const {
    return visible_ && widget_->isVisible();
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    widget_->setToolTip(showHint_ ? gbk::toQString(hint) : QString());
}

void TControl::SetShowHint(bool show) {
    showHint_ = show;
    SetHint(hint_);
}

void TControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    widget_->setWindowTitle(gbk::toQString(caption));
}

void TControl::SetColor(TColor color) {
    color_ = color;
    ApplyStyle();
}

void TControl::ApplyStyle() {
    QPalette pal = widget_->palette();
    if (color_ != clDefault && color_ != clNone && !IsSystemColor(color_)) {
        // Both roles are set because plain widgets paint their background with Window and text
        // fields with Base. A child widget fills its Window colour only with autoFillBackground
        // on.
        pal.setColor(QPalette::Window, toQColor(color_));
        pal.setColor(QPalette::Base, toQColor(color_));
        widget_->setAutoFillBackground(true);
    }
    if (!IsSystemColor(font_.Color()) && font_.Color() != clDefault) {
        pal.setColor(QPalette::WindowText, toQColor(font_.Color()));
        pal.setColor(QPalette::Text, toQColor(font_.Color()));
        pal.setColor(QPalette::ButtonText, toQColor(font_.Color()));
    }
    widget_->setPalette(pal);
}

int TControl::TabOrder() const {
    if (!parent_) {
        return -1;
    }
    const auto& list = parent_->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TControl::SetTabOrder(int order) {
    if (!parent_) {
        return;
    }
    auto& list = parent_->tabList_;
    // Taken out first, so the position counts in the shortened list. With A, B, C, moving A to 5
    // leaves B, C, clamps 5 to 2 and gives B, C, A.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    const int pos = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + pos, this);
}

void TControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
}

bool TControl::CanFocus() const {
    if (!Windowed) {
        return false;
    }
    // Reads the controls' own flags up the parent chain: a visible, enabled control on a disabled
    // panel cannot take the focus.
    for (const TControl* c = this; c; c = c->parent_) {
        if (!c->visible_ || !c->enabled_) {
            return false;
        }
    }
    return true;
}

void TControl::SetFocus() {
    // Code that cannot be sure of the target has to ask CanFocus first, as FindNextControl does
    // for SelectNext; here a refusal is an exception.
    if (!CanFocus()) {
        throw Exception(
            gbk::fromUtf8("无法把焦点移到不可用或不可见的控件。请把这条信息告诉管理员。"));
    }
    if (TForm* form = ParentForm(); form && form != this && !form->Visible()) {
        throw Exception(
            gbk::fromUtf8("无法把焦点移到不可用或不可见的控件。请把这条信息告诉管理员。"));
    }
    widget_->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
    return widget_->hasFocus();
}

void TControl::BringToFront() {
    widget_->raise();
}
void TControl::SendToBack() {
    widget_->lower();
}
void TControl::Invalidate() {
    widget_->update();
}
void TControl::Repaint() {
    widget_->repaint();
}

void TControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_NEXTDLGCTL) {
        // The test form != this keeps a form that ends up here from sending the message to itself
        // without end.
        if (TForm* form = ParentForm(); form && form != this) {
            form->Dispatch(message);
        }
    }
}

std::intptr_t TControl::Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    // Handled before Perform returns, unlike a TMessageEvent, which comes in through event(). The
    // result is 0 unless a handler sets it.
    TMessage m{msg, wParam, lParam, 0};
    Dispatch(m);
    return m.Result;
}

void TControl::Click() {
    if (OnClick) {
        OnClick(this);
    }
}

void TControl::DoEnter() {
    if (OnEnter) {
        OnEnter(this);
    }
}

void TControl::DoExit() {
    if (OnExit) {
        OnExit(this);
    }
}

void TControl::DoKeyDown(unsigned short& key, TShiftState shift) {
    if (OnKeyDown) {
        // The key goes by reference: a handler that sets it to 0 has used it up, and eventFilter
        // then keeps it from the widget.
        OnKeyDown(this, key, shift);
    }
}

void TControl::DoKeyUp(unsigned short& key, TShiftState shift) {
    if (OnKeyUp) {
        OnKeyUp(this, key, shift);
    }
}

bool TControl::event(QEvent* event) {
    if (auto* m = dynamic_cast<TMessageEvent*>(event)) {
        RunGuarded([&] { Dispatch(m->Message()); });
        return true;
    }
    return TComponent::event(event);
}

bool TControl::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets Qt deliver the event to the widget, true swallows it.
    if (destroying_ || !widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Only the copy delivered to the focus widget counts; the same event travels on to the
        // parents when a widget leaves it unhandled.
        if (watched != QApplication::focusWidget() ||
            FromWidget(QApplication::focusWidget()) != this) {
            return false;
        }
        auto* ke = static_cast<QKeyEvent*>(event);
        unsigned short key = VirtualKeyFromQt(ke->key());
        // A key without a virtual key goes to the widget without OnKeyDown or OnKeyUp.
        if (key == 0) {
            return false;
        }
        const TShiftState shift = ShiftFromQt(ke->modifiers());
        const bool down = event->type() == QEvent::KeyPress;
        // Stays false when a handler throws before the last line of the lambda, unless the form
        // had used the key; the widget then still gets it.
        bool consumed = false;
        RunGuarded([&] {
            TForm* form = ParentForm();
            // With KeyPreview the form sees the key first, in the same variable: setting it to 0
            // there keeps it from the control and the widget, and another value is what the
            // control gets.
            if (form && form != this && form->KeyPreview) {
                TControl* f = form;
                down ? f->DoKeyDown(key, shift) : f->DoKeyUp(key, shift);
                if (key == 0) {
                    consumed = true;
                    return;
                }
            }
            if (!destroying_) {
                down ? DoKeyDown(key, shift) : DoKeyUp(key, shift);
            }
            consumed = key == 0;
        });
        return consumed;
    }
    case QEvent::FocusIn: {
        if (watched != widget_) {
            return false;
        }
        // A form tracks its active control itself: the focus coming back with the window changes
        // nothing there, and the exit of a control is reported when the next one is entered.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        RunGuarded([&] {
            if (TForm* form = ParentForm()) {
                form->FocusEntered(this);
            } else if (!entered_ && reason != Qt::ActiveWindowFocusReason &&
                       reason != Qt::PopupFocusReason) {
                // Pairs OnEnter with OnExit for a control outside a form. Switching windows or
                // opening a popup changes nothing here, so coming back from one reports no second
                // entry.
                entered_ = true;
                DoEnter();
            }
        });
        return false;
    }
    case QEvent::FocusOut: {
        if (watched != widget_ || ParentForm()) {
            return false; // forms report the exit when the next control takes the focus
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && entered_) {
            entered_ = false;
            RunGuarded([&] { DoExit(); });
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A click counts when the left button is released inside the widget; dragging out before
        // the release cancels it.
        if (watched == widget_ && ClickOnMouseRelease && me->button() == Qt::LeftButton &&
            widget_->rect().contains(me->position().toPoint())) {
            RunGuarded([&] { Click(); });
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == widget_ && OnDblClick) {
            RunGuarded([&] { OnDblClick(this); });
        }
        return false;
    default:
        break;
    }
    // What is left concerns the control's own widget and goes to the virtual WidgetEvent. If that
    // throws, stop is still false and the widget gets the event.
    if (watched != widget_) {
        return false;
    }
    bool stop = false;
    RunGuarded([&] { stop = WidgetEvent(event); });
    return stop;
}

bool TControl::WidgetEvent(QEvent* event) {
    if (event->type() == QEvent::Resize && OnResize) {
        OnResize(this);
    }
    return false;
}

// ---- TWinControl -----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {
    tabStop_ = false;
}

TWinControl::~TWinControl() {
    // Children outlive their parent only when owned elsewhere: they get back a widget of their
    // own (hidden), so that they stay whole until their owner frees them.
    std::vector<TControl*> children = controls_;
    // The children are marked before the first one is moved: hiding one can shift the focus to
    // another, whose handlers would run against a parent already being destroyed.
    for (TControl* c : children) {
        c->destroying_ = true;
    }
    for (TControl* c : children) {
        // Keeps the child's destructor from calling RemoveControl on this object later.
        c->parent_ = nullptr;
        if (QWidget* w = c->widget_) {
            w->hide();
            // Detached, or deleting this control's widget would delete the child's with it.
            w->setParent(nullptr);
        }
        c->destroying_ = false;
    }
    controls_.clear();
    tabList_.clear();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount()) {
        throw Exception(gbk::fromUtf8("控件序号超出范围（") + std::to_string(index) +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return controls_[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    tabList_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
}

QRect TWinControl::AlignRect() const {
    return ClientWidget()->contentsRect();
}

void TWinControl::EnableAlign() {
    // Locks nest: only the call that brings the count to 0 lays out, and a call without a lock
    // does nothing.
    if (alignLock_ > 0 && --alignLock_ == 0) {
        AlignControls();
    }
}

void TWinControl::AlignControls() {
    // setGeometry below raises resize events, whose handlers can call this again; aligning_ ends
    // that recursion.
    if (alignLock_ > 0 || aligning_) {
        return;
    }
    aligning_ = true;
    // The space still free. The passes below cut from it in a fixed order, so top and bottom
    // controls get the full width and left and right ones the height between them.
    QRect rect = AlignRect();
    auto pick = [this](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_) {
            if (c->align_ == a && c->visible_) {
                list.push_back(c);
            }
        }
        // Controls of one side keep the order of their positions (stable: ties by insertion).
        std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
            switch (a) {
            case alTop:
                return x->Top() < y->Top();
            case alBottom:
                // Compares lower edges in descending order: the lowest control is placed first and
                // stays at the edge. alRight does the same with right edges.
                return x->Top() + x->Height() > y->Top() + y->Height();
            case alLeft:
                return x->Left() < y->Left();
            case alRight:
                return x->Left() + x->Width() > y->Left() + y->Width();
            default:
                return false;
            }
        });
        return list;
    };
    for (TControl* c : pick(alTop)) {
        const int h = c->Height();
        // In a space 200 wide and 100 high, a control 20 high gets 200 by 20 at the top, and 80
        // remain below it.
        c->widget_->setGeometry(rect.left(), rect.top(), rect.width(), h);
        rect.setTop(rect.top() + h);
    }
    for (TControl* c : pick(alBottom)) {
        const int h = c->Height();
        // QRect::bottom() is the last row inside, hence the + 1: with rows 0 to 99 and a height of
        // 20 the control starts at row 80.
        c->widget_->setGeometry(rect.left(), rect.bottom() + 1 - h, rect.width(), h);
        rect.setBottom(rect.bottom() - h);
    }
    for (TControl* c : pick(alLeft)) {
        const int w = c->Width();
        c->widget_->setGeometry(rect.left(), rect.top(), w, std::max(0, rect.height()));
        rect.setLeft(rect.left() + w);
    }
    for (TControl* c : pick(alRight)) {
        const int w = c->Width();
        c->widget_->setGeometry(rect.right() + 1 - w, rect.top(), w, std::max(0, rect.height()));
        rect.setRight(rect.right() - w);
    }
    // Several alClient controls get the same rectangle and lie on top of one another.
    for (TControl* c : pick(alClient)) {
        c->widget_->setGeometry(rect.left(), rect.top(), std::max(0, rect.width()),
                                std::max(0, rect.height()));
    }
    // Runs with aligning_ still set, so moving controls in it starts no new layout.
    AlignRemainder(rect);
    aligning_ = false;
}

void TWinControl::HandleNeeded() {
    if (!handleAllocated_) {
        // Set before CreateWnd, so that a call coming back here from it does not create twice.
        handleAllocated_ = true;
        CreateWnd();
    }
    // Goes over a copy, because creating a child may change controls_. Children are visited even
    // when this handle existed already, which reaches those still without one.
    for (TControl* c : std::vector<TControl*>(controls_)) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            w->HandleNeeded();
        }
    }
}

void TWinControl::DestroyHandle() {
    // The reverse of HandleNeeded: children go first, while their parent's handle still exists.
    for (TControl* c : std::vector<TControl*>(controls_)) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            w->DestroyHandle();
        }
    }
    if (handleAllocated_) {
        handleAllocated_ = false;
        DestroyWnd();
    }
}

bool TWinControl::WidgetEvent(QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        // Lays out before the base class calls OnResize, so the handler sees the children at their
        // new places.
        AlignControls();
    }
    return TControl::WidgetEvent(event);
}

std::vector<TControl*> TWinControl::TabList() const {
    return tabList_;
}

std::vector<TControl*> TWinControl::TabOrderList() const {
    std::vector<TControl*> result;
    for (TControl* c : tabList_) {
        if (!c->Windowed) {
            continue;
        }
        // A control comes before the controls inside it: a panel P with A and B, followed by C,
        // gives P, A, B, C.
        result.push_back(c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            auto inner = w->TabOrderList();
            result.insert(result.end(), inner.begin(), inner.end());
        }
    }
    return result;
}

TControl* TWinControl::FindNextControl(TControl* current, bool forward, bool checkTabStop) const {
    const auto list = TabOrderList();
    if (list.empty()) {
        return nullptr;
    }
    const int n = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // When current is not in the list, the start is chosen so that the first step lands on an end:
    // forward from n - 1 to 0, backward from 0 to n - 1.
    int start = it == list.end() ? (forward ? n - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    for (int step = 0; step < n; ++step) {
        // Adding n keeps the remainder from going negative: from 0 backward with n = 4, (0 - 1 +
        // 4) % 4 is 3. The n steps visit the whole list once, and null is returned when no control
        // fits.
        i = forward ? (i + 1) % n : (i - 1 + n) % n;
        TControl* c = list[static_cast<std::size_t>(i)];
        if (c != current && c->CanFocus() && (!checkTabStop || c->TabStop())) {
            return c;
        }
    }
    return nullptr;
}

void TWinControl::SelectNext(TControl* current, bool forward, bool checkTabStop) {
    if (TControl* next = FindNextControl(current, forward, checkTabStop)) {
        next->SetFocus();
    }
}

bool TWinControl::ContainsControl(const TControl* control) const {
    // A control contains itself, and null is contained in nothing.
    for (const TControl* c = control; c; c = c->Parent()) {
        if (c == this) {
            return true;
        }
    }
    return false;
}

// ---- Keys ------------------------------------------------------------------------------------

namespace {
// The keys outside the letter, digit and function key runs, both ways: a Qt key and its virtual
// key. Back-tab and Enter come in as Tab and Return as well; the first row of a key wins.
struct TKeyPair {
    int QtKey;
    unsigned short VirtualKey;
};
const TKeyPair kKeyPairs[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},         {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},  {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},      {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Backtab, VK_TAB},    {Qt::Key_Enter, VK_RETURN},
};
} // namespace

unsigned short VirtualKeyFromQt(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        return static_cast<unsigned short>('A' + (k - Qt::Key_A));
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        return static_cast<unsigned short>('0' + (k - Qt::Key_0));
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
        // The function keys are consecutive on both sides: F5 lies 4 after F1 and becomes VK_F1 +
        // 4.
        return static_cast<unsigned short>(VK_F1 + (k - Qt::Key_F1));
    }
    for (const TKeyPair& pair : kKeyPairs) {
        if (pair.QtKey == k) {
            return pair.VirtualKey;
        }
    }
    // 0 stands for a key without a virtual key, the same value with which a handler marks a key as
    // used; eventFilter therefore sorts it out before calling handlers.
    return 0;
}

int QtKeyFromVirtualKey(unsigned short vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return Qt::Key_A + (vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return Qt::Key_0 + (vk - '0');
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        return Qt::Key_F1 + (vk - VK_F1);
    }
    // The way back is not exact for doubled keys: Qt::Key_Enter becomes VK_RETURN, which comes
    // back as Qt::Key_Return.
    for (const TKeyPair& pair : kKeyPairs) {
        if (pair.VirtualKey == vk) {
            return pair.QtKey;
        }
    }
    return Qt::Key_unknown;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers) {
    // Modifiers other than these three, such as the keypad flag, are dropped, so a handler cannot
    // tell them apart.
    TShiftState s;
    if (modifiers & Qt::ShiftModifier) {
        s << ssShift;
    }
    if (modifiers & Qt::ControlModifier) {
        s << ssCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        s << ssAlt;
    }
    return s;
}
