#pragma once
// Batch mode: the actions of the command line run in order on the active module window, as a
// user would do them. The first action that cannot be done is reported as an error and ends the
// run; so does an action during which the module showed an error or a warning box.
#include "desk/DeskOptions.h"
#include "desk/GridCsv.h"
#include "desk/RowCommands.h"
#include "platform/text/ModuleText.h"

#include <functional>
#include <string>
#include <vector>

class TComponent;
class TControl;
class TDBGridEh;
class TDeskApplication;
class TDeskMainForm;
class TForm;

class TBatchRunner {
public:
    // open: what --open does (exec with the name).
    TBatchRunner(TDeskApplication& app, TDeskMainForm& main,
                 std::function<void(const TModuleText& execName)> open);

    // How --export heads a CSV file: by the columns' titles (the default) or field names.
    void SetCsvHeader(TCsvHeader header) { csvHeader_ = header; }

    // False when an action failed (and was reported); the actions after it did not run.
    bool Run(const std::vector<TDeskAction>& actions);
    // Closes the module windows without their questions; unsaved changes of a window are
    // reported as an error, as the run ends without saving them.
    void Finish();

private:
    void RunAction(const TDeskAction& action);
    TForm* ActiveWindow() const;
    TControl* RequireControl(TForm* window, const std::string& name) const;
    // The main window's grid of the window; an Exception when it has none.
    TDBGridEh* GridOf(TForm* window) const;
    // An Exception when the command was not done; its note, if any, goes to the log.
    void Require(const desk::TCommandOutcome& outcome, const char* action) const;
    // An Exception when a user could not reach the control (hidden or disabled, or a parent is).
    void RequireUsable(TControl* control, const std::string& name, const char* action) const;
    void SetText(TForm* window, const TDeskAction& action);
    void Export(TForm* window, const std::string& path);
    void Screenshot(const std::string& path);
    // --close and its kinds that answer the question about unsaved changes. An Exception when
    // the window stays open without having said why (the question answered 取消).
    void Close(TForm* window, TDeskAction::Kind kind);

    TDeskApplication& app_;
    TDeskMainForm& main_;
    std::function<void(const TModuleText&)> open_;
    TCsvHeader csvHeader_ = TCsvHeader::Titles;
};

// The component of that name (UTF-8, as the command line gives it) among everything the owner
// owns, depth first (controls of frames are owned by their frames); ASCII case ignored. nullptr.
TComponent* FindOwnedComponent(const TComponent* owner, const std::string& name);

// The count of pending changes over the client datasets the owner owns, depth first.
int PendingChanges(const TComponent* owner);
