#include "platform/rtl/IniFile.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name; // section or key name, trimmed
    std::string_view value;
};

constexpr std::size_t kNpos = std::string::npos;

std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) {
        --e;
    }
    return s.substr(b, e - b);
}

// Blank lines, comments (";" first) and lines without "=" are neither sections nor keys; they are
// kept on write. The value is everything after the first "=", taken raw.
Parsed parse(std::string_view text) {
    const std::string_view t = trim(text);
    Parsed p;
    if (t.empty() || t[0] == ';') {
        return p;
    }
    if (t[0] == '[') {
        const std::size_t close = t.rfind(']');
        if (close != kNpos) {
            p.kind = Kind::Section;
            p.name = trim(t.substr(1, close - 1));
            return p;
        }
    }
    const std::size_t eq = t.find('=');
    if (eq == kNpos) {
        return p;
    }
    p.name = trim(t.substr(0, eq));
    if (p.name.empty()) {
        return p;
    }
    p.kind = Kind::Key;
    p.value = trim(t.substr(eq + 1));
    return p;
}

// The module spells paths the Windows way; the file system wants UTF-8 and "/".
std::string nativeName(const std::string& fileName) {
    std::string path = gbk::toUtf8(fileName);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == kNpos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// What identifies one state of a file on disk: a rewrite renames a new file over it, so its
// inode changes, and a change in place moves its time or size.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;

    static FileStamp Of(const struct stat& st) {
        return {true, st.st_dev, st.st_ino, st.st_size,
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? FileStamp::Of(st) : FileStamp{};
}

// How a read of a settings file went.
enum class ReadResult {
    Ok,         // read, or missing (empty content)
    Unreadable, // errno tells why
    NotRegular, // a FIFO, a folder, a device: never read, so a FIFO cannot hold the desk
    TooLarge,   // over kMaxIniFileSize: never read, so a huge file cannot exhaust memory
};

// One read of the whole file, sized by fstat, with no copy after it. A missing file reads as
// empty (Ok, errno ENOENT). The file is opened without waiting, so that a FIFO is seen for what
// it is before anything blocks on it. fd, when given, receives the open file (to keep its
// inode from being reused while its stamp is remembered); it is closed otherwise.
ReadResult readAll(const std::string& path, std::string& content, FileStamp* stamp = nullptr,
                   int* keep = nullptr) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::Ok : ReadResult::Unreadable;
    }
    const auto finish = [&](ReadResult result) {
        const int err = errno;
        if (keep && result == ReadResult::Ok) {
            *keep = fd;
        } else {
            ::close(fd);
        }
        errno = err;
        return result;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return finish(ReadResult::Unreadable);
    }
    if (!S_ISREG(st.st_mode)) {
        return finish(ReadResult::NotRegular);
    }
    if (st.st_size > kMaxIniFileSize) {
        return finish(ReadResult::TooLarge);
    }
    if (stamp) {
        *stamp = FileStamp::Of(st);
    }
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return finish(ReadResult::Unreadable);
        }
        if (n == 0) {
            return finish(ReadResult::Ok);
        }
        content.append(buf, static_cast<std::size_t>(n));
        if (content.size() > static_cast<std::size_t>(kMaxIniFileSize)) {
            content.clear(); // it grew while being read
            return finish(ReadResult::TooLarge);
        }
    }
}

// The file as lines over its bytes: a line is a range of the text read, or one written since,
// so a large file costs little more than its own size, and a rewrite gives back every untouched
// line byte for byte.
struct TIniDoc {
    struct Line {
        std::size_t start = 0; // in content, or in owned[own] when own >= 0
        std::uint32_t length = 0;
        std::int32_t own = -1;
        std::uint8_t eol = 0; // 0: none (a last line without one), 1: LF, 2: CR LF
    };

    std::string content;
    std::vector<std::string> owned;
    std::vector<Line> lines;
    std::vector<std::size_t> headers; // the section header lines, in order
    bool headersStale = false;

