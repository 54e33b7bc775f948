// The site picker over a copy of a small host tree: two provinces, one site with a subordinate
// outlet, and one node of another kind.
#include "PickerFixture.h"

#include "framework/pas_FuncCommon.h"
#include "pickers/ufrm_SiteSelect.h"
#include "platform/rtl/Classes.h"
#include "platform/text/Gbk.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TreeView.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// Each row is text, kind, children. 长沙一部 is a site below a site, so nesting is covered, and 长沙片区
// has a kind that must not get into the result although it sits beside a site.
const std::vector<TNodeRow> kHostTree = {
    {"广东省", "省份", {{"广州站", "站点", {}}, {"佛山站", "站点", {}}}},
    {"湖南省", "省份", {{"长沙站", "站点", {{"长沙一部", "站点", {}}}}, {"长沙片区", "片区", {}}}},
};

// A text of that many bytes, in two-byte characters as far as it goes.
std::string TextOfBytes(std::size_t bytes) {
    std::string text;
    // Stops before a last odd byte, which the "A" then fills: 1999 gives 999 pairs and one letter.
    for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
        text += "站";
    }
    if (bytes % 2 != 0) {
        text += "A";
    }
    return text;
}

class SiteSelectTest : public PickerTest {
protected:
    // The host tree is registered under the name that the dialog later asks for, and is filled
    // before any dialog copies it. The global result starts non-empty so that clearing it can be
    // seen.
    void SetUp() override {
        PickerTest::SetUp();
        hostTree = host->Main->AddTree("AllSiteTree");
        AddNodes(hostTree, nullptr, kHostTree);
        SelectedSiteNames = "left over";
    }

    // A dialog as the group window makes it: created by the application, loaded from the host.
    Tfrm_SiteSelect* NewDialog() {
        auto* dialog = Create<Tfrm_SiteSelect>(host->App);
        dialog->LoadSiteTree("AllSiteTree");
        return dialog;
    }

    // Host sites whose names and separators make a result of exactly that many bytes.
    void UseSitesOfBytes(std::size_t bytes) {
        // Must run before NewDialog, since the dialog copies the host tree when it loads.
        hostTree->Items()->Clear();
        const std::string first = TextOfBytes(2000);
        // Two sites, each followed by ";" in the result. For 4001 bytes the names take 2000 and
        // 1999, plus 2 for the separators. The province adds nothing, as only site nodes are
        // listed.
        AddNodes(
            hostTree, nullptr,
            {{"省", "省份", {{first, "站点", {}}, {TextOfBytes(bytes - 2 - 2000), "站点", {}}}}});
    }

    TfcTreeView* hostTree = nullptr;
};

TEST_F(SiteSelectTest, LoadCopiesTheHostTreeWithoutItsMarks) {
    // Marks one node with children and one deep leaf, so that both a copied mark and a cascade
    // started by it would be visible in the dialog.
    NodeNamed(hostTree, "广东省")->SetChecked(true);
    NodeNamed(hostTree, "长沙一部")->SetChecked(true);
    Tfrm_SiteSelect* dialog = NewDialog();
    TfcTreeView* tree = dialog->fcTreeView1;

    // The host is asked once, by the name given to LoadSiteTree.
    EXPECT_EQ(host->Main->TreeRequests, std::vector<std::string>{"AllSiteTree"});
    EXPECT_EQ(SelectedSiteNames, "");
    // Fatal, because the loop uses the same index on both trees.
    ASSERT_EQ(tree->Items()->Count(), hostTree->Items()->Count());
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        const TfcTreeNode* copy = tree->Items()->Item(i);
        const TfcTreeNode* original = hostTree->Items()->Item(i);
        EXPECT_EQ(copy->Text(), original->Text());
        EXPECT_EQ(copy->StringData, original->StringData);
        EXPECT_EQ(copy->Level(), original->Level());
        EXPECT_EQ(copy->CheckboxType(), tvctCheckbox);
    }
    // Unticked, and nothing expanded by a cascade of the cleared marks; the host keeps its own.
    EXPECT_EQ(TickedTexts(tree), "");
    EXPECT_EQ(ExpandedTexts(tree), "");
    EXPECT_EQ(TickedTexts(hostTree), "广东省;长沙一部;");

    // Accepting without a tick is allowed and gives an empty result, not a refusal.
    EXPECT_EQ(ShowModal(dialog, [&] { dialog->Button1->Click(); }), mrOk);
    EXPECT_EQ(SelectedSiteNames, "");
}

