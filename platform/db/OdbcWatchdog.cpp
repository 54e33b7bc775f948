/*
 * Runs a thread that sleeps until a driver call's deadline and then shuts the connection's socket.
 * Arm sets the link and deadline, Disarm clears them and tells whether the socket was shut; one
 * mutex guards this shared state.
 */
#include "platform/db/OdbcWatchdog.h"
#include <system_error>
#include <utility>

namespace db::odbc {

Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Watchdog::Arm(const Link& link, std::chrono::steady_clock::time_point deadline) {
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            return;
        }
    }
    link_ = &link;
    deadline_ = deadline;
    fired_ = false;
    changed_.notify_one();
}

bool Watchdog::Disarm() {
    const std::lock_guard lock(mutex_);
    deadline_.reset();
    link_ = nullptr;
    return std::exchange(fired_, false);
}

void Watchdog::Loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!deadline_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = *deadline_;
        // The wait gives up the mutex, so Disarm or a later Arm may have changed the deadline
        // meanwhile; only an unchanged one fires.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            deadline_ == deadline) {
            fired_ = link_->Shut();
            deadline_.reset();
        }
    }
}

} // namespace db::odbc
