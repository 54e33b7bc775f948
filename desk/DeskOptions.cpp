/*
 * Turns the argument list into a TDeskOptions, or throws EUsage with a message for the user.
 * ParseDeskOptions walks the arguments once from left to right, looks action switches up in two
 * tables and leaves the values with an inner format to the helpers. Actions are appended in the
 * order given, repeats included. Rules that tie options together wait until the walk is over, so
 * the options themselves may come in any order. No database is opened here: a URL or a site is
 * only checked for being non-empty.
 */
#include "desk/DeskOptions.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <map>

namespace {

// Written by hand, not built from the tables below: a new action needs its entry here as well as
// in one of them.
const char* const kUsage =
    "用法: velmora-desk [--db URL] [--site 网点] [--rebuild-demo]\n"
    "      velmora-desk --batch [--db URL [--report-db URL]] --site 网点\n"
    "                   [--server-time 'YYYY-MM-DD HH:MM:SS']\n"
    "                   [--csv-header titles|fields] 动作...\n"
    "\n"
    "  --db URL            sqlite:路径、postgresql://用户@主机:端口/库 或 odbc:数据源；不给时用\n"
    "                      用户数据文件夹中的演示数据库，首次运行时创建。密码来自 PGPASSWORD、\n"
    "                      密码文件、ODBC 配置文件、VELMORA_ODBC_PASSWORD 或桌面的密码框，\n"
    "                      不能写在 URL 中\n"
    "  --report-db URL     报表窗口查询用的数据库（主数据库的备用服务器，postgresql://...）；\n"
    "                      不给时用设置 reports/database，也没有时在主数据库上查询。员工班组\n"
    "                      窗口和所有保存总在 --db 的主数据库上\n"
    "  --site 网点         登录的网点；不给时在登录窗口中选择\n"
    "  --rebuild-demo      把演示数据库改名保留（名称带时间），再重新创建，用于损坏的演示数据库\n"
    "  --batch             不用显示器运行下列动作后退出；每个消息框写到标准错误，并按默认按钮回答\n"
    "  --server-time T     桌面当作服务器时间报告的时间（1000 到 9998 年）\n"
    "  --csv-header H      CSV 的第一行：titles 为表格的列标题（默认，文件带 UTF-8 字节序标记，\n"
    "                      电子表格程序可直接打开）；fields 为字段名（不带标记，供脚本读取）\n"
    "\n"
    "动作，按顺序在当前窗口上执行：\n"
    "  --open 名称         打开窗口：窗口名加三个字符的选项（frm_BasicBoot000）\n"
    "  --set 控件=文字     在控件中输入文字后离开它，并检查控件保留的文字\n"
    "  --check 控件=0|1    取消或勾选勾选框\n"
    "  --click 控件        点击控件（隐藏或不可用的控件不能点击）\n"
    "  --query             执行窗口的查询\n"
    "  --new  --edit  --post  --save  --cancel\n"
    "                      对窗口主数据的记录命令（--save 先提交再保存）\n"
    "  --close             关闭窗口；窗口有未保存的修改时不关闭，算作出错\n"
    "  --close-save        关闭窗口，有未保存的修改时先保存（问题按“保存”回答）\n"
    "  --close-discard     关闭窗口，放弃未保存的修改（问题按“放弃”回答）\n"
    "  --export 路径|-     把窗口的表格导出：路径以 .xlsx 结尾时为 Excel 工作簿，否则为 CSV\n"
    "                      （UTF-8）；'-' 为把 CSV 写到标准输出\n"
    "  --pdf 路径          把窗口的表格打印为 PDF 文件\n"
    "  --chart 路径        把窗口表格的图表保存为 PNG 图片\n"
    "  --screenshot 路径   把桌面主窗口保存为 PNG 图片\n"
    "  --wait              等标准输入送来一行后再做下一个动作\n"
    "  --history 组编号    打开登录网点这个班组的修改记录窗口（之后可用 --export 导出）\n"
    "\n"
    "退出状态：0 完成；1 出错；2 命令行有误；3 窗口的检查拒绝了某个动作（警告框）\n";

using Kind = TDeskAction::Kind;

// Switches that take the next argument as their value. Returned by reference to one static map,
// because the caller compares find() with end() from a second call, and both must come from the
// same map.
const std::map<std::string, Kind>& argumentActions() {
    static const std::map<std::string, Kind> actions = {
        {"--open", Kind::Open},   {"--set", Kind::Set},       {"--check", Kind::Check},
        {"--click", Kind::Click}, {"--export", Kind::Export}, {"--screenshot", Kind::Screenshot},
        {"--pdf", Kind::Pdf},     {"--chart", Kind::Chart},   {"--history", Kind::History},
    };
    return actions;
}

// Switches that stand alone. The parser searches this table before the other, so a switch listed
// in both would never take its value, which would then be read as an option of its own.
const std::map<std::string, Kind>& plainActions() {
    static const std::map<std::string, Kind> actions = {
        {"--query", Kind::Query},
        {"--new", Kind::New},
        {"--edit", Kind::Edit},
        {"--post", Kind::Post},
        {"--save", Kind::Save},
        {"--cancel", Kind::Cancel},
        {"--close", Kind::Close},
        {"--close-save", Kind::CloseSave},
        {"--close-discard", Kind::CloseDiscard},
        {"--wait", Kind::Wait},
    };
    return actions;
}

// The years --server-time may name: the reports step a month back and a period forward from the
// server's date, so the first and last year of the date routines (1 to 9999) would fail inside a
// window; four-digit years also keep every date text in the shape the statements read.
constexpr int kFirstServerYear = 1000;
constexpr int kLastServerYear = 9998;

// "YYYY-MM-DD HH:MM:SS", every field with its digits.
double parseServerTime(const std::string& text) {
    // Each 'd' stands for one digit and every other character for itself: "2024-03-05 08:30:00"
    // fits, "2024-3-5 8:30" fails on its length. Comparing the sizes first keeps text[i] in range
    // in the loop.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    bool ok = text.size() == shape.size();
    for (std::size_t i = 0; ok && i < shape.size(); ++i) {
        ok = shape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
    }
    if (ok) {
        // The shape check has left only digits at these positions, at most four of them, so stoi
        // can neither fail nor overflow.
        const auto number = [&](std::size_t pos, std::size_t len) {
            return std::stoi(text.substr(pos, len));
        };
        const int year = number(0, 4);
        if (year < kFirstServerYear || year > kLastServerYear) {
            throw EUsage("--server-time 的年份须在 " + std::to_string(kFirstServerYear) + " 到 " +
                         std::to_string(kLastServerYear) + " 之间，“" + text +
                         "”不在其中；请给出这段年份内的时间");
        }
        try {
            // The shape alone lets 2024-02-30 through. EncodeDate refuses it with EConvertError,
            // and the empty handler falls through to the throw below, so an impossible date gets
            // the same message as a malformed one.
            return EncodeDate(number(0, 4), number(5, 2), number(8, 2)) +
                   EncodeTime(number(11, 2), number(14, 2), number(17, 2));
        } catch (const EConvertError&) {
        }
    }
    throw EUsage("--server-time 需要有效的日期时间 'YYYY-MM-DD HH:MM:SS'，“" + text +
                 "”不是；请按这个格式写");
}

// CONTROL=TEXT: the name up to the first "=", which must not be empty.
void splitAssignment(const std::string& option, const std::string& value, TDeskAction& action) {
    // Later equals signs belong to the text: "a=b=c" gives Name "a" and Text "b=c". "a=" is
    // accepted with an empty Text, which --set can use to clear a control.
    const std::size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw EUsage(option + " 需要 控件=值（CONTROL=VALUE），“" + value +
                     "”不是；请写成这种形式");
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
        // Moves i onto the value, so the loop's ++i then goes to the next option. The value is
        // taken whatever it looks like: in "--db --batch" the URL becomes "--batch". arg stays
        // bound to the option's own string, so messages name the option even after i has moved.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw EUsage(arg + " 后面缺少值；请补上");
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            // Only noted, and the walk goes on: an unknown option after --help still throws.
            options.Help = true;
        } else if (arg == "--rebuild-demo") {
            options.RebuildDemo = true;
        } else if (arg == "--batch") {
            options.Batch = true;
        } else if (arg == "--db") {
            options.DatabaseUrl = value();
            // An empty URL in the options means the demo database, so an explicit empty value is
            // refused instead of silently choosing it. The same holds for the two options below,
            // whose empty values also stand for a default.
            if (options.DatabaseUrl.empty()) {
                throw EUsage("--db 需要数据库 URL；请补上");
            }
        } else if (arg == "--report-db") {
            options.ReportDatabaseUrl = value();
            if (options.ReportDatabaseUrl.empty()) {
                throw EUsage("--report-db 需要报表数据库的 URL；请补上");
            }
        } else if (arg == "--site") {
            options.Site = value();
            if (options.Site.empty()) {
                throw EUsage("--site 需要网点名称；请补上");
            }
        } else if (arg == "--server-time") {
            // Assigned only when parsing succeeds; without the option ServerTime stays nullopt,
            // which is distinct from any time given.
            options.ServerTime = parseServerTime(value());
        } else if (arg == "--csv-header") {
            const std::string& header = value();
            if (header != "titles" && header != "fields") {
                throw EUsage("--csv-header 需要 titles 或 fields，“" + header + "”不是；请改正");
            }
            options.CsvFieldNames = header == "fields";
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
                // Text keeps the digit beside Checked; values such as "true" or "01" are refused.
                if (action.Text != "0" && action.Text != "1") {
                    throw EUsage("--check 需要 控件=0 或 控件=1（CONTROL=0 or CONTROL=1），“" + v +
                                 "”不是；请改正");
                }
                action.Checked = action.Text == "1";
                break;
            case Kind::Open:
                action.Name = v; // exec answers an empty name itself
                break;
            // The remaining kinds carry their single value, be it a path, a control or a group
            // code, in Name; Text stays empty.
            default:
                if (v.empty()) {
                    throw EUsage(arg + " 后面缺少值；请补上");
                }
                action.Name = v;
                break;
            }
            options.Actions.push_back(action);
        } else {
            throw EUsage("未知的选项“" + arg + "”；请查看下面的用法");
        }
    }
    // Returns before the combination rules, so "--help --batch" without a site yields the help
    // instead of an error.
    if (options.Help) {
        return options;
    }
    // From here on the first broken rule decides the message; the later ones are not reported with
    // it.
    if (!options.Batch && !options.Actions.empty()) {
        throw EUsage("--open 等动作只能在批处理模式下运行；请加上 --batch");
    }
    if (options.RebuildDemo && !options.DatabaseUrl.empty()) {
        throw EUsage("--rebuild-demo 只重建演示数据库，不能与 --db 同用；请去掉其中一个");
    }
    if (!options.ReportDatabaseUrl.empty() && options.DatabaseUrl.empty()) {
        throw EUsage("--report-db 需要同时用 --db 给出主数据库（报表服务器是它的备用服务器）；"
                     "请加上 --db");
    }
    if (!options.Batch && options.CsvFieldNames) {
        throw EUsage("--csv-header 只用于批处理模式的导出；请加上 --batch");
    }
    if (options.Batch && options.Site.empty()) {
        throw EUsage("--batch 需要 --site 网点：批处理模式没有登录窗口；请加上 --site");
    }
    return options;
}
