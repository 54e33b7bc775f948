/*
 * Builds the statements that read sites and employees, and turns the rows of SiteTreeSql into the
 * site tree. FillSiteTree finds its columns by name, notes the type of the listed sites, then
 * places the rows in two stages: sites without a usable superior go below their province, and the
 * others wait until their superior has a node. Names stay GBK bytes from the row to the node, so
 * the constants compared with them are taken as Gbk() too.
 */
#include "desk/HostData.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/text/SqlQuote.h"
#include "platform/ui/TreeView.h"

#include <map>

namespace desk {

namespace {

// The site type of a centre: its own superior; sites below it hang from the province.
const TModuleText& centreType() {
    static const TModuleText type = TModuleText::FromUtf8("中心");
    return type;
}

// A row shorter than the column index gives empty text, which the tree code reads as no superior
// or no province.
std::string textOf(const TRow& row, std::size_t column) {
    if (column >= row.size()) {
        return {};
    }
    return ValueToText(row[column], TFieldType::ftString);
}

// Throws when the column is missing. FillSiteTree calls it before it clears the tree, so a packet
// of the wrong shape leaves the old nodes in place.
int columnOf(const TDataPacket& rows, const char* name) {
    for (std::size_t i = 0; i < rows.Fields.size(); ++i) {
        if (gbk::equalsIgnoreAsciiCase(rows.Fields[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    throw Exception(gbk::fromUtf8("站点数据缺少列 ") + name +
                    gbk::fromUtf8("，无法使用。请把这条信息告诉管理员。"));
}

} // namespace

// A site without SAME_SITE gets an in-list of its own name with the quotes doubled: O'Neil becomes
// ('O''Neil').
TModuleText AllSiteSql() {
    return TModuleText(
        "select t.SITE_NAME as site_name,"
        " nvl(t.SAME_SITE, '(''' || replace(t.SITE_NAME, '''', '''''') || ''')') as same_site,"
        " t.SUPERIOR_FINANCE_CENTER as SUPERIOR_FINANCE_CENTER"
        " from TAB_SITE t order by t.SITE_CODE");
}

TModuleText SiteSql() {
    return TModuleText("select t.SITE_CODE, t.SITE_NAME from TAB_SITE t order by t.SITE_CODE");
}

TModuleText LoginSiteEmployeeSql(const TModuleText& site) {
    return TModuleText("select t.EMPLOYEE_CODE, t.EMPLOYEE_NAME, t.OWNER_SITE, t.DEPT_NAME"
                       " from TAB_EMPLOYEE t where t.OWNER_SITE = " +
                       QuotedSql(site.Gbk()) + " order by t.EMPLOYEE_CODE");
}

TModuleText LoginSitesSql() {
    return TModuleText(
        "select t.SITE_NAME, t.SITE_TYPE, t.PROVINCE from TAB_SITE t order by t.SITE_CODE");
}

TModuleText SiteTreeSql() {
    return TModuleText("select t.SITE_NAME, t.SITE_TYPE, t.SUPERIOR_SITE, t.PROVINCE"
                       " from TAB_SITE t order by t.PROVINCE, t.SITE_CODE");
}

TModuleText ProvinceKind() {
    return TModuleText::FromUtf8("省份");
}

TModuleText SiteKind() {
    return TModuleText::FromUtf8("站点");
}

void FillSiteTree(TfcTreeNodes* nodes, const TDataPacket& rows) {
    const auto nameCol = static_cast<std::size_t>(columnOf(rows, "SITE_NAME"));
    const auto typeCol = static_cast<std::size_t>(columnOf(rows, "SITE_TYPE"));
    const auto superiorCol = static_cast<std::size_t>(columnOf(rows, "SUPERIOR_SITE"));
    const auto provinceCol = static_cast<std::size_t>(columnOf(rows, "PROVINCE"));

    // The names are the rows' own bytes, compared and handed to the tree as they are.
    // An outlet hangs below its superior when that is a site of the list other than a centre
    // (a centre's sites belong to the province, the centre being one of them).
    std::map<std::string, std::string> typeOfSite;
    // Filled completely before parentSiteOf is used, because a superior may come later in the rows
    // than its outlet. Of two rows with the same name, the later one's type counts.
    for (const TRow& row : rows.Rows) {
        typeOfSite[textOf(row, nameCol)] = textOf(row, typeCol);
    }
    // An empty result means "place below the province": no superior, the site itself, a name not
    // in the list, or a centre.
    const auto parentSiteOf = [&](const TRow& row) -> std::string {
        const std::string name = textOf(row, nameCol);
        const std::string superior = textOf(row, superiorCol);
        const auto it = typeOfSite.find(superior);
        if (superior.empty() || superior == name || it == typeOfSite.end() ||
            it->second == centreType().Gbk()) {
            return {};
        }
        return superior;
    };

    nodes->BeginUpdate();
    // The destructor ends the update on an exception as well, so the tree is not left in its
    // updating state.
    struct EndUpdate {
        TfcTreeNodes* nodes;
        ~EndUpdate() { nodes->EndUpdate(); }
    } endUpdate{nodes};
    nodes->Clear();

    const auto addNode = [&](TfcTreeNode* parent, const std::string& text,
                             const TModuleText& kind) {
        TfcTreeNode* node = nodes->AddChild(parent, text);
        node->StringData = kind.Gbk();
        node->SetCheckboxType(tvctCheckbox);
        return node;
    };

    std::map<std::string, TfcTreeNode*> provinces;
    std::map<std::string, TfcTreeNode*> sites;
    const TModuleText noProvince = TModuleText::FromUtf8("其他");
    const auto addBelowProvince = [&](const TRow& row) {
        std::string province = textOf(row, provinceCol);
        if (province.empty()) {
            province = noProvince.Gbk();
        }
        // A reference to the map's slot: operator[] creates it as null for a new province, and the
        // assignment below stores the node for later rows.
        TfcTreeNode*& provinceNode = provinces[province];
        if (!provinceNode) {
            provinceNode = addNode(nullptr, province, ProvinceKind());
        }
        const std::string name = textOf(row, nameCol);
        // Two rows of one name get a node each, but the map keeps the later, and outlets hang
        // below that one.
        sites[name] = addNode(provinceNode, name, SiteKind());
    };

    // Pointers into rows.Rows, which stays unchanged during the call.
    std::vector<const TRow*> outlets;
    for (const TRow& row : rows.Rows) {
        if (parentSiteOf(row).empty()) {
            addBelowProvince(row);
        } else {
            outlets.push_back(&row);
        }
    }
    // Each pass places the outlets whose superior is in the tree already, so outlets of outlets
    // find their place too; what a cycle of superiors leaves over goes below its province.
    for (bool placed = true; placed && !outlets.empty();) {
        // With C below B below A and the rows in the order C, B, the first pass leaves C waiting
        // and places B, and the second places C. In the order B, C one pass is enough, as sites is
        // updated at once. A pass that places nothing ends the loop.
        placed = false;
        std::vector<const TRow*> waiting;
        for (const TRow* row : outlets) {
            const auto parent = sites.find(parentSiteOf(*row));
            if (parent == sites.end()) {
                waiting.push_back(row);
                continue;
            }
            const std::string name = textOf(*row, nameCol);
            sites[name] = addNode(parent->second, name, SiteKind());
            placed = true;
        }
        outlets.swap(waiting);
    }
    // Besides the members of a cycle, this catches the sites that hang from one; they become
    // direct children of their provinces, without nesting.
    for (const TRow* row : outlets) {
        addBelowProvince(*row);
    }
}

} // namespace desk
