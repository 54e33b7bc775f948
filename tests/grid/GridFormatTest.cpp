// Display formats of grid columns: the texts of numbers in cells and sums.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Each case pairs a format and a value with the exact text a cell should show. Half a step is
// rounded away from zero, so -12.345 gives "-12.35" and 2.5 with "0" gives "3".
TEST(FormatFloat, DecimalsRoundingAndSeparators) {
    struct Case {
        const char* Format;
        double Value;
        const char* Text;
    };
    const Case cases[] = {
        {"0.00", 3.1, "3.10"},
        {"0.00", 0, "0.00"},
        {"0.00", 2.675, "2.68"},              // the double is 2.67499999...: people read 2.675
        {"0.00", 1.8599999999999999, "1.86"}, // a float sum's noise
        {"0.00", -0.001, "0.00"},             // no "-0.00"
        {"0.00", -12.345, "-12.35"},
        {"0", 12.0, "12"},
        {"0", 2.5, "3"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2.0, "2"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -999.5, "-999.50"},
        {"#,##0.00", -1000, "-1,000.00"},
        {"", 31 * 0.06, "1.86"}, // no format: as the field shows it
    };
    for (const Case& c : cases) {
        // The format and value are added to the failure message, since every case fails at this
        // same line.
        EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text) << c.Format << " " << c.Value;
    }
}

TEST(ColumnDisplayFormat, CellsAndSumsOfNumbersFollowItTextsAndNullsDoNot) {
    TClientDataSet data;
    // Row c has a null price and null pieces: its cells must stay empty, and the sums must pass
    // over it.
    data.SetPacket({{{"NAME", TFieldType::ftString, 10},
                     {"PRICE", TFieldType::ftFloat, 0},
                     {"PIECES", TFieldType::ftInteger, 0}},
                    {{TValue(std::string("a")), TValue(0.1), TValue(std::int64_t{3})},
                     {TValue(std::string("b")), TValue(0.2), TValue(std::int64_t{4})},
                     {TValue(std::string("c")), TValue(), TValue()}}});
    TDataSource source;
    source.SetDataSet(&data);
    TDBGridEh grid;
    for (const char* field : {"NAME", "PRICE", "PIECES"}) {
        TColumnEh* column = grid.Columns()->Add();
        column->SetFieldName(field);
        // The second letter picks the format: the R of PRICE gives "0.00", while NAME and PIECES
        // get "0.0".
        column->SetDisplayFormat(field[1] == 'R' ? "0.00" : "0.0");
        column->Footer()->SetValueType(fvtSum);
    }
    grid.SumList()->SetActive(true);
    grid.SetDataSource(&source);
    TGridModel* model = grid.Model();
    // NAME has a number format too, but a text value is shown as it is.
    EXPECT_EQ(model->CellText(0, 0).toStdString(), "a");
    EXPECT_EQ(model->CellText(0, 1).toStdString(), "0.10");
    EXPECT_EQ(model->CellText(1, 2).toStdString(), "4.0");
    EXPECT_EQ(model->CellText(2, 1).toStdString(), "");
    EXPECT_EQ(grid.FooterText(1, 0), "0.30"); // not 0.30000000000000004
    // 3 + 4 with the null row adding nothing gives 7, and the footer uses the column's own format,
    // hence "7.0".
    EXPECT_EQ(grid.FooterText(2, 0), "7.0");
}

// A footer under figures shown rounded is the sum of the figures as shown, so that a pay sheet's
// rows add up to its total; the float sum of the values behind them would not (18.18 against the
// 18.20 the rows add up to).
TEST(ColumnDisplayFormat, AFooterSumIsTheSumOfTheFiguresAsShown) {
    struct Case {
        const char* Format;
        std::vector<double> Values;
        const char* Sum;
    };
    const Case cases[] = {
        {"0.00", {36.5 * 0.03, 0.005, 0.005, 0.005}, "1.13"}, // 1.10 + 3 x 0.01, not 1.11
        {"0.00", {2.675, -0.005, -1.115}, "1.55"},            // 2.68 - 0.01 - 1.12
        {"0.##", std::vector<double>(100, 0.1), "10"},        // no 9.99999999999998
        {"0", {2.5, 2.5, 0.4}, "6"},                          // 3 + 3 + 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        TClientDataSet data;
        TDataPacket packet{{{"AMOUNT", TFieldType::ftFloat, 0}}, {}};
        for (const double v : c.Values) {
            packet.Rows.push_back({TValue(v)});
        }
        data.SetPacket(std::move(packet));
        TDataSource source;
        source.SetDataSet(&data);
        TDBGridEh grid;
        TColumnEh* column = grid.Columns()->Add();
        column->SetFieldName("AMOUNT");
        column->SetDisplayFormat(c.Format);
        column->Footer()->SetValueType(fvtSum);
        grid.SumList()->SetActive(true);
        grid.SetDataSource(&source);
        // The shown figures, added up in their last decimal.
        const int decimals = FormatDecimals(c.Format);
        std::int64_t units = 0;
        for (int row = 0; row < grid.Model()->rowCount(); ++row) {
            units +=
                std::llround(grid.Model()->CellText(row, 0).toDouble() * std::pow(10, decimals));
        }
        EXPECT_EQ(grid.FooterText(0, 0), c.Sum);
        EXPECT_EQ(grid.FooterText(0, 0),
                  FormatFloat(c.Format, static_cast<double>(units) / std::pow(10, decimals)));
    }
}

} // namespace
