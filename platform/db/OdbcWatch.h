#pragma once
// The ODBC back end's watched driver calls (OdbcDatabase::Watched), for the files that make them.
#include "platform/db/OdbcDatabase.h"
#include <chrono>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

namespace db::odbc {

// How long the server has to end a statement the user cancelled before the desk gives up on it.
constexpr std::chrono::seconds kCancelGrace{5};
// The server's own statement timeout answers first; a driver call gets this much longer before
// the server is taken for frozen.
constexpr std::chrono::seconds kTimeoutGrace{1};

// The database whose running statement this thread is making driver calls for, while it makes
// them: a statement begun here belongs to that one, one begun on any other thread (the wait
// hook's) does not.
inline thread_local const OdbcDatabase* callsFor = nullptr;

// Marks this thread as making a statement's calls for as long as it lives.
class CallsFor {
public:
    explicit CallsFor(const OdbcDatabase* database) : previous_(callsFor) { callsFor = database; }
    ~CallsFor() { callsFor = previous_; }
    CallsFor(const CallsFor&) = delete;
    CallsFor& operator=(const CallsFor&) = delete;

private:
    const OdbcDatabase* previous_;
};

inline bool OdbcDatabase::Nested() const {
    return Running() && callsFor == this;
}

template <typename Call>
auto OdbcDatabase::Watched(StatementWait* wait, SQLHSTMT stmt, Call call) -> decltype(call()) {
    if (timeout_ <= 0 || watching_) {
        // A statement the running one starts itself is inside the running one's watch.
        return WatchedCall(wait, stmt, std::move(call));
    }
    silent_ = false;
    watching_ = true;
    watchdog_.Arm(*link_, std::chrono::steady_clock::now() + std::chrono::seconds(timeout_) +
                              kTimeoutGrace);
    const auto disarm = [this] {
        watching_ = false;
        silent_ = watchdog_.Disarm();
        if (silent_) {
            lost_ = true; // the socket is shut: the next statement connects again
            inTransaction_ = false;
        }
        return silent_;
    };
    try {
        auto result = WatchedCall(wait, stmt, std::move(call));
        disarm();
        return result;
    } catch (const DatabaseError&) {
        if (disarm()) {
            silent_ = false;
            throw SilentServerError(timeout_, Url()); // what broke the connection
        }
        throw;
    } catch (...) {
        disarm();
        throw;
    }
}

template <typename Call>
auto OdbcDatabase::WatchedCall(StatementWait* wait, SQLHSTMT stmt, Call call) -> decltype(call()) {
    if (!wait || !wait->Hooked() || wait->Cancelled()) {
        const CallsFor marked(this);
        return call();
    }
    std::packaged_task<decltype(call())()> task(std::move(call));
    std::future<decltype(call())> done = task.get_future();
    std::thread worker;
    try {
        worker = std::thread([this, &task] {
            const CallsFor marked(this);
            task();
        });
    } catch (const std::system_error&) {
        const CallsFor marked(this);
        task(); // no thread to spare: the statement runs unwatched
        return done.get();
    }
    abandoned_ = false;
    std::optional<std::chrono::steady_clock::time_point> cancelled;
    // Short slices, so that the hook is asked close to every kWaitInterval.
    while (done.wait_for(kWaitInterval / 5) != std::future_status::ready) {
        if (!cancelled && !wait->KeepGoing()) {
            // The driver sends the server a cancel request; the call then ends with its error,
            // or with its result when it was done first.
            SQLCancel(stmt);
            cancelled = std::chrono::steady_clock::now();
        } else if (cancelled && !abandoned_ &&
                   std::chrono::steady_clock::now() - *cancelled > kCancelGrace) {
            // A healthy server answers a cancel at once: this one is taken for frozen, and the
            // call ends with the connection (without a known socket it is waited for).
            abandoned_ = link_->Shut();
        }
    }
    worker.join();
    if (abandoned_) {
        lost_ = true; // the next statement connects again
        inTransaction_ = false;
    }
    return done.get();
}

} // namespace db::odbc