    explicit TIniDoc(std::string text = {}) : content(std::move(text)) {
        std::size_t start = 0;
        while (start < content.size()) {
            const std::size_t lf = content.find('\n', start);
            if (lf == kNpos) {
                lines.push_back({start, static_cast<std::uint32_t>(content.size() - start), -1, 0});
                break;
            }
            std::size_t end = lf;
            std::uint8_t eol = 1;
            if (end > start && content[end - 1] == '\r') {
                --end;
                eol = 2;
            }
            lines.push_back({start, static_cast<std::uint32_t>(end - start), -1, eol});
            start = lf + 1;
        }
        IndexHeaders();
    }

    std::string_view Text(std::size_t i) const {
        const Line& l = lines[i];
        const std::string& base = l.own >= 0 ? owned[static_cast<std::size_t>(l.own)] : content;
        return std::string_view(base).substr(l.start, l.length);
    }
    Parsed ParsedLine(std::size_t i) const { return parse(Text(i)); }

    void IndexHeaders() {
        headers.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view t = trim(Text(i));
            if (!t.empty() && t[0] == '[' && parse(t).kind == Kind::Section) {
                headers.push_back(i);
            }
        }
        headersStale = false;
    }
    const std::vector<std::size_t>& SectionHeaders() {
        if (headersStale) {
            IndexHeaders();
        }
        return headers;
    }

    // The header line of the first section of that name at or after line from, or npos.
    std::size_t FindSection(const std::string& sectionName, std::size_t from = 0) {
        const std::string_view section = trim(sectionName);
        for (const std::size_t h : SectionHeaders()) {
            if (h >= from && gbk::equalsIgnoreAsciiCase(ParsedLine(h).name, section)) {
                return h;
            }
        }
        return kNpos;
    }

    // One past the last line of the section that starts at header.
    std::size_t SectionEnd(std::size_t header) {
        const std::vector<std::size_t>& hs = SectionHeaders();
        const auto next = std::upper_bound(hs.begin(), hs.end(), header);
        return next == hs.end() ? lines.size() : *next;
    }

    // The first line of that key in the first section of that name, or npos.
    std::size_t FindKey(const std::string& section, const std::string& keyName) {
        const std::string_view key = trim(keyName);
        const std::size_t header = FindSection(section);
        if (header == kNpos) {
            return kNpos;
        }
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            const Parsed p = ParsedLine(i);
            if (p.kind == Kind::Key && gbk::equalsIgnoreAsciiCase(p.name, key)) {
                return i;
            }
        }
        return kNpos;
    }

    Line Own(std::string text) {
        owned.push_back(std::move(text));
        return {0, static_cast<std::uint32_t>(owned.back().size()),
                static_cast<std::int32_t>(owned.size() - 1), 2};
    }

    void Replace(std::size_t at, std::string text) {
        const std::uint8_t eol = lines[at].eol;
        lines[at] = Own(std::move(text));
        lines[at].eol = eol; // the line keeps its own line end
    }

    void Insert(std::size_t at, std::string text) {
        // The line before gets a line end if it was the file's last and had none.
        if (at > 0 && lines[at - 1].eol == 0) {
            lines[at - 1].eol = 2;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Own(std::move(text)));
        headersStale = true;
    }

    void Erase(std::size_t from, std::size_t to) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                    lines.begin() + static_cast<std::ptrdiff_t>(to));
        headersStale = true;
    }

    std::string Text() const {
        std::string out;
        out.reserve(content.size() + 64 * owned.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += Text(i);
            out += lines[i].eol == 2 ? "\r\n" : (lines[i].eol == 1 ? "\n" : "");
        }
        return out;
    }
};

// Reads never fail: an unreadable file, or one that is no settings file (see ReadResult), holds
// no keys, as with Windows' profile calls.
TIniDoc load(const std::string& fileName, FileStamp* stamp = nullptr, int* keep = nullptr) {
    std::string content;
    readAll(nativeName(fileName), content, stamp, keep);
    return TIniDoc(std::move(content));
}

std::string u(const char* utf8) {
    return gbk::fromUtf8(utf8);
}

[[noreturn]] void writeError(const std::string& fileName, const std::string& reason) {
    throw Exception(u("无法写入设置文件 ") + fileName + u("：") + reason);
}

