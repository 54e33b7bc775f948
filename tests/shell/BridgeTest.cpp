// The host globals bridge against a test host: lookups by name with their caches, the errors of a
// missing dataset or tree, values, trees prepared on request, and the server clock.
#include "TestHost.h"

#include "contracts/Host.h"
#include "datamodules/pas_Func.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/TypInfo.h"

#include <gtest/gtest.h>

namespace {

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() { ResetGlobalLookupCaches(); }

    TClientDataSet* HostDataSet(const char* name) const {
        return dynamic_cast<TClientDataSet*>(host.Main->FindComponent(name));
    }

    // The message of the error that fn raises.
    template <class Fn> static std::string ErrorOf(Fn fn) {
        try {
            fn();
        } catch (const Exception& e) {
            return e.Message;
        }
        return "(no error)";
    }

    TTestHost host;
};

TEST_F(BridgeTest, FindsTheHostsOwnDataSetInAnyLetterCase) {
    PublishHostData(*host.Main);
    TClientDataSet* allSite = HostDataSet("AllSite");
    for (const char* name : {"AllSite", "allsite", "ALLSITE", "aLLsITE"}) {
        EXPECT_EQ(GetGlobalCds(name), allSite) << name;
    }
    // Letters other than A to Z are compared as they are.
    host.Main->AddDataSet("站点Ａ", SitePacket());
    EXPECT_EQ(GetGlobalCds("站点Ａ"), HostDataSet("站点Ａ"));
    EXPECT_EQ(ErrorOf([] { GetGlobalCds("站点ａ"); }), "全局数据集\"站点ａ\"不存在！");
}

TEST_F(BridgeTest, EachCacheHoldsTheIndexOfTheLastHitWhateverItsName) {
    PublishHostData(*host.Main); // AllSite, site, loginSiteEmployeeOwner in that order
    GetGlobalCds("AllSite");
    EXPECT_EQ(GlobalCdsIndex, 0);
    GetGlobalCds("site");
    EXPECT_EQ(GlobalCdsIndex, 1);
    GetGlobalCds("ALLSITE");
    EXPECT_EQ(GlobalCdsIndex, 0);
    std::string value;
    GetGlobalValue("SITE", value);
    EXPECT_EQ(GlobalValueIndex, 0);
    EXPECT_EQ(GlobalCdsIndex, 0); // the caches are separate
}

TEST_F(BridgeTest, TheCachedIndexIsTriedBeforeTheScan) {
    PublishHostData(*host.Main);
    TClientDataSet* site = HostDataSet("site");
    GetGlobalCds("site");
    ASSERT_EQ(GlobalCdsIndex, 1);
    // Another "site" appears in front of it: the cached one is still found first.
    auto* twin = host.Main->AddDataSet("SITE", SitePacket());
    host.Main->DataSets.Remove(static_cast<TComponent*>(twin));
    host.Main->DataSets.Delete(0);
    host.Main->DataSets.Insert(0, static_cast<TComponent*>(twin));
    EXPECT_EQ(GetGlobalCds("site"), site);
    // A miss of the cache scans from the top, so the first of two equal names wins.
    GetGlobalCds("loginSiteEmployeeOwner");
    EXPECT_EQ(GetGlobalCds("site"), twin);
    EXPECT_EQ(GlobalCdsIndex, 0);
}

TEST_F(BridgeTest, AnEmptyListFindsNothing) {
    // Also a list address of 0, as a host without any list of that kind publishes.
    for (bool zeroAddress : {false, true}) {
        SCOPED_TRACE(zeroAddress);
        TTestHost empty;
        empty.Main->ZeroAddresses = zeroAddress;
        std::string value = "left over";
        GetGlobalValue("Site", value);
        EXPECT_EQ(value, "");
        EXPECT_EQ(ErrorOf([] { GetGlobalCds("allSITE"); }), "全局数据集\"allSITE\"不存在！");
        EXPECT_EQ(ErrorOf([] { GetGlobalTreeNodes("AllSiteTree"); }),
                  "全局Tree\"AllSiteTree\"不存在！");
    }
}

class TPlainMainForm : public TForm {
public:
    using TForm::TForm;
};

TEST_F(BridgeTest, AMainWindowWithoutThePropertiesRaisesThePropertyError) {
    auto* plain = new TPlainMainForm(host.App);
    host.App->SetMainForm(plain);
    EXPECT_THROW(GetGlobalCds("AllSite"), EPropertyError);
    std::string value;
    EXPECT_THROW(GetGlobalValue("Site", value), EPropertyError);
    EXPECT_THROW(GetServerDateTime(), EPropertyError);
}

TEST_F(BridgeTest, ValuesAreTheTextsOfTheHostControls) {
    PublishHostData(*host.Main);
    host.Main->AddValue("UserName", "张三");
    std::string value;
    GetGlobalValue("site", value);
    EXPECT_EQ(value, "广州站");
    GetGlobalValue("USERNAME", value);
    EXPECT_EQ(value, "张三");
    GetGlobalValue("Nobody", value);
    EXPECT_EQ(value, "");
}

TEST_F(BridgeTest, TheTreeIsAskedForByNameBeforeTheListIsRead) {
    TfcTreeView* tree = nullptr;
    host.Main->OnTreeWanted = [&](const std::string& name) {
        if (!tree && name == "AllSiteTree") {
            tree = host.Main->AddTree(name);
            TfcTreeNode* province = tree->Items()->AddChild(nullptr, "广东省");
            province->StringData = "省份";
            tree->Items()->AddChild(province, "广州站")->StringData = "站点";
        }
    };
    TfcTreeNodes* nodes = GetGlobalTreeNodes("AllSiteTree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(nodes, tree->Items());
    EXPECT_EQ(nodes->Count(), 2);
    EXPECT_EQ(host.Main->TreeRequests, std::vector<std::string>{"AllSiteTree"});
    EXPECT_EQ(ErrorOf([] { GetGlobalTreeNodes("OtherTree"); }), "全局Tree\"OtherTree\"不存在！");
    EXPECT_EQ(host.Main->TreeRequests.back(), "OtherTree");
}

TEST_F(BridgeTest, ServerTimeToTheMinuteWithTheLocalSeconds) {
    host.Main->ServerTime = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 42, 500);
    int h = 0, n = 0, before = 0, after = 0, ms = 0;
    DecodeTime(Now(), h, n, before, ms);
    const TDateTime result = GetServerDateTime();
    DecodeTime(Now(), h, n, after, ms);

    int second = 0;
    DecodeTime(result, h, n, second, ms);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", result), "2024-03-05 08:07");
    EXPECT_TRUE(second == before || second == after) << second;
    EXPECT_EQ(ms, 0);
}

} // namespace
