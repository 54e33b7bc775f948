/*
 * Turns what the driver reports about a failed call into a DatabaseError. ReadDiagnostics gathers
 * the records of a handle, Failure chooses the kind of error from them and from the connection's
 * own flags, and Raise logs and throws the result. Failure only returns the error, but it also
 * changes state: it clears the flag it reports on and marks a lost connection.
 */
#include "platform/db/OdbcErrors.h"
#include "platform/db/LibOdbcCalls.h"
#include "platform/db/OdbcDatabase.h"
#include "platform/db/OdbcText.h"
#include "platform/db/SqlText.h"
#include <chrono>
#include <string>

namespace db::odbc {

Diagnostics ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    Diagnostics d;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        // The loop ends at the first number that has no record. A message longer than the buffer
        // still counts as a success, so it is kept, cut to 2047 bytes.
        if (!Succeeded(SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message,
                                     &length))) {
            break;
        }
        if (record == 1) {
            d.State = reinterpret_cast<const char*>(state);
            d.Native = native;
        }
        std::string text(reinterpret_cast<const char*>(message));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == ';')) {
            text.pop_back();
        }
        if (!text.empty()) {
            d.Text += (d.Text.empty() ? "" : "\n") + text;
        }
    }
    d.Text = odbc::MaskSecrets(d.Text);
    return d;
}

DatabaseError OdbcDatabase::Failure(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback,
                                    bool cancelled) {
    const Diagnostics d = ReadDiagnostics(type, handle);
    std::string message = d.Text.empty() ? std::string(fallback) : d.Text;
    // With no record at all, the caller's fallback is followed by "SQLSTATE ?, native code 0".
    message += "\nSQLSTATE " + (d.State.empty() ? std::string("?") : d.State) + ", native code " +
               std::to_string(d.Native);
    const bool lost = d.State.rfind("08", 0) == 0 || d.State.rfind("57P0", 0) == 0 || Dead();
    DatabaseErrorKind kind = DatabaseErrorKind::StatementRejected;
    // This flag and silent_ below are tested before the SQLSTATE, so they win over whatever the
    // driver reported. Each is cleared as it is reported, or the next failure would be described
    // by it too.
    if (cancelled && abandoned_) {
        abandoned_ = false;
        return CancelledError("No answer from " + Url() +
                                  " after the cancel; the connection is closed and opens again "
                                  "with the next statement.",
                              d.State);
    }
    if (silent_) {
        silent_ = false;
        return SilentServerError(timeout_, Url());
    }
    // A cancel that cost the connection goes on to the tests below, where the loss can still be
    // recorded and the transaction flag reset.
    if (cancelled && !lost) {
        return CancelledError(message, d.State);
    }
    if (d.State == "HYT00" || d.State == "HYT01") {
        return TimedOutError(timeout_, message, d.State); // the driver's own time limit
    }
    if (d.State == "57014" || d.State == "HY008") {
        // Ended as cancelled, not by this desk: the server's time limit, or someone's cancel.
        return RanOutOfTime(std::chrono::steady_clock::now() - started_, timeout_)
                   ? TimedOutError(timeout_, message, d.State)
                   : ServerCancelledError(message, d.State);
    }
    if (d.State == "23505" || (dialect_ == odbc::Dialect::Oracle && d.Native == 1)) {
        kind = DatabaseErrorKind::DuplicateKey; // unique violation; ORA-00001
    } else if (lost) {
        // Class 08 is ODBC's word for a broken link; 57P01-57P03 a server that ended the session;
        // a driver that said neither still knows that its connection is dead.
        kind = DatabaseErrorKind::ConnectionLost;
        inTransaction_ = false; // the transaction went with the connection
        lost_ = true;
    }
    return DatabaseError(kind, message, d.State);
}

// Never returns. The log entry gets the message; the error is rebuilt to carry the full statement,
// and ShowStatement gets the shortened one.
void OdbcDatabase::Raise(DatabaseError error, StatementLog::Entry& entry,
                         std::string_view sql) const {
    entry.Failed(error.Message);
    DatabaseError raised(error.Kind(), error.Message, error.NativeCode(), std::string(sql));
    throw raised.ShowStatement(ShortenSql(sql));
}

} // namespace db::odbc
