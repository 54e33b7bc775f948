/*
 * Opens and closes the ODBC connection and works out which socket belongs to it. Connect allocates
 * the handles, sets the options that must precede connecting, and compares the process's sockets
 * before and after the driver connects. The one new socket, if there is exactly one, is kept in
 * the Link so that Shut can end a call that hangs. A failure throws, and the half-built Link frees
 * what it already holds.
 */
#include "platform/db/OdbcLink.h"
#include "platform/db/Database.h"
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcErrors.h"
#include "platform/db/PostgresTypes.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace db::odbc {

namespace {

std::set<Socket> OpenSockets() {
    std::set<Socket> sockets;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        int fd = -1;
        if (!postgres::ParseNumber(entry.path().filename().string(), fd)) {
            continue;
        }
        struct stat st {};
        // A descriptor can be closed between the listing and this call, and the listing's own
        // descriptor is a directory; both drop out here.
        if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) {
            sockets.insert({fd, st.st_ino});
        }
    }
    return sockets;
}

// Whether a failed connection wants a password it did not get, or got a wrong one.
bool WantsPassword(const Diagnostics& d) {
    const std::string text = UpperAscii(d.Text);
    // Any one sign is enough, so a driver with a general SQLSTATE is still recognised by its
    // words: "password authentication failed" matches once in upper case.
    return d.State.rfind("28", 0) == 0 || d.Native == 1017 || d.Native == 1005 ||
           text.find("PASSWORD") != std::string::npos;
}

} // namespace

bool Link::Shut() const {
    struct stat st {};
    // The driver may have closed its descriptor and the process reused the number, so the inode
    // must still match; otherwise some other connection would be shut down.
    if (!socket || fstat(socket->fd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        st.st_ino != socket->inode) {
        return false;
    }
    // This ends the traffic but leaves the descriptor open, since closing it remains the driver's
    // business.
    return shutdown(socket->fd, SHUT_RDWR) == 0;
}

// ODBC wants this order: disconnect, free the connection, then free the environment. Each step has
// its own test because Connect can fail after any of them.
Link::~Link() {
    if (connected) {
        SQLDisconnect(dbc);
    }
    if (dbc != SQL_NULL_HDBC) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
}

std::unique_ptr<Link> Connect(std::string connection, const std::string& shownUrl, int timeout,
                              bool* wanted) {
    auto link = std::make_unique<Link>();
    auto fail = [&](const std::string& why) -> Exception {
        std::fill(connection.begin(), connection.end(), '\0');
        return Exception(gbk::fromUtf8("无法连接数据库 ") + shownUrl +
                         gbk::fromUtf8("。请检查 ODBC 数据源（odbc.ini）和驱动（odbcinst.ini）的"
                                       "配置，以及数据库服务器是否在运行，或联系管理员：") +
                         why);
    };
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &link->env))) {
        throw fail(gbk::fromUtf8("ODBC 驱动管理器无法启动"));
    }
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(link->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, link->env, &link->dbc))) {
        throw fail(ReadDiagnostics(SQL_HANDLE_ENV, link->env).Text);
    }
    SQLSetConnectAttr(link->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(ConnectTimeout(timeout))),
                      0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const std::set<Socket> before = OpenSockets();
    const SQLRETURN rc =
        SQLDriverConnect(link->dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                         static_cast<SQLSMALLINT>(connection.size()), out, sizeof out, &outLength,
                         SQL_DRIVER_NOPROMPT);
    // The driver writes the completed connection string here, which may include the password, so
    // it is wiped whether or not connecting succeeded.
    std::fill(std::begin(out), std::end(out), '\0');
    if (!Succeeded(rc)) {
        const Diagnostics d = ReadDiagnostics(SQL_HANDLE_DBC, link->dbc);
        if (wanted) {
            *wanted = WantsPassword(d);
        }
        throw fail((d.Text.empty() ? gbk::fromUtf8("驱动没有说明原因") : d.Text) + " (SQLSTATE " +
                   d.State + ")");
    }
    std::fill(connection.begin(), connection.end(), '\0');
    link->connected = true;
    std::vector<Socket> opened;
    for (const Socket& socket : OpenSockets()) {
        const auto old = before.find(socket);
        // Sockets compare by number alone, so find may return an older socket that had the same
        // number; a different inode makes it a new one. With 3 and 7 open before and 3, 7 and 9
        // after, only 9 is new.
        if (old == before.end() || old->inode != socket.inode) {
            opened.push_back(socket);
        }
    }
    // With several new sockets, say when another thread opened one meanwhile, none is chosen, and
    // Shut then returns false.
    if (opened.size() == 1) {
        link->socket = opened.front();
    }
    return link;
}

std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
    SQLCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(dbc, what, buffer, sizeof buffer, &length))) {
        return {};
    }
    return reinterpret_cast<const char*>(buffer);
}

} // namespace db::odbc
