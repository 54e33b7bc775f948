/*
 * Carries a dataset through its states (closed, browsing, editing, inserting) and tells the
 * controls bound to it, while the rows themselves are reached through the Internal calls and
 * RowValue. Fields read and write the current row through their dataset; news travels from the
 * dataset to its sources and from each source to its links, and a link's Edit travels the other
 * way. Moves begin with CheckBrowseMode, which settles a pending row first, so a move can post and
 * can fail. The flags bof_, eof_ and modified_ are shared by navigation and editing, and are set
 * before the notifications and After events that may read them.
 */
#include "platform/data/DataSet.h"

#include "platform/data/FieldNames.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// Counts dsSetKey as editing, as links see it, while SetValue, Post and Cancel accept dsEdit and
// dsInsert alone.
bool isEditing(TDataSetState s) {
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert ||
           s == TDataSetState::dsSetKey;
}

template <class T> bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps the order of the remaining items and does nothing when the item is absent.
template <class T> void erase(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet* dataSet, TFieldDef def, int index)
    : dataSet_(dataSet), def_(std::move(def)), index_(index) {}

TValue TField::Value() const {
    dataSet_->CheckActive();
    return dataSet_->InternalGetValue(index_);
}

bool TField::IsNull() const {
    return IsNullValue(Value());
}

std::string TField::AsString() const {
    return ValueToText(Value(), def_.DataType);
}

// A null reads as 0, so a caller that must tell the two apart asks IsNull first. A text that is no
// number raises the conversion's exception.
std::int64_t TField::AsInteger() const {
    TValue v = ConvertValue(Value(), TFieldDef{def_.Name, TFieldType::ftInteger, 0});
    return IsNullValue(v) ? 0 : std::get<std::int64_t>(v);
}

double TField::AsFloat() const {
    TValue v = ConvertValue(Value(), TFieldDef{def_.Name, TFieldType::ftFloat, 0});
    return IsNullValue(v) ? 0.0 : std::get<double>(v);
}

// A converted date is held as a double, so the same variant member is read as for a float; null
// gives 0.0.
TDateTime TField::AsDateTime() const {
    TValue v = ConvertValue(Value(), TFieldDef{def_.Name, TFieldType::ftDateTime, 0});
    return IsNullValue(v) ? 0.0 : std::get<double>(v);
}

TValue TField::OldValue() const {
    dataSet_->CheckActive();
    return dataSet_->InternalGetOldValue(index_);
}

// Every check comes before the buffer is touched, so a refused value leaves the row as it was.
void TField::SetValue(const TValue& v) {
    TDataSet* ds = dataSet_;
    ds->CheckActive();
    if (ReadOnly) {
        throw Exception(gbk::fromUtf8("字段“") + def_.Name +
                        gbk::fromUtf8("”是只读的，不能修改。"));
    }
    if (ds->state_ != TDataSetState::dsEdit && ds->state_ != TDataSetState::dsInsert) {
        throw Exception(gbk::fromUtf8("数据集") + ds->Describe() +
                        gbk::fromUtf8(" 不在修改或新增状态，不能填写字段“") + def_.Name +
                        gbk::fromUtf8("”：请先修改或新增一行，再填写。"));
    }
    // The field's Size is not handed to the conversion; the length is judged below, on the
    // converted text and in bytes. With Size 10, five Chinese characters fit, and a sixth makes 12
    // bytes and raises. A Size of 0 sets no limit here.
    TValue value = ConvertValue(v, TFieldDef{def_.Name, def_.DataType, 0});
    if (const auto* text = std::get_if<std::string>(&value);
        text && def_.Size > 0 && text->size() > static_cast<std::size_t>(def_.Size)) {
        // Cut, the value would lose its end without a word, maybe half a character with it.
        throw Exception(gbk::fromUtf8("详细：“") + DisplayName() +
                        gbk::fromUtf8("”最多能保存 " + std::to_string(def_.Size) +
                                      " 个字节（一个汉字占 2 个字节），给出的内容有 " +
                                      std::to_string(text->size()) + " 个字节：请缩短后再保存。"));
    }
    ds->InternalSetValue(index_, std::move(value));
    // Set before anyone is notified: CheckBrowseMode posts a modified row and cancels an
    // unmodified one, so a handler that moves the dataset must already find the flag true.
    ds->modified_ = true;
    ds->NotifyRecordChanged(this);
}

