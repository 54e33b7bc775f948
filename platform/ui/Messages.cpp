/*
 * Hands a message straight to a control's Dispatch, or wraps it in a Qt event for another object,
 * and returns the Result left in the local TMessage.
 */
#include "platform/ui/Messages.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Controls.h"

#include <QCoreApplication>

std::intptr_t SendMessage(QObject* target, unsigned msg, std::intptr_t wParam,
                          std::intptr_t lParam) {
    if (!target) {
        throw Exception(gbk::fromUtf8("发送消息时没有目标窗口。请把这条信息告诉管理员。"));
    }
    TMessage m{msg, wParam, lParam, 0};
    if (auto* control = dynamic_cast<TControl*>(target)) {
        control->Dispatch(m);
        return m.Result;
    }
    if (msg >= static_cast<unsigned>(QEvent::User) &&
        msg <= static_cast<unsigned>(QEvent::MaxUser)) {
        // The event only refers to m, so it has to be sent synchronously; a posted one would
        // outlive it.
        TMessageEvent event(m);
        QCoreApplication::sendEvent(target, &event);
    }
    return m.Result;
}
