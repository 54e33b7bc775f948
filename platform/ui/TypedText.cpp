#include "platform/ui/TypedText.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace {

// The property of a tracked line edit that holds its text before the current change.
const char* const kLastText = "velmoraTypedText";

} // namespace

TTypedChange HoldTypedChange(const QString& before, const QString& after, int cursor,
                             int maxBytes) {
    // The change replaced before[prefix, before.size() - suffix) with after[prefix, end).
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    // A surrogate pair is never cut by the boundaries.
    if (prefix > 0 && after[prefix - 1].isHighSurrogate()) {
        --prefix;
    }
    if (suffix > 0 && after[after.size() - suffix].isLowSurrogate()) {
        --suffix;
    }
    const QStringView added = QStringView(after).mid(prefix, after.size() - prefix - suffix);
    const auto unchanged = [&] {
        const int at = static_cast<int>(std::min(prefix, before.size()));
        return TTypedChange{before, at, 0};
    };
    if (const qsizetype bad = gbk::firstUnmappable(added); bad >= 0) {
        TTypedChange refused = unchanged();
        refused.Refused = gbk::codePointAt(added, bad);
        return refused;
    }
    if (maxBytes <= 0) {
        return {after, cursor, 0};
    }
    const QStringView kept = QStringView(after).left(prefix);
    const QStringView tail = QStringView(after).right(suffix);
    std::size_t bytes =
        gbk::fromQString(kept.toString()).size() + gbk::fromQString(tail.toString()).size();
    const auto limit = static_cast<std::size_t>(maxBytes);
    qsizetype fits = 0;
    while (fits < added.size() &&
           bytes + static_cast<std::size_t>(gbk::encodedLength(added[fits].unicode())) <= limit) {
        bytes += static_cast<std::size_t>(gbk::encodedLength(added[fits].unicode()));
        ++fits;
    }
    if (fits == added.size()) {
        return {after, cursor, 0};
    }
    if (fits == 0 && before.size() - prefix - suffix == 0) {
        return unchanged(); // a keystroke at the limit does nothing
    }
    const QString held = kept.toString() + added.left(fits).toString() + tail.toString();
    return {held, static_cast<int>(prefix + fits), 0};
}

std::string RefusedCharacterMessage(char32_t character, const std::string& fieldName) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    return gbk::fromUtf8("详细：“") + fieldName +
           gbk::fromUtf8("”不能输入字符 " + std::string(code) +
                         "：它不在 GBK 字符集中，数据库无法保存它。请改用其他字符，例如同音字或"
                         "拼音。");
}

std::string InputName(const TControl* control, const std::string& fallback) {
    if (const TWinControl* parent = control->Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            const auto* label = qobject_cast<const TLabel*>(parent->Controls(i));
            if (label && label->FocusControl == control && !label->Caption().empty()) {
                return label->Caption();
            }
        }
    }
    return fallback;
}

void TrackTypedLine(QLineEdit* edit) {
    edit->setProperty(kLastText, edit->text());
    // The text a change replaces: every change the widget settled on, the program's included.
    // A report of a text the widget no longer shows (a change undone by its handler) is stale.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        if (text == edit->text()) {
            edit->setProperty(kLastText, text);
        }
    });
}

bool HoldTypedLine(QLineEdit* edit, int maxBytes, const std::function<std::string()>& fieldName) {
    const QString before = edit->property(kLastText).toString();
    const TTypedChange change =
        HoldTypedChange(before, edit->text(), edit->cursorPosition(), maxBytes);
    if (change.Text != edit->text()) {
        // A change undone whole is undone quietly: the text is what it was.
        const QSignalBlocker quiet(change.Text == before ? edit : nullptr);
        edit->setText(change.Text);
        edit->setCursorPosition(change.Cursor);
    }
    if (change.Refused != 0) {
        throw Exception(RefusedCharacterMessage(change.Refused, fieldName()));
    }
    return change.Text != before;
}
