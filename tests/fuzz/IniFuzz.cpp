// The settings-file codec on any file content: reading never fails, a written key reads back,
// and every section and key the file had before is still there after the write.
#include "FuzzCheck.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& fileName() {
    static const std::string name = "/tmp/velmora-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    return name;
}

void put(const std::string& bytes) {
    std::FILE* f = std::fopen(fileName().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put(std::string(reinterpret_cast<const char*>(data), size));
    const TIniFile ini(fileName());
    const std::vector<std::string> sections = ini.ReadSections();
    std::vector<std::vector<std::string>> keys;
    for (const std::string& section : sections) {
        FUZZ_CHECK(ini.SectionExists(section));
        keys.push_back(ini.ReadSection(section));
        for (const std::string& key : keys.back()) {
            FUZZ_CHECK(ini.ValueExists(section, key));
            ini.ReadInteger(section, key, 0);
        }
    }

    TMemIniFile mem(fileName());
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    try {
        mem.WriteString(section, "FieldIndex", "a;b;");
        mem.WriteInteger(section + "x", "w", 42);
        mem.UpdateFile();
    } catch (const Exception&) {
        return 0; // a section name the file cannot hold (a line break) is refused
    }
    const TIniFile after(fileName());
    FUZZ_CHECK(after.ReadString(section, "FieldIndex", "") == "a;b;");
    FUZZ_CHECK(after.ReadInteger(section + "x", "w", 0) == 42);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        FUZZ_CHECK(after.SectionExists(sections[i]));
        for (const std::string& key : keys[i]) {
            FUZZ_CHECK(after.ValueExists(sections[i], key));
        }
    }
    return 0;
}