std::string sizeText(std::int64_t bytes) {
    char buf[32];
    if (bytes >= (std::int64_t{1} << 30)) {
        std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / (1 << 30));
    } else {
        std::snprintf(buf, sizeof buf, "%lld MB", static_cast<long long>(bytes >> 20));
    }
    return buf;
}

// What makes the file unfit to be a settings file, for the user; empty when it is fit.
std::string unfitness(ReadResult result, std::int64_t size) {
    if (result == ReadResult::NotRegular) {
        return u("不是普通文件（而是管道、文件夹或设备）");
    }
    if (result == ReadResult::TooLarge) {
        return u("有 ") + sizeText(size) + u("，超过设置文件 ") + sizeText(kMaxIniFileSize) +
               u(" 的上限");
    }
    return {};
}

// Reads the file for a change; unlike a plain read, an existing file that cannot be read stops
// the change, which would otherwise replace it with the changed key alone.
TIniDoc loadForChange(const std::string& fileName, FileStamp* stamp = nullptr) {
    std::string content;
    const std::string path = nativeName(fileName);
    const ReadResult result = readAll(path, content, stamp);
    if (result == ReadResult::Unreadable) {
        const int err = errno;
        throw Exception(u("无法读取设置文件 ") + fileName + u("：") + std::strerror(err) +
                        u("；请检查它的读权限，否则保存会覆盖其中别的内容。"));
    }
    if (result != ReadResult::Ok) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        writeError(fileName, unfitness(result, st.st_size) + u("；请删除或移走它。"));
    }
    return TIniDoc(std::move(content));
}

// Holds the lock of a settings file while it is read for a change and replaced, so that two
// desks (or two windows) saving at the same moment each see the other's entries. The lock is a
// file of its own beside the settings file ("<name>.lock"), as the settings file itself is
// replaced by every write. Waits at most kLockWaitSeconds for another writer.
class WriteLock {
public:
    static constexpr int kLockWaitSeconds = 10;

    explicit WriteLock(const std::string& fileName);
    ~WriteLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_ = -1;
};

// Why a new file cannot be made in the folder, as the user can act on it: the folder is missing
// or is not writable, rather than the file's own name.
std::string folderProblem(const std::string& fileName, const std::string& path, int err) {
    const std::string folder = gbk::fromUtf8(folderOf(path));
    if (err == ENOENT) {
        return u("文件夹 ") + folder + u(" 不存在；请先创建它。");
    }
    if (err == ENOTDIR) {
        return u("路径 ") + folder + u(" 中有一段是文件而不是文件夹；请改正路径或移走那个文件。");
    }
    if (err == EACCES || err == EPERM || err == EROFS) {
        return u("文件夹 ") + folder + u(" 不可写入（") + std::strerror(err) +
               u("）；请为它加上写权限，或把程序装到可写的位置。");
    }
    (void)fileName;
    return std::string(std::strerror(err)) + u("；请检查文件夹 ") + folder + u(" 和磁盘空间。");
}

WriteLock::WriteLock(const std::string& fileName) {
    const std::string path = nativeName(fileName) + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        writeError(fileName, folderProblem(fileName, path, errno));
    }
    // flock, not fcntl: its locks belong to the open file, so two settings objects of one
    // process exclude each other as two processes do.
    for (int waited = 0; ::flock(fd_, LOCK_EX | LOCK_NB) != 0; ++waited) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            writeError(fileName, std::string(std::strerror(err)) + u("；请检查文件夹的权限。"));
        }
        if (waited >= kLockWaitSeconds * 100) {
            ::close(fd_);
            fd_ = -1;
            writeError(fileName, u("另一个程序已占用它超过 ") + std::to_string(kLockWaitSeconds) +
                                     u(" 秒；请稍后再试，或关闭正在保存设置的其他桌面。"));
        }
        ::usleep(10000);
    }
}

