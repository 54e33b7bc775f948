#pragma once
// The desk's application object: the error display and the message boxes of the desk and the
// module. In batch mode nobody is there to answer: every box is written to standard error as one
// line "[CAPTION] TEXT" and answered with its default button, every error as "error: TEXT", and a
// modal dialog is closed with Cancel at once.
#include "platform/ui/Forms.h"

#include <cstdio>
#include <string>

class TDeskApplication : public TApplication {
    Q_OBJECT
public:
    explicit TDeskApplication(bool batch, std::FILE* log = stderr);

    bool Batch() const { return batch_; }

    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void HandleException(const std::exception& error) override;
    void RunModal(TForm* form) override;

    // Errors shown so far: the error display, and boxes with the error icon (the module's failure
    // boxes). A batch run with any of them ends with a non-zero status.
    int ErrorCount() const { return errorCount_; }
    // Boxes with the warning icon so far: the module's checks that refused an action (a period
    // too long, a row check). A batch run with one but no error ends with its own status.
    int WarningCount() const { return warningCount_; }
    // A line of the batch log (UTF-8); nothing in the GUI.
    void Note(const std::string& utf8);

private:
    void WriteLine(const std::string& utf8);

    bool batch_;
    std::FILE* log_;
    int errorCount_ = 0;
    int warningCount_ = 0;
};
