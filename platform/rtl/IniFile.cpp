#include "platform/rtl/IniFile.h"
#include "platform/text/Blanks.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the file as it stands: its text and its own line end (empty on a last line without
// one), so that a rewrite gives back every untouched line byte for byte.
struct Line {
    std::string text;
    std::string eol;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name; // section or key name, trimmed
    std::string value;
};

constexpr std::size_t kNpos = std::string::npos;

std::string trim(const std::string& s) {
    return std::string(TrimBlanks(s));
}

// Blank lines, comments (";" first) and lines without "=" are neither sections nor keys; they are
// kept on write. The value is everything after the first "=", taken raw.
Parsed parse(const std::string& text) {
    const std::string t = trim(text);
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

// False with errno set when the file cannot be read; a missing file reads as empty with ENOENT.
bool readAll(const std::string& path, std::string& content) {
    content.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        content.append(buf, n);
    }
    const bool ok = !std::ferror(f);
    const int err = errno;
    std::fclose(f);
    errno = err;
    return ok;
}

std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t lf = content.find('\n', start);
        if (lf == kNpos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        std::size_t end = lf;
        if (end > start && content[end - 1] == '\r') {
            --end;
        }
        lines.push_back({content.substr(start, end - start), content.substr(end, lf + 1 - end)});
        start = lf + 1;
    }
    return lines;
}

struct Doc {
    std::vector<Line> lines;
    std::vector<Parsed> parsed;

    explicit Doc(std::vector<Line> l) : lines(std::move(l)) {
        parsed.reserve(lines.size());
        for (const Line& line : lines) {
            parsed.push_back(parse(line.text));
        }
    }

    // The header line of the first section of that name, or npos.
    std::size_t FindSection(const std::string& sectionName, std::size_t from = 0) const {
        const std::string section = trim(sectionName);
        for (std::size_t i = from; i < parsed.size(); ++i) {
            if (parsed[i].kind == Kind::Section &&
                gbk::equalsIgnoreAsciiCase(parsed[i].name, section)) {
                return i;
            }
        }
        return kNpos;
    }

    // One past the last line of the section that starts at header.
    std::size_t SectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < parsed.size() && parsed[i].kind != Kind::Section) {
            ++i;
        }
        return i;
    }

    // The first line of that key in the first section of that name, or npos.
    std::size_t FindKey(const std::string& section, const std::string& keyName) const {
        const std::string key = trim(keyName);
        const std::size_t header = FindSection(section);
        if (header == kNpos) {
            return kNpos;
        }
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (parsed[i].kind == Kind::Key && gbk::equalsIgnoreAsciiCase(parsed[i].name, key)) {
                return i;
            }
        }
        return kNpos;
    }

    void Insert(std::size_t at, std::string text) {
        // The line before gets a line end if it was the file's last and had none.
        if (at > 0 && lines[at - 1].eol.empty()) {
            lines[at - 1].eol = "\r\n";
        }
        Parsed p = parse(text);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     Line{std::move(text), "\r\n"});
        parsed.insert(parsed.begin() + static_cast<std::ptrdiff_t>(at), std::move(p));
    }

    void Erase(std::size_t from, std::size_t to) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                    lines.begin() + static_cast<std::ptrdiff_t>(to));
        parsed.erase(parsed.begin() + static_cast<std::ptrdiff_t>(from),
                     parsed.begin() + static_cast<std::ptrdiff_t>(to));
    }

    std::string Text() const {
        std::string out;
        for (const Line& line : lines) {
            out += line.text;
            out += line.eol;
        }
        return out;
    }
};

// Reads never fail: an unreadable file holds no keys, as with Windows' profile calls.
Doc load(const std::string& fileName) {
    std::string content;
    readAll(nativeName(fileName), content);
    return Doc(splitLines(content));
}

[[noreturn]] void writeError(const std::string& fileName, const std::string& reason) {
    throw Exception("Cannot write the settings file " + fileName + ": " + reason);
}

// Reads the file for a change; unlike a plain read, an existing file that cannot be read stops
// the change, which would otherwise replace it with the changed key alone.
Doc loadForChange(const std::string& fileName) {
    std::string content;
    if (!readAll(nativeName(fileName), content) && errno != ENOENT) {
        const int err = errno;
        throw Exception("Cannot read the settings file " + fileName + ": " + std::strerror(err));
    }
    return Doc(splitLines(content));
}

