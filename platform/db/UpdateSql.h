#pragma once
// The INSERT, UPDATE and DELETE statements of a change log, with parameters: values never go
// into the SQL text. Updates and deletes match the row on the original values of every packet
// field that is a column of the table, so a row changed or deleted by someone else matches
// nothing and is reported as a conflict.
#include "platform/data/Connection.h"
#include <optional>
#include <string>
#include <vector>

namespace db {

enum class PlaceholderStyle {
    Question, // ?  (SQLite)
    Dollar,   // $1, $2 ... (PostgreSQL)
};

struct TableInfo {
    std::string Name;                    // as the command text names it
    std::vector<TFieldDef> Columns;      // declared columns
    std::vector<std::string> KeyColumns; // primary key, else the first unique index; may be empty
};

// A statement and the values of its placeholders in order. A parameter is NULL, a GBK string, an
// integer or a double; dates are passed as their stored text 'YYYY-MM-DD HH:MM:SS'.
struct BoundSql {
    std::string Text;
    std::vector<TValue> Params;
};

class UpdateSqlBuilder {
public:
    // Fields of the packet that are not columns of the table (computed columns) are left out.
    // Raises an Exception when the table has no column among the fields or a name is not a plain
    // SQL name.
    UpdateSqlBuilder(TableInfo table, const std::vector<TFieldDef>& fields, PlaceholderStyle style);

    // The statement for one change; nullopt for a modification that changes no column of the
    // table. Empty strings are written and matched as NULL, as Oracle stores them: an empty or
    // null original of a string column matches "(col IS NULL OR col = '')".
    std::optional<BoundSql> Build(const TUpdateRecord& record) const;

    // Only an update or a delete is checked: it must affect exactly one row.
    static bool NeedsOneRow(const TUpdateRecord& record) {
        return record.kind != TUpdateRecord::Kind::Insert;
    }

    // "TAB_EMPLOYEE_GROUP (GROUP_CODE=G01, OWNER_SITE=...)": the table and the key values of the
    // row (the key columns, else the first non-null values), GBK as the data holds them.
    std::string DescribeRow(const TUpdateRecord& record) const;

    // The messages every back end raises, so a user sees the same text whichever serves him.
    std::string ConflictMessage(const TUpdateRecord& record, std::int64_t rowsAffected) const;
    std::string DuplicateKeyMessage(const TUpdateRecord& record,
                                    const std::string& databaseMessage) const;
    std::string FailedMessage(const TUpdateRecord& record,
                              const std::string& databaseMessage) const;

    // A count of the rows that show the change made (after) or not made (before): an insert's row
    // by its key (else by the values it gave), a modification's by every column, a deletion's by
    // its original values. The values are literals in the text, for a plain query.
    std::string CountSql(const TUpdateRecord& record, bool after) const;

    const TableInfo& Table() const { return table_; }

private:
    struct Column {
        int field;        // index in the packet
        std::string name; // the table's spelling
        TFieldType type;  // the packet field's type
    };
    std::string Placeholder(std::size_t n) const;
    TValue Param(const Column& c, const TValue& v) const;
    void AppendMatch(std::string& sql, std::vector<TValue>& params, const Column& c,
                     const TValue& original) const;

    TableInfo table_;
    std::vector<Column> columns_;
    std::vector<int> keyFields_; // indexes into columns_
    PlaceholderStyle style_;
};

// A parameter as the statement log shows it: NULL, a number, or a quoted string.
std::string ParamText(const TValue& v);

} // namespace db
