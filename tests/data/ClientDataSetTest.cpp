/*
 * Checks the in-memory dataset from its binary packet up to the view a user sees: copying and
 * decoding packets, then sorting, then filtering. The tests build a small dataset, change its
 * data, order or filter, and compare the CODE column in view order and the current row with what
 * is expected. Refused input is tested for its after-effects too: the rows, the order and the
 * current row have to be as they were. The datasets are local to each test, so the tests can run
 * in any order.
 */
#include "Fixtures.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

using Codes = std::vector<std::string>;

TEST(DataPacket, CopyIsIndependentAndOpened) {
    auto src = abc();
    src->Next();
    src->Delete(); // B: deleted rows are not part of the data
    src->Edit();
    src->FieldByName("NAME")->SetAsString("Gamma2");
    src->Post();
    // By QTY the source now shows C before A, so the natural order expected in the copy proves
    // that the packet does not carry the source's index.
    src->SetIndexFieldNames("QTY");

    TClientDataSet copy;
    copy.SetData(src->Data());
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.FieldDefs(), src->FieldDefs());
    EXPECT_EQ(column(copy, "CODE"), (Codes{"A", "C"})); // natural order, current values
    EXPECT_EQ(column(copy, "NAME"), (Codes{"Alpha", "Gamma2"}));
    EXPECT_EQ(copy.ChangeCount(), 0);

    // From here the copy is changed and the source closed in turn; neither may show in the other.
    // The copy ends with A, C and the new Z.
    copy.Edit();
    copy.FieldByName("NAME")->SetAsString("mine");
    copy.Post();
    copy.Append();
    copy.FieldByName("CODE")->SetAsString("Z");
    copy.Post();
    EXPECT_EQ(column(*src, "NAME"), (Codes{"Gamma2", "Alpha"}));
    src->Close();
    EXPECT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(src->Data(), "");
}

TEST(DataPacket, ValuesOfEveryKindRoundTrip) {
    // The integer is one beyond 2^53 in size, which a double cannot hold, so a codec that passed
    // integers through floating point would fail here. The second row puts a null in each field
    // type.
    TDataPacket p{{{"S", TFieldType::ftString, 8},
                   {"I", TFieldType::ftInteger, 0},
                   {"F", TFieldType::ftFloat, 0},
                   {"D", TFieldType::ftDateTime, 0}},
                  {{S("\xD6\xD0"), I(-9007199254740993LL), F(0.1), F(45322.5)},
                   {kNull, kNull, kNull, kNull},
                   {S(""), I(0), F(-0.0), F(0)}}};
    TDataPacket back = DecodePacket(EncodePacket(p));
    EXPECT_EQ(back.Fields, p.Fields);
    EXPECT_EQ(back.Rows, p.Rows);
}

TEST(DataPacket, MalformedPacketsAreRefusedAndChangeNothing) {
    std::string good = abc()->Data();
    // Overwrites as many bytes as it is given, so the packet keeps its length and the offsets
    // behind the patch stay valid.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Layout: "VDPK", version, field count (4), first field name length (4) at offset 9.
    std::vector<std::pair<std::string, std::string>> bad = {
        {"wrong magic", patched(0, "XDPK")},
        {"wrong version", patched(4, "\x07")},
        {"huge field count", patched(5, "\xFF\xFF\xFF\x7F")},
        {"huge name length", patched(9, "\xFF\xFF\x00\x00")},
        {"trailing bytes", good + "x"},
        {"too short", "VDP"},
    };
    // Cuts at 1, 8, 15 and so on, so that packets end at many places in the header, the fields and
    // the rows.
    for (std::size_t cut = 1; cut < good.size(); cut += 7) {
        bad.push_back({"truncated to " + std::to_string(cut), good.substr(0, cut)});
    }
    // The row count sits right after the fields; make it claim far more rows than bytes follow.
    std::size_t rowCountAt = good.size();
    {
        TDataPacket empty{groupFields(), {}};
        // With no rows the packet ends in its 8-byte row count, so the count starts 8 bytes before
        // the end. The offset holds for the good packet as well, since both have the same fields.
        rowCountAt = EncodePacket(empty).size() - 8;
    }
    // The explicit length 8 keeps the zero bytes; a string made from the bare literal would end
    // before the first of them.
    bad.push_back({"huge row count",
                   patched(rowCountAt, std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8))});
    // A text where the integer field expects a number: the QTY tag of the first row.
    {
        // EncodePacket has to accept this row as it stands, since it runs outside the check below;
        // the refusal is expected from SetData.
        TDataPacket wrong{groupFields(), {{S("A"), S("x"), S("3"), kNull}}};
        bad.push_back({"value of the wrong kind", EncodePacket(wrong)});
    }

    for (const auto& [what, bytes] : bad) {
        // A fresh dataset per case, moved to B, so that a refused packet which reset the current
        // row to the first one would be noticed.
        auto target = abc();
        target->Next();
        EXPECT_THROW(target->SetData(bytes), Exception) << what;
        EXPECT_TRUE(target->Active()) << what;
        EXPECT_EQ(column(*target, "CODE"), (Codes{"A", "B", "C"})) << what;
        EXPECT_EQ(cur(*target), "B") << what;
    }
    try {
        DecodePacket("XDPK\x01");
        FAIL();
    } catch (const Exception& e) {
        // rfind with position 0 tests for a prefix, so the detail after the fixed opening words
        // may vary.
        EXPECT_EQ(gbk::toUtf8(e.Message).rfind("数据包已损坏，无法读取：", 0), 0u)
            << gbk::toUtf8(e.Message);
    }
}

