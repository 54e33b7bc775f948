#pragma once
// Small client datasets for the data tests.
#include "platform/data/ClientDataSet.h"
#include "tests/support/Values.h"

#include <memory>
#include <string>
#include <vector>

// CODE string(10), NAME string(20), QTY integer, PRICE float.
inline std::vector<TFieldDef> groupFields() {
    return {{"CODE", TFieldType::ftString, 10},
            {"NAME", TFieldType::ftString, 20},
            {"QTY", TFieldType::ftInteger, 0},
            {"PRICE", TFieldType::ftFloat, 0}};
}

inline std::unique_ptr<TClientDataSet> makeDataSet(std::vector<TRow> rows,
                                                   std::vector<TFieldDef> fields = groupFields()) {
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName("cdsTest");
    ds->SetPacket(TDataPacket{std::move(fields), std::move(rows)});
    return ds;
}

// A, B, C with quantities 3, 1, 2.
inline std::unique_ptr<TClientDataSet> abc() {
    return makeDataSet({{S("A"), S("Alpha"), I(3), F(1.5)},
                        {S("B"), S("Beta"), I(1), F(2)},
                        {S("C"), S("Gamma"), I(2), kNull}});
}

// The values of one field over the rows in their current order.
inline std::vector<std::string> column(const TDataSet& ds, const std::string& field) {
    std::vector<std::string> out;
    int f = ds.FieldByName(field)->Index();
    for (int r = 0; r < ds.RecordCount(); ++r) {
        out.push_back(
            ValueToText(ds.RowValue(r, f), ds.FieldDefs()[static_cast<std::size_t>(f)].DataType));
    }
    return out;
}

inline std::string cur(const TDataSet& ds, const std::string& field = "CODE") {
    return ds.FieldByName(field)->AsString();
}
