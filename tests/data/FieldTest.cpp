/*
 * Exercises how dataset fields take, convert, refuse and give back values, on small client
 * datasets built in memory. An assignment needs the dataset in edit state, so the tests call
 * Edit() first, and one test leaves it out to see the refusal. Post() keeps the edited values,
 * while the old value stays with the loaded data until MergeChangeLog(). Refusal messages arrive
 * in GBK and are turned into UTF-8 before they are compared with the literals here.
 */
#include "Fixtures.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

// The single row is null throughout, so a field that is not null afterwards was written by the
// test. S4 holds 4 bytes; the size 0 of TEXT sets no limit, as the case of 9000 letters shows.
std::unique_ptr<TClientDataSet> typed() {
    return makeDataSet({{kNull, kNull, kNull, kNull, kNull}},
                       {{"S4", TFieldType::ftString, 4},
                        {"TEXT", TFieldType::ftString, 0},
                        {"NUM", TFieldType::ftInteger, 0},
                        {"REAL", TFieldType::ftFloat, 0},
                        {"WHEN", TFieldType::ftDateTime, 0}});
}

struct TextCase {
    const char* field;
    std::string input;
    std::string asString; // what the field reads back; "!" when EConvertError is expected
};

class FieldAssignText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldAssignText, ConvertsToTheFieldType) {
    const TextCase& c = GetParam();
    auto ds = typed();
    ds->Edit();
    TField* f = ds->FieldByName(c.field);
    if (c.asString == "!") {
        // The field is still null from typed() here, so the null check that follows would notice a
        // value half converted, such as the 1 of "1.5".
        EXPECT_THROW(f->SetAsString(c.input), EConvertError);
        EXPECT_TRUE(f->IsNull()); // the failed assignment changed nothing
    } else {
        f->SetAsString(c.input);
        EXPECT_EQ(f->AsString(), c.asString);
    }
}

// What is read back is the value formatted anew, not the input: "12.0" gives "12", and midnight is
// dropped from a date. The S4 texts show that bytes are counted, not characters: D6 D0 CE is one
// whole GBK character and a lone first byte, three bytes, and is taken as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldAssignText,
    ::testing::Values(TextCase{"NUM", "12", "12"}, TextCase{"NUM", " -7 ", "-7"},
                      TextCase{"NUM", "abc", "!"}, TextCase{"NUM", "1.5", "!"},
                      TextCase{"NUM", "99999999999999999999", "!"},
                      TextCase{"REAL", "3.25", "3.25"}, TextCase{"REAL", "12.0", "12"},
                      TextCase{"REAL", "0.1", "0.1"}, TextCase{"REAL", "1,5", "!"},
                      TextCase{"REAL", "1.8599999999999999", "1.86"},
                      TextCase{"WHEN", "2024-2-01 00:00:00", "2024-02-01"},
                      TextCase{"WHEN", "2024-02-01 13:05:09", "2024-02-01 13:05:09"},
                      TextCase{"WHEN", "yesterday", "!"}, TextCase{"S4", "ABCD", "ABCD"},
                      TextCase{"S4", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
                      TextCase{"S4", "\xD6\xD0\xCE", "\xD6\xD0\xCE"},
                      TextCase{"TEXT", std::string(9000, 'x'), std::string(9000, 'x')}));

// A text longer than the field is refused whole, never cut (a cut could split a character), and
// the field keeps its value.
TEST(Field, TextLongerThanTheFieldIsRefusedNamingFieldAndSize) {
    auto ds = typed();
    ds->Edit();
    TField* f = ds->FieldByName("S4");
    f->SetAsString("ok");
    // These are 5, 5 and 6 bytes long. The last is only three characters, so a limit counted in
    // characters would let it through.
    for (const std::string text : {"ABCDE", "A\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4\xD7\xD6"}) {
        try {
            f->SetAsString(text);
            ADD_FAILURE() << "taken: " << text;
        } catch (const Exception& e) {
            EXPECT_EQ(gbk::toUtf8(e.Message),
                      "详细：“S4”最多能保存 4 个字节（一个汉字占 2 个字节），给出的内容有 " +
                          std::to_string(text.size()) + " 个字节：请缩短后再保存。");
        }
        EXPECT_EQ(f->AsString(), "ok");
    }
    // The number becomes the text "12345.5", 7 bytes against the 4 allowed.
    EXPECT_THROW(f->SetAsFloat(12345.5), Exception) << "a number's text counts the same way";
    EXPECT_EQ(f->AsString(), "ok");
}