TEST(DataPacket, SetPacketChecksRows) {
    TClientDataSet ds;
    // The first row has one value for four fields, the second a fraction in the integer field QTY.
    // Both are refused, and the dataset that was not open stays closed.
    EXPECT_THROW(ds.SetPacket({groupFields(), {{S("A")}}}), Exception);
    EXPECT_THROW(ds.SetPacket({groupFields(), {{S("A"), S("n"), F(1.5), kNull}}}), Exception);
    EXPECT_FALSE(ds.Active());
    ds.SetPacket({groupFields(), {{S("A"), S("n"), I(1), I(2)}}}); // an integer is a fine float
    EXPECT_EQ(ds.FieldByName("PRICE")->AsFloat(), 2.0);
}

TEST(ClientDataSet, CreateAndReopen) {
    TClientDataSet ds;
    // Without field definitions there is nothing to create, and without data nothing to open.
    EXPECT_THROW(ds.CreateDataSet(), Exception);
    EXPECT_THROW(ds.Open(), Exception);
    ds.FieldDefsToCreate = groupFields();
    ds.CreateDataSet();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 4);
    ds.Append();
    ds.FieldByName("CODE")->SetAsString("A");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.Close();
    EXPECT_THROW(ds.Open(), Exception); // closing drops the rows
}

// Sorting -----------------------------------------------------------------------------------

std::unique_ptr<TClientDataSet> sortable() {
    // CODE is unique; GRP and QTY repeat; one QTY is null.
    return makeDataSet({{S("r1"), S("b"), I(2), kNull},
                        {S("r2"), S("a"), I(5), kNull},
                        {S("r3"), S("b"), kNull, kNull},
                        {S("r4"), S("a"), I(5), kNull},
                        {S("r5"), S("c"), I(1), kNull},
                        {S("r6"), S("b"), I(2), kNull}});
}

// The flag in a key means descending; order lists the CODE values expected from top to bottom.
struct SortCase {
    std::vector<TSortKey> keys;
    Codes order;
};

class Sorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(Sorting, OrdersStablyAndKeepsTheCurrentRow) {
    auto ds = sortable();
    // The current row follows its record and not its position: by ascending QTY, r4 moves from
    // fourth to sixth place and must still be current.
    ds->Locate("CODE", {"r4"});
    ds->SetSort(GetParam().keys);
    EXPECT_EQ(column(*ds, "CODE"), GetParam().order);
    EXPECT_EQ(cur(*ds), "r4");
}

// A null sorts below all numbers, so r3 comes first by ascending QTY and last by descending. Equal
// keys keep the order of insertion in both directions: r2 stays before r4 even when descending.
// Field names match without regard to case, and an empty key list gives the natural order.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sorting,
    ::testing::Values(
        SortCase{{{"QTY", false}}, {"r3", "r5", "r1", "r6", "r2", "r4"}},
        SortCase{{{"QTY", true}}, {"r2", "r4", "r1", "r6", "r5", "r3"}},
        SortCase{{{"name", false}, {"QTY", true}}, {"r2", "r4", "r1", "r6", "r3", "r5"}},
        SortCase{{{"NAME", true}, {"QTY", false}}, {"r5", "r3", "r1", "r6", "r2", "r4"}},
        SortCase{{}, {"r1", "r2", "r3", "r4", "r5", "r6"}}));

