#pragma once
// Widget tests of the framework run on Qt's offscreen platform under a recording application
// object and a host main window that publishes its datasets and a ResetSearch, as the module's
// windows expect of their host.
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestApplication.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class THostMainForm : public TForm {
    Q_OBJECT
    Q_PROPERTY(qint64 GlobalCdsAddr READ GlobalCdsAddr)
public:
    explicit THostMainForm(TComponent* owner);

    TClientDataSet* AddDataSet(const std::string& name, TDataPacket packet);
    Q_INVOKABLE void ResetSearch(QObject* grid) { (void)grid; }
    Q_INVOKABLE void ShowModuleNote(const QString& text) { Notes.push_back(text); }

    TList DataSets;
    std::vector<QString> Notes; // for the status bar

private:
    qint64 GlobalCdsAddr() const { return reinterpret_cast<qint64>(&DataSets); }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the form and waits until its window is active.
    void ShowAndActivate(TForm* form);
    // Lets queued work (deferred deletes) run.
    void Pump();
    // The settings file, in a directory of the test's own.
    std::string SettingsFile() const;

    std::unique_ptr<TTestApplication> app;
    std::unique_ptr<TScreen> screen;
    THostMainForm* main = nullptr;
    QTemporaryDir dir;
};

// A string field of that size.
TFieldDef TextField(const std::string& name, int size = 40);
// Reads a file's bytes; "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