// Writes the whole file to a temporary file beside it and renames that over it, so that a crash
// leaves either the old file or the new one.
void save(const std::string& fileName, const Doc& doc) {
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
        writeError(fileName, std::strerror(errno));
    }
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        writeError(fileName, std::strerror(err));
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
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        writeError(fileName, std::strerror(err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        writeError(fileName, std::strerror(err));
    }
}

bool hasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != kNpos;
}

// A name or value that would change the file's structure is refused rather than written.
void checkEntry(const std::string& fileName, const std::string& section, const std::string& key,
                const std::string& value) {
    if (hasLineBreak(section)) {
        writeError(fileName, "the section name \"" + section + "\" holds a line break");
    }
    if (key.empty() || hasLineBreak(key) || key.find('=') != kNpos || key[0] == ';' ||
        key[0] == '[') {
        writeError(fileName, "\"" + key +
                                 "\" is not a valid key name (it must not be empty, start with "
                                 "\";\" or \"[\", or hold \"=\" or a line break)");
    }
    if (hasLineBreak(value)) {
        writeError(fileName, "the value of \"" + key + "\" holds a line break");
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

} // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const Doc doc = load(fileName_);
    const std::size_t line = doc.FindKey(section, key);
    return line == kNpos ? defaultValue : doc.parsed[line].value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    int value = 0;
    return parseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& sectionName, const std::string& keyName,
                           const std::string& value) {
    // Names are matched trimmed, as they are read from the file.
    const std::string section = trim(sectionName);
    const std::string key = trim(keyName);
    checkEntry(fileName_, section, key, value);
    Doc doc = loadForChange(fileName_);
    const std::size_t line = doc.FindKey(section, key);
    if (line != kNpos) {
        // Keeps the key as the file spells it, and the line's own line end.
        doc.lines[line].text = doc.parsed[line].name + "=" + value;
        doc.parsed[line].value = value;
    } else if (const std::size_t header = doc.FindSection(section); header != kNpos) {
        // After the section's last non-blank line, so that a blank line before the next section
        // stays where it is.
        std::size_t at = doc.SectionEnd(header);
        while (at > header + 1 && trim(doc.lines[at - 1].text).empty()) {
            --at;
        }
        doc.Insert(at, key + "=" + value);
    } else {
        if (!doc.lines.empty() && !trim(doc.lines.back().text).empty()) {
            doc.Insert(doc.lines.size(), "");
        }
        doc.Insert(doc.lines.size(), "[" + section + "]");
        doc.Insert(doc.lines.size(), key + "=" + value);
    }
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
    const Doc doc = load(fileName_);
    std::vector<std::string> names;
    for (const Parsed& p : doc.parsed) {
        if (p.kind != Kind::Section) {
            continue;
        }
        bool seen = false;
        for (const std::string& n : names) {
            seen = seen || gbk::equalsIgnoreAsciiCase(n, p.name);
        }
        if (!seen) {
            names.push_back(p.name);
        }
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    const Doc doc = load(fileName_);
    std::vector<std::string> keys;
    const std::size_t header = doc.FindSection(section);
    if (header == kNpos) {
        return keys;
    }
    const std::size_t end = doc.SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (doc.parsed[i].kind != Kind::Key) {
            continue;
        }
        bool seen = false;
        for (const std::string& k : keys) {
            seen = seen || gbk::equalsIgnoreAsciiCase(k, doc.parsed[i].name);
        }
        if (!seen) {
            keys.push_back(doc.parsed[i].name);
        }
    }
    return keys;
}

void TIniFile::EraseSection(const std::string& section) {
    Doc doc = loadForChange(fileName_);
    bool changed = false;
    // Every section of that name goes, or a later duplicate would take its place.
    for (std::size_t header = doc.FindSection(section); header != kNpos;
         header = doc.FindSection(section, header)) {
        doc.Erase(header, doc.SectionEnd(header));
        changed = true;
    }
    if (changed) {
        save(fileName_, doc);
    }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Doc doc = loadForChange(fileName_);
    bool changed = false;
    for (std::size_t line = doc.FindKey(section, key); line != kNpos;
         line = doc.FindKey(section, key)) {
        doc.Erase(line, line + 1);
        changed = true;
    }
    if (changed) {
        save(fileName_, doc);
    }
}
