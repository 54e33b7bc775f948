#pragma once
// Profile files with the semantics of Windows' profile calls: sections and keys matched without
// regard to ASCII case, values read raw (no quoting or escaping), GBK bytes, CR LF line ends.
// Every write goes to disk at once, keeps every other section and key, and creates the file when
// it does not exist; a failed write raises an Exception naming the file. The directory is not
// created.
#include <string>
#include <vector>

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
