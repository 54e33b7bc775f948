// Compiled with the GBK option: plain literals hold code page 936 bytes, as the files do.
#include "platform/rtl/IniFile.h"
#include "LargeSettings.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// POSIX only: Qt's file headers pull in <chrono>, whose micro sign code page 936 cannot hold.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/velmora-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr) << std::strerror(errno);
        dir_ = tmpl;
    }
    // gtest calls this even after a fatal failure in SetUp. dir_ is then still empty, opendir("")
    // fails, and RemoveTree finds nothing to delete.
    void TearDown() override { RemoveTree(dir_); }

    std::string Path(const std::string& name = "Velmora.ini") const { return dir_ + "/" + name; }
    // Replaces the content in place: "wb" truncates an existing file, and the bytes go out with no
    // line end translation, so a test controls CR and LF exactly. A failed ASSERT here returns
    // from this helper alone, and the calling test runs on.
    void Put(const std::string& bytes, const std::string& name = "Velmora.ini") const {
        std::FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The marker "<missing>" keeps an absent file apart from an empty one, which comes back as "".
    // ASSERT macros cannot be used here because they need a function returning void.
    std::string Get(const std::string& name = "Velmora.ini") const {
        std::FILE* f = std::fopen(Path(name).c_str(), "rb");
        if (!f) {
            return "<missing>";
        }
        std::string bytes;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            bytes.append(buf, n);
        }
        std::fclose(f);
        return bytes;
    }
    // Sorted because readdir promises no order, which lets tests compare against a fixed list. A
    // folder that cannot be opened gives an empty list, the same as an empty folder.
    std::vector<std::string> Entries(const std::string& dir) const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // stat succeeds for a folder as well as for a file, which is what the check for a folder that
    // must not appear relies on.
    bool Exists(const std::string& name) const {
        struct stat st {};
        return ::stat(Path(name).c_str(), &st) == 0;
    }

    std::string dir_;

private:
    // Deletes depth first, since rmdir refuses a folder that still has entries. Failures are
    // ignored, so an undeletable entry leaves its parent folders behind without failing the test.
    void RemoveTree(const std::string& dir) const {
        for (const std::string& name : Entries(dir)) {
            const std::string p = dir + "/" + name;
            struct stat st {};
            // lstat describes a symbolic link itself, so a link to a folder is unlinked and not
            // descended into, and nothing outside the test folder is deleted.
            if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                RemoveTree(p);
            } else {
                ::unlink(p.c_str());
            }
        }
        ::rmdir(dir.c_str());
    }
};

// A file as an editor on Windows leaves it: mixed case, comments, raw values, GBK bytes.
const std::string kHandWritten = "; layouts of the grids\r\n"
                                 "[Frm_GroupMgrEx.dtvw1.DataViewGrid.]\r\n"
                                 "FieldIndex=GROUP_CODE;GROUP_NAME;\r\n"
                                 "  Group_Code = 60 \r\n"
                                 "group_code=99\r\n"
                                 ";GROUP_NAME=1\r\n"
                                 "Url=a=b;c=d\r\n"
                                 "Quoted=\"x y\"\r\n"
                                 "名称=扫描组;站台组;\r\n"
                                 "Empty=\r\n"
                                 "no equals sign\r\n"
                                 "\r\n"
                                 "[ Other ]\r\n"
                                 "GROUP_NAME=120\r\n"
                                 "[\x81\x41]\r\n"
                                 "k=upper\r\n"
                                 "[frm_groupmgrex.dtvw1.datavIewgrid.]\r\n"
                                 "GROUP_NAME=77\r\n";

// One lookup in kHandWritten. The reading test passes "<default>" as the fallback, so that text as
// the expected value means the key must not be found, while "" means it is found with an empty
// value.
struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

