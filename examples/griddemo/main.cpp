// griddemo: a follow-car report's grid over a million rows in an MDI child window, with
// multi-level Chinese titles, a record count and sums in the footers, sorted by a title click.
//   griddemo [--rows N] [--screenshot FILE]
// With --screenshot the window is saved as a PNG once it has been painted, and the program ends.
#include "platform/data/ClientDataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {
// One grid column as the table below describes it. A "|" in caption splits the title into levels,
// and neighbours with the same first level share it, as the three 到件 columns do.
struct Column {
    const char* field;
    const char* caption;
    int width;
    const char* footerText; // nullptr: no footers
};

// The order here is the grid's column order, counted from 0, and main's title clicks rely on it: 4
// is SEND_WEIGHT and 2 is EMPLOYEE_NAME. Moving an entry changes which column those clicks sort.
const Column kColumns[] = {
    {"GROUP_CODE", "组编号", 80, nullptr},
    {"GROUP_NAME", "组名称", 90, nullptr},
    {"EMPLOYEE_NAME", "跟车员", 80, nullptr},
    {"SEND_PIECE", "发件确认|件数", 100, "发件总件数"},
    {"SEND_WEIGHT", "发件确认|重量", 120, "发件总重量"},
    {"SEND_TOTAL", "发件确认|总金额", 120, "发件总金额"},
    {"COME_PIECE", "到件|件数", 100, "到件总件数"},
    {"COME_WEIGHT", "到件|重量", 120, "到件总重量"},
    {"COME_TOTAL", "到件|总金额", 120, "到件总金额"},
};