void TField::SetAsString(const std::string& s) {
    SetValue(TValue(s));
}

void TField::SetAsInteger(std::int64_t v) {
    SetValue(TValue(v));
}

void TField::SetAsFloat(double v) {
    SetValue(TValue(v));
}

void TField::SetAsDateTime(TDateTime v) {
    // A date passed on as a value is a bare number, so a text field gets the formatted date made
    // here.
    if (def_.DataType == TFieldType::ftString) {
        SetValue(TValue(DateTimeToStr(v)));
    } else {
        SetValue(TValue(v));
    }
}

// Null takes the same path as any value, so the read-only and state checks apply. A Required field
// may be cleared; Post is what refuses it.
void TField::Clear() {
    SetValue(TValue());
}

// ---------------------------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
    // Leaving the list is also what makes a notification round under way skip this link, as it
    // looks each link up before calling it.
    if (source_) {
        erase(source_->links_, this);
    }
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == source_) {
        return;
    }
    if (source_) {
        erase(source_->links_, this);
    }
    source_ = source;
    if (source_) {
        source_->links_.push_back(this);
    }
    // Told last, when both lists and source_ are settled, so a link that asks DataSet() here gets
    // the new one, or nullptr after a detach.
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    TDataSet* ds = DataSet();
    return ds && ds->Active();
}

bool TDataLink::Editing() const {
    TDataSet* ds = DataSet();
    return ds && isEditing(ds->State());
}

// Returns whether the dataset is editing afterwards, not whether this call began it: true at once
// if it already was, even with AutoEdit off. On an empty dataset, Edit starts a new row.
bool TDataLink::Edit() {
    TDataSet* ds = DataSet();
    if (ds && !Editing() && source_->AutoEdit && ds->State() == TDataSetState::dsBrowse &&
        ds->CanModify()) {
        ds->Edit();
    }
    return Editing();
}

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    if (dataSet_) {
        erase(dataSet_->sources_, this);
        dataSet_ = nullptr;
    }
    std::vector<TDataLink*> links = links_;
    links_.clear();
    for (TDataLink* link : links) {
        // With source_ cleared first, the link finds no dataset when it looks, and its destructor
        // no longer reaches for this source's list.
        link->source_ = nullptr;
        link->ActiveChanged();
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) {
        return;
    }
    // Taken before the switch, so that OnStateChange fires only when the state seen through this
    // source differs. Replacing one browsing dataset by another tells the links but raises no
    // state event.
    TDataSetState before = State();
    if (dataSet_) {
        erase(dataSet_->sources_, this);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->sources_.push_back(this);
    }
    std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        if (contains(links_, link)) {
            link->ActiveChanged();
        }
    }
    if (State() != before && OnStateChange) {
        OnStateChange(this);
    }
}

TDataSetState TDataSource::State() const {
    return dataSet_ ? dataSet_->State() : TDataSetState::dsInactive;
}

// ---------------------------------------------------------------------------------------------
// TDataSet: opening, fields, notifications

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    // No events while going: the owner may be half destroyed. Links are told so that controls
    // drop their fields.
    state_ = TDataSetState::dsInactive;
    std::vector<TDataSource*> sources = sources_;
    sources_.clear();
    for (TDataSource* source : sources) {
        // The derived class and its rows are already destroyed at this point. Clearing the pointer
        // before the links are told makes their DataSet() answer nullptr instead of leading them
        // to the rows.
        source->dataSet_ = nullptr;
        std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) {
            if (contains(source->links_, link)) {
                link->ActiveChanged();
            }
        }
    }
}

// The leading space belongs to the name, so messages can append the result directly, and a dataset
// without a name leaves no gap.
std::string TDataSet::Describe() const {
    std::string name = Name();
    return name.empty() ? std::string() : " " + name;
}

