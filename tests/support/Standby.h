#pragma once
// What the tests on a hot standby share.
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"

#include <chrono>
#include <memory>
#include <thread>

// The standby, once it has replayed the dialect the primary's first connection installed.
inline std::shared_ptr<db::Database> OpenStandby(const char* url) {
    for (int i = 0;; ++i) {
        try {
            return db::OpenDatabase(url);
        } catch (const Exception&) {
            if (i == 100) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}
