/*
 * Turns numbers into the text a number format asks for, and keeps a grid's columns with their
 * titles and footers. FormatFloat and ShownValue both round through ShownUnits, which counts a
 * value in whole units of its last shown decimal, so the two agree. The setters of columns, titles
 * and footers store the new value first and then report the kind of change through
 * TColumnEh::Changed to the collection. The collection passes it on to its owner, or holds it
 * while an update is open and reports one Structure change at the closing EndUpdate.
 */
#include "platform/ui/grid/GridColumns.h"

#include "platform/data/DataSet.h"
#include "platform/data/FieldNames.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
[[noreturn]] void BadIndex(const char* what, int index) {
    throw Exception(std::string(what) + " index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

namespace {

struct TFormatParts {
    int Required = 0; // decimals always shown ("0")
    int Decimals = 0; // decimals shown at most ("0" and "#")
    bool Thousands = false;
};

// Splits the format at its first point and counts signs, wherever they stand. "#,##0.0##" gives
// Required 1, Decimals 3 and Thousands true. Zeros before the point are not counted, so "000" does
// not pad a number.
TFormatParts partsOf(const std::string& format) {
    const std::size_t point = format.find('.');
    const std::string whole = format.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : format.substr(point + 1);
    TFormatParts parts;
    parts.Required = static_cast<int>(std::count(fraction.begin(), fraction.end(), '0'));
    parts.Decimals =
        parts.Required + static_cast<int>(std::count(fraction.begin(), fraction.end(), '#'));
    parts.Thousands = whole.find(',') != std::string::npos;
    return parts;
}

// Units this large lose their last digit in a double; such a number shows by printf instead.
constexpr double kLargestUnits = 9e15;

double powerOfTen(int decimals) {
    double p = 1;
    for (int i = 0; i < decimals; ++i) {
        p *= 10;
    }
    return p;
}

// Puts the point into a whole number of units by text alone, so no second rounding can creep in.
// With 2 decimals, 5 units are first padded to "005" and then become "0.05"; the padding leaves
// one digit before the point.
std::string unitsText(std::int64_t units, int decimals) {
    const bool negative = units < 0;
    std::string digits = std::to_string(negative ? -units : units);
    if (decimals > 0) {
        if (static_cast<int>(digits.size()) <= decimals) {
            digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

} // namespace

// The -1 for an empty format makes ShownUnits return nothing, so ShownValue leaves such a value
// unrounded.
int FormatDecimals(const std::string& format) {
    return format.empty() ? -1 : partsOf(format).Decimals;
}

std::optional<std::int64_t> ShownUnits(double value, int decimals) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 15) {
        return std::nullopt;
    }
    // A sum of money carries noise beyond its cents (1.8599999999999999), and a decimal such as
    // 2.675 is held as 2.67499999...: a nudge of one part in 1e12 rounds what people read as a
    // half away from zero, never a real figure.
    const double nudged = value + std::copysign(std::fabs(value) * 1e-12, value);
    // For 2.675 and 2 decimals the nudged value scales to just above 267.5, which rounds to 268
    // units.
    const double scaled = nudged * powerOfTen(decimals);
    // Checked before llround, whose result is unspecified for a number that does not fit its
    // integer type.
    if (std::fabs(scaled) >= kLargestUnits) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(scaled));
}

// The number a reader sees, as a double: with "0.00", 1.8599999999999999 becomes 186 units and
// then 1.86. Where ShownUnits has no answer the value comes back as it is, and powerOfTen is not
// called with the -1 of an empty format.
double ShownValue(const std::string& format, double value) {
    const int decimals = FormatDecimals(format);
    const std::optional<std::int64_t> units = ShownUnits(value, decimals);
    return units ? static_cast<double>(*units) / powerOfTen(decimals) : value;
}

std::string FormatFloat(const std::string& format, double value) {
    if (format.empty() || !std::isfinite(value)) {
        return FloatToDisplayText(value);
    }
    const TFormatParts parts = partsOf(format);
    std::string text;
    if (const std::optional<std::int64_t> units = ShownUnits(value, parts.Decimals)) {
        text = unitsText(*units, parts.Decimals); // the same rounding as the footers' sums
    } else {
        // The largest double has 309 digits before the point, so the buffer holds them with a
        // sign, the point and dozens of decimals; snprintf cuts whatever goes beyond.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.*f", parts.Decimals, value);
        text = buffer;
    }
    // Drops the zeros that only "#" places allow. Here Decimals is above 0, so the text has a
    // point, and the count of digits after it keeps the loop off the whole part: with "0.##",
    // "100.00" shrinks to "100." and then to "100".
    if (parts.Decimals > parts.Required) {
        while (text.size() > 1 && text.back() == '0' &&
               static_cast<int>(text.size() - text.find('.') - 1) > parts.Required) {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // Only the printf branch can bring such a sign, since zero units have none.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1); // no "-0.00" for a value that rounds to nothing
    }
    if (parts.Thousands) {
        const std::size_t begin = text.front() == '-' ? 1 : 0;
        std::size_t end = text.find('.');
        if (end == std::string::npos) {
            end = text.size();
        }
        // Goes from right to left, so an insertion does not shift the places still to come.
        // "-1234567.5" becomes "-1234,567.5" and then "-1,234,567.5". Starting the count after the
        // sign keeps "-123" from turning into "-,123".
        for (std::size_t at = end; at > begin + 3; at -= 3) {
            text.insert(at - 3, 1, ',');
        }
    }
    return text;
}

Qt::Alignment GridAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// --- TColumnTitleEh ---

void TColumnTitleEh::SetCaption(const std::string& caption) {
    if (caption_ != caption) {
        caption_ = caption;
        column_->Changed(TGridColumnChange::Title);
    }
}

void TColumnTitleEh::SetTitleButton(bool on) {
    if (titleButton_ != on) {
        titleButton_ = on;
        column_->Changed(TGridColumnChange::Title);
    }
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker) {
    if (sortMarker_ != marker) {
        sortMarker_ = marker;
        column_->Changed(TGridColumnChange::Title);
    }
}

void TColumnTitleEh::SetSortIndex(int index) {
    if (sortIndex_ != index) {
        sortIndex_ = index;
        column_->Changed(TGridColumnChange::Title);
    }
}

// --- TColumnFooterEh ---

void TColumnFooterEh::Changed() {
    column_->Changed(TGridColumnChange::Footer);
}

void TColumnFooterEh::SetValueType(TFooterValueType type) {
    valueType_ = type;
    Changed();
}

void TColumnFooterEh::SetValue(const std::string& value) {
    value_ = value;
    Changed();
}

// Follows the column's alignment, later changes included, until SetAlignment gives the footer its
// own.
TAlignment TColumnFooterEh::Alignment() const {
    return alignmentSet_ ? alignment_ : column_->Alignment();
}

void TColumnFooterEh::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    alignmentSet_ = true;
    Changed();
}

void TColumnFooterEh::SetFieldName(const std::string& name) {
    fieldName_ = name;
    Changed();
}

// --- TColumnFootersEh ---

TColumnFooterEh* TColumnFootersEh::Add() {
    // Each footer is held by its own pointer, so the address returned here stays good while the
    // list grows, until Clear destroys the footer.
    items_.push_back(std::make_unique<TColumnFooterEh>(column_));
    column_->Changed(TGridColumnChange::Footer);
    return items_.back().get();
}

void TColumnFootersEh::Clear() {
    items_.clear();
    column_->Changed(TGridColumnChange::Footer);
}

TColumnFooterEh* TColumnFootersEh::Items(int index) const {
    if (index < 0 || index >= Count()) {
        BadIndex("Footer", index);
    }
    return items_[static_cast<std::size_t>(index)].get();
}

// --- TColumnEh ---

TColumnEh::TColumnEh(TDBGridColumnsEh* collection)
    : collection_(collection), title_(this), footers_(this), footer_(this) {}

void TColumnEh::Changed(TGridColumnChange change) {
    if (collection_) {
        collection_->Changed(change, this);
    }
}

void TColumnEh::SetFieldName(const std::string& name) {
    if (fieldName_ != name) {
        fieldName_ = name;
        Changed(TGridColumnChange::Structure);
    }
}

// Looked up anew at each call and not kept, so the column holds no pointer to a field that may go
// away with its dataset.
TField* TColumnEh::Field() const {
    if (!collection_ || !collection_->Owner() || fieldName_.empty()) {
        return nullptr;
    }
    return collection_->Owner()->FindColumnField(fieldName_);
}

void TColumnEh::SetWidth(int width) {
    // Clamped before the comparison, so a negative width on a column already at 0 reports nothing.
    width = std::max(width, 0);
    if (width_ != width) {
        width_ = width;
        Changed(TGridColumnChange::Width);
    }
}

void TColumnEh::SetVisible(bool visible) {
    if (visible_ != visible) {
        visible_ = visible;
        Changed(TGridColumnChange::Structure);
    }
}

int TColumnEh::Index() const {
    return collection_ ? collection_->IndexOf(this) : 0;
}

void TColumnEh::SetIndex(int index) {
    if (collection_) {
        collection_->Move(Index(), index);
    }
}

// Without an alignment of its own, a column shows integers and floats to the right, and everything
// else, a missing field included, to the left.
TAlignment TColumnEh::Alignment() const {
    if (alignmentSet_) {
        return alignment_;
    }
    const TField* field = Field();
    if (field &&
        (field->DataType() == TFieldType::ftInteger || field->DataType() == TFieldType::ftFloat)) {
        return taRightJustify;
    }
    return taLeftJustify;
}

void TColumnEh::SetDisplayFormat(const std::string& format) {
    displayFormat_ = format;
    Changed(TGridColumnChange::Structure);
}

std::string TColumnEh::DisplayText(const TValue& value, TFieldType type) const {
    if (displayFormat_.empty() || (type != TFieldType::ftInteger && type != TFieldType::ftFloat)) {
        return ValueToText(value, type);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return FormatFloat(displayFormat_, *d);
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return FormatFloat(displayFormat_, static_cast<double>(*i));
    }
    // Reached when the field is numeric but the value holds neither kind of number.
    return ValueToText(value, type);
}

void TColumnEh::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    alignmentSet_ = true;
    Changed(TGridColumnChange::Alignment);
}

// One entry in the footer list is enough to put the single footer out of use. With two entries,
// rows 0 and 1 come from the list and row 2 has none; with an empty list only row 0 has a footer.
const TColumnFooterEh* TColumnEh::FooterForRow(int row) const {
    if (footers_.Count() > 0) {
        return row >= 0 && row < footers_.Count() ? footers_.Items(row) : nullptr;
    }
    return row == 0 ? &footer_ : nullptr;
}

// --- TDBGridColumnsEh ---

TColumnEh* TDBGridColumnsEh::Add() {
    items_.push_back(std::make_unique<TColumnEh>(this));
    Changed(TGridColumnChange::Structure, items_.back().get());
    return items_.back().get();
}

// The columns are already destroyed when the owner hears of it, so it must not follow column
// pointers it kept.
void TDBGridColumnsEh::Clear() {
    items_.clear();
    Changed(TGridColumnChange::Structure, nullptr);
}

TColumnEh* TDBGridColumnsEh::Items(int index) const {
    if (index < 0 || index >= Count()) {
        BadIndex("Column", index);
    }
    return items_[static_cast<std::size_t>(index)].get();
}

int TDBGridColumnsEh::IndexOf(const TColumnEh* column) const {
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<std::size_t>(i)].get() == column) {
            return i;
        }
    }
    return -1;
}

