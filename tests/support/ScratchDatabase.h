#pragma once
// A database of a suite's own on the test server, made like the module's databases (SQL_ASCII,
// C collation), and the URL that names it.
#include "platform/db/Database.h"

#include <string>

// The URL naming another database of the same server, its parameters kept.
inline std::string WithDatabase(const std::string& url, const std::string& name) {
    const std::size_t slash = url.rfind('/');
    const std::size_t query = url.find('?', slash);
    return url.substr(0, slash + 1) + name +
           (query == std::string::npos ? std::string() : url.substr(query));
}

// Drops what an earlier run may have left under that name, then makes it empty.
inline void CreateScratchDatabase(db::Database& server, const std::string& name) {
    server.Execute("drop database if exists " + name + " with (force)");
    server.Execute("create database " + name +
                   " template template0 encoding 'SQL_ASCII' lc_collate 'C' lc_ctype 'C'");
}

inline void DropScratchDatabase(db::Database& server, const std::string& name) {
    server.Execute("drop database if exists " + name + " with (force)");
}
