#pragma once
// The extended data-aware edits: an edit, a number edit, a combo box with key items, a lookup
// combo box over a list dataset, and a date-time edit. Each works bound to a field of its data
// source or unbound (then it keeps its own value).
#include "platform/data/Value.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrls.h"

#include <QDateTime>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QDateTimeEdit;
class QStandardItemModel;
class QTableView;
class ComboWidget;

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
    TEditButtonEh* EditButton() { return &editButton_; }
    // The plus and minus buttons add or take Increment; the handler may stop that.
    TButtonClickEventEh OnButtonClick;

protected:
    void StoreField(TField* field) override;

private:
    void ButtonClicked();
    void ShowButton();
    TEditButtonEh editButton_;
    QAction* action_ = nullptr;
};

class TDBComboBoxEh : public TComboBox {
    Q_OBJECT
public:
    explicit TDBComboBoxEh(TComponent* owner);
    ~TDBComboBoxEh() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    std::string DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }

    // What is stored for each item; empty: the item's text itself.
    TStrings* KeyItems() { return keyItems_; }
    // The key of the item shown, or the text itself when it is no item (free text).
    std::string Value() const;
    void SetValue(const std::string& value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

protected:
    void DoExit() override;

private:
    void LoadField();
    void UserChanged();
    void UpdateReadOnly();
    ComboWidget* combo_;
    TStrings* keyItems_;
    TFieldDataLink link_;
    bool readOnly_ = false;
};

// A column of the drop-down list of a lookup combo box.
struct TDropDownColumnEh {
    std::string FieldName;
    std::string Title; // the field name when empty
    int Width = 64;
};

struct TDropDownBoxEh {
    std::vector<TDropDownColumnEh> Columns; // none: the list field alone
    bool AutoFitColWidths = false;
    bool ShowTitles = true;
    int Rows = 7;
};

class TDBLookupComboboxEh : public TWinControl {
    Q_OBJECT
public:
    explicit TDBLookupComboboxEh(TComponent* owner);
    ~TDBLookupComboboxEh() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    std::string DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }

    // The rows offered: KeyField is what the value is, ListField what the combo shows (the key
    // field when empty), IndexField a further field by which a user may type a row (a code).
    TDataSource* ListSource() const { return listLink_.DataSource(); }
    void SetListSource(TDataSource* source);
    std::string KeyField;
    std::string ListField;
    int ListFieldIndex = 0; // which of the ';'-separated list fields is shown
    std::string IndexField;
    TDropDownBoxEh DropDownBox;

    TComboBoxStyleEh Style() const { return style_; }
    void SetStyle(TComboBoxStyleEh style);
    // The shown text; in the drop-down style any text, in the list style a list row's text.
    std::string Text() const override;
    void SetText(const std::string& text) override;
    std::string Caption() const override { return Text(); }
    void SetCaption(const std::string& caption) override { SetText(caption); }
    // The key of the row whose list text is shown; null when the text is no row's.
    TValue KeyValue() const;
    void SetKeyValue(const TValue& key);
    TValue Value() const { return KeyValue(); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool DroppedDown() const;
    void SetDroppedDown(bool down);

    TEditButtonEh* EditButton() { return &editButton_; }
    TButtonClickEventEh OnButtonClick;
    TNotifyEvent OnChange;

    // The field shown in the combo: ListField's entry ListFieldIndex, or KeyField.
    std::string ShownField() const;
    // The list rows as the drop-down shows them (rebuilt when the list changed).
    int ListRowCount() const;
    std::string ListText(int row) const;
    TValue ListKey(int row) const;

protected:
    void DoExit() override;

private:
    class ListLink : public TDataLink {
    public:
        explicit ListLink(TDBLookupComboboxEh* owner) : owner_(owner) {}

    protected:
        void ActiveChanged() override { owner_->ListChanged(); }
        void DataSetChanged() override { owner_->ListChanged(); }
        void RecordChanged(TField*) override { owner_->ListChanged(); }
        void LayoutChanged() override { owner_->ListChanged(); }

    private:
        TDBLookupComboboxEh* owner_;
    };

    struct ListRow {
        std::string text;
        TValue key;
        std::vector<std::string> cells;
    };

    void ListChanged();
    void EnsureRows() const;
    void FillPopup();
    int FindRow(const std::string& text) const;
    void LoadField();
    void UserTyped();
    void UserPicked(int row);
    void ShowString(const std::string& text);
    void ShowButton();
    void UpdateReadOnly();

    ComboWidget* combo_;
    QStandardItemModel* model_;
    QTableView* view_;
    TFieldDataLink link_;
    ListLink listLink_;
    TEditButtonEh editButton_;
    QAction* action_ = nullptr;
    TComboBoxStyleEh style_ = csDropDownEh;
    TGbkText text_;
    bool readOnly_ = false;
    bool loading_ = false;
    mutable bool rowsDirty_ = true;
    mutable std::vector<ListRow> rows_;
    mutable std::vector<std::string> columns_;
};

enum TDateTimeKindEh { dtkDateEh, dtkTimeEh, dtkDateTimeEh };
constexpr TDateTimeKindEh dtkDate = dtkDateEh;
constexpr TDateTimeKindEh dtkDateTime = dtkDateTimeEh;

class TDBDateTimeEditEh : public TWinControl {
    Q_OBJECT
public:
    explicit TDBDateTimeEditEh(TComponent* owner);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    std::string DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }

    TDateTimeKindEh Kind() const { return kind_; }
    void SetKind(TDateTimeKindEh kind);
    // Pattern of the shown text ("YYYY/MM/DD": "/" and ":" are the locale's separators); empty:
    // the locale's date, with " hh:nn:ss" for the date-and-time kind.
    std::string EditFormat() const { return editFormat_; }
    void SetEditFormat(const std::string& format);

    // Null while empty. A date-only edit keeps the date part alone.
    TValue Value() const;
    void SetValue(const TValue& value);
    void SetValue(TDateTime value) { SetValue(TValue(value)); }
    // The value as the edit shows it: date and time read yyyy-mm-dd hh:nn:ss; empty when null.
    std::string Text() const override;
    // Reads the text as a date-time (EConvertError when it is none); "" makes the edit empty.
    void SetText(const std::string& text) override;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    TNotifyEvent OnChange;

    // Text pattern in use, and its form for the Qt widget.
    std::string Format() const;

protected:
    void DoExit() override;

private:
    void ShowValue(const TValue& value);
    void LoadField();
    void UserChanged();
    void UpdateReadOnly();
    QDateTimeEdit* edit_;
    TFieldDataLink link_;
    TDateTimeKindEh kind_ = dtkDateEh;
    std::string editFormat_;
    TValue value_;
    bool readOnly_ = false;
    bool loading_ = false;
};

// Day count since 1899-12-30 (the fraction the time) to a Qt date-time and back.
QDateTime DateTimeToQt(TDateTime value);
TDateTime QtToDateTime(const QDateTime& value);
// A text pattern of FormatDateTime to the display format of QDateTimeEdit.
QString QtDateTimeFormat(const std::string& pattern);
