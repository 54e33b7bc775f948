#pragma once
// Profile files with the semantics of Windows' profile calls: sections and keys matched without
// regard to ASCII case, values read raw (no quoting or escaping), GBK bytes, CR LF line ends.
// Every write goes to disk at once, keeps every other section and key, and creates the file when
// it does not exist; a failed write raises an Exception naming the file and its cause (a folder
// that is missing or not writable). The directory is not created.
//
// Several desks may share one file: each change reads the file afresh and replaces it (a
// temporary file renamed over it) under an exclusive lock of "<name>.lock" beside it, so that
// changes made at the same moment by two desks, or two objects of one desk, all stay. A file that
// is no regular file (a FIFO, a folder) or is larger than kMaxIniFileSize is never read: it holds
// no keys, and a change to it is refused (SetAsideUnfitIniFile moves it out of the way).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest settings file read; the layouts of every window take a few kilobytes.
inline constexpr std::int64_t kMaxIniFileSize = std::int64_t{128} << 20;

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The default for a missing key or a value that is not a decimal (or 0x hexadecimal) integer.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    std::string fileName_;
};

// The same file read once and kept in memory: reads cost no file access, writes change the memory
// only, and UpdateFile writes the file once, when something changed. A file that another writer
// replaced since it was read is read again first, and this file's changes made on top of it, so
// that nothing of theirs is lost.
class TMemIniFile {
public:
    explicit TMemIniFile(std::string fileName); // reads it; a missing or unreadable file is empty
    ~TMemIniFile();
    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // Reads the file again when it changed on disk since it was read or written, keeping the
    // changes not yet written; true when it read.
    bool Refresh();

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool SectionExists(const std::string& section) const;

    // A value equal to the one in the file is no change. Entries are checked as TIniFile does.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);

    // Writes the file (to a temporary file renamed over it) when anything changed.
    void UpdateFile();

private:
    struct State;
    std::string fileName_;
    std::unique_ptr<State> state_;
};

// Moves a file that cannot serve as a settings file (no regular file, or larger than
// kMaxIniFileSize) out of the way, to "<name>.unusable" beside it ("<name>.unusable-2" ... when
// taken), so that the next save starts a new file. Returns the note for the user (GBK): what was
// wrong and where the file went, or that it could not be moved; empty when there was nothing to
// set aside (the file is missing or fit).
std::string SetAsideUnfitIniFile(const std::string& fileName);

// The folder a program keeps its settings files in: preferred (beside the executable) when a file
// can be made in it, otherwise fallback (the user's configuration folder) when one can be made
// there; empty when neither. Nothing is created. Paths in UTF-8.
std::string ChooseSettingsFolder(const std::string& preferred, const std::string& fallback);
