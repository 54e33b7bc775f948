#include "platform/db/Sqlite.h"
#include "platform/data/RowStore.h"
#include "platform/data/Value.h"
#include "platform/db/DateText.h"
#include "platform/db/SelectList.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqliteDialect.h"
#include "platform/db/UpdateSql.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Blanks.h"
#include "platform/text/Gbk.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <list>
#include <sqlite3.h>
#include <unordered_map>

namespace db {

namespace {

// How long a statement waits for another connection's lock before it gives up as busy.
constexpr int kBusyTimeoutMs = 5000;

// An error of the database by SQLite's extended result code: a unique index or primary key that
// refused a row is a duplicate key, a lock held by another connection past the wait is busy,
// anything else a rejected statement (a file database has no connection to lose).
DatabaseError SqliteError(std::string message, int code, std::string statement = {}) {
    if (code == SQLITE_INTERRUPT) {
        return CancelledError(message, std::to_string(code), std::move(statement));
    }
    const DatabaseErrorKind kind =
        code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
            ? DatabaseErrorKind::DuplicateKey
        : (code & 0xFF) == SQLITE_BUSY ? DatabaseErrorKind::Busy
                                       : DatabaseErrorKind::StatementRejected;
    return DatabaseError(kind, std::move(message), std::to_string(code), std::move(statement));
}

// ---------------------------------------------------------------------------------------------
// Values of a result.

// A text number ("12", " 3.5 ") as a double; nullopt when it is none.
std::optional<double> TextNumber(std::string_view s) {
    s = TrimBlanks(s);
    // std::from_chars accepts a leading minus but no plus, so "+5" would be refused without this.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "12abc" parses as 12 but stops at the "a", so it is no
    // number. A value outside the range of a double, such as "1e999", sets ec and is refused too.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

// The literals are converted to GBK because they are joined with the column name and the stored
// text, which are used as the bytes they are.
[[noreturn]] void BadValue(const std::string& column, std::string_view text, const char* what) {
    throw Exception(gbk::fromUtf8("列 ") + column + gbk::fromUtf8(" 的值“") + std::string(text) +
                    gbk::fromUtf8("”不是") + gbk::fromUtf8(what) +
                    gbk::fromUtf8("。请检查这一列中的数据。"));
}

// Where a value read goes: the next value of a packet's row, or a column of a dataset's store.
struct ToRow {
    // Each call appends, so the values of a row must arrive in column order, exactly one per
    // column, nulls included.
    TRow& row;
    void Null() { row.emplace_back(); }
    void Integer(std::int64_t v) { row.emplace_back(v); }
    void Float(double v) { row.emplace_back(v); }
    void Text(std::string_view v) { row.emplace_back(std::in_place_type<std::string>, v); }
};

// Has the same four methods as ToRow, so ReadValue serves both targets with one set of conversion
// rules. The column is fixed when the object is made, and ending the row is left to the caller.
struct ToStore {
    TRowStore& rows;
    std::size_t column;
    void Null() { rows.AppendNull(column); }
    void Integer(std::int64_t v) { rows.AppendInteger(column, v); }
    void Float(double v) { rows.AppendFloat(column, v); }
    void Text(std::string_view v) { rows.AppendText(column, v); }
};

// Gives the value of column i to out, converted to the field's type. The values are read
// through sqlite3_column_value: one lookup per value, where the column_* calls make several (the
// connection is used by one thread only, as that requires).
template <class Out>
void ReadValue(sqlite3_stmt* st, int i, TFieldType type, const std::string& column, Out&& row) {
    sqlite3_value* v = sqlite3_column_value(st, i);
    const int storage = sqlite3_value_type(v);
    // Null is settled before the field's type is looked at, so it stays null in a column of any
    // type.
    if (storage == SQLITE_NULL) {
        row.Null();
        return;
    }
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        switch (type) {
        case TFieldType::ftInteger:
            if (storage == SQLITE_INTEGER) {
                row.Integer(static_cast<std::int64_t>(sqlite3_value_int64(v)));
            } else {
                // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and
                // -2.5 becomes -3. A plain cast would cut off the fraction.
                row.Integer(static_cast<std::int64_t>(std::llround(sqlite3_value_double(v))));
            }
            return;
        case TFieldType::ftFloat:
        // A number stored in a date column is passed on as it is; only text goes through
        // ParseDateText.
        case TFieldType::ftDateTime:
            row.Float(sqlite3_value_double(v));
            return;
        case TFieldType::ftUnknown: // typed after all rows are read
            if (storage == SQLITE_INTEGER) {
                row.Integer(static_cast<std::int64_t>(sqlite3_value_int64(v)));
            } else {
                row.Float(sqlite3_value_double(v));
            }
            return;
        // Leaves the switch for the text path below, where SQLite itself writes the number as
        // text: a stored 12 becomes "12".
        case TFieldType::ftString:
            break;
        }
    }
    // The text must be fetched before its length, because this call may convert the value and
    // sqlite3_value_bytes then counts the converted form. Taking the length from there also keeps
    // any zero bytes inside the text.
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
        // Blank text in a number column counts as null, not as 0 and not as an error.
        if (TrimBlanks(text).empty()) {
            row.Null();
        } else if (const auto n = TextNumber(text)) {
            if (type == TFieldType::ftInteger) {
                // Text is rounded like a stored float: " 3.5 " gives 4 in an integer field and
                // stays 3.5 in a float field.
                row.Integer(static_cast<std::int64_t>(std::llround(*n)));
            } else {
                row.Float(*n);
            }
        } else {
            BadValue(column, text, "数字");
        }
        return;
    case TFieldType::ftDateTime:
        // Only text of length zero is null here; blanks alone go to ParseDateText like any other
        // text.
        if (text.empty()) {
            row.Null();
        } else if (const auto t = ParseDateText(text)) {
            row.Float(CivilToDateTime(*t));
        } else {
            BadValue(column, text, "YYYY-MM-DD HH:MM:SS 格式的日期");
        }
        return;
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        row.Text(text);
        return;
    }
}

// The type of a column that neither its declaration nor the statement's text tells, from the
// values read: whole numbers, numbers, else text.
void SettleUnknownColumn(TDataPacket& packet, std::size_t c) {
    // One pass notes which kinds of value occur; nulls set no flag. The values 1, 2.5 and null
    // make a float column holding 1.0, 2.5 and null, while 1 and "x" make a text column holding
    // "1" and "x".
    bool ints = false, floats = false, texts = false;
    for (const TRow& row : packet.Rows) {
        ints = ints || std::holds_alternative<std::int64_t>(row[c]);
        floats = floats || std::holds_alternative<double>(row[c]);
        texts = texts || std::holds_alternative<std::string>(row[c]);
    }
    TFieldDef& def = packet.Fields[c];
    // A column with no rows, or with nulls alone, gives no hint and becomes text.
    if (texts || (!ints && !floats)) {
        def.DataType = TFieldType::ftString;
        def.Size = kDefaultStringSize;
        for (TRow& row : packet.Rows) {
            if (const auto* i = std::get_if<std::int64_t>(&row[c])) {
                // The new text is built before the assignment replaces the value that i points
                // into. Converting every number keeps the rule that a column's non-null values all
                // have the field's type.
                row[c] = std::to_string(*i);
            } else if (const auto* d = std::get_if<double>(&row[c])) {
                row[c] = FloatToText(*d);
            }
        }
    } else if (floats) {
        def.DataType = TFieldType::ftFloat;
        for (TRow& row : packet.Rows) {
            if (const auto* i = std::get_if<std::int64_t>(&row[c])) {
                row[c] = static_cast<double>(*i);
            }
        }
    } else {
        def.DataType = TFieldType::ftInteger;
    }
}

// Virtual-machine steps between two calls of the progress handler: a few microseconds of work,
// so the wait hook is asked on time without the clock being read too often.
constexpr int kProgressSteps = 1000;

// When Release pushes the cache past this number, the statement unused for longest is finalized.
constexpr std::size_t kStatementCacheSize = 32;
// Longer texts (multi-row inserts of a load) are seldom sent twice and make large programs.
constexpr std::size_t kCachedStatementBytes = 4096;

} // namespace