TEST(ClientDataSetSort, IndexFieldNamesAndNamedIndexes) {
    auto ds = sortable();
    ds->SetIndexFieldNames("NAME;CODE");
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r2", "r4", "r1", "r3", "r6", "r5"}));
    EXPECT_EQ(ds->IndexFieldNames(), "NAME;CODE");

    // The third argument names the fields that run descending. QTY rises from null through 1, 2
    // and 5, while CODE falls within equal QTY: r6 before r1, r4 before r2.
    ds->AddIndex("byQty", "QTY;CODE", "CODE");
    ds->SetIndexName("BYQTY");
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r3", "r5", "r6", "r1", "r4", "r2"}));
    EXPECT_EQ(ds->IndexFieldNames(), "");
    EXPECT_THROW(ds->AddIndex("byqty", "CODE"), Exception);
    EXPECT_THROW(ds->SetIndexName("none"), Exception);
    // The index is in use when it is deleted, so the rows fall back to their natural order.
    ds->DeleteIndex("byQty");
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r1", "r2", "r3", "r4", "r5", "r6"}));
}

TEST(ClientDataSetSort, UnknownFieldIsRefusedAndTheOrderStays) {
    auto ds = sortable();
    ds->SetIndexFieldNames("NAME");
    try {
        // The first key is valid and the second is not; the whole list must be refused, without
        // the valid part taking effect.
        ds->SetIndexFieldNames("NAME;NOPE");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(
            gbk::toUtf8(e.Message),
            "找不到字段“NOPE”（数据集 cdsTest）：请检查数据库的表是否有这一列，或联系管理员。");
    }
    EXPECT_EQ(ds->IndexFieldNames(), "NAME");
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r2", "r4", "r1", "r3", "r6", "r5"}));
}

TEST(ClientDataSetSort, NewAndEditedRowsTakeTheirPlace) {
    auto ds = sortable();
    ds->SetSort({{"QTY", true}});
    // The appended row does not stay at the end: its QTY of 3 puts it between the fives and the
    // twos once it is posted.
    ds->Append();
    ds->FieldByName("CODE")->SetAsString("r7");
    ds->FieldByName("QTY")->SetAsInteger(3);
    ds->Post();
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r2", "r4", "r7", "r1", "r6", "r5", "r3"}));
    EXPECT_EQ(cur(*ds), "r7");

    ds->Locate("CODE", {"r5"});
    ds->Edit();
    ds->FieldByName("QTY")->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r5", "r2", "r4", "r7", "r1", "r6", "r3"}));
    EXPECT_EQ(cur(*ds), "r5");
    // RecNo counts from 1 in the sorted view, so the edited row, now with the highest QTY, is
    // number 1.
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST(ClientDataSetSort, OrderSetBeforeTheDataApplies) {
    TClientDataSet copy;
    // The field names cannot be checked while there are no fields, so an order set on a closed
    // dataset is applied by SetData. That is why the unknown name below raises its error there,
    // and the dataset then stays closed.
    copy.SetIndexFieldNames("QTY");
    copy.SetData(sortable()->Data());
    EXPECT_EQ(column(copy, "CODE"), (Codes{"r3", "r5", "r1", "r6", "r2", "r4"}));
    EXPECT_EQ(cur(copy), "r3");

    TClientDataSet mismatched;
    mismatched.SetIndexFieldNames("NOPE");
    EXPECT_THROW(mismatched.SetData(sortable()->Data()), Exception);
    EXPECT_FALSE(mismatched.Active());
}

// Filtering ---------------------------------------------------------------------------------

struct FilterCase {
    const char* filter;
    Codes rows;
};

class Filtering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filtering, ShowsTheMatchingRows) {
    auto ds = sortable();
    ds->SetFilter(GetParam().filter);
    ds->SetFiltered(true);
    EXPECT_EQ(column(*ds, "CODE"), GetParam().rows);
}

// Comparisons with a null do not match: "QTY <= 2 and NAME = 'b'" leaves out r3, whose QTY is
// null, and keeps r1 and r6. A field may stand on either side and may be written in brackets, and
// a blank filter shows all rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filtering,
    ::testing::Values(
        FilterCase{"NAME = 'b'", {"r1", "r3", "r6"}}, FilterCase{"name<>'b'", {"r2", "r4", "r5"}},
        FilterCase{"QTY > 2", {"r2", "r4"}}, FilterCase{"QTY <= 2 and NAME = 'b'", {"r1", "r6"}},
        FilterCase{"QTY = 1 or CODE = 'r3'", {"r3", "r5"}},
        FilterCase{"not (NAME = 'a' or QTY is null)", {"r1", "r5", "r6"}},
        FilterCase{"QTY is null", {"r3"}}, FilterCase{"QTY is not null and QTY >= 5", {"r2", "r4"}},
        FilterCase{"QTY <> 5", {"r1", "r5", "r6"}}, // null is never equal or unequal
        FilterCase{"[CODE] >= 'r5'", {"r5", "r6"}}, FilterCase{"2 = QTY", {"r1", "r6"}},
        FilterCase{"QTY > 1.5 and QTY < 2.5", {"r1", "r6"}},
        FilterCase{"  ", {"r1", "r2", "r3", "r4", "r5", "r6"}}));