// Builds the rows in memory. The values of each row must come in the order of p.Fields, and a
// count of 0 gives a packet with fields and no rows.
TDataPacket MakeRows(int count) {
    static const char* const groups[] = {"城区一组", "城区二组", "机场线", "港口线", "北环组"};
    static const char* const people[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏"};
    TDataPacket p;
    p.Fields = {
        {"GROUP_CODE", TFieldType::ftString, 10},    {"GROUP_NAME", TFieldType::ftString, 20},
        {"EMPLOYEE_NAME", TFieldType::ftString, 20}, {"SEND_PIECE", TFieldType::ftInteger, 0},
        {"SEND_WEIGHT", TFieldType::ftFloat, 0},     {"SEND_TOTAL", TFieldType::ftFloat, 0},
        {"COME_PIECE", TFieldType::ftInteger, 0},    {"COME_WEIGHT", TFieldType::ftFloat, 0},
        {"COME_TOTAL", TFieldType::ftFloat, 0}};
    p.Rows.reserve(static_cast<std::size_t>(count));
    // A fixed seed makes repeated runs of the same build show the same rows, so their screenshots
    // can be compared.
    std::mt19937 random(20240501);
    // Gives 0 to range - 1, so next(5) and next(7) must match the lengths of groups and people.
    // The engine is captured by reference; a copy would not advance the shared sequence.
    const auto next = [&random](int range) {
        return std::uniform_int_distribution<int>(0, range - 1)(random);
    };
    // Rounds to two decimals: a weight of 12.34 times 0.35 is 4.319, which becomes 4.32.
    const auto money = [](double v) { return std::round(v * 100) / 100; };
    for (int i = 0; i < count; ++i) {
        // One draw picks both code and name, so they always agree: 2 gives "G003" with 机场线.
        const int g = next(5);
        char code[16];
        std::snprintf(code, sizeof code, "G%03d", g + 1);
        const auto sendPiece = static_cast<std::int64_t>(next(50));
        const double sendWeight = next(100000) / 100.0;
        const auto comePiece = static_cast<std::int64_t>(next(40));
        const double comeWeight = next(80000) / 100.0;
        p.Rows.push_back({std::string(code), std::string(groups[g]), std::string(people[next(7)]),
                          sendPiece, sendWeight, money(sendWeight * 0.35), comePiece, comeWeight,
                          money(comeWeight * 0.3)});
    }
    return p;
}

void SetUpGrid(TDBGridEh& grid) {
    // The settings every window's data view gives its grid.
    grid.SetAllowedOperations({});
    grid.SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                     dgTabs, dgConfirmDelete, dgMultiSelect});
    grid.SetOptionsEh({dghFixed3D, dghHighlightFocus, dghClearSelection, dghAutoSortMarking,
                       dghMultiSortMarking, dghEnterAsTab, dghTraceColSizing, dghIncSearch,
                       dghPreferIncSearch, dghRowHighlight, dghDialogFind});
    grid.SetSortLocal(true);
    grid.SumList()->SetActive(true);
    grid.SumList()->SetVirtualRecords(true);
    grid.SetUseMultiTitle(true);
    grid.SetFooterRowCount(2);
    grid.SetFooterColor(16768477);
    grid.SetFlat(true);

    for (const Column& c : kColumns) {
        TColumnEh* column = grid.Columns()->Add();
        column->SetFieldName(c.field);
        column->Title()->SetCaption(c.caption);
        column->Title()->SetTitleButton(true);
        column->SetWidth(c.width);
        // The footers fill the two footer rows in the order they are added: the text first, the
        // sum under it.
        if (c.footerText) {
            TColumnFooterEh* text = column->Footers()->Add();
            text->SetValueType(fvtStaticText);
            text->SetValue(c.footerText);
            column->Footers()->Add()->SetValueType(fvtSum);
        }
    }
    // The record count under the first column, as the data view places it.
    TColumnEh* first = grid.Columns()->Items(0);
    // The first column has no footerText, so the loop gave it no footers and these two land in
    // rows one and two.
    TColumnFooterEh* label = first->Footers()->Add();
    label->SetValueType(fvtStaticText);
    label->SetValue("记录数");
    label->SetAlignment(taCenter);
    TColumnFooterEh* count = first->Footers()->Add();
    count->SetValueType(fvtCount);
    count->SetAlignment(taCenter);
    // A title click drops the marked rows, which is why main marks its rows only after its clicks.
    grid.OnTitleBtnClick = [&grid](TObject*, int, TColumnEh*) { grid.SelectedRows()->Clear(); };
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rows = 1000000;
    QString screenshot;
    // Arguments are read in pairs, a name and its value, hence the step of 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--rows") {
            // atoi gives 0 for text that is no number, which leaves the grid empty.
            rows = std::atoi(argv[i + 1]);
        } else if (arg == "--screenshot") {
            screenshot = QString::fromLocal8Bit(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: griddemo [--rows N] [--screenshot FILE]\n");
            return 2;
        }
    }

    // Locals are destroyed in reverse order, so the grid goes before the source and the dataset it
    // reads.
    TClientDataSet cds;
    cds.SetPacket(MakeRows(rows));
    TDataSource source;
    source.SetDataSet(&cds);

    QMainWindow window;
    window.setWindowTitle(gbk::toQString("Velmora 表格示例"));
    // Qt's parents take over mdi, page and layout, so none of them is deleted here.
    auto* mdi = new QMdiArea;
    window.setCentralWidget(mdi);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    TDBGridEh grid;
    SetUpGrid(grid);
    grid.SetDataSource(&source);
    layout->addWidget(grid.Widget());

    QMdiSubWindow* sub = mdi->addSubWindow(page);
    sub->setWindowTitle(gbk::toQString("跟车组扫描统计"));
    window.resize(1240, 760);
    sub->setGeometry(8, 8, 1200, 680);
    window.show();

    // Sorted by the send weight, descending, with a second key, and three rows marked.
    grid.TitleClick(4, TShiftState());
    // The second click on the same title turns the ascending order into a descending one.
    grid.TitleClick(4, TShiftState());
    // With Ctrl the employee name joins the sort as the second key instead of replacing the first.
    grid.TitleClick(2, TShiftState(ssCtrl));
    // The numbers are rows counted from 0 while record numbers start at 1, so records 2, 3 and 5
    // are marked. Marking acts on the current record, so the cursor has to move first.
    for (int r : {1, 2, 4}) {
        cds.SetRecNo(r + 1);
        grid.SelectedRows()->SetCurrentRowSelected(true);
    }
    cds.SetRecNo(3);

    if (!screenshot.isEmpty()) {
        // The delay lets the event loop paint the window before it is grabbed. Capturing by
        // reference works because main stays inside app.exec() until the timer has fired.
        QTimer::singleShot(800, &window, [&] {
            if (!window.grab().save(screenshot)) {
                std::fprintf(stderr, "griddemo: cannot write %s\n",
                             screenshot.toLocal8Bit().data());
                // Makes app.exec() return 1; the return keeps the quit below from being reached.
                app.exit(1);
                return;
            }
            app.quit();
        });
    }
    return app.exec();
}
