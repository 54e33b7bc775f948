#include "desk/DeskApplication.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

namespace {

// One log line per box or error, whatever line breaks the text holds.
std::string oneLine(std::string text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace

TDeskApplication::TDeskApplication(bool batch, std::FILE* log) : batch_(batch), log_(log) {
    Title = "Velmora";
}

int TDeskApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    if ((flags & 0xF0) == MB_ICONERROR) {
        ++errorCount_;
    } else if ((flags & 0xF0) == MB_ICONWARNING) {
        ++warningCount_;
    }
    if (!batch_) {
        return TApplication::MessageBox(text, caption, flags);
    }
    WriteLine("[" + gbk::toUtf8(caption) + "] " + gbk::toUtf8(text));
    return MessageBoxDefaultButton(flags);
}

void TDeskApplication::HandleException(const std::exception& error) {
    if (dynamic_cast<const EAbort*>(&error)) {
        return;
    }
    if (!batch_) {
        TApplication::HandleException(error); // its box, with the error icon, counts
        return;
    }
    ++errorCount_;
    WriteLine("error: " + gbk::toUtf8(error.what()));
}

void TDeskApplication::RunModal(TForm* form) {
    if (!batch_) {
        TApplication::RunModal(form);
        return;
    }
    WriteLine("[" + gbk::toUtf8(form->Caption()) + "] closed with Cancel: no one answers a dialog" +
              " in batch mode");
    form->SetModalResult(mrCancel);
    form->CloseModal();
}

void TDeskApplication::Note(const std::string& utf8) {
    if (batch_) {
        WriteLine(utf8);
    }
}

void TDeskApplication::WriteLine(const std::string& utf8) {
    const std::string line = oneLine(utf8) + "\n";
    std::fwrite(line.data(), 1, line.size(), log_);
    std::fflush(log_);
}