TEST_F(SiteSelectTest, TickingAProvinceCascadesOnlyWithTheSwitch) {
    struct Case {
        bool cascade;
        const char* ticked;
        const char* expanded;
        const char* result;
    };
    // With the switch off the province alone is ticked, and since it is no site the result is
    // empty although the dialog was accepted.
    const Case cases[] = {
        {true, "广东省;广州站;佛山站;", "广东省;", "广州站;佛山站;"},
        {false, "广东省;", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cascade ? "switch on" : "switch off");
        Tfrm_SiteSelect* dialog = NewDialog();
        EXPECT_TRUE(dialog->CheckBox1->Checked()); // every dialog starts with the switch on
        TfcTreeView* tree = dialog->fcTreeView1;
        const TModalResult result = ShowModal(dialog, [&] {
            // Set before the tick, because the cascade happens at the moment a mark changes.
            dialog->CheckBox1->SetChecked(c.cascade);
            NodeNamed(tree, "广东省")->SetChecked(true);
            EXPECT_EQ(gbk::toUtf8(TickedTexts(tree)), gbk::toUtf8(c.ticked));
            EXPECT_EQ(gbk::toUtf8(ExpandedTexts(tree)), gbk::toUtf8(c.expanded));
            dialog->Button1->Click();
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(gbk::toUtf8(SelectedSiteNames), gbk::toUtf8(c.result));
        dialog->Free();
    }
}

// Clearing 广州站 leaves its province ticked, and ticking 长沙一部 does not tick 长沙站 above it. A parent's
// mark therefore says nothing certain about its children.
TEST_F(SiteSelectTest, CascadeRunsDownwardsOnly) {
    Tfrm_SiteSelect* dialog = NewDialog();
    TfcTreeView* tree = dialog->fcTreeView1;
    NodeNamed(tree, "广东省")->SetChecked(true);
    NodeNamed(tree, "广州站")->SetChecked(false);
    NodeNamed(tree, "长沙一部")->SetChecked(true);
    EXPECT_EQ(TickedTexts(tree), "广东省;佛山站;长沙一部;");
}

TEST_F(SiteSelectTest, PreselectionTicksTheSubordinateOutletsOfAListedSite) {
    Tfrm_SiteSelect* dialog = NewDialog();
    TfcTreeView* tree = dialog->fcTreeView1;
    // Only 长沙站 is listed; the outlet below it is ticked along with it and the node is expanded,
    // while its sibling 长沙片区 and the province stay unticked.
    CheckTreeNodesInList(TStringList({"长沙站"}), tree);
    EXPECT_EQ(TickedTexts(tree), "长沙站;长沙一部;");
    EXPECT_EQ(ExpandedTexts(tree), "长沙站;");
}

TEST_F(SiteSelectTest, InvertTurnsEveryMarkWithoutCascadeOrExpansion) {
    Tfrm_SiteSelect* dialog = NewDialog();
    TfcTreeView* tree = dialog->fcTreeView1;
    NodeNamed(tree, "广州站")->SetChecked(true);
    // One of seven nodes is ticked before, so the other six must be ticked after. With the cascade
    // running, 广东省 would tick 佛山站, whose own turn would then clear it.
    dialog->Button3->Click();
    EXPECT_EQ(TickedTexts(tree), "广东省;佛山站;湖南省;长沙站;长沙一部;长沙片区;");
    EXPECT_EQ(ExpandedTexts(tree), "");
    EXPECT_EQ(tree->Tag, 0);
    // The guard is down again: a tick cascades as before.
    NodeNamed(tree, "广东省")->SetChecked(false);
    // 佛山站 lost its mark together with the province, which shows the cascade at work again.
    EXPECT_EQ(TickedTexts(tree), "湖南省;长沙站;长沙一部;长沙片区;");
}

TEST_F(SiteSelectTest, TickAllListsOnlyTheSiteNodes) {
    Tfrm_SiteSelect* dialog = NewDialog();
    TfcTreeView* tree = dialog->fcTreeView1;
    const TModalResult result = ShowModal(dialog, [&] {
        dialog->Button4->Click();
        // All seven nodes are ticked, but the result below has just four: the two provinces and
        // 长沙片区 drop out by their kind, while the outlet below 长沙站 counts as a site.
        EXPECT_EQ(TickedTexts(tree), "广东省;广州站;佛山站;湖南省;长沙站;长沙一部;长沙片区;");
        EXPECT_EQ(ExpandedTexts(tree), "广东省;湖南省;长沙站;");
        dialog->Button1->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(SelectedSiteNames, "广州站;佛山站;长沙站;长沙一部;");
}

TEST_F(SiteSelectTest, ResultIsLimitedTo4000Bytes) {
    // The last length that is accepted and the first that is refused.
    for (const std::size_t bytes : {std::size_t{4000}, std::size_t{4001}}) {
        SCOPED_TRACE(bytes);
        host->App->ClearRecords();
        UseSitesOfBytes(bytes);
        Tfrm_SiteSelect* dialog = NewDialog();
        const bool accepted = bytes <= 4000;
        const TModalResult result = ShowModal(dialog, [&] {
            dialog->Button4->Click();
            dialog->Button1->Click();
            // Holds in both cases: the refused text is still in the global while the dialog is
            // open and goes when it closes.
            EXPECT_EQ(SelectedSiteNames.size(), bytes);
            EXPECT_EQ(dialog->ModalResult(), accepted ? mrOk : mrNone); // refused: still open
        });
        if (accepted) {
            // After acceptance the result must outlive the dialog's closing, as the caller reads
            // it then.
            EXPECT_EQ(result, mrOk);
            EXPECT_EQ(SelectedSiteNames.size(), bytes);
            EXPECT_TRUE(host->App->Boxes.empty());
        } else {
            EXPECT_EQ(result, mrCancel);
            EXPECT_EQ(SelectedSiteNames, "");
            ASSERT_EQ(host->App->Boxes.size(), 1u);
            EXPECT_EQ(host->App->Boxes[0].Text, "详细：您的选择超过了最大限制(4000个字符)！");
            EXPECT_EQ(host->App->Boxes[0].Caption, "站点选择");
            EXPECT_EQ(host->App->Boxes[0].Flags, MB_OK | MB_ICONWARNING);
        }
        dialog->Free();
    }
}

TEST_F(SiteSelectTest, EveryWayOutButAcceptCancelsWithAnEmptyResult) {
    UseSitesOfBytes(4001);
    for (const TWayOut& c : WaysOutButAccept()) {
        SCOPED_TRACE(c.Way);
        Tfrm_SiteSelect* dialog = NewDialog();
        // A refused selection first, so that there is a result to lose.
        const TModalResult result = ShowModal(
            dialog,
            [&] {
                dialog->Button4->Click();
                dialog->Button1->Click();
                c.Leave(dialog);
            },
            mrOk);
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(SelectedSiteNames, "");
        dialog->Free();
    }
}

TEST_F(SiteSelectTest, EnterInTheLocateBoxSelectsASiteByItsName) {
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* selected;
        bool treeFocused;
        const char* warning; // "" for no box
    };
    // Blanks around the name are ignored. A province's name finds nothing, since just sites are
    // searched, and raises the warning. Blank input does nothing, nor does a key other than Enter,
    // even with a valid name. In the last three cases the earlier selection stays.
    const Case cases[] = {
        {"  佛山站 ", Qt::Key_Return, "佛山站", true, ""},
        {"广东省", Qt::Key_Return, "长沙站", false, "详细：站点\"广东省\"不存在树形列表中！"},
        {"   ", Qt::Key_Return, "长沙站", false, ""},
        {"佛山站", Qt::Key_F2, "长沙站", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        host->App->ClearRecords();
        Tfrm_SiteSelect* dialog = NewDialog();
        std::string selected;
        bool treeFocused = false;
        bool allSelected = false;
        ShowModal(dialog, [&] {
            // Another node is the selected one (the tree makes its first node current when it
            // first takes the focus).
            dialog->fcTreeView1->SetSelected(NodeNamed(dialog->fcTreeView1, "长沙站"));
            Focus(dialog, dialog->Edit1);
            dialog->Edit1->SetText(c.typed);
            PressKey(c.key);
            // Selection and focus are read inside the action, while the dialog is shown, because
            // closing it takes the focus away.
            const TfcTreeNode* node = dialog->fcTreeView1->Selected();
            selected = node ? node->Text() : "";
            treeFocused = dialog->fcTreeView1->Focused();
            QLineEdit* edit = dialog->Edit1->LineEdit();
            // After a failed search the whole text must be selected, so that the next typing
            // replaces it. This is checked only in the case with a warning.
            allSelected = edit->selectedText() == edit->text();
        });
        EXPECT_EQ(gbk::toUtf8(selected), gbk::toUtf8(c.selected));
        EXPECT_EQ(treeFocused, c.treeFocused);
        EXPECT_EQ(dialog->Edit1->Text(), c.typed); // the box keeps what was typed
        if (*c.warning) {
            ASSERT_EQ(host->App->Boxes.size(), 1u);
            EXPECT_EQ(gbk::toUtf8(host->App->Boxes[0].Text), gbk::toUtf8(c.warning));
            EXPECT_EQ(host->App->Boxes[0].Caption, "站点选择");
            EXPECT_EQ(host->App->Boxes[0].Flags, MB_OK | MB_ICONWARNING);
            EXPECT_TRUE(allSelected);
        } else {
            EXPECT_TRUE(host->App->Boxes.empty());
        }
        dialog->Free();
    }
}

TEST_F(SiteSelectTest, ExpandButtonAlternatesBetweenExpandingAndCollapsingAll) {
    Tfrm_SiteSelect* dialog = NewDialog();
    TfcTreeView* tree = dialog->fcTreeView1;
    EXPECT_EQ(dialog->SpeedButton1->Caption(), "展开");
    // The caption names what the next click will do: after expanding it reads 收缩, after collapsing
    // 展开. Three clicks show that it keeps alternating.
    const char* const captions[] = {"收缩", "展开", "收缩"};
    for (const char* caption : captions) {
        dialog->SpeedButton1->Click();
        EXPECT_EQ(dialog->SpeedButton1->Caption(), caption);
        // Just the nodes with children appear as expanded, which is why the leaves are missing
        // from the full list.
        EXPECT_EQ(ExpandedTexts(tree),
                  std::string(caption) == "收缩" ? "广东省;湖南省;长沙站;" : "");
    }
}

} // namespace
