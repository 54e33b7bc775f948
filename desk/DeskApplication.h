#pragma once
// The desk's application object: the error display and the message boxes of the desk and the
// module. In batch mode nobody is there to answer: every box is written to standard error as one
// line "[CAPTION] TEXT" and answered with its default button, every error as "error: TEXT", and a
// modal dialog is closed with Cancel at once. A database error is shown by what the dispatcher can
// do about it, in Chinese; the database's own words and the statement are its details.
#include "platform/db/DatabaseError.h"
#include "platform/text/ModuleText.h"
#include "platform/ui/Forms.h"

#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <string>

// A database error the desk has already put in its own words (a failed save): the text shown is
// Summary, while the kind, the database's text, the code and the statement stay for the details.
// Its message is both, so whoever reads only what() still learns everything.
class TDeskDatabaseError : public db::DatabaseError {
public:
    // The database's text and the statement stay the error's own; the message reads the summary
    // first.
    TDeskDatabaseError(TModuleText summary, const db::DatabaseError& error)
        : db::DatabaseError(error), summary_(std::move(summary)) {
        Message = summary_.Gbk() + "\n" + error.Message;
    }

    const TModuleText& Summary() const { return summary_; }

private:
    TModuleText summary_;
};

namespace desk {

// The short Chinese text of a database error (UTF-8): what happened and what to do. A kind this
// desk does not know yet gets a general one.
std::string DatabaseErrorSummary(db::DatabaseErrorKind kind);
// What the database said, as the module's text it is: GBK, the server's words inside the
// module's wording where a back end adds some.
TModuleText ServerText(const db::DatabaseError& error);
// The text a box shows for an error (UTF-8): the summary of a database error, the message of any
// other.
std::string ErrorText(const std::exception& error);
// The details of a database error (UTF-8): the database's text, its code and the statement.
std::string DatabaseErrorDetails(const db::DatabaseError& error);
// The one line of the batch log for an error (UTF-8, without the "error: " mark): for a database
// error the summary and the database's text, never the statement, which only makes it long.
std::string ErrorLogLine(const std::exception& error);
// The box of a database error: warning icon, the summary, the details behind their button.
std::unique_ptr<QMessageBox> DatabaseErrorBox(const db::DatabaseError& error,
                                              const std::string& captionUtf8,
                                              QWidget* parent = nullptr);

// Qt's own words (the file, print and preview dialogs, the buttons of boxes) in the language of
// the system, Chinese when it has none or Qt has no catalogue for it; false when no catalogue
// was found (package qt6-translations-l10n), and only the box buttons are Chinese.
bool InstallQtTranslations();

} // namespace desk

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
    // Batch mode: the next box that offers this button (IDSAVE, ...) is answered with it instead
    // of its default; the log line says so. 0 takes back an answer no box has used.
    void AnswerNextBox(int button) { nextAnswer_ = button; }

private:
    void WriteLine(const std::string& utf8);

    bool batch_;
    std::FILE* log_;
    int errorCount_ = 0;
    int warningCount_ = 0;
    int nextAnswer_ = 0;
};
