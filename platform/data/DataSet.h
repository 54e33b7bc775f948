#pragma once
// Datasets, fields, data sources and data links. A dataset holds a cursor over rows; data-aware
// controls and grids follow it through a TDataSource and their TDataLink.
#include "platform/data/Value.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Exception.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

struct TLocateOptions {
    bool CaseInsensitive = false; // ASCII letters compared without regard to case
    bool PartialKey = false;      // the field's text need only begin with the key
};

// Identifies a row for as long as it lives, across sorting and filtering.
using TBookmark = std::int64_t;
constexpr TBookmark kNoBookmark = -1;

class TField {
public:
    TField(TDataSet* dataSet, TFieldDef def, int index);

    const std::string& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    int Index() const { return index_; }
    TDataSet* DataSet() const { return dataSet_; }

    std::string DisplayLabel; // the field name when empty
    const std::string& DisplayName() const {
        return DisplayLabel.empty() ? def_.Name : DisplayLabel;
    }
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;

    // Values of the current record (the edit buffer while editing).
    TValue Value() const;
    bool IsNull() const;
    std::string AsString() const;   // null reads as ""; numbers as the shortest exact text
    std::int64_t AsInteger() const; // EConvertError when the text is not a number
    double AsFloat() const;
    TDateTime AsDateTime() const;
    // Values as the record was loaded (before any change logged for it).
    TValue OldValue() const;

    // Assignment converts to the field's type (EConvertError when it cannot); a text longer than
    // the field's size in bytes is refused with an Exception naming the field and its size, the
    // value staying as it was. Needs the dataset in edit or insert (an Exception otherwise, as
    // for a read-only field).
    void SetValue(const TValue& v);
    void SetAsString(const std::string& s); // "" sets a non-string field to null
    void SetAsInteger(std::int64_t v);
    void SetAsFloat(double v);
    void SetAsDateTime(TDateTime v);
    void Clear();

private:
    TDataSet* dataSet_;
    TFieldDef def_;
    int index_;
};

// A control's or grid's link to a data source; the dataset calls these as its state changes.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }
    TDataSet* DataSet() const;
    bool Active() const;  // the dataset is open
    bool Editing() const; // edit or insert
    // Puts the dataset into edit when the source's AutoEdit allows; returns Editing().
    bool Edit();

    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {} // rows changed wholesale: open, filter, post...
    // The same rows in another order (a sort): values, counts and sums are as they were.
    virtual void DataSetReordered() { DataSetChanged(); }
    virtual void DataSetScrolled() {}                          // the current record moved
    virtual void RecordChanged(TField* field) { (void)field; } // a value of the current record
    virtual void EditingChanged() {}                           // entered or left edit/insert
    virtual void UpdateData() {}    // before a post: write the control's value
    virtual void LayoutChanged() {} // the fields changed

private:
    friend class TDataSource;
    TDataSource* source_ = nullptr;
};

class TDataSource : public TComponent {
    Q_OBJECT
public:
    explicit TDataSource(TComponent* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    TDataSetState State() const;
    bool AutoEdit = true;
    bool Enabled = true;

    std::function<void(TDataSource* sender)> OnStateChange;
    std::function<void(TDataSource* sender, TField* field)> OnDataChange;
    std::function<void(TDataSource* sender)> OnUpdateData;

    const std::vector<TDataLink*>& Links() const { return links_; }

private:
    friend class TDataLink;
    friend class TDataSet;
    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
};

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;

// The cursor, the states and the events. Rows live in the subclass (TClientDataSet).
class TDataSet : public TComponent {
    Q_OBJECT
public:
    explicit TDataSet(TComponent* owner = nullptr);
    ~TDataSet() override;

    // Opening and closing
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return state_; }

    // Fields exist while open: opening makes them anew and closing frees them (links hear
    // ActiveChanged before they go).
    int FieldCount() const;
    TField* Fields(int index) const;
    TField* FindField(const std::string& name) const;   // ASCII case ignored; nullptr
    TField* FieldByName(const std::string& name) const; // Exception naming field and dataset
    const std::vector<TFieldDef>& FieldDefs() const;

    // Navigation over the rows in their current order (and filter)
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    virtual int RecordCount() const = 0;
    int RecNo() const; // 1-based; 0 when empty (or while inserting a new row)
    void SetRecNo(int recNo);
    // 0-based position of the cursor in the current order, -1 when empty. While inserting, the
    // position at which the new row is shown; the new row itself is read through the fields.
    int CurrentRow() const { return Active() ? InternalCurrent() : -1; }

