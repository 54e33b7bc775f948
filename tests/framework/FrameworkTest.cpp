/*
 * Builds a fresh application, screen, main window and settings manager for each widget test and
 * takes them down again, with helpers for fields and raw files. The global Application must be
 * null before and after, so one left behind by a test is noticed.
 */
#include "FrameworkTest.h"

#include "platform/text/Gbk.h"
#include "platform/ui/PropStorageEh.h"
#include "platform/ui/WinApi.h"
#include "shell/Library.h"

#include <QTest>
#include <fstream>
#include <iterator>
#include <sstream>

void FrameworkTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(Application, nullptr);
    app = std::make_unique<TTestApplication>();
    screen = std::make_unique<TScreen>();
    main = Create<TTestMainForm>(app.get());
    main->SetBounds(0, 0, 900, 700);
    app->SetMainForm(main);
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    // Created without an owner, so TearDown deletes it by hand, after the forms are gone.
    IniStorageManager = new TIniPropStorageManEh(nullptr);
    IniStorageManager->IniFileName = SettingsFile();
}

void FrameworkTest::TearDown() {
    ResetSynthesisedModifiers();
    screen.reset();
    app.reset(); // frees the forms it owns, newest first
    Pump();
    delete IniStorageManager;
    IniStorageManager = nullptr;
    ASSERT_EQ(Application, nullptr);
}

std::string FrameworkTest::SettingsFile() const {
    return gbk::fromQString(dir.filePath("Velmora.ini"));
}

TFieldDef TextField(const std::string& name, int size) {
    return TFieldDef{name, TFieldType::ftString, size};
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(gbk::toUtf8(path), std::ios::binary);
    std::ostringstream out;
    // A missing or empty file inserts nothing and merely sets the stream's fail bit, so the result
    // is "".
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(gbk::toUtf8(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}
