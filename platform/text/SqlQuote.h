#pragma once
// SQL string literals: every text that goes into a statement as a value goes through here.
#include <string>

// The text as an SQL string literal: in single quotes, each quote inside doubled. The bytes are
// taken as they are, so GBK text stays whole (no GBK trail byte is a quote).
std::string QuotedSql(const std::string& Text);
