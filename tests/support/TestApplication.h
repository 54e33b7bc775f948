#pragma once
// An application object that shows nothing: it records every message box, error and modal form,
// and answers boxes and modal forms from queues (or with the default button, or cancel). Tests
// use it in place of the interactive one.
#include "platform/ui/Forms.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct TMessageBoxRecord {
    std::string Text;
    std::string Caption;
    int Flags = 0;
    int Answer = 0;
};

struct TModalRecord {
    std::string FormName;
    std::string Caption;
    TModalResult Result = mrNone;
};

class TTestApplication : public TApplication {
    Q_OBJECT
public:
    explicit TTestApplication(TComponent* owner = nullptr) : TApplication(owner) {}

    // The next box is answered with this button (IDOK, IDCANCEL, ...).
    void AnswerBox(int button) { boxAnswers_.push_back(button); }
    // The next modal form: action runs while it is shown (it may fill in the form or click its
    // buttons); the form then ends with the ModalResult the action set, or else with result.
    void AnswerModal(TModalResult result, std::function<void(TForm*)> action = {});

    int MessageBox(const std::string& text, const std::string& caption, int flags) override;
    // Records the message (EAbort stays silent); OnException still runs when set.
    void HandleException(const std::exception& error) override;
    void RunModal(TForm* form) override;

    std::vector<TMessageBoxRecord> Boxes;
    std::vector<std::string> Errors;
    std::vector<TModalRecord> Modals;
    void ClearRecords();
    int PendingBoxAnswers() const { return static_cast<int>(boxAnswers_.size()); }
    int PendingModalAnswers() const { return static_cast<int>(modalAnswers_.size()); }

private:
    struct ModalAnswer {
        TModalResult result;
        std::function<void(TForm*)> action;
    };
    std::deque<int> boxAnswers_;
    std::deque<ModalAnswer> modalAnswers_;
};