void TDataSet::CheckActive() const {
    if (!Active()) {
        throw Exception(gbk::fromUtf8("数据集") + Describe() +
                        gbk::fromUtf8(" 没有打开：请先查询，再做这一步。"));
    }
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) {
        throw Exception(gbk::fromUtf8("数据集") + Describe() +
                        gbk::fromUtf8(" 是只读的，不能修改。"));
    }
}

void TDataSet::Fire(const TDataSetNotifyEvent& event) {
    if (event) {
        event(this);
    }
}

// The state changes only after InternalOpen succeeds, so a failed open leaves the dataset closed
// and Open can be called again.
void TDataSet::Open() {
    if (Active()) {
        return;
    }
    Fire(BeforeOpen);
    try {
        InternalOpen();
    } catch (...) {
        // InternalOpen may have set up fields before it failed; a closed dataset must hold none.
        fields_.clear();
        fieldDefs_.clear();
        throw;
    }
    modified_ = false;
    bof_ = true;
    // An empty dataset starts at both ends, so a loop that runs until Eof does not enter its body.
    eof_ = RecordCount() == 0;
    SetState(TDataSetState::dsBrowse);
    NotifyDataSetChanged();
    Fire(AfterOpen);
    if (!IsEmpty()) {
        Fire(AfterScroll);
    }
}

void TDataSet::Close() {
    if (!Active()) {
        return;
    }
    Fire(BeforeClose);
    if (isEditing(state_)) {
        InternalCancel(); // closing discards the pending row without the cancel events
    }
    modified_ = false;
    InternalClose(); // rows go first, so that whoever hears of the close sees none
    SetState(TDataSetState::dsInactive);
    // The fields are freed only after SetState has told the links, because controls may hold
    // pointers to them until then.
    fields_.clear();
    fieldDefs_.clear();
    bof_ = eof_ = true;
    Fire(AfterClose);
}

void TDataSet::SetActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

int TDataSet::FieldCount() const {
    return static_cast<int>(fields_.size());
}

// The dataset owns the field; the pointer is good until the dataset closes or its field
// definitions are set again.
TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) {
        throw Exception(gbk::fromUtf8("字段序号 ") + std::to_string(index) +
                        gbk::fromUtf8(" 超出范围（数据集") + Describe() +
                        gbk::fromUtf8("）。请把这条信息告诉管理员。"));
    }
    return fields_[static_cast<std::size_t>(index)].get();
}