// Names match without regard to case, but by character and not by byte. In code page 936 the
// second byte of a two-byte character may equal an ASCII letter: 81 41 ends in the byte of "A" and
// 81 61 in that of "a". Folding case byte by byte would merge these two section names.
const ReadCase kReads[] = {
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "FieldIndex", "GROUP_CODE;GROUP_NAME;"},
    {"FRM_GROUPMGREX.DTVW1.DATAVIEWGRID.", "fieldindex", "GROUP_CODE;GROUP_NAME;"},
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "GROUP_CODE", "60"}, // trimmed; the first key wins
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "url", "a=b;c=d"},   // after the first "=", raw
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "Quoted", "\"x y\""},
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "名称", "扫描组;站台组;"},
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "Empty", ""},
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "GROUP_NAME", "<default>"}, // a comment, and the
                                                                       // later duplicate section
    {"frm_GroupMgrEx.dtvw1.DataViewGrid.", "no equals sign", "<default>"},
    {"other", "group_name", "120"},
    {" Other ", "GROUP_NAME", "120"},
    {"\x81\x41", "K", "upper"},
    {"\x81\x61", "k", "<default>"}, // another character, not another case
    {"Missing", "FieldIndex", "<default>"},
};

TEST_F(IniFileTest, ReadsHandWrittenWindowsFiles) {
    for (const char* eol : {"\r\n", "\n"}) {
        std::string text = kHandWritten;
        // The search resumes at at + 1, past what was just put in. In the CRLF pass the pair is
        // replaced by itself, so resuming at the same position would find it again without end.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 1)) {
            text.replace(at, 2, eol);
        }
        Put(text);
        const TIniFile ini(Path());
        for (const ReadCase& c : kReads) {
            // Wrapping the literal in std::string compares the characters; comparing the two
            // pointers would not reliably tell the passes apart.
            SCOPED_TRACE(std::string(eol == std::string("\n") ? "LF: " : "CRLF: ") + c.section +
                         " / " + c.key);
            EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected);
        }
        EXPECT_TRUE(ini.SectionExists("OTHER"));
        EXPECT_FALSE(ini.SectionExists("Missing"));
        EXPECT_TRUE(ini.ValueExists("other", "Group_Name"));
        EXPECT_FALSE(ini.ValueExists("other", "FieldIndex"));
        // Names come in file order, trimmed, in the spelling of their first appearance. "[ Other
        // ]" is listed as "Other", and the second grid section, which differs from the first in
        // case alone, is not listed again.
        EXPECT_EQ(
            ini.ReadSections(),
            (std::vector<std::string>{"Frm_GroupMgrEx.dtvw1.DataViewGrid.", "Other", "\x81\x41"}));
        // The same rules hold for keys: "Group_Code" stands for itself and the later
        // "group_code=99". The comment line, the line without an equals sign and the GROUP_NAME of
        // the later duplicate section are left out.
        EXPECT_EQ(ini.ReadSection("frm_groupmgrex.dtvw1.dataviewgrid."),
                  (std::vector<std::string>{"FieldIndex", "Group_Code", "Url", "Quoted", "名称",
                                            "Empty"}));
    }
}

TEST_F(IniFileTest, ReadsIntegersAndFallsBackForAnythingElse) {
    // The whole trimmed text must be a number that fits in 32 bits. Hexadecimal may use all 32, so
    // 0XFFFFFFFF wraps to -1 while 0x100000000 needs a 33rd and falls back. Decimal stops at the
    // signed limits: -2147483648 is read, 2147483648 is one too many. The digits in the last case
    // are full-width characters, not ASCII.
    const std::pair<const char*, int> cases[] = {
        {"60", 60},           {" -7 ", -7},        {"+5", 5},
        {"0x1F", 31},         {"0XFFFFFFFF", -1},  {"-2147483648", INT_MIN},
        {"12abc", -99},       {"abc", -99},        {"", -99},
        {"1.5", -99},         {"2147483648", -99}, {"0x", -99},
        {"0x100000000", -99}, {"- 1", -99},        {"６０", -99},
    };
    std::string text = "[s]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The key carries the case's index, so k0 is "60" and k6 is "12abc"; the ReadBool checks
        // below depend on that order.
        text += "k" + std::to_string(i) + "=" + cases[i].first + "\r\n";
    }
    Put(text);
    const TIniFile ini(Path());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(ini.ReadInteger("S", "k" + std::to_string(i), -99), cases[i].second);
    }
    EXPECT_EQ(ini.ReadInteger("s", "missing", 42), 42);
    EXPECT_EQ(ini.ReadInteger("missing", "k0", 42), 42);
    // k0 holds 60, so a number other than 1 also reads as true.
    EXPECT_TRUE(ini.ReadBool("s", "k0", false));
    EXPECT_TRUE(ini.ReadBool("s", "k6", true)); // not a number: the default
    EXPECT_FALSE(ini.ReadBool("s", "k6", false));
    // A file that does not exist behaves like an empty one for reading: the default comes back and
    // nothing is thrown.
    EXPECT_EQ(TIniFile(Path("absent.ini")).ReadString("s", "k0", "d"), "d");
}