// ---------------------------------------------------------------------------------------------

struct SqliteDatabase::Impl {
    sqlite3* db = nullptr;
    std::string path;

    // Prepared statements by text, most recently used first. A statement in use is taken out
    // of the cache, so a nested use of the same text prepares its own.
    std::list<std::pair<std::string, sqlite3_stmt*>> cache;
    // Points straight at the list node of each text. This relies on std::list keeping its
    // iterators valid while other nodes are added or removed.
    std::unordered_map<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator>
        cacheIndex;

    // Tables by upper-cased name; nullptr for a name the database does not have.
    std::unordered_map<std::string, std::unique_ptr<TableInfo>> tables;
    // The user stopped the current statement while it waited for a lock: its SQLITE_BUSY is a
    // cancel, not a busy database.
    bool busyCancelled = false;

    // Statements go before the connection: sqlite3_close_v2 with statements still open would only
    // mark the connection as closing and keep it alive until the last one is finalized.
    ~Impl() {
        for (auto& [sql, st] : cache) {
            sqlite3_finalize(st);
        }
        if (db) {
            sqlite3_close_v2(db);
        }
    }

    [[noreturn]] void Fail(std::string_view sql) const {
        const std::string message = sqlite3_errmsg(db);
        const int code = sqlite3_extended_errcode(db);
        DatabaseError error = (code & 0xFF) == SQLITE_BUSY && busyCancelled
                                  ? CancelledError(message, std::to_string(code), std::string(sql))
                                  : SqliteError(message, code, std::string(sql));
        if (!sql.empty()) {
            error.ShowStatement(ShortenSql(sql));
        }
        throw error;
    }

