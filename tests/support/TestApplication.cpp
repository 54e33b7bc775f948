#include "tests/support/TestApplication.h"

#include "platform/rtl/Exception.h"

void TTestApplication::AnswerModal(TModalResult result, std::function<void(TForm*)> action) {
    modalAnswers_.push_back({result, std::move(action)});
}

int TTestApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    int answer = MessageBoxDefaultButton(flags);
    if (!boxAnswers_.empty()) {
        answer = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    Boxes.push_back({text, caption, flags, answer});
    return answer;
}

void TTestApplication::HandleException(const std::exception& error) {
    if (dynamic_cast<const EAbort*>(&error)) {
        return;
    }
    Errors.push_back(error.what());
    if (OnException) {
        OnException(this, error);
    }
}

void TTestApplication::RunModal(TForm* form) {
    QPointer<TForm> guard(form);
    // Each answer is one attempt to end the form; a form that refuses (its OnClose keeps it)
    // takes the next answer, and cancel when there is none.
    for (;;) {
        ModalAnswer answer{mrCancel, {}};
        const bool queued = !modalAnswers_.empty();
        if (queued) {
            answer = std::move(modalAnswers_.front());
            modalAnswers_.pop_front();
        }
        if (answer.action) {
            answer.action(form);
        }
        if (!guard) {
            return;
        }
        if (form->ModalResult() == mrNone) {
            form->SetModalResult(answer.result);
        }
        const TModalResult result = form->ModalResult();
        const bool ended = form->CloseModal();
        Modals.push_back({form->Name(), form->Caption(), ended ? result : mrNone});
        if (ended) {
            return;
        }
        if (!queued) {
            form->SetModalResult(mrCancel); // nobody left to answer: give up on the form
            return;
        }
    }
}

void TTestApplication::ClearRecords() {
    Boxes.clear();
    Errors.clear();
    Modals.clear();
}
