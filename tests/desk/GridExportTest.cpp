/*
 * Checks the CSV text, the sheet reading and the row search against one small grid. A client
 * dataset feeds a data source, which feeds the grid, and the functions under test are handed only
 * the grid. Column visibility, order and display format set on the grid therefore decide the
 * expected results, while closing the dataset takes the rows away.
 */
#include "DeskTestSupport.h"
#include "desk/GridCsv.h"
#include "desk/GridSearch.h"
#include "desk/GridSheet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/grid/DBGridEh.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// A grid of four rows in columns NAME, NOTE (hidden), QTY and CODE, CODE moved to the front.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows carry the awkward cases: quotes with a comma, a line break inside a cell, a
        // leading blank and a null quantity.
        data_.SetPacket({{{"CODE", TFieldType::ftString, 10},
                          {"NAME", TFieldType::ftString, 40},
                          {"NOTE", TFieldType::ftString, 40},
                          {"QTY", TFieldType::ftFloat, 0}},
                         {{GText("A1"), GText("张三"), GText("secret"), TValue(1.5)},
                          {GText("A2"), GText("say \"hi\", then go"), GText("x"), TValue()},
                          {GText("B7"), GText("多行\r\n文本"), GText("x"), TValue(2.0)},
                          {GText("C3"), GText(" 李四"), GText("secret"), TValue(12.25)}}});
        source_.SetDataSet(&data_);
        for (const char* field : {"NAME", "NOTE", "QTY", "CODE"}) {
            grid_.Columns()->Add()->SetFieldName(field);
        }
        grid_.Columns()->FindColumnByFieldName("NOTE")->SetVisible(false);
        // Positions here count the hidden NOTE too, so CODE is at 3 although only three columns
        // show.
        grid_.Columns()->Move(3, 0);
        grid_.SetDataSource(&source_);
    }

    // Destroyed in reverse order: the grid goes first, then the source, then the data they point
    // to.
    TClientDataSet data_;
    TDataSource source_;
    TDBGridEh grid_;
};

TEST_F(GridFixture, CsvHasVisibleColumnsInDisplayOrderAndQuotesWhatNeedsIt) {
    std::ostringstream out;
    WriteGridCsv(&grid_, out, TCsvHeader::Fields);
    // The null quantity of A2 leaves nothing after the last comma, and 2.0 without a display
    // format is written as 2.
    EXPECT_EQ(out.str(), "CODE,NAME,QTY\n"
                         "A1,张三,1.5\n"
                         "A2,\"say \"\"hi\"\", then go\",\n"
                         "B7,\"多行\r\n文本\",2\n"
                         "C3,\" 李四\",12.25\n");
}

TEST_F(GridFixture, MoneyShowsWithTwoDecimalsInTheCsvAndTheSheet) {
    TColumnEh* qty = grid_.Columns()->FindColumnByFieldName("QTY");
    qty->SetDisplayFormat("0.00");
    // The sum is 1.5 + 2 + 12.25 = 15.75, the null adding nothing; the CSV below still ends with
    // the last data row.
    qty->Footer()->SetValueType(fvtSum);
    grid_.SumList()->SetActive(true);
    grid_.SetFooterRowCount(1);
    std::ostringstream out;
    WriteGridCsv(&grid_, out, TCsvHeader::Fields);
    EXPECT_EQ(out.str(), "CODE,NAME,QTY\n"
                         "A1,张三,1.50\n"
                         "A2,\"say \"\"hi\"\", then go\",\n"
                         "B7,\"多行\r\n文本\",2.00\n"
                         "C3,\" 李四\",12.25\n");
    // The workbook writes the numbers themselves beside the texts as shown.
    const TGridSheet sheet = ReadGridSheet(&grid_);
    // Cell 2 is QTY, since the sheet's cells follow the shown order CODE, NAME, QTY.
    EXPECT_EQ(sheet.Rows[0][2].Text, QString("1.50"));
    EXPECT_EQ(sheet.Rows[0][2].Number, 1.5);
    ASSERT_EQ(sheet.Footers.size(), 1u);
    EXPECT_EQ(sheet.Footers[0][2].Text, QString("15.75"));
    EXPECT_EQ(sheet.Footers[0][2].Number, 15.75);
}

TEST_F(GridFixture, CsvOfAClosedGridIsTheHeaderAlone) {
    data_.Close();
    std::ostringstream out;
    WriteGridCsv(&grid_, out, TCsvHeader::Fields);
    EXPECT_EQ(out.str(), "CODE,NAME,QTY\n");
}

TEST(GridCsv, GridWithoutColumnsShowsEveryField) {
    TClientDataSet data;
    data.SetPacket({{{"K", TFieldType::ftString, 4}, {"V", TFieldType::ftInteger, 0}},
                    {{GText("a"), TValue(std::int64_t{7})}}});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    std::ostringstream out;
    WriteGridCsv(&grid, out);
    // With the header argument left out, the text starts with the UTF-8 byte order mark. The
    // literal works because K is no hex digit; a name starting with A to F would be read as part
    // of the \xBF escape.
    EXPECT_EQ(out.str(), "\xEF\xBB\xBFK,V\na,7\n")
        << "a field without a title is named by the field";
}

TEST_F(GridFixture, SearchFindsTheNextRowWithAnyVisibleCellContainingTheText) {
    struct Case {
        const char* Text;
        int From;
        int Row;
    };
    const Case cases[] = {
        {"a1", 0, 0},      // letter case ignored
        {"A", 1, 1},       // from the row given on, that row included
        {"张三", 1, 0},    // wraps around to the rows before
        {"2.25", 0, 3},    // a number as the grid shows it
        {"secret", 0, -1}, // hidden columns are not searched
        {"nowhere", 0, -1}, {"", 0, -1},
    };
    // Rows count from 0 and -1 means not found, which is also the answer to an empty text.
    for (const Case& c : cases) {
        EXPECT_EQ(FindGridRow(&grid_, QString::fromUtf8(c.Text), c.From), c.Row) << c.Text;
    }
    GoToGridRow(&grid_, 2);
    EXPECT_EQ(data_.FieldByName("CODE")->AsString(), "B7");
}

} // namespace
