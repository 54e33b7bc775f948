#pragma once
// The data-aware lookup combo box: a field's key shown as the text of a list dataset's row, with a
// drop-down table of the list's columns.
#include "platform/ui/DBCtrlsEh.h"

#include <string>
#include <vector>

class QStandardItemModel;
class QTableView;
class ComboWidget;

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

class TDBLookupComboboxEh : public TWinControl, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBLookupComboboxEh(TComponent* owner);
    ~TDBLookupComboboxEh() override;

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
    void LoadField() override;
    void StoreField(TField* field) override;
    void ShowReadOnly(bool readOnly) override;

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
    void UserTyped();
    void UserPicked(int row);
    void ShowString(const std::string& text);
    void ShowButton();

    ComboWidget* combo_;
    QStandardItemModel* model_;
    QTableView* view_;
    ListLink listLink_;
    TEditButtonEh editButton_;
    QAction* action_ = nullptr;
    TComboBoxStyleEh style_ = csDropDownEh;
    TGbkText text_;
    bool loading_ = false;
    mutable bool rowsDirty_ = true;
    mutable std::vector<ListRow> rows_;
    mutable std::vector<std::string> columns_;
};
