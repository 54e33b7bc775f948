#pragma once
// The GBK text of a widget, as the program set it.
#include "platform/text/Gbk.h"

#include <QString>
#include <string>

// A GBK text as the program set it, kept so that reading it back gives the same bytes as long as
// the user has not changed what the widget shows (a cut character shows as U+FFFD).
class TGbkText {
public:
    QString Set(const std::string& bytes) {
        bytes_ = bytes;
        shown_ = gbk::toQString(bytes);
        return shown_;
    }
    std::string Get(const QString& current) const {
        return current == shown_ ? bytes_ : gbk::fromQString(current);
    }

private:
    std::string bytes_;
    QString shown_;
};
