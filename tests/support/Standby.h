#pragma once
// What the tests on a hot standby share.
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ScratchDatabase.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

// The primary's and the standby's URLs (VELMORA_PG_URL, VELMORA_PG_STANDBY_URL); false when
// either is unset, and the test skips.
inline bool StandbyUrls(std::string& primary, std::string& standby) {
    const char* p = std::getenv("VELMORA_PG_URL");
    const char* s = std::getenv("VELMORA_PG_STANDBY_URL");
    if (!p || !*p || !s || !*s) {
        return false;
    }
    primary = p;
    standby = s;
    return true;
}

// The standby, once it has replayed the dialect the primary's first connection installed.
inline std::shared_ptr<db::Database> OpenStandby(const std::string& url) {
    for (int i = 0;; ++i) {
        try {
            return db::OpenDatabase(url);
        } catch (const Exception&) {
            if (i == 100) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// The first column of the first row as text ("" for anything else).
inline std::string FirstText(db::Database& database, const std::string& sql) {
    const TDataPacket p = database.Query(sql);
    const auto* text = p.Rows.empty() ? nullptr : std::get_if<std::string>(&p.Rows[0].at(0));
    return text ? *text : std::string();
}

// The primary's WAL position now.
inline std::string CurrentLsn(db::Database& primary) {
    return FirstText(primary, "select pg_catalog.pg_current_wal_insert_lsn()::text");
}

// Whether the standby has replayed the WAL up to lsn.
inline bool Replayed(db::Database& standby, const std::string& lsn) {
    return FirstText(standby, "select case when pg_catalog.pg_last_wal_replay_lsn() >= '" + lsn +
                                  "'::pg_lsn then 'y' else 'n' end") == "y";
}

// Waits up to 10 s for the standby to replay up to lsn; whether it did.
inline bool AwaitReplay(db::Database& standby, const std::string& lsn) {
    for (int i = 0; i < 200; ++i) {
        if (Replayed(standby, lsn)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Stops or resumes the standby's replay (every database of it: tests that pause it resume it in
// their tear-down).
inline void SetReplay(db::Database& standby, bool on) {
    standby.Query(on ? "select pg_catalog.pg_wal_replay_resume()::text"
                     : "select pg_catalog.pg_wal_replay_pause()::text");
}
