#pragma once
// The application object: the message boxes, the error display and the modal loop, and the global
// Application that the module takes over from its host.
#include "platform/ui/Forms.h"

#include <QPointer>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// The application object in use. A module swaps in its host's, so this is a plain global of the
// one shared platform library. Set by the first TApplication made.
extern TApplication* Application;

// Message box flags and answers, with the values of Windows.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
// Not of Windows: 保存, 放弃 and 取消, for a question about unsaved changes. Answers IDSAVE,
// IDDISCARD or IDCANCEL.
constexpr int MB_SAVEDISCARDCANCEL = 0x7;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONSTOP = MB_ICONERROR;
constexpr int MB_ICONHAND = MB_ICONERROR;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDSAVE = 12;
constexpr int IDDISCARD = 13;

// The buttons a box with these flags shows, in order, and the one it answers by default.
std::vector<int> MessageBoxButtons(int flags);
int MessageBoxDefaultButton(int flags);

class TApplication : public TComponent {
    Q_OBJECT
public:
    explicit TApplication(TComponent* owner = nullptr);
    ~TApplication() override;

    TForm* MainForm() const { return mainForm_.data(); }
    void SetMainForm(TForm* form) { mainForm_ = form; }
    std::string Title;
    // The executable's full path (GBK).
    std::string ExeName() const;

    // Shows a box (text and caption GBK) and returns the button pressed (IDOK, IDCANCEL, ...).
    virtual int MessageBox(const std::string& text, const std::string& caption, int flags);
    // The error display: OnException when set, otherwise a box with the error's message.
    // EAbort is silent.
    virtual void HandleException(const std::exception& error);
    virtual void ShowException(const std::exception& error);
    // The modal loop of ShowModal: returns once the form's ModalResult is set and accepted.
    virtual void RunModal(TForm* form);
    void ProcessMessages();

    // Creates a form owned by the application; the first one becomes the main form.
    template <class T> void CreateForm(T*& reference) {
        reference = Create<T>(this);
        if (!mainForm_) {
            mainForm_ = reference;
        }
    }

    std::function<void(TObject* Sender, const std::exception& error)> OnException;

private:
    QPointer<TForm> mainForm_;
};
