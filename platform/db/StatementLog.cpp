#include "platform/db/StatementLog.h"
#include "platform/db/UpdateSql.h"
#include "platform/text/Gbk.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace db {

namespace {

const char* LogPath() {
    const char* path = std::getenv("VELMORA_SQL_LOG");
    return path && *path ? path : nullptr;
}

std::int64_t WallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string LocalTimestamp(std::int64_t micros) {
    const std::time_t secs = static_cast<std::time_t>(micros / 1000000);
    const std::int64_t ms = micros / 1000 % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

// Keeps a text on one line of the log.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Every line of a statement or URL begins with four spaces, so that none of its own lines (a
// value with line breaks, a blank line, a line that looks like a header) can read as a frame
// line, which never begins with a space. A line break is LF, CR LF or a lone CR.
void AppendIndented(std::string& out, std::string_view text) {
    out += kStatementLogIndent;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out += c;
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            out += kStatementLogIndent;
        }
    }
    out += '\n';
}

} // namespace

bool StatementLog::Enabled() {
    return LogPath() != nullptr;
}

void StatementLog::Append(const std::string& text) {
    const char* path = LogPath();
    if (!path) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Opened for each entry, in append mode, so that entries of several connections and
    // processes never interleave and the file may be moved away between them.
    if (FILE* f = std::fopen(path, "ab")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    } else if (!warned_) {
        warned_ = true; // once: the log is a diagnosis aid, never a reason to fail
        std::fprintf(stderr, "VELMORA_SQL_LOG: cannot append to %s\n", path);
    }
}

void StatementLog::Connected(std::string_view urlWithoutPassword) {
    if (!Enabled()) {
        return;
    }
    std::string entry = "-- " + LocalTimestamp(WallMicros()) + " " + backend_ + " connect\n";
    AppendIndented(entry, gbk::toUtf8(urlWithoutPassword));
    entry += '\n';
    Append(entry);
}

void StatementLog::Write(std::int64_t start, double milliseconds, std::string_view sql,
                         const std::vector<TValue>* params, std::int64_t rows,
                         const std::string* error, std::size_t batch) {
    char figures[80];
    std::snprintf(figures, sizeof figures, " %.3f ms %lld rows\n", milliseconds,
                  static_cast<long long>(rows));
    std::string entry = "-- " + LocalTimestamp(start) + " " + backend_ + figures;
    AppendIndented(entry, gbk::toUtf8(sql));
    if (params && !params->empty()) {
        entry += "-- params:";
        for (std::size_t i = 0; i < params->size(); ++i) {
            entry += (i ? ", " : " ") + std::to_string(i + 1) + "=" +
                     OneLine(gbk::toUtf8(ParamText((*params)[i])));
        }
        if (batch > 1) {
            entry += " (first of " + std::to_string(batch) + " rows)";
        }
        entry += '\n';
    }
    if (error) {
        entry += "-- error: " + OneLine(gbk::toUtf8(*error)) + "\n";
    }
    entry += '\n';
    Append(entry);
}

StatementLog::Entry::Entry(StatementLog& log, std::string_view sql,
                           const std::vector<TValue>* params)
    : log_(log), sql_(sql), params_(params), enabled_(StatementLog::Enabled()) {
    if (enabled_) {
        start_ = WallMicros();
        steady_ = SteadyNanos();
    }
}

void StatementLog::Entry::Done(std::int64_t rows) {
    if (!enabled_) {
        return;
    }
    log_.Write(start_, static_cast<double>(SteadyNanos() - steady_) / 1e6, sql_, params_, rows,
               nullptr, batch_);
}

void StatementLog::Entry::Failed(const std::string& message) {
    if (!enabled_) {
        return;
    }
    log_.Write(start_, static_cast<double>(SteadyNanos() - steady_) / 1e6, sql_, params_, 0,
               &message, batch_);
}

std::string RedactUrl(std::string_view url) {
    std::string out(url);
    // userinfo: scheme://user:password@host
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t authority = scheme + 3;
        const std::size_t end = out.find_first_of("/?#", authority);
        const std::size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
        if (at != std::string::npos && at >= authority) {
            const std::size_t colon = out.find(':', authority);
            if (colon != std::string::npos && colon < at) {
                out.erase(colon, at - colon);
            }
        }
    }
    // password=... among the parameters (URL query or key=value connection strings)
    for (std::size_t p = 0; (p = out.find("password=", p)) != std::string::npos;) {
        if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&' && out[p - 1] != ' ') {
            p += 9;
            continue;
        }
        std::size_t e = out.find_first_of("& ", p);
        if (e == std::string::npos) {
            e = out.size();
        }
        std::size_t b = p;
        if (b > 0 && (out[b - 1] == '&' || out[b - 1] == ' ')) {
            --b; // drop the separator in front
        } else if (e < out.size()) {
            ++e; // first parameter: drop the one behind
        }
        out.erase(b, e - b);
        p = b;
    }
    return out;
}

} // namespace db
