// A client dataset's rows in the store: construction, the cursor, reading and editing a row.
#include "platform/data/ClientDataSet.h"

#include "platform/data/ClientDataSetStore.h"
#include "platform/text/Gbk.h"

#include <algorithm>

namespace clientdata {

// "（数据集 NAME）" after a detail; nothing for a dataset without a name.
std::string inDataSet(const TComponent& c) {
    std::string name = c.Name();
    return name.empty() ? std::string() : gbk::fromUtf8("（数据集 ") + name + gbk::fromUtf8("）");
}

// "数据集 NAME", or "数据集" alone for one without a name.
std::string ofDataSet(const TComponent& c) {
    std::string name = c.Name();
    return name.empty() ? gbk::fromUtf8("数据集") : gbk::fromUtf8("数据集 ") + name;
}

} // namespace clientdata

using namespace clientdata;

namespace {

// Removes the first match only, which is enough because a row stands at most once in the lists
// this is used on. A missing value is no error.
void eraseValue(std::vector<int>& v, int x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        v.erase(it);
    }
}

} // namespace

TClientDataSet::TClientDataSet(TComponent* owner)
    : TDataSet(owner), store_(std::make_unique<Store>()) {}

TClientDataSet::~TClientDataSet() = default;

// ---------------------------------------------------------------------------------------------
// Cursor and buffer

int TClientDataSet::RecordCount() const {
    return static_cast<int>(store_->view.size()); // empty while closed
}

const TValue& TClientDataSet::RowValue(int row, int fieldIndex) const {
    const Store& s = *store_;
    if (row < 0 || row >= static_cast<int>(s.view.size()) || fieldIndex < 0 ||
        fieldIndex >= FieldCount()) {
        throw Exception(gbk::fromUtf8("行号 ") + std::to_string(row) +
                        gbk::fromUtf8("、字段序号 ") + std::to_string(fieldIndex) +
                        gbk::fromUtf8(" 超出范围") + inDataSet(*this) +
                        gbk::fromUtf8("。请把这条信息告诉管理员。"));
    }
    // The row in edit answers with its unsaved values. An insert is excluded because the new row
    // is not in view yet: at cur stands the old row it goes before, and that row must show its own
    // values.
    if (s.editing && !s.inserting && row == s.cur) {
        return s.buffer[static_cast<std::size_t>(fieldIndex)];
    }
    return s.Read(s.view[static_cast<std::size_t>(row)], static_cast<std::size_t>(fieldIndex));
}

int TClientDataSet::InternalCurrent() const {
    return store_->cur;
}

void TClientDataSet::InternalSetCurrent(int row) {
    store_->cur = store_->ClampCur(row);
}

TValue TClientDataSet::InternalGetValue(int fieldIndex) const {
    const Store& s = *store_;
    auto f = static_cast<std::size_t>(fieldIndex);
    // The buffer comes first and covers an insert too, where cur may lie one past the last row.
    // Without a current row the answer is null.
    if (s.editing) {
        return s.buffer[f];
    }
    if (s.cur >= 0 && s.cur < static_cast<int>(s.view.size())) {
        return s.Value(s.CurRow(), f);
    }
    return {};
}

void TClientDataSet::InternalSetValue(int fieldIndex, const TValue& v) {
    if (store_->editing) {
        store_->buffer[static_cast<std::size_t>(fieldIndex)] = v;
    }
}

TValue TClientDataSet::InternalGetOldValue(int fieldIndex) const {
    const Store& s = *store_;
    auto f = static_cast<std::size_t>(fieldIndex);
    if (s.inserting || s.cur < 0 || s.cur >= static_cast<int>(s.view.size())) {
        return {};
    }
    const int r = s.CurRow();
    // A modified row has an entry in loaded until it is reverted, merged, cancelled or removed,
    // and at() relies on that. For an unmodified row the store still holds the old values, since
    // an edit changes only the buffer.
    return s.Status(r) == TUpdateStatus::usModified ? s.loaded.at(r)[f] : s.Value(r, f);
}

void TClientDataSet::InternalBeginEdit(bool inserting, bool appending) {
    Store& s = *store_;
    s.editing = true;
    s.inserting = inserting;
    if (inserting) {
        s.buffer.assign(FieldDefs().size(), TValue());
        s.savedCur = s.cur;
        // A new row goes before the current one, or at the end when appending or when there is no
        // current row. With view {5, 8} and cur 1, insertAt is 1 and insertBefore is row 8. Both
        // are needed, because the position in view says nothing about the place in natural.
        if (appending || s.view.empty() || s.cur < 0) {
            s.insertAt = static_cast<int>(s.view.size());
            s.insertBefore = -1;
        } else {
            s.insertAt = s.cur;
            s.insertBefore = s.view[static_cast<std::size_t>(s.cur)];
        }
        // At the end this is one past the last row, so code that reads the view at cur during an
        // insert must check the range.
        s.cur = s.insertAt;
    } else {
        s.buffer = s.Values(s.CurRow());
    }
}