    sqlite3_stmt* Acquire(const std::string& sql) {
        if (auto it = cacheIndex.find(sql); it != cacheIndex.end()) {
            sqlite3_stmt* st = it->second->second;
            cache.erase(it->second);
            cacheIndex.erase(it);
            return st;
        }
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
            Fail(sql);
        }
        if (!st) {
            throw Exception(
                gbk::fromUtf8("语句是空的，没有可执行的内容。请把这条信息告诉管理员。"));
        }
        const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
        for (const SqlToken& t : TokenizeSql(rest)) {
            if (!t.IsSymbol(";")) {
                sqlite3_finalize(st);
                throw DatabaseError(
                    DatabaseErrorKind::StatementRejected,
                    gbk::fromUtf8("一次只能执行一条语句：请去掉语句中间的分号。\n") +
                        ShortenSql(sql),
                    {}, sql);
            }
        }
        return st;
    }

    void Release(const std::string& sql, sqlite3_stmt* st) {
        // The reset ends the statement's hold on the database and makes it ready for another run.
        // Its result is ignored, because it only repeats an error that the last step has already
        // reported.
        sqlite3_reset(st);
        // Bound texts are pointers into the caller's values, which may be gone by the next use, so
        // none may stay in a cached statement.
        sqlite3_clear_bindings(st);
        // When a nested use of the same text was given back first, the index already has an entry.
        // The second copy is dropped, as a text may be in the cache only once.
        if (sql.size() > kCachedStatementBytes || cacheIndex.count(sql)) {
            sqlite3_finalize(st);
            return;
        }
        cache.emplace_front(sql, st);
        cacheIndex[sql] = cache.begin();
        if (cache.size() > kStatementCacheSize) {
            // The index entry goes first, while the key stored in the last node still exists.
            cacheIndex.erase(cache.back().first);
            sqlite3_finalize(cache.back().second);
            cache.pop_back();
        }
    }

    void Bind(sqlite3_stmt* st, const std::vector<TValue>& params, const std::string& sql) {
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(st)) {
            throw Exception(gbk::fromUtf8("语句有 ") +
                            std::to_string(sqlite3_bind_parameter_count(st)) +
                            gbk::fromUtf8(" 个参数，却给了 ") + std::to_string(params.size()) +
                            gbk::fromUtf8(" 个值。请把这条信息告诉管理员。\n") + ShortenSql(sql));
        }
        for (std::size_t k = 0; k < params.size(); ++k) {
            const int i = static_cast<int>(k) + 1;
            const TValue& v = params[k];
            int rc;
            if (const auto* s = std::get_if<std::string>(&v)) {
                rc =
                    sqlite3_bind_text(st, i, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
            } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
                rc = sqlite3_bind_int64(st, i, *n);
            } else if (const auto* d = std::get_if<double>(&v)) {
                rc = sqlite3_bind_double(st, i, *d);
            } else {
                rc = sqlite3_bind_null(st, i);
            }
            if (rc != SQLITE_OK) {
                Fail(sql);
            }
        }
    }

    // Steps to the end; the rows changed by this statement itself (0 for DDL and queries).
    std::int64_t Run(sqlite3_stmt* st, const std::string& sql) {
        // sqlite3_changes64 keeps the count of the last statement that changed rows. After an
        // UPDATE of 3 rows, a SELECT would still report 3; the unchanged total shows that it must
        // be 0.
        const sqlite3_int64 before = sqlite3_total_changes64(db);
        int rc;
        // Rows a statement returns are stepped over and dropped, because its work is finished only
        // at SQLITE_DONE.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            Fail(sql);
        }
        return sqlite3_total_changes64(db) == before ? 0 : sqlite3_changes64(db);
    }

    // Internal statements: neither logged nor cached.
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(db);
            sqlite3_free(error);
            DatabaseError failed = SqliteError(message, sqlite3_extended_errcode(db), sql);
            throw failed.ShowStatement(sql);
        }
    }

    // The result belongs to the map and is valid only until SchemaChanged. A name that is not
    // found is remembered too, so it costs one lookup; when loading throws, nothing is stored and
    // the next call tries again.
    const TableInfo* Table(const std::string& name) {
        const std::string key = UpperAscii(name);
        if (auto it = tables.find(key); it != tables.end()) {
            return it->second.get();
        }
        std::unique_ptr<TableInfo> info = LoadTable(name);
        const TableInfo* result = info.get();
        tables.emplace(key, std::move(info));
        return result;
    }

    std::unique_ptr<TableInfo> LoadTable(const std::string& name) {
        std::string schema, table = name;
        // Split at the first dot: "main.items" is table items in schema main. Without a dot,
        // SQLite searches its schemas itself.
        if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
            schema = name.substr(0, dot);
            table = name.substr(dot + 1);
        }
        auto info = std::make_unique<TableInfo>();
        info->Name = name;
        // The pragmas' arguments: the table or index, then the schema when the name has one.
        const std::string args = schema.empty() ? "(?1)" : "(?1, ?2)";
        std::vector<std::pair<int, std::string>> pk;
        Select("SELECT name, type, pk FROM pragma_table_info" + args, table, schema,
               [&](sqlite3_stmt* st) {
                   TFieldDef def;
                   def.Name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                   const char* declared = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                   const auto t = FieldFromDeclaredType(declared ? declared : "");
                   def.DataType = t ? t->DataType : TFieldType::ftUnknown;
                   def.Size = t ? t->Size : 0;
                   if (const int k = sqlite3_column_int(st, 2)) {
                       pk.emplace_back(k, def.Name);
                   }
                   info->Columns.push_back(def);
               });
        if (info->Columns.empty()) {
            return nullptr;
        }
        // Restores the key's own order, which may differ from the column order: with columns a, b
        // and PRIMARY KEY (b, a), the pairs (2, a) and (1, b) sort to b, a.
        std::sort(pk.begin(), pk.end());
        for (auto& [k, column] : pk) {
            info->KeyColumns.push_back(column);
        }
        // Without a primary key, the columns of a unique index identify a row. If there is none
        // either, KeyColumns stays empty.
        if (info->KeyColumns.empty()) {
            std::string index;
            Select("SELECT name FROM pragma_index_list" + args +
                       " WHERE \"unique\" = 1 ORDER BY CASE origin WHEN 'pk' THEN 0 WHEN 'u' "
                       "THEN 1 ELSE 2 END, seq DESC",
                   table, schema, [&](sqlite3_stmt* st) {
                       // The query puts the preferred index first, one from a UNIQUE constraint
                       // before one made by CREATE INDEX, so only the first name is kept.
                       if (index.empty()) {
                           index = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                       }
                   });
            if (!index.empty()) {
                bool expression = false;
                Select("SELECT name FROM pragma_index_info" + args + " ORDER BY seqno", index,
                       schema, [&](sqlite3_stmt* st) {
                           const unsigned char* column = sqlite3_column_text(st, 0);
                           // An indexed expression has no column name and comes back as null.
                           if (column) {
                               info->KeyColumns.emplace_back(reinterpret_cast<const char*>(column));
                           } else {
                               expression = true;
                           }
                       });
                if (expression) {
                    // Part of a key is not unique: an index on (a, lower(b)) would leave only a,
                    // which may match several rows. So the whole index is given up.
                    info->KeyColumns.clear();
                }
            }
        }
        return info;
    }

    template <class Row>
    void Select(const std::string& sql, const std::string& a, const std::string& schema, Row row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            Fail(sql);
        }
        // Bound without a copy; both strings belong to the caller and outlive the loop. The second
        // is bound only with a schema, matching the "?2" that args then contains.
        sqlite3_bind_text(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
        if (!schema.empty()) {
            sqlite3_bind_text(st, 2, schema.data(), static_cast<int>(schema.size()), SQLITE_STATIC);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Text pointers read from st last only until the next step, so the callback must copy
            // what it keeps.
            row(st);
        }
        // Finalized before the error is raised, so the throw leaks nothing. Finalizing after a
        // failed step reports that same error, so Fail still finds it.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            Fail(sql);
        }
    }

    // A statement taken from the cache for one use and given back afterwards.
    class Statement {
    public:
        Statement(Impl& impl, const std::string& sql)
            : impl_(impl), sql_(sql), st_(impl.Acquire(sql)) {}
        // Runs on every way out of the scope, exceptions included. If Acquire throws, the object
        // was never built and there is nothing to give back.
        ~Statement() { impl_.Release(sql_, st_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        sqlite3_stmt* Get() const { return st_; }

    private:
        Impl& impl_;
        // A reference, so the text must outlive this object: Release still needs it as the cache
        // key.
        const std::string& sql_;
        sqlite3_stmt* st_;
    };

    // Every pointer handed out by Table is dangling after this. The prepared statements may stay,
    // since SQLite compiles them again by itself when the schema has changed.
    void SchemaChanged() { tables.clear(); }

    // One statement's wait: while it runs, the wait hook is asked through SQLite's progress
    // handler, and a "no" makes the handler interrupt the statement (SQLITE_INTERRUPT). While it
    // waits for another connection's lock SQLite runs no progress handler: the busy handler
    // sleeps in short steps and asks the hook as well, so a locked database shows the same
    // progress window, and its 取消 stops the wait.
    class Watch {
    public:
        Watch(SqliteDatabase& database, Impl& impl) : wait_(database), impl_(impl) {
            impl_.busyCancelled = false;
            if (wait_.Hooked()) {
                sqlite3_progress_handler(impl_.db, kProgressSteps, &Watch::Progress, &wait_);
                sqlite3_busy_handler(impl_.db, &Watch::Busy, this);
                start_ = std::chrono::steady_clock::now();
            }
        }
        ~Watch() {
            if (wait_.Hooked()) {
                sqlite3_progress_handler(impl_.db, 0, nullptr, nullptr);
                sqlite3_busy_timeout(impl_.db, kBusyTimeoutMs);
            }
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        static int Progress(void* wait) {
            return static_cast<StatementWait*>(wait)->KeepGoing() ? 0 : 1;
        }
        // Non-zero: try the lock again.
        static int Busy(void* self, int /*attempts*/) {
            auto* watch = static_cast<Watch*>(self);
            if (!watch->wait_.KeepGoing()) {
                watch->impl_.busyCancelled = true;
                return 0;
            }
            if (std::chrono::steady_clock::now() - watch->start_ >=
                std::chrono::milliseconds(kBusyTimeoutMs)) {
                return 0;
            }
            sqlite3_sleep(10);
            return 1;
        }
        StatementWait wait_;
        Impl& impl_;
        std::chrono::steady_clock::time_point start_;
    };
};

namespace {

bool ChangesSchema(const std::string& sql) {
    const std::string word = FirstKeyword(sql);
    return word == "CREATE" || word == "DROP" || word == "ALTER";
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::string& path)
    : Database("sqlite", "sqlite:" + path, PlaceholderStyle::Question,
               {"SAVEPOINT velmora_apply", "RELEASE velmora_apply", "ROLLBACK TO velmora_apply"}),
      impl_(std::make_unique<Impl>()) {
    // Nobody reads SQLite's memory statistics; keeping them takes a global lock per allocation.
    // Only possible before the library is initialised, so a later call changes nothing.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    impl_->path = path;
    const int rc =
        sqlite3_open_v2(path.c_str(), &impl_->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = impl_->db ? sqlite3_errmsg(impl_->db) : sqlite3_errstr(rc);
        throw Exception(gbk::fromUtf8("无法打开 SQLite 数据库 ") + path + gbk::fromUtf8("：") +
                        message + gbk::fromUtf8("。请检查文件的路径和读写权限。"));
    }
    sqlite3_extended_result_codes(impl_->db, 1);
    sqlite3_busy_timeout(impl_->db, kBusyTimeoutMs);
    // Reading the schema tells at once whether the file is a database at all.
    // A damaged file is an error with SQLite's code, so its reader can tell it from the others.
    if (sqlite3_exec(impl_->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        throw SqliteError(gbk::fromUtf8("无法打开 SQLite 数据库 ") + path + gbk::fromUtf8("：") +
                              sqlite3_errmsg(impl_->db) +
                              gbk::fromUtf8("。请检查它是不是本系统的数据库文件。"),
                          sqlite3_extended_errcode(impl_->db));
    }

    std::string error;
    std::string statement;
    if (RegisterVelmoraDialect(impl_->db, &error, &statement) != SQLITE_OK) {
        DatabaseError failed = SqliteError(error, sqlite3_extended_errcode(impl_->db), statement);
        if (!statement.empty()) {
            failed.ShowStatement(statement);
        }
        throw failed;
    }
    Log().Connected(Url());
}

// Defined here and not in the header, because unique_ptr can destroy Impl only where its full
// definition is known.
SqliteDatabase::~SqliteDatabase() = default;

sqlite3* SqliteDatabase::Handle() const {
    return impl_->db;
}

namespace {

// The fields of a statement's result, typed by the declared type of a table column (through
// subqueries too), else by what the statement's text says; the columns left unknown (typed by
// their values once read) are returned.
template <class Impl>
std::vector<std::size_t> TypeColumns(Impl& impl, sqlite3_stmt* st, const std::string& sql,
                                     std::vector<TFieldDef>& fields) {
    // Zero for a statement without a result, which then gets no fields and no unknown columns.
    // Impl is a template parameter because it is a private type that a free function cannot name.
    const int n = sqlite3_column_count(st);
    fields.assign(static_cast<std::size_t>(n), TFieldDef());
    std::vector<ResultColumn> analysis;
    // The text is analysed at most once, and only when some column has no usable declaration.
    bool analysed = false;
    std::vector<std::size_t> unknown;
    for (int i = 0; i < n; ++i) {
        TFieldDef& def = fields[static_cast<std::size_t>(i)];
        const char* name = sqlite3_column_name(st, i);
        def.Name = UpperAscii(name ? name : "");
        // Null for an expression: in "SELECT a, a + 1 FROM t" only the first column has a declared
        // type. A declaration that FieldFromDeclaredType does not know also falls through to the
        // analysis.
        const char* declared = sqlite3_column_decltype(st, i);
        std::optional<DeclaredType> type;
        if (declared) {
            type = FieldFromDeclaredType(declared);
        }
        if (!type) {
            if (!analysed) {
                analysis = AnalyzeSelectList(
                    sql, [&impl](const std::string& table) -> const std::vector<TFieldDef>* {
                        try {
                            const TableInfo* info = impl.Table(table);
                            return info ? &info->Columns : nullptr;
                        } catch (const Exception&) {
                            return nullptr; // e.g. a schema the database lacks
                        }
                    });
                analysed = true;
            }
            // The analysis is matched to the columns by position, so it counts only when both
            // lists are equally long.
            if (analysis.size() == static_cast<std::size_t>(n) &&
                analysis[static_cast<std::size_t>(i)].DataType != TFieldType::ftUnknown) {
                type = DeclaredType{analysis[static_cast<std::size_t>(i)].DataType,
                                    analysis[static_cast<std::size_t>(i)].Size};
            }
        }
        if (type) {
            def.DataType = type->DataType;
            def.Size = type->DataType == TFieldType::ftString ? type->Size : 0;
        } else {
            def.DataType = TFieldType::ftUnknown;
            unknown.push_back(static_cast<std::size_t>(i));
        }
    }
    return unknown;
}

// Steps through the statement into the packet's rows, fields typed (unknown: the columns that
// TypeColumns left to their values).
template <class Impl>
void ReadRows(Impl& impl, sqlite3_stmt* st, const std::string& sql,
              const std::vector<std::size_t>& unknown, TDataPacket& packet) {
    const int n = static_cast<int>(packet.Fields.size());
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        TRow& row = packet.Rows.emplace_back();
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const TFieldDef& def = packet.Fields[static_cast<std::size_t>(i)];
            ReadValue(st, i, def.DataType, def.Name, ToRow{row});
        }
    }
    // The loop also ends on an error or an interrupt, so anything but SQLITE_DONE means the rows
    // are incomplete.
    if (rc != SQLITE_DONE) {
        impl.Fail(sql);
    }
    // Waits for the last row, because a single late text turns a whole column of numbers into
    // text.
    for (std::size_t c : unknown) {
        SettleUnknownColumn(packet, c);
    }
}

// The same straight into a dataset's store, every field typed.
template <class Impl>
void ReadRows(Impl& impl, sqlite3_stmt* st, const std::string& sql,
              const std::vector<TFieldDef>& fields, TRowStore& rows) {
    // Rows go into the caller's store as they are read, so when a later step fails, the earlier
    // ones have already been added.
    rows.Reset(fields);
    const int n = static_cast<int>(fields.size());
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            const TFieldDef& def = fields[static_cast<std::size_t>(i)];
            ReadValue(st, i, def.DataType, def.Name, ToStore{rows, static_cast<std::size_t>(i)});
        }
        // Closes the row once every column has received exactly one value; ReadValue appends
        // something even for a null.
        rows.EndRow();
    }
    if (rc != SQLITE_DONE) {
        impl.Fail(sql);
    }
    rows.Shrink();
}

} // namespace

