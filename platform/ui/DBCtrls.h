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

// What every data-aware control does with its field besides showing it: the source and field it
// is bound to, the read-only state set on it joined with the field's, and the pending change
// written when it is left. A control derives from its widget class and then from this.
class TDataAwareControl {
public:
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    std::string DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

protected:
    TDataAwareControl();
    virtual ~TDataAwareControl() = default;
    TDataAwareControl(const TDataAwareControl&) = delete;
    TDataAwareControl& operator=(const TDataAwareControl&) = delete;

    // Shows the field's value (Field() may be nullptr); writes the control's value into a field.
    virtual void LoadField() = 0;
    virtual void StoreField(TField* field) = 0;
    // Lets the control take typing or not: read-only when set so or when the field cannot change.
    virtual void ShowReadOnly(bool readOnly) = 0;
    void UpdateReadOnly();
    // The user is changing the value: puts the dataset into edit. False, with the field's value
    // shown again, when the change cannot be made; an unbound control answers allowUnbound.
    bool BeginUserChange(bool allowUnbound = true);
    // The field while a source is set (nullptr unbound), and its size in bytes when it holds text
    // (0 otherwise): typing is held to it, and messages name it when no label names the control.
    const TField* BoundField() const { return link_.DataSource() ? link_.Field() : nullptr; }
    int FieldByteLimit() const;
    std::string FieldInputName(const TControl& control) const;
    // Writes a pending change as the control is left. When the field refuses it, backToControl
    // puts the user back in the control to correct it and the error goes on.
    void WriteOnExit(const std::function<void()>& backToControl);

    TFieldDataLink link_;

private:
    bool readOnly_ = false;
};

// An edit bound to a field; the base of the data-aware line edits.
class TCustomDBEdit : public TEdit, public TDataAwareControl {
    Q_OBJECT
public:
    void SetReadOnly(bool readOnly) override { TDataAwareControl::SetReadOnly(readOnly); }
    bool ReadOnly() const { return TDataAwareControl::ReadOnly(); }
    // A text field's size in bytes limits the typing too; messages name the field when no label
    // names the edit.
    int ByteLimit() const override;
    std::string InputName() const override;

protected:
    TCustomDBEdit(TComponent* owner, bool editsUnbound, QLineEdit* edit = nullptr);
    // What the control shows for the field, and how its text goes into the field.
    virtual std::string FieldText(TField* field) const;
    void StoreField(TField* field) override;
    void LoadField() override;
    void ShowReadOnly(bool readOnly) override;
    void UserEdited() override;
    void DoExit() override;

private:
    bool editsUnbound_;
};

// A data-aware edit; unbound it takes no typing (it has nothing to edit).
class TDBEdit : public TCustomDBEdit {
    Q_OBJECT
public:
    explicit TDBEdit(TComponent* owner) : TCustomDBEdit(owner, false) {}
};