// The target is the column's final place: moving 0 to 2 in A B C D gives B C A D. Both indexes are
// checked before the equality test, so a bad index throws even when they are equal.
void TDBGridColumnsEh::Move(int from, int to) {
    if (from < 0 || from >= Count()) {
        BadIndex("Column", from);
    }
    if (to < 0 || to >= Count()) {
        BadIndex("Column", to);
    }
    if (from == to) {
        return;
    }
    auto item = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    Changed(TGridColumnChange::Structure, items_[static_cast<std::size_t>(to)].get());
}

TColumnEh* TDBGridColumnsEh::FindColumnByFieldName(const std::string& name) const {
    for (const auto& c : items_) {
        if (fieldnames::same(c->FieldName(), name)) {
            return c.get();
        }
    }
    return nullptr;
}

// Updates nest: at a count of 2 the first call only lowers it to 1. A call without an open update
// does nothing. The count is 0 before Changed runs, or the report would be held again.
void TDBGridColumnsEh::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0 && changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        Changed(TGridColumnChange::Structure, nullptr);
    }
}

void TDBGridColumnsEh::Changed(TGridColumnChange change, TColumnEh* column) {
    if (updateCount_ > 0) {
        // Which column changed, and how, is not kept; this is why EndUpdate reports Structure with
        // no column.
        changedWhileUpdating_ = true;
        return;
    }
    if (owner_) {
        owner_->ColumnsChanged(change, column);
    }
}
