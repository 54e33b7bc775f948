#pragma once
// What a user types, held to what the database can keep: a change that brings a character code
// page 936 cannot hold is refused (it would be stored as "?"), and what a change adds to a text
// with a limit in bytes is cut to the whole characters that fit (a two-byte character is never
// split).
#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class TControl;

struct TTypedChange {
    QString Text;         // what the control is to show
    int Cursor = 0;       // where its cursor goes
    char32_t Refused = 0; // the character for which the change was refused; 0 when it was taken
};

// before: the text before the user's change; after: the text with it, the cursor at cursor.
// maxBytes 0: no limit. Only what the change added is looked at, so a text that was over the
// limit or held a broken byte before stays as the user left it.
TTypedChange HoldTypedChange(const QString& before, const QString& after, int cursor, int maxBytes);

// The warning for a refused character, naming it and the field (GBK).
std::string RefusedCharacterMessage(char32_t character, const std::string& fieldName);

// The name a message gives a control: the caption of the label whose FocusControl it is, else
// fallback.
std::string InputName(const TControl* control, const std::string& fallback);

// Makes the line edit remember its text, so that HoldTypedLine knows what a change replaced.
// Called once for each line edit, before the user can type.
void TrackTypedLine(QLineEdit* edit);
// Holds the user's change to a tracked line edit (call it first on textEdited): true when the
// text now differs from before the change. A refused character raises an Exception with the
// warning, the text being as before.
bool HoldTypedLine(QLineEdit* edit, int maxBytes, const std::function<std::string()>& fieldName);
