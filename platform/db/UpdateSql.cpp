/*
 * Turns a change record into one parameterised statement and builds the texts shown when saving
 * goes wrong. The constructor pairs packet fields with table columns once; the other methods walk
 * that list, so its order decides the order of columns, conditions and parameters. Build passes
 * values through Param and, for updates and deletes, through AppendMatch, which keep text and
 * parameters in step. CountSql follows the same null and matching rules but writes literals
 * through ParamText. DescribeRow names the row in the three user messages.
 */
#include "platform/db/UpdateSql.h"
#include "platform/data/Value.h"
#include "platform/db/DateText.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/text/SqlQuote.h"
#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Gives the bare text of a value, without quotes. A null would come out as an empty text, the same
// as an empty string, so callers test for null first.
std::string ValueText(const TValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return FloatToText(*d);
    }
    return {};
}

bool IsEmptyOrNull(const TValue& v) {
    const auto* s = std::get_if<std::string>(&v);
    return IsNullValue(v) || (s && s->empty());
}

} // namespace

// CountSql pastes this text into a query, so it has to stay a valid SQL literal and not just a
// readable one: the integer 5 gives 5, a string goes through QuotedSql, a null gives the bare word
// NULL.
std::string ParamText(const TValue& v) {
    if (IsNullValue(v)) {
        return "NULL";
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        return QuotedSql(*s);
    }
    return ValueText(v);
}

UpdateSqlBuilder::UpdateSqlBuilder(TableInfo table, const std::vector<TFieldDef>& fields,
                                   PlaceholderStyle style)
    : table_(std::move(table)), style_(style) {
    // Table and column names are joined into the statements unquoted and cannot be parameters, so
    // a name that is not plain is refused before any SQL is built.
    if (!IsPlainSqlName(table_.Name)) {
        throw Exception(gbk::fromUtf8("无法保存修改：“") + table_.Name +
                        gbk::fromUtf8("”不是简单的表名。请把这条信息告诉管理员。"));
    }
    // The outer loop runs over the packet, so columns_ follows the packet's field order, not the
    // table's. A field that matches no declared column falls through the inner loop and is left
    // out.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (const TFieldDef& column : table_.Columns) {
            if (!EqualsNoCase(column.Name, fields[i].Name)) {
                continue;
            }
            const bool mapped = std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) {
                return EqualsNoCase(c.name, column.Name);
            });
            if (mapped) {
                break; // "select t.*, t.X": the first field of the name is the column
            }
            if (!IsPlainSqlName(column.Name)) {
                throw Exception(gbk::fromUtf8("无法保存修改：表 ") + table_.Name +
                                gbk::fromUtf8(" 的列“") + column.Name +
                                gbk::fromUtf8("”不是简单的列名。请把这条信息告诉管理员。"));
            }
            // Two kinds of index meet here: Column::field is a position in the packet's rows,
            // while keyFields_ below holds positions in columns_. With fields (TOTAL, CODE) and
            // only CODE in the table, CODE has field 1 but position 0.
            columns_.push_back({static_cast<int>(i), column.Name, fields[i].DataType});
            break;
        }
    }
    if (columns_.empty()) {
        throw Exception(gbk::fromUtf8("无法保存修改：数据集中没有一个字段是表 ") + table_.Name +
                        gbk::fromUtf8(" 的列。请把这条信息告诉管理员。"));
    }
    for (const std::string& key : table_.KeyColumns) {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (EqualsNoCase(columns_[c].name, key)) {
                keyFields_.push_back(static_cast<int>(c));
            }
        }
    }
    // With key (A, B) and only A in the packet, one of two is found and the list is emptied.
    // DescribeRow and CountSql then take their paths for a table without a key.
    if (keyFields_.size() != table_.KeyColumns.size()) {
        keyFields_.clear(); // a partial key tells no row apart
    }
}

std::string UpdateSqlBuilder::Placeholder(std::size_t n) const {
    return style_ == PlaceholderStyle::Question ? std::string("?") : "$" + std::to_string(n);
}

