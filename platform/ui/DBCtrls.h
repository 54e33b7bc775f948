#pragma once
// Data-aware controls: a control bound to a field of its data source's dataset shows the field of
// the current record; typing into it puts the dataset into edit (when the source allows it), and
// the field gets the control's value when the control is left and before the row is posted.
#include "platform/data/DataSet.h"
#include "platform/ui/StdCtrls.h"

#include <functional>
#include <string>

// The link of one control to one field.
class TFieldDataLink : public TDataLink {
public:
    std::string FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The bound field of the open dataset; nullptr when closed, unbound or no such field.
    TField* Field() const;
    // Open, the field exists and neither it nor its dataset is read-only.
    bool CanModify() const;
    bool Modified() const { return modified_; }

    // The user is about to change the value: puts the dataset into edit. False means the change
    // must be undone (no field, read-only, or the source does not edit automatically). An unbound
    // control answers allowUnbound.
    bool BeginUserEdit(bool allowUnbound);
    // Writes a pending change into the field (on exit and before a post).
    void UpdateRecord();
    // Shows the field's value again and forgets a pending change.
    void Reset();

    std::function<void()> OnDataChange;    // show the field's value (Field() may be nullptr)
    std::function<void()> OnUpdateData;    // write the control's value into Field()
    std::function<void()> OnEditingChange; // the dataset entered or left edit, or opened/closed

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void LayoutChanged() override;

private:
    void Load();
    std::string fieldName_;
    bool modified_ = false;
    bool quiet_ = false; // our own edit or write is under way: no reload
};

// An edit bound to a field; the base of the data-aware line edits.
class TCustomDBEdit : public TEdit {
    Q_OBJECT
public:
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    std::string DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    void SetReadOnly(bool readOnly) override;
    bool ReadOnly() const { return readOnly_; }
    // A text field's size in bytes limits the typing too; messages name the field when no label
    // names the edit.
    int ByteLimit() const override;
    std::string InputName() const override;

protected:
    TCustomDBEdit(TComponent* owner, bool editsUnbound, QLineEdit* edit = nullptr);
    // What the control shows for the field, and how its text goes into the field.
    virtual std::string FieldText(TField* field) const;
    virtual void StoreField(TField* field);
    void UserEdited() override;
    void DoExit() override;
    void UpdateReadOnly();
    void LoadField();
    TFieldDataLink link_;

private:
    bool editsUnbound_;
    bool readOnly_ = false;
};

// A data-aware edit; unbound it takes no typing (it has nothing to edit).
class TDBEdit : public TCustomDBEdit {
    Q_OBJECT
public:
    explicit TDBEdit(TComponent* owner) : TCustomDBEdit(owner, false) {}
};
