// A client dataset's change log: what is pending, merging it and cancelling it.
#include "platform/data/ClientDataSet.h"

#include "platform/data/ClientDataSetStore.h"

using namespace clientdata;

int TClientDataSet::ChangeCount() const {
    return static_cast<int>(store_->log.size());
}

void TClientDataSet::MergeChangeLog() {
    Store& s = *store_;
    bool dropped = false;
    for (int idx : s.log) {
        if (s.Status(idx) == TUpdateStatus::usDeleted) {
            s.SetGone(idx);
            dropped = true;
        }
        s.loaded.erase(idx);
        s.SetStatus(idx, TUpdateStatus::usUnmodified);
    }
    s.log.clear();
    if (dropped) {
        s.DropGone();
    }
}

void TClientDataSet::CancelUpdates() {
    if (!Active()) {
        return;
    }
    Cancel();
    Store& s = *store_;
    if (s.log.empty()) {
        return;
    }
    for (int idx : s.log) {
        if (s.Status(idx) == TUpdateStatus::usInserted) {
            s.SetGone(idx);
        } else {
            // Modified or deleted: back as loaded.
            s.rows.SetRow(static_cast<std::size_t>(idx), s.loaded.at(idx));
            s.loaded.erase(idx);
        }
        s.SetStatus(idx, TUpdateStatus::usUnmodified);
    }
    s.log.clear();
    s.DropGone();
    Rearrange();
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
    const Store& s = *store_;
    if (!Active() || s.inserting) {
        return s.inserting ? TUpdateStatus::usInserted : TUpdateStatus::usUnmodified;
    }
    if (s.cur < 0 || s.cur >= static_cast<int>(s.view.size())) {
        return TUpdateStatus::usUnmodified;
    }
    return s.Status(s.CurRow());
}

std::vector<TUpdateRecord> TClientDataSet::PendingUpdates() const {
    const Store& s = *store_;
    std::vector<TUpdateRecord> out;
    out.reserve(s.log.size());
    for (int idx : s.log) {
        TUpdateRecord u;
        switch (s.Status(idx)) {
        case TUpdateStatus::usInserted:
            u.kind = TUpdateRecord::Kind::Insert;
            u.current = s.Values(idx);
            break;
        case TUpdateStatus::usModified:
            u.kind = TUpdateRecord::Kind::Modify;
            u.original = s.loaded.at(idx);
            u.current = s.Values(idx);
            u.changed.resize(u.current.size());
            for (std::size_t f = 0; f < u.current.size(); ++f) {
                u.changed[f] = u.current[f] != u.original[f];
            }
            break;
        case TUpdateStatus::usDeleted:
            u.kind = TUpdateRecord::Kind::Delete;
            u.original = s.loaded.at(idx);
            break;
        case TUpdateStatus::usUnmodified:
            continue;
        }
        out.push_back(std::move(u));
    }
    return out;
}