// Brings a value to the form in which it is bound, for writing and matching alike, so that an
// original compares equal to what an earlier save stored. Numeric dates become date text, and a
// number in a string column becomes its text, 7 giving "7"; a date that is already a string passes
// unchanged.
TValue UpdateSqlBuilder::Param(const Column& c, const TValue& v) const {
    if (IsEmptyOrNull(v)) {
        return TValue{}; // Oracle stores an empty string as NULL
    }
    if (c.type == TFieldType::ftDateTime) {
        if (const auto* d = std::get_if<double>(&v)) {
            return FormatDateText(*d);
        }
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            return FormatDateText(static_cast<double>(*i));
        }
    }
    if (c.type == TFieldType::ftString && !std::holds_alternative<std::string>(v)) {
        return ValueText(v);
    }
    return v;
}

// Adds one condition for a column's original value. A null needs IS NULL, since "col = NULL" is
// not true for any row in SQL, and it adds no parameter.
void UpdateSqlBuilder::AppendMatch(std::string& sql, std::vector<TValue>& params, const Column& c,
                                   const TValue& original) const {
    TValue p = Param(c, original);
    if (IsNullValue(p)) {
        // A row stored before empty strings became NULL may still hold ''.
        if (c.type == TFieldType::ftString) {
            sql += "(" + c.name + " IS NULL OR " + c.name + " = '')";
        } else {
            sql += c.name + " IS NULL";
        }
        return;
    }
    // The push comes first because placeholders count from 1: with two parameters present, this
    // one becomes the third and its marker is $3. With "?" markers only the order ties a value to
    // its place.
    params.push_back(std::move(p));
    sql += c.name + " = " + Placeholder(params.size());
}

std::optional<BoundSql> UpdateSqlBuilder::Build(const TUpdateRecord& record) const {
    BoundSql out;
    auto valueAt = [](const TRow& row, int i) {
        // A row shorter than the packet's field list reads as null in the missing places.
        return i < static_cast<int>(row.size()) ? row[i] : TValue{};
    };
    switch (record.kind) {
    case TUpdateRecord::Kind::Insert: {
        std::string names, marks;
        for (const Column& c : columns_) {
            TValue p = Param(c, valueAt(record.current, c.field));
            if (IsNullValue(p)) {
                continue; // the column's default applies
            }
            out.Params.push_back(std::move(p));
            names += (names.empty() ? "" : ", ") + c.name;
            marks += (marks.empty() ? "" : ", ") + Placeholder(out.Params.size());
        }
        // When no column has a value there is no list to write, and "() VALUES ()" is not accepted
        // by SQLite or PostgreSQL.
        out.Text = names.empty()
                       ? "INSERT INTO " + table_.Name + " DEFAULT VALUES"
                       : "INSERT INTO " + table_.Name + " (" + names + ") VALUES (" + marks + ")";
        return out;
    }
    case TUpdateRecord::Kind::Modify: {
        std::string set;
        for (const Column& c : columns_) {
            const TValue now = valueAt(record.current, c.field);
            // The record's own flag decides where there is one; current and original are compared
            // only for fields beyond the end of the flags.
            const bool changed = c.field < static_cast<int>(record.changed.size())
                                     ? record.changed[c.field]
                                     : now != valueAt(record.original, c.field);
            if (!changed) {
                continue;
            }
            out.Params.push_back(Param(c, now));
            set += (set.empty() ? "" : ", ") + c.name + " = " + Placeholder(out.Params.size());
        }
        if (set.empty()) {
            return std::nullopt;
        }
        // The text ends in an open WHERE, which the loop below completes. The constructor refuses
        // an empty columns_, so at least one condition follows and the statement cannot reach the
        // whole table.
        out.Text = "UPDATE " + table_.Name + " SET " + set + " WHERE ";
        break;
    }
    case TUpdateRecord::Kind::Delete:
        out.Text = "DELETE FROM " + table_.Name + " WHERE ";
        break;
    }
    // Parameters go on from those of SET: with two columns changed, the first non-null original is
    // $3. Columns that did not change are matched too, which is how another user's edit to them is
    // noticed.
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) {
            out.Text += " AND ";
        }
        first = false;
        AppendMatch(out.Text, out.Params, c, valueAt(record.original, c.field));
    }
    return out;
}