void TClientDataSet::InternalPost() {
    Store& s = *store_;
    if (!s.editing) {
        return;
    }
    if (s.inserting) {
        // The row index returned is also the place of the flag pushed next; the two must stay
        // together, or later rows would read the wrong status.
        const int idx = static_cast<int>(s.rows.AppendRow(s.buffer));
        s.flags.push_back(static_cast<std::uint8_t>(LogChanges ? TUpdateStatus::usInserted
                                                               : TUpdateStatus::usUnmodified));
        // Natural order keeps the place where the user inserted the row, even while a sort shows
        // it elsewhere, so it is right once the sort is dropped.
        auto before = s.insertBefore < 0
                          ? s.natural.end()
                          : std::find(s.natural.begin(), s.natural.end(), s.insertBefore);
        s.natural.insert(before, idx);
        if (LogChanges) {
            s.log.push_back(idx);
        }
        int pos = s.Place(idx, s.insertBefore < 0 ? static_cast<int>(s.view.size()) : s.insertAt);
        // A new row that the filter hides is stored all the same, and the cursor goes back to
        // where it was before the insert.
        s.cur = pos >= 0 ? pos : s.ClampCur(s.savedCur);
    } else {
        int idx = s.view[static_cast<std::size_t>(s.cur)];
        if (LogChanges) {
            const TUpdateStatus status = s.Status(idx);
            if (status == TUpdateStatus::usUnmodified) {
                // Posting without a real change logs nothing. The original is taken from the store
                // here because SetRow below overwrites it; a second post finds the row already
                // modified and keeps the first original.
                if (TRow values = s.Values(idx); s.buffer != values) {
                    s.loaded[idx] = std::move(values);
                    s.SetStatus(idx, TUpdateStatus::usModified);
                    s.log.push_back(idx);
                }
            } else if (status == TUpdateStatus::usModified && s.buffer == s.loaded.at(idx)) {
                // Every value is back as loaded: the row has no change left to send.
                s.loaded.erase(idx);
                s.SetStatus(idx, TUpdateStatus::usUnmodified);
                eraseValue(s.log, idx);
            }
        }
        s.rows.SetRow(static_cast<std::size_t>(idx), s.buffer);
        int old = s.cur;
        // The row leaves the view before it is placed again: its new values may move it or hide
        // it, and Place would otherwise show it twice. When it becomes hidden, the cursor stays at
        // the old position, on the row that followed, or on the last one.
        s.view.erase(s.view.begin() + old);
        int pos = s.Place(idx, old);
        s.cur = pos >= 0 ? pos : s.ClampCur(old);
    }
    s.buffer.clear();
    s.editing = s.inserting = false;
}

void TClientDataSet::InternalCancel() {
    Store& s = *store_;
    if (s.inserting) {
        // An insert moved the cursor to the new row's place, so it has to go back. The store was
        // not touched by the edit, and dropping the buffer undoes the rest.
        s.cur = s.ClampCur(s.savedCur);
    }
    s.buffer.clear();
    s.editing = s.inserting = false;
}

void TClientDataSet::InternalDelete() {
    Store& s = *store_;
    int idx = s.view[static_cast<std::size_t>(s.cur)];
    const TUpdateStatus status = s.Status(idx);
    // The row disappears for good when the server need not hear of it. Otherwise it is only
    // marked: it stays in natural, so that CancelUpdates can bring it back in its old place, and
    // its loaded values go into the log for the delete to be sent.
    if (status == TUpdateStatus::usInserted || !LogChanges) {
        // An insert deleted again leaves nothing to send.
        if (status != TUpdateStatus::usUnmodified) {
            eraseValue(s.log, idx);
        }
        s.SetGone(idx);
        s.loaded.erase(idx);
        eraseValue(s.natural, idx);
    } else {
        if (status == TUpdateStatus::usUnmodified) {
            s.loaded[idx] = s.Values(idx);
            s.log.push_back(idx);
        }
        s.SetStatus(idx, TUpdateStatus::usDeleted); // a modified row keeps its first original
    }
    s.view.erase(s.view.begin() + s.cur);
    s.cur = s.ClampCur(s.cur);
}

// A bookmark is the row's index in the store, so sorting and filtering do not change it. A new
// load numbers its rows from 0 again, and a bookmark from before then means another row or none.
TBookmark TClientDataSet::InternalBookmark(int row) const {
    const Store& s = *store_;
    if (row < 0 || row >= static_cast<int>(s.view.size())) {
        return kNoBookmark;
    }
    return s.view[static_cast<std::size_t>(row)];
}

int TClientDataSet::InternalFindBookmark(TBookmark bookmark) const {
    const Store& s = *store_;
    if (bookmark < 0 || bookmark >= static_cast<TBookmark>(s.flags.size())) {
        return -1;
    }
    int idx = static_cast<int>(bookmark);
    // A row that is deleted or hidden by the filter counts as not found. Testing that first avoids
    // a search through the view.
    return s.Shown(idx) ? s.PositionOf(idx) : -1;
}
