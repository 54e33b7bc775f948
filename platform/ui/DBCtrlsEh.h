#pragma once
// The extended data-aware edits: an edit, a number edit, a combo box with key items and a
// date-time edit. Each works bound to a field of its data source or unbound (then it keeps its own
// value). The lookup combo box has its own file, DBLookupComboEh.h, which this one brings along.
#include "platform/data/Value.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrls.h"

#include <QIcon>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QStandardItemModel;
class QTableView;
class ComboWidget;
class DateTimeWidget;

enum TEditButtonStyleEh {
    ebsDropDownEh,
    ebsEllipsisEh,
    ebsGlyphEh,
    ebsUpDownEh,
    ebsPlusEh,
    ebsMinusEh
};
enum TComboBoxStyleEh { csDropDownEh, csDropDownListEh };

// Handled set to true stops the button's own action.
using TButtonClickEventEh = std::function<void(TObject* Sender, bool& Handled)>;

// The picture of an edit button, drawn for its style.
QIcon EditButtonIcon(TEditButtonStyleEh style);

// The button at the right end of an edit.
class TEditButtonEh {
public:
    explicit TEditButtonEh(std::function<void()> changed) : changed_(std::move(changed)) {}
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TEditButtonStyleEh Style() const { return style_; }
    void SetStyle(TEditButtonStyleEh style);

private:
    std::function<void()> changed_;
    bool visible_ = false;
    TEditButtonStyleEh style_ = ebsDropDownEh;
};

class TDBEditEh : public TCustomDBEdit {
    Q_OBJECT
public:
    explicit TDBEditEh(TComponent* owner) : TCustomDBEdit(owner, true) {}
};

class TDBNumberEditEh : public TCustomDBEdit {
    Q_OBJECT
public:
    explicit TDBNumberEditEh(TComponent* owner);

    // Null while the edit is empty.
    TValue Value() const;
    void SetValue(const TValue& value);
    void SetValue(double value) { SetValue(TValue(value)); }
    double Increment = 1;
    // The column's NUMBER(Precision, Scale): a value with more digits before the point than
    // Precision - Scale, or more after it than Scale, is refused when it goes into the field (an
    // Exception naming the input and the largest value). Precision 0: no limit.
    int Precision = 0;
    int Scale = 0;
    TEditButtonEh* EditButton() { return &editButton_; }
    // The plus and minus buttons add or take Increment; the handler may stop that.
    TButtonClickEventEh OnButtonClick;

protected:
    void StoreField(TField* field) override;

private:
    void CheckDigits() const;
    void ButtonClicked();
    void ShowButton();
    TEditButtonEh editButton_;
    QAction* action_ = nullptr;
};

class TDBComboBoxEh : public TComboBox, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBComboBoxEh(TComponent* owner);
    ~TDBComboBoxEh() override;

    // What is stored for each item; empty: the item's text itself.
    TStrings* KeyItems() { return keyItems_; }
    // The key of the item shown, or the text itself when it is no item (free text).
    std::string Value() const;
    void SetValue(const std::string& value);

protected:
    void DoExit() override;
    int ByteLimit() const override;
    std::string InputName() const override;
    void LoadField() override;
    void StoreField(TField* field) override;
    void ShowReadOnly(bool readOnly) override;

private:
    void UserChanged();
    ComboWidget* combo_;
    TStrings* keyItems_;
};

enum TDateTimeKindEh { dtkDateEh, dtkTimeEh, dtkDateTimeEh };
constexpr TDateTimeKindEh dtkDate = dtkDateEh;
constexpr TDateTimeKindEh dtkDateTime = dtkDateTimeEh;

class TDBDateTimeEditEh : public TWinControl, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBDateTimeEditEh(TComponent* owner);

    TDateTimeKindEh Kind() const { return kind_; }
    void SetKind(TDateTimeKindEh kind);
    // Pattern of the shown text ("YYYY/MM/DD": "/" and ":" are the locale's separators); empty:
    // the locale's date, with " hh:nn:ss" for the date-and-time kind.
    std::string EditFormat() const { return editFormat_; }
    void SetEditFormat(const std::string& format);

    // Null while empty or while the text is no date. A date-only edit keeps the date part alone.
    TValue Value() const;
    void SetValue(const TValue& value);
    void SetValue(TDateTime value) { SetValue(TValue(value)); }
    // The text as the edit shows it: date and time read yyyy-mm-dd hh:nn:ss; empty when nothing is
    // typed. A text that is no date (2026-02-30, a part left blank as "_") is returned as it
    // stands, so that a check of it says so instead of reading another date.
    std::string Text() const override;
    // Reads the text as a date-time (EConvertError when it is none); "" makes the edit empty.
    void SetText(const std::string& text) override;

    TNotifyEvent OnChange;

    // Text pattern in use ("/" and ":" the locale's separators).
    std::string Format() const;

protected:
    void DoExit() override;
    void LoadField() override;
    void StoreField(TField* field) override; // EConvertError for a text that is no date
    void ShowReadOnly(bool readOnly) override;

private:
    void ShowValue(const TValue& value);
    void UserChanged();
    DateTimeWidget* edit_;
    TDateTimeKindEh kind_ = dtkDateEh;
    std::string editFormat_;
};

// The lookup combo box comes with the other data-aware edits for the code that includes this file.
#include "platform/ui/DBLookupComboEh.h"