TDataPacket SqliteDatabase::Query(const std::string& sql) {
    // Declared first so that it is destroyed last: the statement is given back while the wait hook
    // is still in place.
    Impl::Watch watch(*this, *impl_);
    StatementLog::Entry entry(Log(), sql);
    try {
        Impl::Statement statement(*impl_, sql);
        sqlite3_stmt* st = statement.Get();
        TDataPacket packet;
        // Has to come before the first step, since ReadValue converts each value by its field's
        // type.
        const std::vector<std::size_t> unknown = TypeColumns(*impl_, st, sql, packet.Fields);
        ReadRows(*impl_, st, sql, unknown, packet);
        entry.Done(static_cast<std::int64_t>(packet.Rows.size()));
        return packet;
    } catch (const Exception& e) {
        entry.Failed(e.Message);
        throw;
    }
}

bool SqliteDatabase::QueryInto(const std::string& sql, std::vector<TFieldDef>& fields,
                               TRowStore& rows) {
    Impl::Watch watch(*this, *impl_);
    StatementLog::Entry entry(Log(), sql);
    try {
        Impl::Statement statement(*impl_, sql);
        sqlite3_stmt* st = statement.Get();
        const std::vector<std::size_t> unknown = TypeColumns(*impl_, st, sql, fields);
        // With all types known the values go straight into the store, without a packet holding a
        // second copy of them.
        if (unknown.empty()) {
            ReadRows(*impl_, st, sql, fields, rows);
        } else {
            // A column typed only by its values needs them all read first: the packet's way.
            TDataPacket packet{fields, {}};
            ReadRows(*impl_, st, sql, unknown, packet);
            // Uses the packet's fields, not the caller's, because the unknown types were settled
            // only while reading.
            rows.Reset(packet.Fields);
            for (const TRow& row : packet.Rows) {
                rows.AppendRow(row);
            }
            fields = std::move(packet.Fields);
        }
        entry.Done(static_cast<std::int64_t>(rows.Rows()));
        return true;
    } catch (const Exception& e) {
        entry.Failed(e.Message);
        throw;
    }
}