TEST(Field, EmptyTextIsNullForEveryType) {
    auto ds = typed();
    ds->Edit();
    for (const char* name : {"S4", "NUM", "REAL", "WHEN"}) {
        TField* f = ds->FieldByName(name);
        // A value must be there first, or the null check after the empty text would prove nothing.
        // "1" suits the other types but is no date.
        f->SetAsString(f->DataType() == TFieldType::ftDateTime ? "2024-1-1" : "1");
        ASSERT_FALSE(f->IsNull()) << name;
        f->SetAsString("");
        EXPECT_TRUE(f->IsNull()) << name;
        EXPECT_EQ(f->AsString(), "") << name;
        EXPECT_EQ(f->AsInteger(), 0) << name;
    }
}

TEST(Field, TypedSettersAndGetters) {
    auto ds = typed();
    ds->Edit();
    ds->FieldByName("REAL")->SetAsInteger(4);
    EXPECT_EQ(ds->FieldByName("REAL")->AsString(), "4");
    ds->FieldByName("NUM")->SetAsFloat(2.5); // rounds half to even, as the run-time library does
    EXPECT_EQ(ds->FieldByName("NUM")->AsInteger(), 2);
    // The text field stores the number as text, and AsFloat() parses it again.
    ds->FieldByName("TEXT")->SetAsFloat(0.5);
    EXPECT_EQ(ds->FieldByName("TEXT")->AsFloat(), 0.5);
    TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58);
    ds->FieldByName("WHEN")->SetAsDateTime(dt);
    EXPECT_DOUBLE_EQ(ds->FieldByName("WHEN")->AsDateTime(), dt);
    ds->FieldByName("TEXT")->SetAsDateTime(dt);
    EXPECT_EQ(ds->FieldByName("TEXT")->AsString(), "2024-02-29 23:59:58");
    ds->FieldByName("TEXT")->SetAsString("abc");
    EXPECT_THROW(ds->FieldByName("TEXT")->AsInteger(), EConvertError);
    ds->Post();
    EXPECT_EQ(ds->FieldByName("NUM")->AsString(), "2");
}

TEST(Field, FieldByNameIgnoresAsciiCaseAndNamesWhatIsMissing) {
    auto ds = abc();
    // The pointers are compared: both spellings must lead to the same field object.
    EXPECT_EQ(ds->FieldByName("code"), ds->FieldByName("CODE"));
    EXPECT_EQ(ds->FindField("Qty")->Index(), 2);
    EXPECT_EQ(ds->FindField("NOPE"), nullptr);
    try {
        ds->FieldByName("NOPE");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(
            gbk::toUtf8(e.Message),
            "找不到字段“NOPE”（数据集 cdsTest）：请检查数据库的表是否有这一列，或联系管理员。");
    }
}

TEST(Field, AssignmentNeedsEditingAndAWritableField) {
    auto ds = abc();
    EXPECT_THROW(ds->FieldByName("NAME")->SetAsString("x"), Exception);
    ds->Edit();
    ds->FieldByName("NAME")->ReadOnly = true;
    // The dataset is in edit state by now, so ReadOnly is the one reason left for the refusal.
    EXPECT_THROW(ds->FieldByName("NAME")->SetAsString("x"), Exception);
    ds->Close();
    EXPECT_EQ(ds->FieldCount(), 0);
}

TEST(Field, OldValueIsTheLoadedValueUntilMerged) {
    auto ds = abc();
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("One");
    ds->Post();
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("Two");
    ds->Post();
    // After two posts the old value is still the loaded "Alpha", not the "One" of the first post.
    EXPECT_EQ(ds->FieldByName("NAME")->OldValue(), S("Alpha"));
    ds->MergeChangeLog();
    EXPECT_EQ(ds->FieldByName("NAME")->OldValue(), S("Two"));
}

} // namespace