TField* TDataSet::FindField(const std::string& name) const {
    for (const auto& f : fields_) {
        if (fieldnames::same(f->FieldName(), name)) {
            return f.get();
        }
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
    if (TField* f = FindField(name)) {
        return f;
    }
    std::string where = Describe();
    throw Exception(
        gbk::fromUtf8("找不到字段“") + name + gbk::fromUtf8("”") +
        (where.empty() ? std::string() : gbk::fromUtf8("（数据集") + where + gbk::fromUtf8("）")) +
        gbk::fromUtf8("：请检查数据库的表是否有这一列，或联系管理员。"));
}

const std::vector<TFieldDef>& TDataSet::FieldDefs() const {
    return fieldDefs_;
}

// Builds new field objects, so pointers from before are dead afterwards. Each field keeps its own
// copy of its definition, and its index is its position in the list, which the Internal calls take
// as the column.
void TDataSet::SetFieldDefs(std::vector<TFieldDef> defs) {
    fieldDefs_ = std::move(defs);
    fields_.clear();
    fields_.reserve(fieldDefs_.size());
    for (std::size_t i = 0; i < fieldDefs_.size(); ++i) {
        fields_.push_back(std::make_unique<TField>(this, fieldDefs_[i], static_cast<int>(i)));
    }
}

template <class LinkFn, class SourceFn> void TDataSet::Broadcast(LinkFn onLink, SourceFn onSource) {
    // Copies, and a check before each call: a handler may detach or free a source or a link.
    std::vector<TDataSource*> sources = sources_;
    // Within one source the links go first and the source's own event last, so its handler runs
    // after the controls have heard. A disabled source is passed over together with its links, and
    // links added during the round wait for the next one.
    for (TDataSource* source : sources) {
        if (!contains(sources_, source) || !source->Enabled) {
            continue;
        }
        std::vector<TDataLink*> links = source->links_;
        for (TDataLink* link : links) {
            if (contains(source->links_, link)) {
                onLink(link);
            }
        }
        if (contains(sources_, source)) {
            onSource(source);
        }
    }
}

// Compares with the state the links last heard of, not with the previous state. An Edit and a Post
// made while controls are disabled go from dsBrowse back to dsBrowse, so the links hear nothing of
// them on enabling.
void TDataSet::TellLinksState() {
    bool wasActive = linkState_ != TDataSetState::dsInactive;
    bool wasEditing = isEditing(linkState_);
    // Stored before the calls, so a state change made inside a handler is compared with what is
    // being told now.
    linkState_ = state_;
    bool isActive = state_ != TDataSetState::dsInactive;
    bool editing = isEditing(state_);
    if (wasActive == isActive && wasEditing == editing) {
        return;
    }
    Broadcast(
        [&](TDataLink* link) {
            // Closing during an edit changes both, and links then hear the end of editing before
            // the loss of the data.
            if (wasEditing != editing) {
                link->EditingChanged();
            }
            if (wasActive != isActive) {
                link->ActiveChanged();
            }
        },
        [](TDataSource*) {});
}

void TDataSet::SetState(TDataSetState state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    NotifyStateChanged();
}

void TDataSet::NotifyStateChanged() {
    // Links hear of it when controls are enabled, except a close: their fields go with it.
    if (!ControlsDisabled() || state_ == TDataSetState::dsInactive) {
        TellLinksState();
    }
    // Data sources always hear of a state change: forms follow editing even while the controls
    // are disabled.
    Broadcast([](TDataLink*) {},
              [](TDataSource* source) {
                  if (source->OnStateChange) {
                      source->OnStateChange(source);
                  }
              });
}

template <class LinkFn> void TDataSet::NotifyDataChange(LinkFn onLink, TField* field) {
    // News is dropped here, not queued; EnableControls makes up for it with a single
    // DataSetChanged. A null field stands for a change wider than one field.
    if (ControlsDisabled()) {
        return;
    }
    Broadcast(onLink, [field](TDataSource* source) {
        if (source->OnDataChange) {
            source->OnDataChange(source, field);
        }
    });
}

void TDataSet::NotifyDataSetReordered() {
    NotifyDataChange([](TDataLink* link) { link->DataSetReordered(); }, nullptr);
}

void TDataSet::NotifyDataSetChanged() {
    NotifyDataChange([](TDataLink* link) { link->DataSetChanged(); }, nullptr);
}

void TDataSet::NotifyScrolled() {
    NotifyDataChange([](TDataLink* link) { link->DataSetScrolled(); }, nullptr);
}

void TDataSet::NotifyRecordChanged(TField* field) {
    NotifyDataChange([field](TDataLink* link) { link->RecordChanged(field); }, field);
}

void TDataSet::NotifyLayoutChanged() {
    NotifyDataChange([](TDataLink* link) { link->LayoutChanged(); }, nullptr);
}

void TDataSet::RowsRearranged(bool sameRows) {
    // After a sort or filter the cursor counts as at neither end, whichever row it is on, unless
    // no rows are left.
    bof_ = eof_ = IsEmpty();
    if (sameRows) {
        NotifyDataSetReordered();
    } else {
        NotifyDataSetChanged();
    }
}

void TDataSet::DisableControls() {
    // Calls nest, so each needs its own EnableControls, also when an exception passes between
    // them; until the count is back to 0 the controls hear of no data change.
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // A surplus call is ignored, so the count cannot fall below zero and undo a later
    // DisableControls.
    if (disableCount_ == 0) {
        return;
    }
    if (--disableCount_ > 0) {
        return;
    }
    // State before data: links must know whether the dataset is open and editing before they read
    // its rows anew.
    TellLinksState();
    if (Active()) {
        NotifyDataSetChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// TDataSet: navigation

void TDataSet::Scroll(int row, bool bof, bool eof) {
    // Runs before anything changes, so an exception from a handler stops the move. The scroll
    // events fire even when the row stays the same.
    Fire(BeforeScroll);
    // Read after BeforeScroll, whose handler may itself have moved the cursor.
    int old = InternalCurrent();
    if (row != old) {
        InternalSetCurrent(row);
    }
    bof_ = bof;
    eof_ = eof;
    if (row != old) {
        NotifyScrolled();
    }
    Fire(AfterScroll);
}

void TDataSet::First() {
    CheckBrowseMode();
    // Counted after CheckBrowseMode, since posting or cancelling the pending row can change the
    // number of rows.
    int n = RecordCount();
    Scroll(n > 0 ? 0 : -1, true, n == 0);
}

void TDataSet::Last() {
    CheckBrowseMode();
    int n = RecordCount();
    Scroll(n - 1, n == 0, true);
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

// Returns the rows really moved. With 10 rows and the cursor on index 8, moving by 5 wants 13,
// lands on 9, sets Eof and returns 1. Moving by 1 lands on 9 without Eof; only the next step,
// wanting 10, sets it. That is why a loop of Next until Eof still handles the last row.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int n = RecordCount();
    if (n == 0) {
        Scroll(-1, true, true);
        return 0;
    }
    int cur = std::max(InternalCurrent(), 0);
    // Added in 64 bits, as a very large distance would overflow an int before the clamp.
    long long wanted = static_cast<long long>(cur) + distance;
    int target = static_cast<int>(std::clamp<long long>(wanted, 0, n - 1));
    // Moving by 0 keeps the flags as they were; any other distance can set only the flag on its
    // own side.
    bool bof = distance < 0 ? wanted < 0 : (distance == 0 && bof_);
    bool eof = distance > 0 ? wanted > n - 1 : (distance == 0 && eof_);
    Scroll(target, bof, eof);
    return target - cur;
}

// A closed dataset counts as at its end, as it does at its beginning in Bof, so loops over it stop
// instead of raising.
bool TDataSet::Eof() const {
    return !Active() || eof_;
}

bool TDataSet::Bof() const {
    return !Active() || bof_;
}

// Counts from 1; 0 means there is no numbered row: closed, empty, or on a row still being
// inserted.
int TDataSet::RecNo() const {
    if (!Active() || state_ == TDataSetState::dsInsert || RecordCount() == 0) {
        return 0;
    }
    return InternalCurrent() + 1;
}

void TDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    int n = RecordCount();
    if (n == 0) {
        return;
    }
    // Out of range numbers go to the nearest row: among 10 rows, 0 goes to the first and 99 to the
    // tenth. Neither end flag is set, even there.
    Scroll(std::clamp(recNo, 1, n) - 1, false, false);
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                      TLocateOptions options) {
    // Settles the pending row even if the search then finds nothing. A failed search leaves the
    // cursor in place and fires no scroll events.
    CheckBrowseMode();
    std::vector<std::string> names = fieldnames::split(keyFields);
    if (names.empty() || names.size() != keyValues.size()) {
        throw Exception(gbk::fromUtf8("在数据集") + Describe() + gbk::fromUtf8(" 中查找时，") +
                        std::to_string(names.size()) + gbk::fromUtf8(" 个字段“") + keyFields +
                        gbk::fromUtf8("”须各有一个值。请把这条信息告诉管理员。"));
    }
    // One key per field, converted once: a number field compares by value, text by bytes.
    struct Key {
        int field;
        bool asText;
        std::string text;
        TValue value;
    };
    std::vector<Key> keys;
    for (std::size_t i = 0; i < names.size(); ++i) {
        TField* f = FieldByName(names[i]);
        Key k{f->Index(), true, keyValues[i], {}};
        // A partial key is compared as text for number fields too, so the key 12 also finds 123.
        if (f->DataType() != TFieldType::ftString && !options.PartialKey) {
            try {
                k.value = ConvertValue(TValue(keyValues[i]),
                                       fieldDefs_[static_cast<std::size_t>(f->Index())]);
                k.asText = false;
            } catch (const EConvertError&) {
                return false; // a key that is no number matches no number
            }
        }
        keys.push_back(std::move(k));
    }
    auto textMatches = [&](const Key& k, const TValue& v) {
        const std::string* s = std::get_if<std::string>(&v);
        std::string converted;
        if (!s) {
            converted = ValueToText(v, fieldDefs_[static_cast<std::size_t>(k.field)].DataType);
            s = &converted;
        }
        // The lengths are compared first, so that head below is as long as the key. An empty
        // partial key matches every value, an empty full key only an empty text.
        if (options.PartialKey ? s->size() < k.text.size() : s->size() != k.text.size()) {
            return false;
        }
        const std::string_view head = std::string_view(*s).substr(0, k.text.size());
        return options.CaseInsensitive ? gbk::equalsIgnoreAsciiCase(head, k.text) : head == k.text;
    };
    int n = RecordCount();
    for (int row = 0; row < n; ++row) {
        bool all = true;
        for (const Key& k : keys) {
            // The reference is used up before the next read; a client dataset keeps such values in
            // a ring that later reads overwrite.
            const TValue& v = RowValue(row, k.field);
            if (!(k.asText ? textMatches(k, v) : CompareValues(v, k.value) == 0)) {
                all = false;
                break;
            }
        }
        if (all) {
            Scroll(row, false, false);
            return true;
        }
    }
    return false;
}

TBookmark TDataSet::GetBookmark() const {
    if (!Active() || state_ == TDataSetState::dsInsert || RecordCount() == 0) {
        return kNoBookmark;
    }
    return InternalBookmark(InternalCurrent());
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
    // Runs before the empty bookmark is looked at, so a pending row is posted or cancelled in
    // either case.
    CheckBrowseMode();
    if (bookmark == kNoBookmark) {
        return; // the bookmark of an empty dataset: there is nowhere to go back to
    }
    int row = InternalFindBookmark(bookmark);
    if (row < 0) {
        throw Exception(gbk::fromUtf8("数据集") + Describe() +
                        gbk::fromUtf8(" 中原来的那一行已经不在了：请重新查询后再找。"));
    }
    Scroll(row, false, false);
}

// Asks without moving or posting anything, so it can precede GotoBookmark, which raises for a row
// that is not found.
bool TDataSet::BookmarkValid(TBookmark bookmark) const {
    return Active() && bookmark != kNoBookmark && InternalFindBookmark(bookmark) >= 0;
}

// ---------------------------------------------------------------------------------------------
// TDataSet: editing

void TDataSet::UpdateRecord() {
    if (ControlsDisabled()) {
        return;
    }
    Broadcast([](TDataLink* link) { link->UpdateData(); },
              [](TDataSource* source) {
                  if (source->OnUpdateData) {
                      source->OnUpdateData(source);
                  }
              });
}

// Ends editing one way or the other: a touched row is posted, an untouched one cancelled, so a new
// row holding only defaults vanishes on the next move. If Post raises, the row stays in edit and
// the caller's move does not happen.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        // Must precede the test of modified_: a control that stores its pending input now sets the
        // flag through SetValue, and without this the input would be cancelled.
        UpdateRecord();
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    } else if (state_ == TDataSetState::dsSetKey) {
        SetState(TDataSetState::dsBrowse);
    }
}

