#pragma once
// What the desk reads from the database to publish for the module: the statements behind the
// host datasets and the site tree, and the tree built from its rows.
#include "platform/data/Value.h"
#include "platform/text/ModuleText.h"

#include <string>
#include <vector>

class TfcTreeNodes;

namespace desk {

// "AllSite": site_name, same_site (the site's group of similar sites as an SQL in-list, the site
// alone when it has none), SUPERIOR_FINANCE_CENTER.
TModuleText AllSiteSql();
// "site": SITE_CODE, SITE_NAME.
TModuleText SiteSql();
// "loginSiteEmployeeOwner": EMPLOYEE_CODE, EMPLOYEE_NAME, OWNER_SITE, DEPT_NAME of the employees
// that the site owns.
TModuleText LoginSiteEmployeeSql(const TModuleText& site);
// The sites for the login dialog: SITE_NAME, SITE_TYPE, PROVINCE.
TModuleText LoginSitesSql();
// The rows of the site tree: SITE_NAME, SITE_TYPE, SUPERIOR_SITE, PROVINCE.
TModuleText SiteTreeSql();

// The kind strings of the site tree's nodes.
TModuleText ProvinceKind();
TModuleText SiteKind();

// Replaces the nodes with the site tree: one node per province, the sites of the province below
// it, and below a site the outlets whose superior it is. Every node has a check box; province
// nodes carry ProvinceKind, site and outlet nodes SiteKind with the site's name as text. Rows in
// the order of SiteTreeSql; a site without a province goes below the province node "其他".
void FillSiteTree(TfcTreeNodes* nodes, const TDataPacket& rows);

} // namespace desk
