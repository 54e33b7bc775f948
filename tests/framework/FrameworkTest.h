#pragma once
// Widget tests of the framework run on Qt's offscreen platform under a recording application
// object and the shell tests' host main window, which publishes its datasets, a ResetSearch and
// a status bar note, as the module's windows expect of their host.
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "tests/shell/TestHost.h"
#include "tests/support/TestApplication.h"
#include "tests/support/Widgets.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file, in a directory of the test's own.
    std::string SettingsFile() const;

    std::unique_ptr<TTestApplication> app;
    std::unique_ptr<TScreen> screen;
    TTestMainForm* main = nullptr;
    QTemporaryDir dir;
};

// A string field of that size.
TFieldDef TextField(const std::string& name, int size = 40);
// Reads a file's bytes; "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
