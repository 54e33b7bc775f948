#include "desk/DeskOptions.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <map>

namespace {

const char* const kUsage =
    "usage: velmora-desk [--db URL] [--site NAME]\n"
    "       velmora-desk --batch [--db URL] --site NAME [--server-time 'YYYY-MM-DD HH:MM:SS']\n"
    "                    ACTION...\n"
    "\n"
    "  --db URL            sqlite:PATH or postgresql://USER@HOST:PORT/DB; without it the demo\n"
    "                      database in the user's data folder, created on first run. A password\n"
    "                      comes from PGPASSWORD, the password file or the desk's password box,\n"
    "                      never from the URL\n"
    "  --site NAME         the site to log in to; without it the login dialog lists the sites\n"
    "  --batch             run the actions without a display, then quit; every message box is\n"
    "                      written to standard error and answered with its default button\n"
    "  --server-time T     the time the desk reports as the server's\n"
    "\n"
    "actions, run in order on the active window:\n"
    "  --open NAME         open a window: its name and three-character suffix (frm_BasicBoot000)\n"
    "  --set CONTROL=TEXT  type TEXT into a control, then leave it\n"
    "  --check CONTROL=0|1 clear or tick a check box\n"
    "  --click CONTROL     click a control\n"
    "  --query             run the window's query\n"
    "  --new  --edit  --post  --save  --cancel\n"
    "                      row commands on the window's main dataset (--save posts, then saves)\n"
    "  --close             close the window\n"
    "  --export PATH|-     the window's grid as CSV (UTF-8), '-' for standard output\n"
    "  --screenshot PATH   the desk's main window as a PNG image\n"
    "  --wait              wait for a line on standard input before the next action\n";

using Kind = TDeskAction::Kind;

const std::map<std::string, Kind>& argumentActions() {
    static const std::map<std::string, Kind> actions = {
        {"--open", Kind::Open},   {"--set", Kind::Set},       {"--check", Kind::Check},
        {"--click", Kind::Click}, {"--export", Kind::Export}, {"--screenshot", Kind::Screenshot},
    };
    return actions;
}

const std::map<std::string, Kind>& plainActions() {
    static const std::map<std::string, Kind> actions = {
        {"--query", Kind::Query}, {"--new", Kind::New},   {"--edit", Kind::Edit},
        {"--post", Kind::Post},   {"--save", Kind::Save}, {"--cancel", Kind::Cancel},
        {"--close", Kind::Close}, {"--wait", Kind::Wait},
    };
    return actions;
}

// "YYYY-MM-DD HH:MM:SS", every field with its digits.
double parseServerTime(const std::string& text) {
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    bool ok = text.size() == shape.size();
    for (std::size_t i = 0; ok && i < shape.size(); ++i) {
        ok = shape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
    }
    if (ok) {
        const auto number = [&](std::size_t pos, std::size_t len) {
            return std::stoi(text.substr(pos, len));
        };
        try {
            return EncodeDate(number(0, 4), number(5, 2), number(8, 2)) +
                   EncodeTime(number(11, 2), number(14, 2), number(17, 2));
        } catch (const EConvertError&) {
        }
    }
    throw EUsage("--server-time needs a date and time 'YYYY-MM-DD HH:MM:SS', not \"" + text + "\"");
}

// CONTROL=TEXT: the name up to the first "=", which must not be empty.
void splitAssignment(const std::string& option, const std::string& value, TDeskAction& action) {
    const std::size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw EUsage(option + " needs CONTROL=VALUE, not \"" + value + "\"");
    }
    action.Name = value.substr(0, eq);
    action.Text = value.substr(eq + 1);
}

} // namespace

const char* DeskUsage() {
    return kUsage;
}

TDeskOptions ParseDeskOptions(const std::vector<std::string>& args) {
    TDeskOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw EUsage(arg + " needs a value");
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--batch") {
            options.Batch = true;
        } else if (arg == "--db") {
            options.DatabaseUrl = value();
            if (options.DatabaseUrl.empty()) {
                throw EUsage("--db needs a URL");
            }
        } else if (arg == "--site") {
            options.Site = value();
            if (options.Site.empty()) {
                throw EUsage("--site needs a site name");
            }
        } else if (arg == "--server-time") {
            options.ServerTime = parseServerTime(value());
        } else if (auto plain = plainActions().find(arg); plain != plainActions().end()) {
            options.Actions.push_back({plain->second, {}, {}, false});
        } else if (auto named = argumentActions().find(arg); named != argumentActions().end()) {
            TDeskAction action{named->second, {}, {}, false};
            const std::string& v = value();
            switch (action.Type) {
            case Kind::Set:
                splitAssignment(arg, v, action);
                break;
            case Kind::Check:
                splitAssignment(arg, v, action);
                if (action.Text != "0" && action.Text != "1") {
                    throw EUsage("--check needs CONTROL=0 or CONTROL=1, not \"" + v + "\"");
                }
                action.Checked = action.Text == "1";
                break;
            case Kind::Open:
                action.Name = v; // exec answers an empty name itself
                break;
            default:
                if (v.empty()) {
                    throw EUsage(arg + " needs a value");
                }
                action.Name = v;
                break;
            }
            options.Actions.push_back(action);
        } else {
            throw EUsage("unknown option \"" + arg + "\"");
        }
    }
    if (options.Help) {
        return options;
    }
    if (!options.Batch && !options.Actions.empty()) {
        throw EUsage("actions such as --open run in batch mode only: add --batch");
    }
    if (options.Batch && options.Site.empty()) {
        throw EUsage("--batch needs --site NAME: there is no login dialog in batch mode");
    }
    return options;
}
