#pragma once
// The ODBC back end's connection to the driver: its handles, the socket a call that hangs is
// ended by, and connecting with a connection string.
#include "platform/db/LibOdbc.h"
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace db::odbc {

// A socket of the process, told apart from a later one of the same number by its inode.
struct Socket {
    int fd = -1;
    ino_t inode = 0;
    bool operator<(const Socket& other) const { return fd < other.fd; }
};

// The environment and the connection, freed together.
struct Link {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // The connection's socket when connecting opened exactly one (the driver does not tell it):
    // shutting it ends a call that a frozen server would hold for ever.
    std::optional<Socket> socket;

    // Shuts the connection's socket when it is still the one connecting opened.
    bool Shut() const;

    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link();
};

// Connects with the connection string; the string is wiped here, a failure names the masked URL.
// wanted tells, on a failure, whether the server asked for a password.
// A server that takes the connection but never answers (a frozen one) is given up on after
// ConnectTimeout(timeout) seconds.
std::unique_ptr<Link> Connect(std::string connection, const std::string& shownUrl, int timeout,
                              bool* wanted = nullptr);

// The driver's text for one of SQLGetInfo's questions; empty when it has no answer.
std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what);

} // namespace db::odbc
