#include "platform/db/OdbcStatement.h"
#include "platform/db/DateText.h"
#include <algorithm>

namespace db::odbc {

bool Bindings::Bind(SQLHSTMT stmt, const std::vector<TValue>& values) {
    texts_.assign(values.size(), {});
    numbers_.assign(values.size(), 0);
    lengths_.assign(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        if (const auto* s = std::get_if<std::string>(&values[i])) {
            // The GBK bytes as they are: the ANSI interface never converts them.
            texts_[i] = *s;
            lengths_[i] = static_cast<SQLLEN>(s->size());
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  std::max<SQLULEN>(s->size(), 1), 0, texts_[i].data(), lengths_[i],
                                  &lengths_[i]);
        } else if (const auto* v = std::get_if<std::int64_t>(&values[i])) {
            numbers_[i] = *v;
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &numbers_[i], 0, nullptr);
        } else if (const auto* d = std::get_if<double>(&values[i])) {
            // As the shortest text that reads back as the same double, as the PostgreSQL back
            // end sends it: a driver that writes 17 digits makes 999999.9999 a different
            // numeric(10,4), and the change log's check of a saved price a false conflict.
            texts_[i] = FloatToText(*d);
            lengths_[i] = static_cast<SQLLEN>(texts_[i].size());
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DOUBLE, 0, 0,
                                  texts_[i].data(), lengths_[i], &lengths_[i]);
        } else {
            lengths_[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                                  0, &lengths_[i]);
        }
        if (!Succeeded(rc)) {
            return false;
        }
    }
    return true;
}

} // namespace db::odbc