std::string UpdateSqlBuilder::CountSql(const TUpdateRecord& record, bool after) const {
    const bool insert = record.kind == TUpdateRecord::Kind::Insert;
    const bool modified = record.kind == TUpdateRecord::Kind::Modify;
    // Before an update the row still holds its original values, afterwards the current ones; an
    // insert has only current values to look for, and a deletion only original ones.
    const TRow& row = insert || (modified && after) ? record.current : record.original;
    std::string where;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Column& column = columns_[c];
        const TValue v = column.field < static_cast<int>(row.size()) ? row[column.field] : TValue{};
        // Compares the position in columns_, not column.field, because that is what keyFields_
        // holds.
        const bool key = std::find(keyFields_.begin(), keyFields_.end(), static_cast<int>(c)) !=
                         keyFields_.end();
        // An insert's row is told by its key; without one, by the values it gave (a column it
        // left out has its default).
        if (insert && (keyFields_.empty() ? IsNullValue(Param(column, v)) : !key)) {
            continue;
        }
        where += where.empty() ? "" : " AND ";
        const TValue p = Param(column, v);
        if (!IsNullValue(p)) {
            where += column.name + " = " + ParamText(p);
        } else if (column.type == TFieldType::ftString) {
            where += "(" + column.name + " IS NULL OR " + column.name + " = '')";
        } else {
            where += column.name + " IS NULL";
        }
    }
    return "SELECT COUNT(*) FROM " + table_.Name + (where.empty() ? "" : " WHERE " + where);
}

std::string UpdateSqlBuilder::DescribeRow(const TUpdateRecord& record) const {
    const TRow& row = record.kind == TUpdateRecord::Kind::Insert ? record.current : record.original;
    // Without a key, up to three columns that hold a value stand in for it, in packet order.
    std::vector<int> shown = keyFields_;
    if (shown.empty()) {
        for (std::size_t c = 0; c < columns_.size() && shown.size() < 3; ++c) {
            if (columns_[c].field < static_cast<int>(row.size()) &&
                !IsEmptyOrNull(row[columns_[c].field])) {
                shown.push_back(static_cast<int>(c));
            }
        }
    }
    std::string text = table_.Name + " (";
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const Column& c = columns_[shown[k]];
        const TValue v = c.field < static_cast<int>(row.size()) ? Param(c, row[c.field]) : TValue{};
        text += (k ? ", " : "") + c.name + "=" +
                (IsNullValue(v) ? std::string("NULL") : ShortenSql(ValueText(v), 60));
    }
    return text + ")";
}

// A count above one means that the original values fit several rows; otherwise, as with 0, the row
// is taken as changed or gone since it was read.
std::string UpdateSqlBuilder::ConflictMessage(const TUpdateRecord& record,
                                              std::int64_t rowsAffected) const {
    if (rowsAffected > 1) {
        return gbk::fromUtf8("记录 ") + DescribeRow(record) + gbk::fromUtf8(" 对应表中 ") +
               std::to_string(rowsAffected) +
               gbk::fromUtf8(" 条无法区分的记录，所有修改都没有保存。请给这张表建立主键或唯一索引，"
                             "或把这条信息告诉管理员。");
    }
    return gbk::fromUtf8("记录 ") + DescribeRow(record) +
           gbk::fromUtf8(
               " 在读取之后已被别人修改或删除，所有修改都没有保存。请刷新数据后重新修改。");
}

// Only the literals go through fromUtf8. The row's text is GBK already, and databaseMessage is
// appended as it comes, so the caller must pass it in GBK.
std::string UpdateSqlBuilder::DuplicateKeyMessage(const TUpdateRecord& record,
                                                  const std::string& databaseMessage) const {
    return gbk::fromUtf8("记录 ") + DescribeRow(record) +
           gbk::fromUtf8(
               " 的关键字与已有的记录相同，所有修改都没有保存。请换一个编号后重新保存。\n") +
           databaseMessage;
}

std::string UpdateSqlBuilder::FailedMessage(const TUpdateRecord& record,
                                            const std::string& databaseMessage) const {
    return gbk::fromUtf8("保存记录 ") + DescribeRow(record) +
           gbk::fromUtf8(" 失败，所有修改都没有保存。请检查数据后重试。\n") + databaseMessage;
}

} // namespace db