// Writes the whole file to a temporary file beside it and renames that over it, so that a crash
// leaves either the old file or the new one. The stamp of the new file comes back; keep, when
// given, receives a descriptor of it (see readAll).
FileStamp save(const std::string& fileName, const TIniDoc& doc, int* keep = nullptr) {
    const std::string path = nativeName(fileName);
    const std::string content = doc.Text();
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        writeError(fileName, folderProblem(fileName, path, errno));
    }
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        writeError(fileName, std::string(std::strerror(err)) + u("；请检查磁盘空间。"));
    };
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) {
        fail(errno);
    }
    if (::fsync(fd) != 0) {
        fail(errno);
    }
    struct stat written {};
    ::fstat(fd, &written);
    const int kept = keep ? ::dup(fd) : -1;
    if (::close(fd) != 0) {
        if (kept >= 0) {
            ::close(kept);
        }
        const int err = errno;
        ::unlink(temp.c_str());
        writeError(fileName, std::strerror(err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        if (kept >= 0) {
            ::close(kept);
        }
        writeError(fileName, folderProblem(fileName, path, err));
    }
    if (keep) {
        *keep = kept;
    }
    return FileStamp::Of(written);
}

bool hasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != kNpos;
}

// A name or value that would change the file's structure is refused rather than written.
void checkEntry(const std::string& fileName, const std::string& section, const std::string& key,
                const std::string& value) {
    if (hasLineBreak(section)) {
        writeError(fileName, u("节名“") + section + u("”中含有换行；请去掉换行。"));
    }
    if (key.empty() || hasLineBreak(key) || key.find('=') != kNpos || key[0] == ';' ||
        key[0] == '[') {
        writeError(fileName, u("“") + key +
                                 u("”不是有效的键名：键名不能为空，不能以“;”或“[”开头，也不能含有"
                                   "“=”或换行；请改用别的键名。"));
    }
    if (hasLineBreak(value)) {
        writeError(fileName, u("“") + key + u("”的值中含有换行；请去掉换行。"));
    }
}

bool parseInteger(const std::string& text, int& result) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long value = 0;
    const bool hex =
        i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    if (hex) {
        i += 2;
    }
    const std::size_t digitsStart = i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    if (i == digitsStart) {
        return false;
    }
    if (hex) {
        // Eight hex digits give the 32-bit pattern, so 0xFFFFFFFF is -1.
        const auto bits = static_cast<std::uint32_t>(value);
        const auto v = static_cast<std::int32_t>(bits);
        if (negative && v == INT32_MIN) {
            return false;
        }
        result = negative ? -v : v;
        return true;
    }
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) {
        return false;
    }
    result = negative ? static_cast<int>(-static_cast<long long>(value)) : static_cast<int>(value);
    return true;
}

std::string readString(TIniDoc& doc, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    const std::size_t line = doc.FindKey(section, key);
    return line == kNpos ? defaultValue : std::string(doc.ParsedLine(line).value);
}

int readInteger(TIniDoc& doc, const std::string& section, const std::string& key,
                int defaultValue) {
    int value = 0;
    return parseInteger(readString(doc, section, key, ""), value) ? value : defaultValue;
}

void writeString(TIniDoc& doc, const std::string& fileName, const std::string& sectionName,
                 const std::string& keyName, const std::string& value) {
    // Names are matched trimmed, as they are read from the file.
    const std::string section(trim(sectionName));
    const std::string key(trim(keyName));
    checkEntry(fileName, section, key, value);
    const std::size_t line = doc.FindKey(section, key);
    if (line != kNpos) {
        // Keeps the key as the file spells it, and the line's own line end.
        doc.Replace(line, std::string(doc.ParsedLine(line).name) + "=" + value);
    } else if (const std::size_t header = doc.FindSection(section); header != kNpos) {
        // After the section's last non-blank line, so that a blank line before the next section
        // stays where it is.
        std::size_t at = doc.SectionEnd(header);
        while (at > header + 1 && trim(doc.Text(at - 1)).empty()) {
            --at;
        }
        doc.Insert(at, key + "=" + value);
    } else {
        if (!doc.lines.empty() && !trim(doc.Text(doc.lines.size() - 1)).empty()) {
            doc.Insert(doc.lines.size(), "");
        }
        doc.Insert(doc.lines.size(), "[" + section + "]");
        doc.Insert(doc.lines.size(), key + "=" + value);
    }
}