void TDataSet::Append() {
    BeginInsert(true);
}

void TDataSet::Insert() {
    BeginInsert(false);
}

void TDataSet::BeginInsert(bool appending) {
    CheckActive();
    CheckCanModify();
    CheckBrowseMode();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    InternalBeginEdit(true, appending);
    modified_ = false;
    // Set before OnNewRecord, whose handler fills in defaults through SetValue, and that refuses
    // any state but edit and insert.
    SetState(TDataSetState::dsInsert);
    NotifyDataSetChanged();
    try {
        Fire(OnNewRecord);
    } catch (...) {
        // A failing handler takes the new row back without the cancel events, and the dataset
        // browses again before the exception goes on.
        InternalCancel();
        modified_ = false;
        SetState(TDataSetState::dsBrowse);
        NotifyDataSetChanged();
        throw;
    }
    modified_ = false; // the defaults of a new row alone are no change
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Edit() {
    CheckActive();
    if (isEditing(state_)) {
        return;
    }
    CheckCanModify();
    if (IsEmpty()) {
        Append(); // nothing to edit: editing an empty dataset starts a new row
        return;
    }
    Fire(BeforeEdit);
    InternalBeginEdit(false, false);
    modified_ = false;
    SetState(TDataSetState::dsEdit);
    Fire(AfterEdit);
}

void TDataSet::Post() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
        return;
    }
    UpdateRecord();
    Fire(BeforePost); // an EAbort here leaves the row in its state and buffer
    // Checked after BeforePost, so its handler can still fill in required fields. A missing one
    // raises with the row still in edit.
    for (const auto& f : fields_) {
        if (f->Required && f->IsNull()) {
            throw Exception(gbk::fromUtf8("字段“") + f->FieldName() +
                            gbk::fromUtf8("”必须填写：请填上后再保存。"));
        }
    }
    // If this raises, the state and modified_ are untouched, so the user's input can be corrected
    // and posted again.
    InternalPost();
    EndEdit(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
        return;
    }
    Fire(BeforeCancel);
    InternalCancel();
    EndEdit(AfterCancel);
}