    // Locate: keyFields "a" or "a;b"; one value per field, compared with the fields' texts (a
    // number field compares by value when the key reads as a number). Searches from the first row
    // in the current order; found moves the cursor there, not found leaves it.
    bool Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                TLocateOptions options = {});

    TBookmark GetBookmark() const; // kNoBookmark when empty or inserting
    // Exception when the row no longer exists (or is filtered out); kNoBookmark does nothing.
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;
    // The bookmark of any row in the current order without moving the cursor (grids mark
    // selected rows by it); row must be in [0, RecordCount()).
    TBookmark RowBookmark(int row) const { return InternalBookmark(row); }

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    int DisableCount() const { return disableCount_; }

    // Editing. Append, Insert and Edit raise an Exception on a closed or read-only dataset; Edit
    // of an empty dataset appends. Post and Cancel outside edit/insert do nothing. Delete of the
    // row being inserted cancels it.
    void Append();
    void Insert();
    void Edit();
    void Post(); // BeforePost may Abort(): the row stays in its state, nothing is reported
    void Cancel();
    // Asks every link to write its control's value (as before a post); a control's refusal
    // raises.
    void UpdateRecord();
    void Delete();
    void CheckBrowseMode(); // posts a pending edit (cancels one that changed nothing)
    bool Modified() const { return modified_; } // a value was set since Edit/Insert
    bool CanModify() const { return !ReadOnly; }
    bool ReadOnly = false;

    // Values of any row in the current order without moving the cursor (grids read rows on
    // demand); in the edit state the current row answers with its edit buffer. A row being
    // inserted is not among them until posted (read it through the fields). Exception on a bad row.
    // The reference may last only for a few further reads (a client dataset makes the value from
    // its columns): copy a value that is kept.
    virtual const TValue& RowValue(int row, int fieldIndex) const = 0;
    // The sum of each field over all rows in one pass (compensated, so a million prices with two
    // decimals add up to what a user checks by hand): integers and floats by value, a text that
    // is wholly a number in C notation by that number, anything else nothing.
    virtual std::vector<double> SumFields(const std::vector<int>& fieldIndexes) const;

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll, OnNewRecord;

protected:
    // What a subclass implements: the rows, the buffer, and the change log.
    virtual void InternalOpen() = 0; // defines the fields (SetFieldDefs) and loads rows
    virtual void InternalClose() = 0;
    virtual int InternalCurrent() const = 0; // 0-based row of the cursor, -1 when none
    virtual void InternalSetCurrent(int row) = 0;
    virtual TValue InternalGetValue(int fieldIndex) const = 0; // current row or edit buffer
    virtual void InternalSetValue(int fieldIndex, const TValue& v) = 0;
    virtual TValue InternalGetOldValue(int fieldIndex) const = 0;
    virtual void InternalBeginEdit(bool inserting, bool appending) = 0;
    virtual void InternalPost() = 0;
    virtual void InternalCancel() = 0;
    virtual void InternalDelete() = 0;
    virtual TBookmark InternalBookmark(int row) const = 0;
    virtual int InternalFindBookmark(TBookmark bookmark) const = 0; // row or -1

    void SetFieldDefs(std::vector<TFieldDef> defs);
    // For a subclass whose rows changed order or membership (sort, filter): the cursor flags are
    // reset and the links told.
    // sameRows: only the order changed (a sort), which links may take more cheaply.
    void RowsRearranged(bool sameRows = false);
    void CheckActive() const; // Exception naming the dataset when it is closed
    // Tell every data source and link; suppressed while controls are disabled (state changes
    // still reach TDataSource::OnStateChange, and closing always reaches the links).
    void NotifyDataSetChanged();
    void NotifyDataSetReordered();
    void NotifyScrolled();
    void NotifyRecordChanged(TField* field);
    void NotifyStateChanged();
    void NotifyLayoutChanged();

private:
    friend class TField;
    friend class TDataSource;
    void SetState(TDataSetState state);
    void BeginInsert(bool appending);
    // The end of a post or a cancel: back to browsing the rows, the links told, then after.
    void EndEdit(const TDataSetNotifyEvent& after);
    void CheckCanModify() const;
    void Fire(const TDataSetNotifyEvent& event);
    // Each enabled data source still attached, with its links still attached, in order.
    template <class LinkFn, class SourceFn> void Broadcast(LinkFn onLink, SourceFn onSource);
    // A change of the data: each link hears it through onLink, each source's OnDataChange with the
    // field whose value changed (nullptr: more than one value); nothing while controls are
    // disabled.
    template <class LinkFn> void NotifyDataChange(LinkFn onLink, TField* field);
    void TellLinksState(); // ActiveChanged / EditingChanged for what changed since last told
    // Moves to the row, or only sets the flags; runs the scroll events around it.
    void Scroll(int row, bool bof, bool eof);
    std::string Describe() const; // " NAME" or "" for messages

    TDataSetState state_ = TDataSetState::dsInactive;
    TDataSetState linkState_ = TDataSetState::dsInactive; // last state the links were told of
    int disableCount_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    std::vector<TFieldDef> fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TDataSource*> sources_;
};
