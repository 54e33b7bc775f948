#pragma once
// Who may log in as which site, and the wording of a save the server refused for that reason. On a
// PostgreSQL server each desk user logs in with a login role of their own, a member of the group
// role velmora_desk; TAB_DESK_USER_SITE names the sites each such role may log in as, and the
// server's policies let it change only the groups of those sites. Any other role (the tables'
// owner, an administrator) and the other servers keep every site, as the server does.
#include "platform/db/Database.h"
#include "platform/text/ModuleText.h"

#include <optional>
#include <string>
#include <vector>

class TClientDataSetEx;

namespace desk {

struct TDeskAccount {
    TModuleText User;                              // the login role; empty off PostgreSQL
    std::optional<std::vector<TModuleText>> Sites; // nullopt: not limited
};

// The connected role and its sites, read from the server now.
TDeskAccount ReadDeskAccount(db::Database& database);

// The sites of the list the account may log in as (all when it is not limited). An Exception that
// says what to do when none is left.
std::vector<TModuleText> UsableSites(const TDeskAccount& account,
                                     const std::vector<TModuleText>& sites);
// An Exception when the account may not log in as the site (named on the command line).
void CheckSiteAllowed(const TDeskAccount& account, const TModuleText& site);

// The summary of a failed save of the dataset when the server refused it because the login role
// may not change a group's site (an update or delete it found no row for, or SQLSTATE 42501):
// which group, of which site, and that the changes are kept. nullopt for any other failure.
std::optional<TModuleText> RefusedSaveSummary(TClientDataSetEx& dataSet,
                                              const db::DatabaseError& error,
                                              const TModuleText& loginSite);

} // namespace desk