void TDataSet::EndEdit(const TDataSetNotifyEvent& after) {
    modified_ = false;
    SetState(TDataSetState::dsBrowse);
    bof_ = eof_ = IsEmpty();
    // The whole dataset is announced, not one record, because a posted row may take another place
    // or be hidden by a filter. The event comes last, with the dataset already browsing.
    NotifyDataSetChanged();
    Fire(after);
}

void TDataSet::Delete() {
    CheckActive();
    // A row being inserted is not yet stored, so deleting it means cancelling it, with the cancel
    // events instead of the delete ones.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) {
        throw Exception(gbk::fromUtf8("数据集") + Describe() +
                        gbk::fromUtf8(" 是空的，没有可删除的行。"));
    }
    CheckCanModify();
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    if (state_ == TDataSetState::dsEdit) {
        InternalCancel();
    }
    // Must be asked before the row goes. With 5 rows and the cursor on index 4, Eof is set after
    // the deletion, so a loop that deletes until Eof ends there.
    bool wasLast = InternalCurrent() == RecordCount() - 1;
    InternalDelete();
    modified_ = false;
    SetState(TDataSetState::dsBrowse);
    bof_ = IsEmpty();
    eof_ = IsEmpty() || wasLast;
    NotifyDataSetChanged();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

// Returns one sum per index, in the order given, and zeros for an empty dataset. Reads cell by
// cell through RowValue, so it works for any dataset that answers that call; TClientDataSet has
// its own pass over the columns.
std::vector<double> TDataSet::SumFields(const std::vector<int>& fieldIndexes) const {
    std::vector<double> sums(fieldIndexes.size(), 0.0);
    std::vector<double> lost(fieldIndexes.size(), 0.0); // Neumaier's compensation
    const int n = RecordCount();
    for (int row = 0; row < n; ++row) {
        for (std::size_t k = 0; k < fieldIndexes.size(); ++k) {
            const double x = SumNumberOf(RowValue(row, fieldIndexes[k]));
            const double t = sums[k] + x;
            // Recovers what rounding dropped from the smaller operand. For 1e16, 1 and -1e16 the
            // plain sum ends at 0, but the second step puts 1 into lost, and the result is 1.
            // Compiler options that let floating-point terms be regrouped would cancel this to 0.
            lost[k] += std::fabs(sums[k]) >= std::fabs(x) ? (sums[k] - t) + x : (x - t) + sums[k];
            sums[k] = t;
        }
    }
    for (std::size_t k = 0; k < sums.size(); ++k) {
        sums[k] += lost[k];
    }
    return sums;
}
