#include "platform/db/PostgresDatabase.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace db::postgres {

namespace {

// The server's own statement_timeout answers first; the client allows this much longer for that
// answer to arrive before it takes the server for frozen.
constexpr std::chrono::seconds kTimeoutGrace{1};
// How long the server has to end a statement the user cancelled before the desk gives up on it.
constexpr std::chrono::seconds kCancelGrace{5};

} // namespace

Result PostgresDatabase::Await(bool sent, StatementLog::Entry& entry, std::string_view sql) {
    // A statement sent from the wait hook of another one: libpq refused to send it, and running
    // it would nest it inside the one being waited for.
    RefuseWhileRunning();
    if (!sent) {
        return nullptr;
    }
    StatementWait wait(*this);
    const auto deadline = timeout_ > 0 ? std::chrono::steady_clock::now() +
                                             std::chrono::seconds(timeout_) + kTimeoutGrace
                                       : std::chrono::steady_clock::time_point::max();
    // The wait ends at the deadline, or kCancelGrace after a cancel: a healthy server answers a
    // cancel at once.
    auto until = deadline;
    const auto giveUp = [&] {
        Abandon();
        if (wait.Cancelled()) {
            Raise(CancelledError("No answer from " + Url() +
                                 " after the cancel; the connection is closed and opens again "
                                 "with the next statement."),
                  entry, sql);
        }
        Raise(SilentServerError(timeout_, Url()), entry, sql);
    };
    // Asks the hook; its "no" sends the server a cancel once.
    std::future<void> cancelSent;
    const auto keepGoing = [&] {
        if (!wait.Cancelled() && !wait.KeepGoing()) {
            cancelSent = SendCancel();
            until = std::min(deadline, std::chrono::steady_clock::now() + kCancelGrace);
        }
    };
    // A cancel still on its way could stop the next statement instead, should this one have
    // ended first: it has gone out before the connection is used again (a server that answered
    // takes it at once; a stuck one is waited for no longer than the cancel's grace).
    const auto settleCancel = [&] {
        if (cancelSent.valid()) {
            cancelSent.wait_until(until);
        }
    };
    // The connection does not block: a text larger than the socket's buffer goes out as the
    // server takes it, within the same deadline, so a frozen server cannot hold the send.
    for (int flushed; (flushed = PQflush(conn_)) != 0;) {
        if (flushed < 0) {
            break; // the connection broke: PQgetResult tells how
        }
        keepGoing();
        // The server may answer (an error) before it has read everything: read it, or both
        // sides wait for each other.
        if (!WaitSocket(POLLIN | POLLOUT, Slice(wait, until))) {
            if (std::chrono::steady_clock::now() >= until) {
                giveUp();
            }
        } else if (!PQconsumeInput(conn_)) {
            break;
        }
    }
    Result kept;
    for (;;) {
        while (PQisBusy(conn_)) {
            keepGoing();
            if (!WaitSocket(POLLIN, Slice(wait, until))) {
                if (std::chrono::steady_clock::now() >= until) {
                    giveUp();
                }
                continue;
            }
            if (!PQconsumeInput(conn_)) {
                break; // the connection broke: PQgetResult tells how
            }
        }
        Result next(PQgetResult(conn_));
        if (!next) {
            break;
        }
        const ExecStatusType status = PQresultStatus(next.get());
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            settleCancel();
            return next;
        }
        if (!kept || PQresultStatus(kept.get()) != PGRES_FATAL_ERROR) {
            kept = std::move(next);
        }
    }
    settleCancel();
    if (wait.Cancelled() && PQresultStatus(kept.get()) == PGRES_FATAL_ERROR) {
        // The server's answer to the cancel (57014), or whatever else ended the statement first:
        // either way the user stopped it.
        const char* state = PQresultErrorField(kept.get(), PG_DIAG_SQLSTATE);
        Raise(CancelledError(ErrorText(kept.get(), conn_), state ? state : ""), entry, sql);
    }
    // A statement that ended before the cancel reached the server keeps its result.
    return kept;
}

std::chrono::steady_clock::time_point
PostgresDatabase::Slice(const StatementWait& wait,
                        std::chrono::steady_clock::time_point until) const {
    if (!wait.Hooked() || wait.Cancelled()) {
        return until;
    }
    return std::min(until, std::chrono::steady_clock::now() + kWaitInterval);
}

bool PostgresDatabase::WaitSocket(short events,
                                  std::chrono::steady_clock::time_point deadline) const {
    for (;;) {
        int wait = -1;
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd fd{PQsocket(conn_), events, 0};
        const int n = poll(&fd, 1, wait);
        if (n > 0 || (n < 0 && errno != EINTR)) {
            return true; // ready, or a socket error that libpq reports
        }
    }
}

std::future<void> PostgresDatabase::SendCancel() noexcept {
    // The cancel request goes out on a thread of its own: libpq waits for the postmaster's
    // answer, which a frozen server never gives. A backend that wakes up stops the statement.
    PGcancel* cancel = PQgetCancel(conn_);
    if (!cancel) {
        return {};
    }
    try {
        std::promise<void> sent;
        std::future<void> done = sent.get_future();
        std::thread([cancel, sent = std::move(sent)]() mutable {
            char message[256];
            PQcancel(cancel, message, sizeof message);
            PQfreeCancel(cancel);
            sent.set_value();
        }).detach();
        return done;
    } catch (...) {
        PQfreeCancel(cancel); // no thread: the server's statement_timeout ends it
        return {};
    }
}

void PostgresDatabase::Abandon() noexcept {
    SendCancel();
    // Shutting the socket lets libpq find the connection broken without waiting for the server;
    // the next statement reconnects through PQreset, which keeps the password.
    shutdown(PQsocket(conn_), SHUT_RDWR);
    PQconsumeInput(conn_);
    while (PGresult* r = PQgetResult(conn_)) {
        PQclear(r);
    }
}

} // namespace db::postgres
