#pragma once
// The columns of a TDBGridEh: field, title, width, visibility, order and footers. A column tells
// its grid of every change, so what the user sees always follows the collection and the
// collection always reads back what the user did (widths, moves).
#include "platform/data/Value.h"
#include "platform/ui/Controls.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TField;
class TColumnEh;

enum TFooterValueType { fvtNon, fvtSum, fvtCount, fvtStaticText };

// smDownEh sorts ascending (the marker points down the growing values), smUpEh descending.
enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };

constexpr int kDefaultColumnWidth = 64;

// A number by a display format of the grid's kind: "0" whole, "0.00" two decimals always,
// "0.##" at most two, "#,##0.00" with thousands separated by ","; halves round away from zero
// on the number as people read it (2.675 shows as 2.68). An empty format gives the text the
// field would show.
std::string FormatFloat(const std::string& format, double value);
// The most decimals a display format shows ("0.00" and "0.##": 2, "0": 0); -1 for no format.
int FormatDecimals(const std::string& format);
// A number as it shows with that many decimals, in whole units of the last one (2.675 with two:
// 268), rounded as FormatFloat rounds; nullopt when it is no finite number or too large for it.
std::optional<std::int64_t> ShownUnits(double value, int decimals);
// The number a display format shows: the value rounded as its text is (2.675 by "0.00": 2.68);
// the value itself for no format.
double ShownValue(const std::string& format, double value);

// Where Qt puts a text of that alignment, vertically centred.
Qt::Alignment GridAlignment(TAlignment alignment);

// What a column change means for the grid showing it.
enum class TGridColumnChange {
    Structure, // added, removed, moved, shown or hidden, another field
    Width,
    Title, // caption, title button, sort marker
    Footer,
    Alignment,
};

// The grid side of the collection.
class TGridColumnsOwner {
public:
    virtual void ColumnsChanged(TGridColumnChange change, TColumnEh* column) = 0;
    virtual TField* FindColumnField(const std::string& fieldName) const = 0;

protected:
    ~TGridColumnsOwner() = default;
};

class TColumnTitleEh {
public:
    explicit TColumnTitleEh(TColumnEh* column) : column_(column) {}

    // With the grid's UseMultiTitle, "|" separates the heading levels.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool TitleButton() const { return titleButton_; }
    void SetTitleButton(bool on);
    TSortMarkerEh SortMarker() const { return sortMarker_; }
    void SetSortMarker(TSortMarkerEh marker);
    // Position (1-based) among the sort-marked columns; 0 when not marked.
    int SortIndex() const { return sortIndex_; }
    void SetSortIndex(int index);

private:
    TColumnEh* column_;
    std::string caption_;
    bool titleButton_ = false;
    TSortMarkerEh sortMarker_ = smNoneEh;
    int sortIndex_ = 0;
};

class TColumnFooterEh {
public:
    explicit TColumnFooterEh(TColumnEh* column) : column_(column) {}

    TFooterValueType ValueType() const { return valueType_; }
    void SetValueType(TFooterValueType type);
    // The text of a static-text footer.
    const std::string& Value() const { return value_; }
    void SetValue(const std::string& value);
    // The column's alignment until one is set.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    // The field a sum adds up; the column's own when empty.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    TColumnEh* Column() const { return column_; }

private:
    void Changed();
    TColumnEh* column_;
    TFooterValueType valueType_ = fvtNon;
    std::string value_;
    std::string fieldName_;
    TAlignment alignment_ = taLeftJustify;
    bool alignmentSet_ = false;
};

// Footer row r shows Items(r).
class TColumnFootersEh {
public:
    explicit TColumnFootersEh(TColumnEh* column) : column_(column) {}

    TColumnFooterEh* Add();
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TColumnFooterEh* Items(int index) const; // Exception on a bad index
    TColumnFooterEh* operator[](int index) const { return Items(index); }

private:
    TColumnEh* column_;
    std::vector<std::unique_ptr<TColumnFooterEh>> items_;
};

class TDBGridColumnsEh;

class TColumnEh {
public:
    explicit TColumnEh(TDBGridColumnsEh* collection);
    TColumnEh(const TColumnEh&) = delete;
    TColumnEh& operator=(const TColumnEh&) = delete;

    TDBGridColumnsEh* Collection() const { return collection_; }

    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The field of the grid's dataset with that name (ASCII case ignored); nullptr.
    TField* Field() const;

    int Width() const { return width_; }
    void SetWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Position among all columns, hidden ones included; setting it moves the column.
    int Index() const;
    void SetIndex(int index);
    // Numbers right, everything else left, until one is set.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    // How the cells and sums of a number field show (FormatFloat); empty: as the field shows
    // them. Texts and dates are not touched.
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& format);
    // A value of the column's field as the grid shows it.
    std::string DisplayText(const TValue& value, TFieldType type) const;

    TColumnTitleEh* Title() { return &title_; }
    const TColumnTitleEh* Title() const { return &title_; }
    TColumnFootersEh* Footers() { return &footers_; }
    const TColumnFootersEh* Footers() const { return &footers_; }
    // The single footer, shown in the first footer row while Footers is empty.
    TColumnFooterEh* Footer() { return &footer_; }
    const TColumnFooterEh* Footer() const { return &footer_; }
    // What footer row `row` shows; nullptr for none.
    const TColumnFooterEh* FooterForRow(int row) const;

    // Width as the user dragged it: the grid reports it without being told back.
    void ReadWidth(int width) { width_ = width; }
    void Changed(TGridColumnChange change);

private:
    TDBGridColumnsEh* collection_;
    std::string fieldName_;
    int width_ = kDefaultColumnWidth;
    bool visible_ = true;
    TAlignment alignment_ = taLeftJustify;
    bool alignmentSet_ = false;
    std::string displayFormat_;
    TColumnTitleEh title_;
    TColumnFootersEh footers_;
    TColumnFooterEh footer_;
};

class TDBGridColumnsEh {
public:
    explicit TDBGridColumnsEh(TGridColumnsOwner* owner = nullptr) : owner_(owner) {}
    TDBGridColumnsEh(const TDBGridColumnsEh&) = delete;
    TDBGridColumnsEh& operator=(const TDBGridColumnsEh&) = delete;

    TColumnEh* Add();
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TColumnEh* Items(int index) const; // Exception on a bad index
    TColumnEh* operator[](int index) const { return Items(index); }
    int IndexOf(const TColumnEh* column) const;
    void Move(int from, int to); // Exception on a bad index
    // The first column whose field name matches (ASCII case ignored); nullptr.
    TColumnEh* FindColumnByFieldName(const std::string& name) const;

    TGridColumnsOwner* Owner() const { return owner_; }
    // Changes made while updating are told once, as a structure change, at EndUpdate.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void Changed(TGridColumnChange change, TColumnEh* column);

private:
    TGridColumnsOwner* owner_;
    std::vector<std::unique_ptr<TColumnEh>> items_;
    int updateCount_ = 0;
    bool changedWhileUpdating_ = false;
};