TEST_F(IniFileTest, CreatesTheFileOnFirstWriteAndReadsItBack) {
    TIniFile ini(Path());
    ini.WriteString("frm_ScanEmpRPT.dtvw1.DataViewGrid.", "FieldIndex", "SCAN_MAN;PIECE;");
    // Checked straight after the call, with no flush or close, because a plain TIniFile writes
    // each change through to disk.
    EXPECT_EQ(Get(), "[frm_ScanEmpRPT.dtvw1.DataViewGrid.]\r\nFieldIndex=SCAN_MAN;PIECE;\r\n");

    ini.WriteInteger("frm_ScanEmpRPT.dtvw1.DataViewGrid.", "SCAN_MAN", 80);
    ini.WriteInteger("frm_ScanEmpRPT.dtvw1.DataViewGrid.", "PIECE", -5);
    ini.WriteBool("Flags", "On", true);
    ini.WriteString("Flags", "名称", "值=1;");
    ini.WriteString("Flags", "Empty", "");
    // Section and key are found whatever their case, so the existing line is emptied in place. The
    // names keep the spelling they were first written with, and no second key or section appears.
    ini.WriteString("frm_scanemprpt.dtvw1.dataviewgrid.", "fieldindex", ""); // same key
    // New keys follow the last line of their section, and a blank line is put before a new section
    // unless it starts the file. An empty value still leaves its "key=" line.
    EXPECT_EQ(Get(), "[frm_ScanEmpRPT.dtvw1.DataViewGrid.]\r\n"
                     "FieldIndex=\r\n"
                     "SCAN_MAN=80\r\n"
                     "PIECE=-5\r\n"
                     "\r\n"
                     "[Flags]\r\n"
                     "On=1\r\n"
                     "名称=值=1;\r\n"
                     "Empty=\r\n");

    // A second object shows that the values come from the file and not from state kept by the
    // writer.
    const TIniFile again(Path());
    EXPECT_EQ(again.ReadString("frm_ScanEmpRPT.dtvw1.DataViewGrid.", "FieldIndex", "x"), "");
    EXPECT_EQ(again.ReadInteger("frm_ScanEmpRPT.dtvw1.DataViewGrid.", "PIECE", 0), -5);
    EXPECT_TRUE(again.ReadBool("flags", "on", false));
    EXPECT_EQ(again.ReadString("Flags", "名称", ""), "值=1;");
    // No temporary file left; the lock stays for the next writer.
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"Velmora.ini", "Velmora.ini.lock"}));
}

TEST_F(IniFileTest, KeepsEveryOtherLineByteForByte) {
    // The line ends are mixed on purpose: two lines end in a bare LF and must come back so, which
    // a writer that normalised the whole file would break. The key before the first section
    // belongs to none and must survive too.
    const std::string before = "; kept comment\r\n"
                               "orphan=before any section\n"
                               "[Grid]\r\n"
                               "  Width = 60 \r\n"
                               "; note\tinside\r\n"
                               "Other=a;b\n"
                               "\r\n"
                               "[Unknown Section]\r\n"
                               "x=1\r\n"
                               "\r\n"
                               "[Last]\r\n"
                               "y=2"; // no line end at the end
    Put(before);
    TIniFile ini(Path());
    ini.WriteInteger("GRID", "width", 75); // in place, the file's spelling of the key kept
    ini.WriteString("grid", "New", "n");   // after the section's last line, before the blank
    ini.WriteString("last", "z", "3");     // the last line gets its line end
    ini.WriteString("Added", "k", "v");    // a new section at the end
    // Only the line of the changed key is rebuilt, so "  Width = 60 " loses its spaces and becomes
    // "Width=75". Lines the writer adds end in CRLF, even where the line above, "Other=a;b", ends
    // in LF.
    EXPECT_EQ(Get(), "; kept comment\r\n"
                     "orphan=before any section\n"
                     "[Grid]\r\n"
                     "Width=75\r\n"
                     "; note\tinside\r\n"
                     "Other=a;b\n"
                     "New=n\r\n"
                     "\r\n"
                     "[Unknown Section]\r\n"
                     "x=1\r\n"
                     "\r\n"
                     "[Last]\r\n"
                     "y=2\r\n"
                     "z=3\r\n"
                     "\r\n"
                     "[Added]\r\n"
                     "k=v\r\n");
}