std::int64_t SqliteDatabase::Execute(const std::string& sql) {
    Impl::Watch watch(*this, *impl_);
    StatementLog::Entry entry(Log(), sql);
    try {
        std::int64_t rows;
        {
            // The inner scope gives the statement back before the table descriptions are dropped
            // and the entry is closed.
            Impl::Statement statement(*impl_, sql);
            rows = impl_->Run(statement.Get(), sql);
        }
        if (ChangesSchema(sql)) {
            impl_->SchemaChanged();
        }
        entry.Done(rows);
        return rows;
    } catch (const Exception& e) {
        entry.Failed(e.Message);
        throw;
    }
}

void SqliteDatabase::ExecuteScript(const std::string& sql) {
    // SQLite finds where each statement ends, triggers' BEGIN ... END included.
    const char* next = sql.data();
    const char* const end = sql.data() + sql.size();
    Impl::Watch watch(*this, *impl_);
    impl_->SchemaChanged();
    while (next < end) {
        while (next < end && (*next == ' ' || (*next >= '\t' && *next <= '\r'))) {
            ++next;
        }
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(impl_->db, next, static_cast<int>(end - next), &st, &tail) !=
            SQLITE_OK) {
            const std::string failed = ShortenSql(std::string_view(next, end - next));
            StatementLog::Entry entry(Log(), failed);
            DatabaseError error =
                SqliteError(sqlite3_errmsg(impl_->db), sqlite3_extended_errcode(impl_->db),
                            std::string(next, end));
            error.ShowStatement(failed);
            entry.Failed(error.Message);
            throw error;
        }
        if (!st) {
            break; // only blanks and comments are left
        }
        const std::string text(next, tail);
        next = tail;
        StatementLog::Entry entry(Log(), text);
        try {
            const std::int64_t rows = impl_->Run(st, text);
            sqlite3_finalize(st);
            entry.Done(rows);
        } catch (const Exception& e) {
            sqlite3_finalize(st);
            entry.Failed(e.Message);
            impl_->SchemaChanged();
            throw;
        }
    }
    impl_->SchemaChanged();
}