TEST(ClientDataSetFilter, BadFiltersAreRefused) {
    auto ds = sortable();
    // Filtering is still off here, so faults of syntax must be found when the text is set. A
    // comparison of two literals, without a field, counts as one of them.
    for (const char* bad :
         {"NAME = ", "NAME = 'b", "(QTY = 1", "QTY ~ 1", "'a' = 'a'", "QTY is 3"}) {
        EXPECT_THROW(ds->SetFilter(bad), Exception) << bad;
    }
    ds->SetFiltered(true);
    EXPECT_THROW(ds->SetFilter("NOPE = 1"), Exception);
    EXPECT_THROW(ds->SetFilter("QTY = 'many'"), Exception);
    try {
        ds->SetFilter("(QTY = 1");
    } catch (const Exception& e) { // the place and the fault read in order
        // The text has 8 characters, so the missing parenthesis is reported at the ninth, just
        // past the end.
        EXPECT_EQ(gbk::toUtf8(e.Message),
                  "无法读取筛选条件“(QTY = 1”：第 9 个字符处缺少“)”。请检查筛选条件的写法。");
    }
    EXPECT_EQ(ds->RecordCount(), 6);
}

// Parentheses and "not" nest up to 100 deep; one more is refused with a message instead of
// running out of stack. A long chain of and/or is no nesting at all.
TEST(ClientDataSetFilter, NestingIsLimitedAndChainsAreNot) {
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    auto ds = sortable();
    const std::pair<std::string, std::string> shapes[] = {{"(", ")"}, {"not not ", ""}};
    for (const auto& [open, close] : shapes) {
        // One "not not " makes two levels, so 50 repeats reach the limit of 100. The pairs cancel
        // out, which is why both shapes must give the rows of NAME = 'b'.
        const int per = open == "(" ? 1 : 2;
        ds->SetFilter(repeat(open, 100 / per) + "NAME = 'b'" + repeat(close, 100 / per));
        ds->SetFiltered(true);
        EXPECT_EQ(column(*ds, "CODE"), (Codes{"r1", "r3", "r6"})) << open;
        ds->SetFiltered(false);
    }
    const std::string deep = repeat("(", 101) + "NAME = 'b'" + repeat(")", 101);
    try {
        ds->SetFilter(deep);
        ADD_FAILURE() << "101 levels were accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(gbk::toUtf8(e.Message), "无法读取筛选条件“" + deep +
                                              "”：第 101 个字符处括号和“not”嵌套超过 100 "
                                              "层；请去掉多余的括号。请检查筛选条件的写法。");
    }
    EXPECT_THROW(ds->SetFilter(repeat("not ", 101) + "NAME = 'b'"), Exception);
    // The limit has to stop the parser on the way in, long before a million levels use up the
    // stack.
    EXPECT_THROW(ds->SetFilter(repeat("(", 1000000)), Exception);

    // r2 matches the first term and r4 the links after it, as its QTY is 5. With 200000 links, one
    // level of recursion per link could exhaust the stack.
    ds->SetFilter("CODE = 'r2'" + repeat(" or CODE = 'r4' and QTY > 0", 200000));
    ds->SetFiltered(true);
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r2", "r4"}));
}

TEST(ClientDataSetFilter, KeepsTheCurrentRowAndHidesRowsThatStopMatching) {
    auto ds = sortable();
    ds->Locate("CODE", {"r6"});
    ds->SetFilter("NAME = 'b'");
    ds->SetFiltered(true);
    EXPECT_EQ(cur(*ds), "r6");
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("z");
    // Posting takes r6 out of the view at once, but it is hidden and not deleted: with the filter
    // off all six rows are back, and the edit counts as one change.
    ds->Post();
    EXPECT_EQ(column(*ds, "CODE"), (Codes{"r1", "r3"}));
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_EQ(ds->ChangeCount(), 1);
}

} // namespace
