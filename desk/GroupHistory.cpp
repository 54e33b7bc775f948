/*
 * Shows the recorded changes of one employee group in an MDI child window, with old and new values
 * side by side. The menu command takes site and code from the current record of the active window,
 * GroupHistorySql builds the query from them, and OpenGroupHistory runs it and shows the result in
 * a grid. The table kGroupColumns drives both the select list and the grid columns, so a field
 * added there appears in both. The main form is told by messages when the window is created,
 * activated and closed.
 */
#include "desk/GroupHistory.h"

#include "contracts/Host.h"
#include "desk/DeskMainForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/text/SqlQuote.h"
#include "platform/ui/Messages.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridColumns.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <utility>

namespace desk {

namespace {

// The columns of each change, old and new side by side. The lists are joined from their three
// columns.
struct TGroupColumn {
    // Without the OLD_ or NEW_ prefix; sideColumn and OpenGroupHistory each put it in front, and
    // the two results must match.
    const char* Field;
    const char* Title;
    int Width;
    bool List;
};
constexpr TGroupColumn kGroupColumns[] = {
    {"GROUP_CODE", "组编号", 76, false},
    {"GROUP_NAME", "组名称", 80, false},
    {"GROUP_TYPE", "组类型", 60, false},
    {"OWNER_SITE", "所属网点", 80, false},
    {"SEND_CONFIRM_MONEY", "发件单价", 60, false},
    {"ARRIVE_MONEY", "到件单价", 60, false},
    {"DRIVER", "司机", 60, false},
    {"CAR_NUMBER", "车牌号", 60, false},
    {"CLASS_TYPE", "班次", 60, false},
    {"EMPLOYEE_NAME", "组员名称", 160, true},
    {"PERSONNEL", "组员编号", 160, true},
    {"SITE_NAMES", "负责网点", 160, true},
    {"REMARK", "备注", 100, false},
};

// For "OLD" a plain field gives "h.OLD_DRIVER"; a list joins OLD_PERSONNEL, OLD_PERSONNEL1 and
// OLD_PERSONNEL2. Each part needs its coalesce, because joining a null makes the whole text null.
// The alias gives the joined text the field name that the grid column looks for.
std::string sideColumn(const char* side, const TGroupColumn& column) {
    const std::string name = std::string(side) + "_" + column.Field;
    if (!column.List) {
        return "h." + name;
    }
    // Without the CR LF that ends a stored list, so that each change is one line.
    return "rtrim(coalesce(h." + name + ", '') || coalesce(h." + name + "1, '') || coalesce(h." +
           name + "2, ''), '\r\n') as " + name;
}

// At least as wide as its title, whose characters are all Chinese.
void addColumn(TDBGridEh* grid, const std::string& field, const std::string& titleUtf8, int width) {
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(field);
    column->Title()->SetCaption(gbk::fromUtf8(titleUtf8));
    // These characters take three bytes each in UTF-8. "原发件单价" has 15 bytes, so 5 characters and 5
    // * 13 + 14 = 79 pixels, which replaces the given 60. A title with ASCII letters would be
    // counted too short.
    const int characters = static_cast<int>(titleUtf8.size() / 3);
    column->SetWidth(std::max(width, characters * 13 + 14));
}

} // namespace

// The result is GBK, like the site and code put into it, which pass through QuotedSql to become
// SQL literals.
TModuleText GroupHistorySql(const TModuleText& site, const TModuleText& code) {
    std::string sql = gbk::fromUtf8("select h.CHANGED_AT, h.CHANGED_BY, case h.CHANGE_KIND"
                                    " when 'I' then '新增' when 'U' then '修改'"
                                    " when 'D' then '删除' else h.CHANGE_KIND end as CHANGE_KIND,"
                                    " h.GROUP_CODE");
    for (const TGroupColumn& column : kGroupColumns) {
        sql += ", " + sideColumn("OLD", column) + ", " + sideColumn("NEW", column);
    }
    const std::string quotedSite = QuotedSql(site.Gbk());
    const std::string quotedCode = QuotedSql(code.Gbk());
    // A match on the old or the new side is enough, so a group whose code changed from 01 to 02 is
    // found under either code. The brackets are needed because "and" binds tighter than "or".
    // Sorting by CHANGE_ID fixes the order of the rows.
    sql += " from TAB_EMPLOYEE_GROUP_HISTORY h where (h.OLD_OWNER_SITE = " + quotedSite +
           " or h.NEW_OWNER_SITE = " + quotedSite + ") and (h.OLD_GROUP_CODE = " + quotedCode +
           " or h.NEW_GROUP_CODE = " + quotedCode + ") order by h.CHANGE_ID";
    return TModuleText(std::move(sql));
}

// The main form owns the window, and the window owns dataset, source and grid, so freeing the
// window frees them too. The returned pointer is valid only until the window is closed, since
// closing frees it.
TForm* OpenGroupHistory(TDeskMainForm& main, const TModuleText& site, const TModuleText& code) {
    auto* window = new TForm(&main);
    window->SetName("frm_GroupHistory");
    window->SetFormStyle(fsMDIChild);
    window->SetWindowState(wsMaximized);
    window->SetCaption(gbk::fromUtf8("班组修改记录 - ") + site.Gbk() + " " + code.Gbk());
    window->SetBounds(window->Left(), window->Top(), 900, 420);

    auto* data = new TClientDataSetEx(window);
    data->SetName("cdsHistory");
    data->BindConnection(main.Session().ConnectionValue);
    data->CommandText = GroupHistorySql(site, code).Gbk();
    data->ReadOnly = true;
    auto* source = new TDataSource(window);
    source->SetDataSet(data);
    auto* grid = new TDBGridEh(window);
    grid->SetName("grdHistory");
    grid->SetParent(window);
    grid->SetAlign(alClient);
    addColumn(grid, "CHANGED_AT", "修改时间", 140);
    addColumn(grid, "CHANGED_BY", "修改人", 80);
    addColumn(grid, "CHANGE_KIND", "修改", 40);
    for (const TGroupColumn& column : kGroupColumns) {
        addColumn(grid, std::string("OLD_") + column.Field, std::string("原") + column.Title,
                  column.Width);
        addColumn(grid, std::string("NEW_") + column.Field, std::string("新") + column.Title,
                  column.Width);
    }
    grid->SetDataSource(source);

    // Passes the window's address as the message parameter, so the receiver can tell which child
    // is meant.
    const auto tell = [&main, window](unsigned message) {
        SendMessage(&main, message, reinterpret_cast<std::intptr_t>(window), 0);
    };
    window->OnActivate = [tell](TObject*) { tell(host::WM_CHILD_ACTIVATED); };
    window->OnClose = [tell](TObject*, TCloseAction& action) {
        // caFree has the form destroyed after closing; the message goes out from within the
        // handler, while the window still exists.
        action = caFree;
        tell(host::WM_CHILD_CLOSED);
    };
    // If the query fails, the half-built window is freed and the exception goes on to the caller.
    // WM_CHILD_CREATED is sent only after a successful Open, so it never announces a window
    // without data.
    try {
        data->Open();
    } catch (...) {
        window->Free();
        throw;
    }
    tell(host::WM_CHILD_CREATED);
    window->Show();
    return window;
}

TCommandOutcome ShowHistoryOfCurrentGroup(TDeskMainForm& main) {
    TForm* active = main.ActiveMDIChild();
    TClientDataSetEx* groups = active ? MainDataSetOf(active) : nullptr;
    const TField* code = groups ? groups->FindField("GROUP_CODE") : nullptr;
    const TField* site = groups ? groups->FindField("OWNER_SITE") : nullptr;
    // Also covers the case of no active window or no main dataset, where both fields are null;
    // below this point groups is not null.
    if (!code || !site) {
        return {false, "当前窗口没有班组：请在员工班组维护窗口中选中一个班组"};
    }
    // A record still being inserted is turned away before its unsaved code is used for a query.
    if (!groups->Active() || groups->IsEmpty() || groups->State() == TDataSetState::dsInsert) {
        return {false, "没有选中的班组：新增的班组保存后才有修改记录"};
    }
    OpenGroupHistory(main, TModuleText(site->AsString()), TModuleText(code->AsString()));
    return {};
}

void AddGroupHistoryCommand(QMenu* menu, TDeskMainForm& main) {
    QAction* action = menu->addAction(QString::fromUtf8("班组修改记录(&H)"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    action->setToolTip(QString::fromUtf8("当前班组的全部修改：时间、修改人、原值和新值"));
    // main is captured by reference and must outlive the action. RunGuarded stands between the
    // command and Qt, since an exception from Open must not pass through signal delivery.
    QObject::connect(action, &QAction::triggered, action, [&main] {
        RunGuarded([&main] {
            const TCommandOutcome outcome = ShowHistoryOfCurrentGroup(main);
            if (!outcome.Done) {
                // The note is UTF-8, unlike the GBK captions, so it is converted without the gbk
                // helpers.
                main.ShowNote(QString::fromStdString(outcome.Note));
            }
        });
    });
}

} // namespace desk