void SqliteDatabase::ExecuteBatch(const std::string& sql, const std::vector<TRow>& rows) {
    // All rows or none, as on the servers: a transaction of its own unless the caller has one.
    const bool own = !rows.empty() && !InTransaction();
    if (own) {
        Begin();
    }
    try {
        Impl::Watch watch(*this, *impl_);
        StatementLog::Entry entry(Log(), sql, rows.empty() ? nullptr : &rows.front());
        entry.SetBatch(rows.size());
        try {
            std::int64_t total = 0;
            {
                Impl::Statement statement(*impl_, sql);
                for (const TRow& row : rows) {
                    impl_->Bind(statement.Get(), row, sql);
                    total += impl_->Run(statement.Get(), sql);
                    sqlite3_reset(statement.Get());
                }
            }
            entry.Done(total);
        } catch (const Exception& e) {
            entry.Failed(e.Message);
            throw;
        }
    } catch (...) {
        if (own) {
            Rollback();
        }
        throw;
    }
    if (own) {
        Commit();
    }
}

void SqliteDatabase::Begin() {
    // Takes the write lock at once, so a clash with another writer shows here, after the busy
    // timeout, and not at the first change inside the transaction.
    Execute("BEGIN IMMEDIATE");
}
void SqliteDatabase::Commit() {
    Execute("COMMIT");
}
void SqliteDatabase::Rollback() {
    // SQLite ends the transaction by itself after some errors, such as a full disk, and ROLLBACK
    // would then fail because none is active.
    if (InTransaction()) {
        Execute("ROLLBACK");
    }
}
bool SqliteDatabase::InTransaction() const {
    // SQLite turns autocommit off when a transaction begins and on again when it ends, even if it
    // ended the transaction itself, so no flag has to be kept here.
    return sqlite3_get_autocommit(impl_->db) == 0;
}

