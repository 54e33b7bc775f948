/*
 * Connects edit controls to one field of a dataset's current record. Dataset notifications reach
 * TFieldDataLink, which decides whether to reload and then calls the callbacks that
 * TDataAwareControl routes to LoadField, StoreField and ShowReadOnly. In the other direction
 * typing passes through BeginUserEdit, which marks a change as pending, and UpdateRecord later
 * hands it to the field. Two flags steer this: modified_ marks the pending change, and quiet_
 * mutes reloads while the link itself is editing or writing.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/ui/TypedText.h"

#include <QLineEdit>
#include <algorithm>

// ---- TFieldDataLink --------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const std::string& name) {
    if (name == fieldName_) {
        return;
    }
    fieldName_ = name;
    modified_ = false;
    Load();
    if (OnEditingChange) {
        OnEditingChange();
    }
}

TField* TFieldDataLink::Field() const {
    if (!Active() || fieldName_.empty()) {
        return nullptr;
    }
    return DataSet()->FindField(fieldName_);
}

bool TFieldDataLink::CanModify() const {
    TField* f = Field();
    return f && !f->ReadOnly && DataSet()->CanModify();
}

bool TFieldDataLink::BeginUserEdit(bool allowUnbound) {
    if (!DataSource()) {
        return allowUnbound;
    }
    if (!CanModify()) {
        return false;
    }
    // Entering edit can notify this link before Edit() returns; a reload at that moment would put
    // the old field value over what the user has just typed. The flag is lowered on the exception
    // path too, or the control would stop following its field.
    quiet_ = true;
    bool editing = false;
    try {
        editing = Edit();
    } catch (...) {
        quiet_ = false;
        throw;
    }
    quiet_ = false;
    if (editing) {
        modified_ = true;
    }
    return editing;
}

// Leaving an untouched control writes nothing, since a change must be pending and the dataset in
// edit. If OnUpdateData throws, modified_ stays true, so the next exit or post tries the same
// change again.
void TFieldDataLink::UpdateRecord() {
    if (!modified_ || !Field() || !Editing()) {
        return;
    }
    quiet_ = true;
    try {
        if (OnUpdateData) {
            OnUpdateData();
        }
    } catch (...) {
        quiet_ = false;
        throw;
    }
    quiet_ = false;
    modified_ = false;
}

void TFieldDataLink::Reset() {
    modified_ = false;
    Load();
}

void TFieldDataLink::Load() {
    if (!quiet_ && OnDataChange) {
        OnDataChange();
    }
}

void TFieldDataLink::ActiveChanged() {
    modified_ = false;
    Load();
    if (OnEditingChange) {
        OnEditingChange();
    }
}

void TFieldDataLink::DataSetChanged() {
    if (!Editing()) {
        modified_ = false;
    }
    // During an edit the pending text stays on screen; outside edit the flag was just cleared, so
    // the field's value is always shown again.
    if (!modified_) {
        Load();
    }
}

void TFieldDataLink::DataSetScrolled() {
    modified_ = false;
    Load();
}

// A null field names no particular field: the value is reloaded but the pending mark stays. A
// change to some other field is ignored.
void TFieldDataLink::RecordChanged(TField* field) {
    if (field == nullptr || field == Field()) {
        if (field != nullptr) {
            modified_ = false; // the program set the value: it wins over a pending change
        }
        Load();
    }
}

void TFieldDataLink::EditingChanged() {
    if (!Editing()) {
        modified_ = false;
    }
    if (OnEditingChange) {
        OnEditingChange();
    }
}

void TFieldDataLink::UpdateData() {
    UpdateRecord();
}

void TFieldDataLink::LayoutChanged() {
    Load();
}

// ---- TDataAwareControl -----------------------------------------------------------------------

TDataAwareControl::TDataAwareControl() {
    link_.OnDataChange = [this] { LoadField(); };
    link_.OnUpdateData = [this] {
        if (TField* f = link_.Field()) {
            StoreField(f);
        }
    };
    link_.OnEditingChange = [this] { UpdateReadOnly(); };
}

void TDataAwareControl::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
    link_.Reset();
    UpdateReadOnly();
}

void TDataAwareControl::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateReadOnly();
}

void TDataAwareControl::UpdateReadOnly() {
    // A closed dataset or an unknown field does not lock the control here; BeginUserEdit refuses
    // the typing instead.
    const bool fieldLocked = link_.DataSource() && link_.Field() && !link_.CanModify();
    ShowReadOnly(readOnly_ || fieldLocked);
}

bool TDataAwareControl::BeginUserChange(bool allowUnbound) {
    if (link_.BeginUserEdit(allowUnbound)) {
        return true;
    }
    LoadField();
    return false;
}

int TDataAwareControl::FieldByteLimit() const {
    const TField* f = BoundField();
    return f && f->DataType() == TFieldType::ftString ? f->Size() : 0;
}

std::string TDataAwareControl::FieldInputName(const TControl& control) const {
    const TField* f = BoundField();
    return ::InputName(&control, f ? f->DisplayName() : control.Name());
}

void TDataAwareControl::WriteOnExit(const std::function<void()>& backToControl) {
    try {
        link_.UpdateRecord();
    } catch (...) {
        backToControl();
        throw;
    }
}

// ---- TCustomDBEdit ---------------------------------------------------------------------------

TCustomDBEdit::TCustomDBEdit(TComponent* owner, bool editsUnbound, QLineEdit* edit)
    : TEdit(owner, edit ? edit : new QLineEdit), editsUnbound_(editsUnbound) {}

void TCustomDBEdit::ShowReadOnly(bool readOnly) {
    TEdit::SetReadOnly(readOnly);
}

std::string TCustomDBEdit::FieldText(TField* field) const {
    return field->AsString();
}

int TCustomDBEdit::ByteLimit() const {
    const int own = TEdit::ByteLimit();
    const int field = FieldByteLimit();
    // A limit of 0 means none. With an own limit of 20 and a field of 10 bytes the result is 10;
    // with no own limit it is also 10; without a field limit it is 20.
    if (field <= 0) {
        return own;
    }
    return own > 0 ? std::min(own, field) : field;
}

std::string TCustomDBEdit::InputName() const {
    return FieldInputName(*this);
}

void TCustomDBEdit::StoreField(TField* field) {
    field->SetAsString(Text());
}

void TCustomDBEdit::LoadField() {
    if (!link_.DataSource()) {
        return; // unbound: the text is the control's own
    }
    TField* f = link_.Field();
    ShowText(f ? FieldText(f) : std::string());
}

void TCustomDBEdit::UserEdited() {
    if (!BeginUserChange(editsUnbound_)) {
        // LoadField leaves an unbound control alone, so the refused typing has to be wiped here.
        if (!link_.DataSource()) {
            ShowText(""); // an unbound edit that takes no typing stays empty
        }
        return;
    }
    TEdit::UserEdited();
}

void TCustomDBEdit::DoExit() {
    // The value does not suit the field: the user stays in the control to correct it.
    WriteOnExit([this] {
        SelectAll();
        if (CanFocus()) {
            LineEdit()->setFocus(Qt::OtherFocusReason);
        }
    });
    // Not reached when the field refuses the value, because WriteOnExit rethrows after putting the
    // focus back.
    TEdit::DoExit();
}