TEST_F(IniFileTest, ErasesSectionsAndDeletesKeys) {
    Put("[A]\r\nk=1\r\nk=2\r\nj=3\r\n[B]\r\nk=4\r\n[a]\r\nm=5\r\n");
    TIniFile ini(Path());
    ini.DeleteKey("a", "K"); // both lines, or the second would show
    EXPECT_EQ(Get(), "[A]\r\nj=3\r\n[B]\r\nk=4\r\n[a]\r\nm=5\r\n");
    // Both [A] and the later [a] go. If just the first were erased, the second would take its
    // place for readers and m=5 would suddenly show.
    ini.EraseSection("A");
    EXPECT_EQ(Get(), "[B]\r\nk=4\r\n");
    ini.EraseSection("missing");
    // Deleting what is not there is not an error and leaves the bytes as they were.
    ini.DeleteKey("B", "missing");
    EXPECT_EQ(Get(), "[B]\r\nk=4\r\n");
    TIniFile(Path("absent.ini")).EraseSection("B"); // nothing to change: no file made
    EXPECT_EQ(Get("absent.ini"), "<missing>");
}

TEST_F(IniFileTest, AcceptsWindowsPathSeparators) {
    ASSERT_EQ(::mkdir(Path("WindowsIni").c_str(), 0777), 0);
    // On POSIX a backslash is an ordinary character in a file name. Without the translation this
    // path would name a single file in /tmp, next to the test folder, and not one inside
    // WindowsIni.
    TIniFile ini(dir_ + "\\WindowsIni\\Velmora.ini");
    ini.WriteInteger("S", "k", 1);
    EXPECT_EQ(Get("WindowsIni/Velmora.ini"), "[S]\r\nk=1\r\n");
    EXPECT_EQ(ini.ReadInteger("s", "K", 0), 1);
}

TEST_F(IniFileTest, KeepsTheFilePermissions) {
    Put("[S]\r\nk=1\r\n");
    // chmod sets the mode exactly, whereas a mode given at creation is cut down by the umask. A
    // write that swaps in a new file has to carry 0640 over to it.
    ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
    TIniFile(Path()).WriteInteger("S", "k", 2);
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission, setuid,
    // setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, AFailedWriteNamesTheFileAndCreatesNoDirectory) {
    const std::string name = Path("NoSuchDir/Velmora.ini");
    TIniFile ini(name);
    // A try block stands here in place of EXPECT_THROW because the text of the message is checked
    // as well: it must name both the file and the folder that does not exist.
    try {
        ini.WriteInteger("S", "k", 1);
        FAIL() << "the write succeeded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "无法写入设置文件 " + name + "：文件夹 " + Path("NoSuchDir") +
                                 " 不存在；请先创建它。");
    }
    EXPECT_FALSE(Exists("NoSuchDir"));
    EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7); // reading the missing file is quiet
}