// Turning it off sets fixed values and does not bring back earlier settings. A negative cache_size
// counts KiB: 262144 KiB are 256 MiB, against about 2 MB otherwise.
void SqliteDatabase::SetBulkLoad(bool on) {
    RefuseWhileRunning();
    // The journal is kept in memory and nothing waits for the disk: a crash during the load
    // can lose it, which a load started again from scratch does not mind. The journal mode
    // cannot change inside a transaction; the rest can.
    impl_->Exec(on ? "PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;"
                   : "PRAGMA synchronous = FULL; PRAGMA cache_size = -2000;");
    if (!InTransaction()) {
        impl_->Exec(on ? "PRAGMA journal_mode = MEMORY;" : "PRAGMA journal_mode = DELETE;");
    }
}

TableInfo SqliteDatabase::ApplyTable(const std::string& name) {
    RefuseWhileRunning();
    const TableInfo* info = impl_->Table(name);
    if (!info) {
        throw MissingTableError(name);
    }
    TableInfo named = *info;
    named.Name = name;
    return named;
}

std::int64_t SqliteDatabase::ExecuteBound(const BoundSql& sql) {
    Impl::Watch watch(*this, *impl_);
    StatementLog::Entry entry(Log(), sql.Text, &sql.Params);
    try {
        Impl::Statement statement(*impl_, sql.Text);
        // The values are bound by pointer, which holds because sql outlives the statement in this
        // call.
        impl_->Bind(statement.Get(), sql.Params, sql.Text);
        const std::int64_t rows = impl_->Run(statement.Get(), sql.Text);
        entry.Done(rows);
        return rows;
    } catch (const Exception& e) {
        entry.Failed(e.Message);
        throw;
    }
}

TDateTime SqliteDatabase::ServerDateTime() {
    const TDataPacket p = Query("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
    const auto* text = p.Rows.empty() ? nullptr : std::get_if<std::string>(&p.Rows[0][0]);
    const std::optional<CivilTime> t = text ? ParseDateText(*text) : std::nullopt;
    if (!t) {
        throw Exception(gbk::fromUtf8("SQLite 没有给出当前的日期和时间。请把这条信息告诉管理员。"));
    }
    return CivilToDateTime(*t);
}

// A failure to open comes out as the constructor's exception, so the pointer returned is never
// null.
std::shared_ptr<Database> OpenSqlite(const std::string& path) {
    return std::make_shared<SqliteDatabase>(path);
}

} // namespace db
