#pragma once
// The desk's commands on the active module window: the row commands on its main dataset, the
// save that sends the change log to the database, and the query through its query button. The
// window publishes both (MainDataSet, QueryButton) as properties.
#include <string>

class QObject;
class TClientDataSetEx;
class TControl;

namespace desk {

// What a command did. Not done: it did not apply (no main dataset, nothing being edited, the
// window stopped the post); Note says why (UTF-8). Failures of the database are Exceptions.
struct TCommandOutcome {
    bool Done = true;
    std::string Note;
};

TClientDataSetEx* MainDataSetOf(QObject* window); // nullptr when it has none
TControl* QueryButtonOf(QObject* window);         // nullptr when it has none

TCommandOutcome NewRow(QObject* window);
TCommandOutcome EditRow(QObject* window);
// Asks first (Cancel is the default answer).
TCommandOutcome DeleteRow(QObject* window);
// Cancels the row being edited; otherwise asks whether to discard the unsaved changes.
TCommandOutcome CancelRow(QObject* window);
TCommandOutcome PostRow(QObject* window);
// Posts the row being edited, then applies the change log in one transaction. A conflict or an
// error of the database is raised with its message, and the change log stays as it was.
TCommandOutcome SaveRows(QObject* window);
TCommandOutcome RunQuery(QObject* window);

} // namespace desk
