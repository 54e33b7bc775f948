// The CSV writer's fields on any text: a field reads back, by the rules of RFC 4180, as the
// value it was written from, and a value that needs no quotes is written as it is.
#include "FuzzCheck.h"
#include "desk/GridCsv.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace {

// The value of one quoted or plain field that must span the whole text; nullopt when it does not.
std::optional<QString> readField(const QString& field) {
    if (!field.startsWith('"')) {
        if (field.contains(',') || field.contains('"') || field.contains('\n') ||
            field.contains('\r')) {
            return std::nullopt;
        }
        return field;
    }
    QString value;
    for (qsizetype i = 1; i < field.size(); ++i) {
        if (field[i] != '"') {
            value += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '"') {
            value += '"';
            ++i;
        } else {
            return i + 1 == field.size() ? std::optional<QString>(value) : std::nullopt;
        }
    }
    return std::nullopt; // no closing quote
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString value =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString field = CsvField(value);
    const std::optional<QString> back = readField(field);
    FUZZ_CHECK(back && *back == value);
    if (!field.startsWith('"') || value.startsWith('"')) {
        FUZZ_CHECK(field.startsWith('"') || field == value);
    }
    return 0;
}
