#pragma once
// The desk's dialogs before the main window: the site to log in to, and the database password
// when the server wants one.
#include "platform/text/ModuleText.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace desk {

struct TLoginSite {
    TModuleText Name;
    TModuleText Type;
    TModuleText Province;
};

// Lets the user pick one of the sites (a filter box narrows the list); the preferred one is
// selected at first. The chosen site's name, or nullopt when the user cancels.
std::optional<TModuleText> ChooseSite(const std::vector<TLoginSite>& sites,
                                      const QString& preferred);

// Asks for the password of the database (the URL carries none); nullopt when cancelled.
std::optional<std::string> AskPassword(const std::string& url);

} // namespace desk