TEST_F(IniFileTest, RefusesEntriesThatWouldChangeTheFileStructure) {
    Put("[S]\r\nk=1\r\n");
    TIniFile ini(Path());
    // Each entry would read back as something else: a line break in a value or key starts a new
    // line, an "=" in a key would move the split, and a leading ";" or "[" turns the line into a
    // comment or a section header. An empty key has no name to be found by.
    const std::pair<const char*, const char*> cases[] = {
        {"k", "1\r\n[Injected]"}, {"a\nb", "1"}, {"", "1"}, {"a=b", "1"}, {";c", "1"}, {"[x]", "1"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_THROW(ini.WriteString("S", key, value), Exception);
    }
    EXPECT_THROW(ini.WriteString("S\r\n[T]", "k", "1"), Exception);
    // The refusal comes before anything is written, so the file is untouched after all seven
    // attempts.
    EXPECT_EQ(Get(), "[S]\r\nk=1\r\n");
}

// The memory file reads once and writes once: reads and unchanged values touch no file, and a
// file another writer replaced meanwhile is read again so that its keys survive the write.
TEST_F(IniFileTest, MemoryFileReadsOnceAndWritesOnlyWhatChanged) {
    Put("; layouts\r\n[A]\r\nw=60\r\nFieldIndex=x;\r\n");
    TMemIniFile ini(Path());
    // Changes the file behind the object's back. The reads that follow must still give 60 and
    // "x;", even after the file is deleted.
    Put("[A]\r\nw=1\r\n");
    EXPECT_EQ(ini.ReadInteger("a", "W", 0), 60) << "the file as it was read";
    ::unlink(Path().c_str());
    EXPECT_EQ(ini.ReadString("A", "FieldIndex", ""), "x;");
    Put("; layouts\r\n[A]\r\nw=60\r\nFieldIndex=x;\r\n");
    // Refresh returns true when it had to read the file again. The checks below need this, as they
    // compare against the file just put back.
    ASSERT_TRUE(ini.Refresh());

    // A save that replaces the file gives it a new inode number, so an equal st_ino before and
    // after shows that no replacement took place. Comparing the content could not show this, since
    // writing 60 over 60 leaves the same bytes.
    struct stat before {};
    ASSERT_EQ(::stat(Path().c_str(), &before), 0);
    ini.WriteInteger("A", "w", 60);
    ini.UpdateFile();
    struct stat after {};
    ASSERT_EQ(::stat(Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged value writes nothing";
    EXPECT_FALSE(ini.Refresh()) << "nothing changed on disk";

    ini.WriteInteger("A", "w", 75);
    ini.WriteString("B", "k", "v");
    EXPECT_EQ(Get(), "; layouts\r\n[A]\r\nw=60\r\nFieldIndex=x;\r\n")
        << "no write before UpdateFile";
    // This lands between the object's last read and its UpdateFile. Saving the remembered text as
    // it stands would lose [Other]; the pending changes must instead be applied to the file as it
    // is now.
    TIniFile(Path()).WriteString("Other", "kept", "1"); // another window's save
    ini.UpdateFile();
    // w is changed in place and [B] comes after [Other], because the new section is added to the
    // end of the newly read text.
    EXPECT_EQ(Get(), "; layouts\r\n[A]\r\nw=75\r\nFieldIndex=x;\r\n\r\n[Other]\r\nkept=1\r\n"
                     "\r\n[B]\r\nk=v\r\n");
    // A bad key is refused at the write itself and does not wait for UpdateFile.
    EXPECT_THROW(ini.WriteString("A", "a=b", "1"), Exception);
}

// A file of 50 MB reads and writes like a small one: the section at its end is found, and every
// other byte comes back unchanged. Its speed is measured in bench/settings.
TEST_F(IniFileTest, MemoryFileHandlesAFileOfFiftyMegabytes) {
    // 50u << 20 is 52,428,800 bytes.
    const std::string text = LargeSettingsText(50u << 20);
    Put(text);
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(kLargeSettingsSection, "FieldIndex", ""), "group_code;SCAN_MAN;");
    EXPECT_EQ(ini.ReadInteger(kLargeSettingsSection, "GROUP_CODE", 0), 150);
    EXPECT_EQ(ini.ReadInteger("frm_Old7.dtvw1.DataViewGrid.", "send_money", 0), 47);
    // 151 has as many digits as 150, so the file keeps its length and the unchanged bytes keep
    // their offsets, which the two comparisons below need.
    ini.WriteInteger(kLargeSettingsSection, "group_code", 151);
    ini.UpdateFile();
    const std::string written = Get();
    ASSERT_EQ(written.size(), text.size());
    // The last 40 bytes are left out because the changed value lies there; the read on the next
    // line covers it. Comparing the result of compare with 0 also keeps a failure from printing
    // two texts of 50 MB.
    EXPECT_EQ(written.compare(0, text.size() - 40, text, 0, text.size() - 40), 0);
    EXPECT_EQ(TIniFile(Path()).ReadInteger(kLargeSettingsSection, "group_code", 0), 151);
}

// Desks closing windows at the same moment: each process read the file when its window opened,
// then all save at once, a grid layout (memory file) and a form property (plain file) each. Every
// desk's sections survive every round.
TEST_F(IniFileTest, DesksSavingAtTheSameMomentKeepEverySection) {
    for (const int desks : {2, 5}) {
        SCOPED_TRACE(desks);
        ::unlink(Path().c_str());
        Put("[Shared]\r\nkept=1\r\n");
        for (int round = 0; round < 20; ++round) {
            // The pipe is a starting gate. No byte is ever sent: each child blocks in read until
            // the last write end is closed, and then all of them get end of file together.
            int start[2];
            ASSERT_EQ(::pipe(start), 0);
            std::vector<pid_t> children;
            for (int desk = 0; desk < desks; ++desk) {
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                // The child must leave through _exit. Returning would carry on with the parent's
                // loop and the remaining tests, and exit would flush buffers copied from the
                // parent. Its own copy of the write end is closed first, or its read would never
                // see end of file.
                if (pid == 0) {
                    ::close(start[1]);
                    const std::string grid = "frm_Desk" + std::to_string(desk) + ".DataViewGrid.";
                    // Opened before the gate, so what this object remembers is out of date as soon
                    // as another desk saves. UpdateFile has to merge its two keys into the others'
                    // sections.
                    TMemIniFile layout(Path()); // the window opens
                    layout.WriteInteger(grid, "round", round);
                    layout.WriteString(grid, "FieldIndex", "SCAN_MAN;PIECE;");
                    char go = 0;
                    // read returns 0 at end of file. Another result means the gate failed and
                    // gives exit code 3; an exception while saving gives 2, so the parent's status
                    // output tells the two apart.
                    const bool started = ::read(start[0], &go, 1) == 0; // all at once
                    try {
                        layout.UpdateFile();
                        TIniFile(Path()).WriteInteger("frm_Desk" + std::to_string(desk), "Height",
                                                      100 + round);
                    } catch (const Exception&) {
                        ::_exit(2);
                    }
                    ::_exit(started ? 0 : 3);
                }
                children.push_back(pid);
            }
            ::close(start[0]);
            ::usleep(20000); // every desk has read the file and waits
            ::close(start[1]);
            for (const pid_t pid : children) {
                int status = 0;
                // Waiting for each child by its pid reaps it and makes sure its saves are finished
                // before the file is checked.
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            }
            const TIniFile ini(Path());
            EXPECT_EQ(ini.ReadInteger("Shared", "kept", 0), 1);
            for (int desk = 0; desk < desks; ++desk) {
                const std::string form = "frm_Desk" + std::to_string(desk);
                // The default of -1 never equals a round, which runs from 0 to 19, so a lost
                // section cannot pass. The value also changes each round, so one left from the
                // round before, such as 4 in round 5, fails too.
                ASSERT_EQ(ini.ReadInteger(form + ".DataViewGrid.", "round", -1), round)
                    << "round " << round << ", desk " << desk << ":\n"
                    << Get();
                ASSERT_EQ(ini.ReadInteger(form, "Height", -1), 100 + round) << Get();
            }
        }
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"Velmora.ini", "Velmora.ini.lock"}));
    }
}

