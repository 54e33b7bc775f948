#pragma once
// The statement log: when the environment variable VELMORA_SQL_LOG names a file, every statement
// a back end sends is appended to it as one entry:
//
//   -- 2026-12-20 04:30:00.123 sqlite 1.234 ms 17 rows
//       select ... (the statement exactly as sent, GBK converted to UTF-8, each of its lines
//       behind four spaces)
//   -- params: 1='G01', 2=NULL, 3=12.5        (only for statements with parameters; a batch
//                                              adds "(first of N rows)")
//   -- error: no such table: X                (only when it failed)
//   <blank line>
//
// The header gives the local start time, the back end, the duration and the rows returned (a
// query) or affected (anything else). Opening a connection writes "-- <time> <backend> connect"
// followed by its URL without the password, indented the same way. Only the statement's (or
// URL's) lines begin with a space; every line of the frame (header, params, error, the blank
// line that ends the entry) begins otherwise, so a statement's own lines can never read as a
// frame, however its values break lines. A statement line break is LF, CR LF or a lone CR; the
// statement is its lines with the first four spaces of each removed. Parameter and error texts
// are kept on one line (CR, LF and backslash written as \r, \n, \\). Entries are appended whole,
// so several processes may share one file.
#include "platform/data/Value.h"
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// What begins each line of a statement in the log.
inline constexpr std::string_view kStatementLogIndent = "    ";

class StatementLog {
public:
    explicit StatementLog(std::string backend) : backend_(std::move(backend)) {}

    // The environment is read on every entry, so a log can be switched on while connected.
    static bool Enabled();

    void Connected(std::string_view urlWithoutPassword);
    // start: the local wall clock in microseconds since 1970.
    void Write(std::int64_t start, double milliseconds, std::string_view sql,
               const std::vector<TValue>* params, std::int64_t rows, const std::string* error,
               std::size_t batch = 0);

    // Times one statement: Done or Failed writes its entry (nothing when the log is off).
    class Entry {
    public:
        Entry(StatementLog& log, std::string_view sql, const std::vector<TValue>* params = nullptr);
        // A statement run once per row of values: the params shown are the first row's.
        void SetBatch(std::size_t rows) { batch_ = rows; }
        // Writes nothing: a statement the back end adds on its own (a pooler's transaction
        // around the caller's statement), not one the caller sent.
        void Mute() { enabled_ = false; }
        void Done(std::int64_t rows);
        void Failed(const std::string& message);

    private:
        StatementLog& log_;
        std::string_view sql_;
        const std::vector<TValue>* params_;
        bool enabled_;
        std::int64_t start_ = 0;  // wall clock, microseconds since 1970
        std::int64_t steady_ = 0; // monotonic clock, nanoseconds
        std::size_t batch_ = 0;
    };

private:
    void Append(const std::string& text);
    std::string backend_;
    std::mutex mutex_;
    bool warned_ = false;
};

// A database URL without its password: "postgresql://u:secret@h/db" -> "postgresql://u@h/db";
// a "password=" parameter is removed as well.
std::string RedactUrl(std::string_view url);

} // namespace db
