// Compiled with GBK string literals, as the tables hold them.
// The group table's columns on every back end, in the module's own schema: each text field is
// as long in bytes as the column, takes a value of exactly that size and refuses a longer one
// (never cut, not even inside a two-byte character); the prices keep the ends of NUMBER(10,4).
// SQLite always; PostgreSQL with VELMORA_PG_URL, ODBC with VELMORA_ODBC_URL.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exception.h"
#include "schema/demo/DemoNetwork.h"
#include "tests/support/ServerSchema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kConnection = 4712;
const std::string kSite = "深圳网点";

class GroupColumnsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            ASSERT_TRUE(dir_.isValid());
            db_ = db::OpenDatabase("sqlite:" + dir_.filePath("groups.db").toStdString());
        } else {
            std::string why;
            db_ = OpenServerSchema(GetParam(), "groupcolumns", why);
            if (!db_) {
                GTEST_SKIP() << why;
            }
        }
        db_->ExecuteScript(demo::SchemaScript(db_->Dialect()));
        db_->Execute("insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, "
                     "OWNER_SITE) values ('G01', '扫描一组', '扫描组', '" +
                     kSite + "')");
        ConnectionRegistry::Register(kConnection, db_);
        cds_.BindConnection(kConnection);
        cds_.CommandText = "Select * from  TAB_EMPLOYEE_GROUP t where t.OWNER_SITE='" + kSite + "'";
        cds_.Open();
    }
    void TearDown() override {
        if (cds_.Active()) {
            cds_.Close();
        }
        ConnectionRegistry::Unregister(kConnection);
        db_.reset();
    }

    std::string Stored(const std::string& column) {
        const TDataPacket p = db_->Query("select " + column + " from TAB_EMPLOYEE_GROUP");
        EXPECT_EQ(p.Rows.size(), 1u);
        const auto* text = p.Rows.empty() ? nullptr : std::get_if<std::string>(&p.Rows[0][0]);
        return text ? *text : std::string("<no text>");
    }

    QTemporaryDir dir_;
    std::shared_ptr<db::Database> db_;
    TClientDataSetEx cds_;
};

struct Column {
    const char* Name;
    int Bytes; // as docs/database.md gives them
};
const Column kTextColumns[] = {
    {"GROUP_CODE", 20},       {"GROUP_NAME", 50},      {"GROUP_TYPE", 10},
    {"OWNER_SITE", 50},       {"DRIVER", 30},          {"CAR_NUMBER", 20},
    {"CLASS_TYPE", 10},       {"EMPLOYEE_NAME", 4000}, {"EMPLOYEE_NAME1", 4000},
    {"EMPLOYEE_NAME2", 4000}, {"PERSONNEL", 4000},     {"PERSONNEL1", 4000},
    {"PERSONNEL2", 4000},     {"SITE_NAMES", 4000},    {"SITE_NAMES1", 4000},
    {"SITE_NAMES2", 4000},    {"REMARK", 200},
};

TEST_P(GroupColumnsTest, EachTextFieldTakesItsSizeInBytesAndRefusesMore) {
    cds_.Edit();
    for (const Column& c : kTextColumns) {
        SCOPED_TRACE(c.Name);
        TField* f = cds_.FieldByName(c.Name);
        EXPECT_EQ(f->Size(), c.Bytes);
        const std::string before = f->AsString();
        const auto ascii = [](int n) { return std::string(static_cast<std::size_t>(n), 'x'); };
        // One byte over, and a two-byte character that would end one byte past the limit.
        for (const std::string& over : {ascii(c.Bytes + 1), ascii(c.Bytes - 1) + "中"}) {
            try {
                f->SetAsString(over);
                ADD_FAILURE() << "taken: " << over.size() << " bytes";
            } catch (const Exception& e) {
                EXPECT_NE(e.Message.find("“" + f->FieldName() + "”最多能保存 " +
                                         std::to_string(c.Bytes) + " 个字节"),
                          std::string::npos)
                    << e.Message;
            }
            EXPECT_EQ(f->AsString(), before);
        }
        // Exactly full, ending in a two-byte character.
        f->SetAsString(ascii(c.Bytes - 2) + "中");
    }
    cds_.Post();
    ASSERT_EQ(cds_.ApplyUpdates(0), 0);
    for (const Column& c : kTextColumns) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Stored(c.Name), std::string(static_cast<std::size_t>(c.Bytes - 2), 'x') + "中");
    }
}

TEST_P(GroupColumnsTest, PricesKeepTheEndsOfTheirColumn) {
    for (const double price : {999999.9999, -999999.9999, 0.0001, 123456.789}) {
        SCOPED_TRACE(price);
        cds_.Edit();
        cds_.FieldByName("SEND_CONFIRM_MONEY")->SetAsFloat(price);
        cds_.FieldByName("ARRIVE_MONEY")->SetAsFloat(-price);
        cds_.Post();
        ASSERT_EQ(cds_.ApplyUpdates(0), 0);
        const TDataPacket p =
            db_->Query("select SEND_CONFIRM_MONEY, ARRIVE_MONEY from TAB_EMPLOYEE_GROUP");
        ASSERT_EQ(p.Rows.size(), 1u);
        EXPECT_EQ(std::get<double>(p.Rows[0][0]), price);
        EXPECT_EQ(std::get<double>(p.Rows[0][1]), -price);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupColumnsTest,
                         ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& info) { return info.param; });

} // namespace
