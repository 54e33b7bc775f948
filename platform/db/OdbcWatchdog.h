#pragma once
#include "platform/db/OdbcLink.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace db::odbc {

// Ends a driver call that a silent server holds past its time: shuts the connection's socket, so
// that the call returns with the connection broken. The calls stay on their own thread; the
// watch is one thread per connection, started with the first call it watches.
class Watchdog {
public:
    Watchdog() = default;
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog();

    // Watches the call about to begin until Disarm. Without a thread to spare, nothing is
    // watched: the call waits for the driver, as it would without a known socket.
    void Arm(const Link& link, std::chrono::steady_clock::time_point deadline);

    // Ends the watch; true when the deadline passed and the socket was shut.
    bool Disarm();

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    const Link* link_ = nullptr;
    bool fired_ = false;
    bool stop_ = false;
};

} // namespace db::odbc
