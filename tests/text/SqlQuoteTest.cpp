#include "platform/text/SqlQuote.h"

#include <gtest/gtest.h>

TEST(SqlQuote, QuotesAreDoubled) {
    EXPECT_EQ(QuotedSql("a'b''c"), "'a''b''''c'");
    EXPECT_EQ(QuotedSql(""), "''");
    EXPECT_EQ(QuotedSql("擻"), "'擻'"); // a GBK trail byte 0x5C is no escape
}
