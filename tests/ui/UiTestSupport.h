#pragma once
// Widget tests run on Qt's offscreen platform with a recording application object and an MDI main
// form that is shown and active.
#include "platform/ui/Forms.h"
#include "tests/support/TestApplication.h"
#include "tests/support/Widgets.h"

#include <gtest/gtest.h>
#include <memory>

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An MDI child of the main form, not shown yet.
    TForm* NewChild(const char* name);

    std::unique_ptr<TTestApplication> app;
    std::unique_ptr<TScreen> screen;
    TForm* main = nullptr;
};
