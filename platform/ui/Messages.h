#pragma once
// Window messages: a message is delivered synchronously to its target's Dispatch, as a direct
// call rather than through a queue.
#include <cstdint>

struct TMessage {
    unsigned Msg = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

constexpr unsigned WM_NEXTDLGCTL = 0x0028;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_USER = 0x0400;

class QObject;

// Delivers the message to the target at once (a TControl's Dispatch) and returns its Result.
// A target that is no control receives a QEvent whose type is the message number (only numbers
// from WM_USER on are free in Qt's range of event types) and answers 0.
std::intptr_t SendMessage(QObject* target, unsigned msg, std::intptr_t wParam,
                          std::intptr_t lParam);

#include <QEvent>

// The event that carries a message to an object that is no control.
class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(TMessage& message)
        : QEvent(static_cast<QEvent::Type>(message.Msg)), message_(message) {}
    TMessage& Message() const { return message_; }

private:
    TMessage& message_;
};
