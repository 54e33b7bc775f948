#pragma once
// The desk's command line: the database, the site, and in batch mode the actions to run in order.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line the desk cannot run; the message says what is wrong.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDeskAction {
    enum class Kind {
        Open,         // Name: the window name with its suffix, as exec takes it
        Set,          // Name=Text in the active window, as if typed
        Check,        // Name=0|1
        Click,        // Name
        Query,        // the active window's query button
        New,          // the active window's main dataset: append a row
        Edit,         //   edit the current row
        Post,         //   post the row being edited
        Save,         //   post, then apply the change log
        Cancel,       //   cancel the row being edited
        Close,        // the active window; its question about unsaved changes keeps it open
        CloseSave,    //   the question answered 保存
        CloseDiscard, // the question answered 放弃
        Export,       // Path: the active window's grid, XLSX for ".xlsx", else CSV ("-": stdout)
        Screenshot,   // Path: the main window as PNG
        Pdf,          // Path: the active window's grid printed to PDF
        Chart,        // Path: the chart of the active window's grid as PNG
        Wait,         // until a line arrives on standard input (scripts that run two desks)
        History,      // Name: the record of the login site's group of that code, as a window
    };
    Kind Type = Kind::Open;
    std::string Name; // UTF-8, as given
    std::string Text; // UTF-8, as given
    bool Checked = false;

    bool operator==(const TDeskAction&) const = default;
};

struct TDeskOptions {
    bool Help = false;
    bool Batch = false;
    bool RebuildDemo = false;         // the demo database is moved aside and built anew
    std::string DatabaseUrl;          // empty: the demo database in the user's data folder
    std::string ReportDatabaseUrl;    // empty: the setting reports/database, else the primary
    std::string Site;                 // UTF-8; empty: chosen in the login dialog
    std::optional<double> ServerTime; // a TDateTime that ServerDateTime reports instead
    bool CsvFieldNames = false;       // CSV exports head their columns by field, not by title
    std::vector<TDeskAction> Actions; // batch mode only
};

// Reads the arguments after the program name. EUsage on an unknown option, a missing or
// malformed value, actions without --batch, or --batch without --site.
TDeskOptions ParseDeskOptions(const std::vector<std::string>& args);

// The usage text printed for --help and after a usage error.
const char* DeskUsage();
