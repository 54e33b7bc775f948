// The group window's lookups with the reports on a hot standby (VELMORA_PG_URL,
// VELMORA_PG_STANDBY_URL): the host hands the report windows the standby's connection and the
// group window the primary's, as the desk does. Whatever the order the windows open in, the
// employee picker the group window opens reads on the primary; the standby, its replay paused,
// lacks the employee added last. The sources compare Chinese texts as the module holds them (GBK).
#include "../shell/TestHost.h"
#include "datamodules/udm_BasicData.h"
#include "groups/ufrm_GroupMgrEx.h"
#include "pickers/ufrm_EmployeeSelect.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/db/Database.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"
#include "schema/demo/DemoNetwork.h"
#include "shell/Library.h"
#include "shell/WindowDispatch.h"
#include "tests/support/Standby.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr std::int32_t kPrimary = 1;
constexpr std::int32_t kStandby = 2;
constexpr const char* kGroupWindow = "frm_GroupMgrEx000";
constexpr const char* kReportWindow = "frm_ScanEmpRPT000";

class GroupLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string primary;
        std::string standby;
        if (!StandbyUrls(primary, standby)) {
            GTEST_SKIP() << "VELMORA_PG_URL and VELMORA_PG_STANDBY_URL are not set";
        }
        server_ = db::OpenDatabase(primary);
        name_ = "velmora_lookup_" + std::to_string(getpid());
        CreateScratchDatabase(*server_, name_);
        primary_ = db::OpenDatabase(WithDatabase(primary, name_));
        primary_->ExecuteScript(demo::SchemaScript("postgresql"));
        primary_->Execute("insert into TAB_EMPLOYEE (EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE) "
                          "values ('1001', '张三', '广州站')");
        primary_->Execute("insert into TAB_EMPLOYEE_GROUP (GROUP_CODE, GROUP_NAME, GROUP_TYPE, "
                          "OWNER_SITE, SEND_CONFIRM_MONEY, CLASS_TYPE) values ('G01', '扫描一组', "
                          "'扫描组', '广州站', 0.5, '全部')");
        const std::string lsn = CurrentLsn(*primary_);
        standbyServer_ = OpenStandby(standby);
        ASSERT_TRUE(AwaitReplay(*standbyServer_, lsn)) << "the standby replays the schema";
        standby_ = OpenStandby(WithDatabase(standby, name_));
        // From here on the standby stands still: an employee added now is on the primary only.
        SetReplay(*standbyServer_, false);
        paused_ = true;
        primary_->Execute("insert into TAB_EMPLOYEE (EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE) "
                          "values ('1002', '李四', '广州站')");
        ConnectionRegistry::Register(kPrimary, primary_);
        ConnectionRegistry::Register(kStandby, standby_);
    }
    void TearDown() override {
        if (paused_) {
            SetReplay(*standbyServer_, true);
        }
        ConnectionRegistry::Unregister(kPrimary);
        ConnectionRegistry::Unregister(kStandby);
        standby_.reset();
        primary_.reset();
        if (server_) {
            DropScratchDatabase(*server_, name_);
        }
    }

    std::shared_ptr<db::Database> primary_;
    std::shared_ptr<db::Database> standby_;

private:
    std::shared_ptr<db::Database> server_;
    std::shared_ptr<db::Database> standbyServer_;
    std::string name_;
    bool paused_ = false;
};

std::vector<std::string> TreeTexts(TfcTreeView* tree) {
    std::vector<std::string> texts;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        texts.push_back(tree->Items()->Item(i)->Text());
    }
    return texts;
}

std::vector<std::int32_t> BoundValues(TComponent* owner) {
    std::vector<std::int32_t> values;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        if (auto* d = dynamic_cast<TClientDataSetEx*>(owner->Components(i))) {
            values.push_back(d->ConnectionValue());
        }
    }
    return values;
}

TEST_F(GroupLookupTest, TheGroupWindowsLookupsReadOnThePrimaryWhateverWindowOpenedLast) {
    struct Step {
        const char* Window;
        std::int32_t Connection;
    };
    const std::vector<std::vector<Step>> orders = {
        {{kReportWindow, kStandby}, {kGroupWindow, kPrimary}},
        // The user goes back to the group window by clicking it: no exec call tells the module.
        {{kGroupWindow, kPrimary}, {kReportWindow, kStandby}},
    };
    for (const std::vector<Step>& order : orders) {
        SCOPED_TRACE(order.front().Window);
        TTestHost host;
        PublishHostData(*host.Main); // the login site 广州站
        LoadModule();
        for (const Step& step : order) {
            ExecWindow(host.App, host.Scr, &step.Connection, 0, step.Window);
        }
        ASSERT_TRUE(host.App->Errors.empty()) << gbk::toUtf8(host.App->Errors.front());
        auto* group = dynamic_cast<Tfrm_GroupMgrEx*>(WindowInstance("frm_GroupMgrEx"));
        Tfrm_Basic* report = WindowInstance("frm_ScanEmpRPT");
        ASSERT_TRUE(group && report);
        EXPECT_EQ(BoundValues(report),
                  std::vector<std::int32_t>(BoundValues(report).size(), kStandby))
            << "the report's statements go to the standby";
        EXPECT_EQ(dm_BasicData->comm->ConnectionValue(), kPrimary);

        group->cdsData->Edit();
        std::vector<std::string> seen;
        host.App->AnswerModal(mrCancel, [&](TForm* picker) {
            seen = TreeTexts(static_cast<Tfrm_EmployeeSelect*>(picker)->fcTreeView1);
        });
        group->btnEmployee->Click();
        EXPECT_TRUE(host.App->Errors.empty()) << gbk::toUtf8(host.App->Errors.front());
        EXPECT_EQ(seen, (std::vector<std::string>{"广州站", "张三(1001)", "李四(1002)"}))
            << "the picker read on the primary";
        group->cdsData->Cancel();
        UnloadModule();
    }
}

} // namespace
