/*
 * Wraps a statement issued outside a transaction in one of its own, replaying the session settings
 * kept in settings_ right after the begin. RunPooled opens with BeginPooled, sends the statement
 * and commits; a failure goes through UndoPooled. A begin from the caller is the exception: its
 * transaction stays open for the caller to end.
 */
#include "platform/db/PostgresDatabase.h"
#include "platform/db/PostgresText.h"
#include <algorithm>
#include <string>
#include <vector>

namespace db::postgres {

Result PostgresDatabase::BeginPooled(const std::string& begin, bool logged) {
    Result r = Send(begin, nullptr, logged);
    if (!settings_.empty()) {
        std::string text;
        // Send carries one statement per call, so the settings are joined, each closed by ";", and
        // go through Exec in a single trip.
        for (const auto& setting : settings_) {
            text += setting.second + ";";
        }
        StatementLog::Entry entry(Log(), text);
        entry.Mute();
        started_ = std::chrono::steady_clock::now();
        try {
            Check(Exec(text, entry).get(), entry, text);
        } catch (...) {
            // The callers' own try blocks start after this call, so a refused setting has to be
            // rolled back here.
            UndoPooled();
            throw;
        }
    }
    return r;
}

Result PostgresDatabase::RunPooled(const std::string& sql, const std::vector<TValue>* params) {
    const SessionSetting setting = ReadSessionSetting(sql);
    if (setting.Kind == SessionSetting::Begin) {
        return BeginPooled(setting.Local, true);
    }
    BeginPooled();
    try {
        Result r = Send(setting.Kind == SessionSetting::Set ? setting.Local : sql, params);
        Send("commit", nullptr, false);
        // Kept once the server took it: a wrong name or value fails as it would directly.
        const auto same = [&](const auto& s) { return s.first == setting.Name; };
        if (setting.Kind == SessionSetting::Reset) {
            std::erase_if(settings_, same);
            if (setting.Name == "all") {
                settings_.clear();
            }
        } else if (setting.Kind == SessionSetting::Set) {
            const auto it = std::find_if(settings_.begin(), settings_.end(), same);
            if (it == settings_.end()) {
                settings_.emplace_back(setting.Name, setting.Local);
            } else {
                // Replaced in place: a name set twice is replayed once, with its last value.
                it->second = setting.Local;
            }
        }
        return r;
    } catch (...) {
        UndoPooled();
        throw;
    }
}

// Nothing escapes from here, so the caller's rethrow still carries the first error.
void PostgresDatabase::UndoPooled() noexcept {
    try {
        if (PQstatus(conn_) == CONNECTION_OK && InTransaction()) {
            Send("rollback", nullptr, false);
        }
    } catch (...) {
        // The connection is gone; the server has dropped the transaction itself.
    }
}

} // namespace db::postgres