// A settings file that is a FIFO, a folder or a (sparse) file of 3 GB is never read: reads give
// the defaults at once, without waiting for a writer or allocating its size, a change is refused,
// and SetAsideUnfitIniFile moves it away with a note, after which saves start a new file.
TEST_F(IniFileTest, UnfitFilesAreNeverReadAndAreSetAside) {
    struct Case {
        // make creates the unfit entry at the given path, and note is the reason expected in the
        // middle of the message from SetAsideUnfitIniFile.
        const char* name;
        std::function<void(const std::string&)> make;
        const char* note;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "不是普通文件（而是管道、文件夹或设备）"},
        {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
         "不是普通文件（而是管道、文件夹或设备）"},
        {"3 GB",
         [](const std::string& p) {
             // The file starts with a valid k=1, so a reader that took in even its beginning would
             // return 1 and not the default.
             std::FILE* f = std::fopen(p.c_str(), "wb");
             ASSERT_NE(f, nullptr);
             std::fputs("[S]\r\nk=1\r\n", f);
             std::fclose(f);
             // truncate extends the file to 3 × 2^30 = 3,221,225,472 bytes with a hole that takes
             // up almost no disk space. off_t{3} makes the shift happen in the wide type; in a
             // 32-bit int it would overflow.
             ASSERT_EQ(::truncate(p.c_str(), off_t{3} << 30), 0) << std::strerror(errno);
         },
         "有 3.0 GB，超过设置文件 128 MB 的上限"},
    };
    ::alarm(60); // a read that waits on the FIFO ends the test rather than hanging it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT that fails inside make returns from the lambda alone, and the loop body still
        // runs.
        c.make(Path());
        const TIniFile ini(Path());
        EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
        EXPECT_TRUE(ini.ReadSections().empty());
        TMemIniFile layout(Path());
        EXPECT_EQ(layout.ReadInteger("S", "k", 7), 7);
        // The memory file accepts the change, since nothing touches the disk yet; the refusal
        // comes from UpdateFile.
        layout.WriteInteger("S", "k", 2);
        EXPECT_THROW(layout.UpdateFile(), Exception);
        EXPECT_THROW(TIniFile(Path()).WriteString("S", "k", "2"), Exception);

        const std::string note = SetAsideUnfitIniFile(Path());
        EXPECT_EQ(note,
                  "窗口按设计的布局打开：设置文件 " + Path() + " " + c.note + "，已改名为 " +
                      Path() +
                      ".unusable 放在一旁（不需要时可删除），关闭窗口时布局存入新的设置文件。");
        // An empty text means that nothing was moved. The path is free after the first call, so
        // the write below can create a regular file there.
        EXPECT_EQ(SetAsideUnfitIniFile(Path()), "") << "nothing left to set aside";
        TIniFile(Path()).WriteString("S", "k", "2");
        EXPECT_EQ(Get(), "[S]\r\nk=2\r\n");
        ::unlink(Path().c_str());
        const std::string aside = Path("Velmora.ini.unusable");
        // unlink fails on a folder, which then needs rmdir. The name must be free again before the
        // next case, or that file would be set aside under a numbered name and its expected note
        // would not match.
        if (::unlink(aside.c_str()) != 0) {
            ::rmdir(aside.c_str());
        }
    }
    ::alarm(0);
    // A name already taken by an earlier one gets a number.
    ASSERT_EQ(::mkfifo(Path("Velmora.ini.unusable").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    // The plain .unusable name is held by the FIFO made above, so numbering begins at 2 and the
    // earlier file is not overwritten.
    EXPECT_NE(SetAsideUnfitIniFile(Path()).find("Velmora.ini.unusable-2 放在一旁"),
              std::string::npos);
    EXPECT_EQ(SetAsideUnfitIniFile(Path("absent.ini")), "");
    Put("[S]\r\nk=1\r\n");
    EXPECT_EQ(SetAsideUnfitIniFile(Path()), "") << "a fit file stays";
}

// The settings folder: beside the program when a file can be made there, else the user's; a file
// standing where the folder should be counts as unwritable, for root too.
TEST_F(IniFileTest, SettingsFolderFallsBackWhenNoFileCanBeMadeBesideTheProgram) {
    ASSERT_EQ(::mkdir(Path("user").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("beside").c_str(), 0700), 0);
    // A regular file stands where a folder is expected. Making a file below it fails because of
    // its type, while permission bits would not stop root.
    Put("x", "blocked");
    EXPECT_EQ(ChooseSettingsFolder(Path("beside"), Path("user")), Path("beside"));
    EXPECT_EQ(ChooseSettingsFolder(Path("blocked"), Path("user")), Path("user"));
    // With neither folder usable the result is an empty text, which the caller has to tell apart
    // from a path.
    EXPECT_EQ(ChooseSettingsFolder(Path("missing"), Path("blocked")), "");
    EXPECT_EQ(Entries(Path("beside")).size(), 0u) << "the probe leaves nothing behind";
}

} // namespace
