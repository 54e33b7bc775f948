#pragma once
// Waiting on Qt in widget tests: a form shown and active, the queued work run.
#include "platform/ui/Forms.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Shows the form and waits until its window is active.
inline void ShowAndActivate(TForm* form) {
    form->Show();
    QWidget* window = form->Widget()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Lets queued work run, deferred deletes too, for as many rounds as one deletion may cause.
inline void Pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