// The distinct names, first spelling kept.
void addDistinct(std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names) {
        if (gbk::equalsIgnoreAsciiCase(n, name)) {
            return;
        }
    }
    names.emplace_back(name);
}

std::vector<std::string> readSections(TIniDoc& doc) {
    std::vector<std::string> names;
    for (const std::size_t h : doc.SectionHeaders()) {
        addDistinct(names, doc.ParsedLine(h).name);
    }
    return names;
}

std::vector<std::string> readSection(TIniDoc& doc, const std::string& section) {
    std::vector<std::string> keys;
    const std::size_t header = doc.FindSection(section);
    if (header == kNpos) {
        return keys;
    }
    const std::size_t end = doc.SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (const Parsed p = doc.ParsedLine(i); p.kind == Kind::Key) {
            addDistinct(keys, p.name);
        }
    }
    return keys;
}

bool eraseSection(TIniDoc& doc, const std::string& section) {
    bool changed = false;
    // Every section of that name goes, or a later duplicate would take its place.
    for (std::size_t header = doc.FindSection(section); header != kNpos;
         header = doc.FindSection(section, header)) {
        doc.Erase(header, doc.SectionEnd(header));
        changed = true;
    }
    return changed;
}

bool deleteKey(TIniDoc& doc, const std::string& section, const std::string& key) {
    bool changed = false;
    for (std::size_t line = doc.FindKey(section, key); line != kNpos;
         line = doc.FindKey(section, key)) {
        doc.Erase(line, line + 1);
        changed = true;
    }
    return changed;
}

} // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    TIniDoc doc = load(fileName_);
    return readString(doc, section, key, defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    TIniDoc doc = load(fileName_);
    return readInteger(doc, section, key, defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    checkEntry(fileName_, std::string(trim(section)), std::string(trim(key)), value);
    const WriteLock lock(fileName_);
    TIniDoc doc = loadForChange(fileName_);
    writeString(doc, fileName_, section, key, value);
    save(fileName_, doc);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
    return load(fileName_).FindSection(section) != kNpos;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return load(fileName_).FindKey(section, key) != kNpos;
}

std::vector<std::string> TIniFile::ReadSections() const {
    TIniDoc doc = load(fileName_);
    return readSections(doc);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    TIniDoc doc = load(fileName_);
    return readSection(doc, section);
}

void TIniFile::EraseSection(const std::string& section) {
    if (!SectionExists(section)) {
        return; // nothing to change: no file made
    }
    const WriteLock lock(fileName_);
    TIniDoc doc = loadForChange(fileName_);
    if (eraseSection(doc, section)) {
        save(fileName_, doc);
    }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (!ValueExists(section, key)) {
        return;
    }
    const WriteLock lock(fileName_);
    TIniDoc doc = loadForChange(fileName_);
    if (deleteKey(doc, section, key)) {
        save(fileName_, doc);
    }
}

struct TMemIniFile::State {
    struct Change {
        std::string section, key, value;
    };
    TIniDoc doc;
    FileStamp stamp;             // of the file as last read or written
    int held = -1;               // that file, kept open so that its inode is not reused
    std::vector<Change> changes; // since then, to be made again on a file changed meanwhile

    void Hold(int fd) {
        if (held >= 0) {
            ::close(held);
        }
        held = fd;
    }
    ~State() { Hold(-1); }
};

TMemIniFile::TMemIniFile(std::string fileName)
    : fileName_(std::move(fileName)), state_(std::make_unique<State>()) {
    int fd = -1;
    state_->doc = load(fileName_, &state_->stamp, &fd);
    state_->Hold(fd);
}

TMemIniFile::~TMemIniFile() = default;

bool TMemIniFile::Refresh() {
    if (stampOf(nativeName(fileName_)) == state_->stamp) {
        return false;
    }
    FileStamp stamp;
    int fd = -1;
    TIniDoc doc = load(fileName_, &stamp, &fd);
    for (const State::Change& c : state_->changes) {
        writeString(doc, fileName_, c.section, c.key, c.value);
    }
    state_->doc = std::move(doc);
    state_->stamp = stamp;
    state_->Hold(fd);
    return true;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    return readString(state_->doc, section, key, defaultValue);
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                             int defaultValue) const {
    return readInteger(state_->doc, section, key, defaultValue);
}

bool TMemIniFile::SectionExists(const std::string& section) const {
    return state_->doc.FindSection(section) != kNpos;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
    checkEntry(fileName_, std::string(trim(section)), std::string(trim(key)), value);
    const std::size_t line = state_->doc.FindKey(section, key);
    if (line != kNpos && state_->doc.ParsedLine(line).value == value) {
        return; // as it stands: nothing to write
    }
    writeString(state_->doc, fileName_, section, key, value);
    state_->changes.push_back({section, key, value});
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TMemIniFile::UpdateFile() {
    if (state_->changes.empty()) {
        return;
    }
    // Another window or desk may have saved meanwhile, or be saving now: under the lock, the
    // file as it is on disk gets this file's changes on top, so every key of theirs stays.
    const WriteLock lock(fileName_);
    if (!(stampOf(nativeName(fileName_)) == state_->stamp)) {
        TIniDoc doc = loadForChange(fileName_);
        for (const State::Change& c : state_->changes) {
            writeString(doc, fileName_, c.section, c.key, c.value);
        }
        state_->doc = std::move(doc);
    }
    int fd = -1;
    state_->stamp = save(fileName_, state_->doc, &fd);
    state_->Hold(fd);
    state_->changes.clear();
}

namespace {

// Whether a new file can be made in the folder: the one test that holds for every cause (mode
// bits, a read-only mount, a file where the folder should be), for root too.
bool folderWritable(const std::string& folder) {
    const std::string probe = folder + "/.velmora-write-test." + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace

std::string ChooseSettingsFolder(const std::string& preferred, const std::string& fallback) {
    if (folderWritable(preferred)) {
        return preferred;
    }
    if (!fallback.empty() && folderWritable(fallback)) {
        return fallback;
    }
    return {};
}

std::string SetAsideUnfitIniFile(const std::string& fileName) {
    const std::string path = nativeName(fileName);
    const auto unfit = [&path](std::int64_t& size) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            return ReadResult::Ok; // missing: a save makes it
        }
        size = st.st_size;
        return !S_ISREG(st.st_mode)           ? ReadResult::NotRegular
               : st.st_size > kMaxIniFileSize ? ReadResult::TooLarge
                                              : ReadResult::Ok;
    };
    std::int64_t size = 0;
    if (unfit(size) == ReadResult::Ok) {
        return {};
    }
    const auto failed = [&](ReadResult why, const std::string& reason) {
        return u("窗口按设计的布局打开，布局无法保存：设置文件 ") + fileName + u(" ") +
               unfitness(why, size) + u("，也无法移开（") + reason + u("）；请删除或移走它。");
    };
    std::optional<WriteLock> lock;
    try {
        lock.emplace(fileName); // no other desk sets it aside or writes it meanwhile
    } catch (const Exception& e) {
        return failed(unfit(size), e.Message);
    }
    const ReadResult why = unfit(size);
    if (why == ReadResult::Ok) {
        return {}; // another desk set it aside first
    }
    std::string suffix = ".unusable";
    for (int n = 2; n < 1000; ++n) {
        struct stat st {};
        if (::lstat((path + suffix).c_str(), &st) != 0) {
            break;
        }
        suffix = ".unusable-" + std::to_string(n);
    }
    if (::rename(path.c_str(), (path + suffix).c_str()) != 0) {
        return failed(why, std::strerror(errno));
    }
    // What the window does comes first: a status bar may show no more than the beginning.
    return u("窗口按设计的布局打开：设置文件 ") + fileName + u(" ") + unfitness(why, size) +
           u("，已改名为 ") + fileName + suffix +
           u(" 放在一旁（不需要时可删除），关闭窗口时布局存入新的设置文件。");
}
