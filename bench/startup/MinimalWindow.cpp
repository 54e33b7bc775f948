// Baseline of the desk's start in window mode: the least a Qt Widgets program does to show a main
// window with Chinese menus on the same platform and paint it. It runs until something ends it;
// the benchmark preloads libbench_first_paint_exit, which ends it at its first paint.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8("广州天河 - Velmora"));
    for (const char* title : {"文件(&F)", "业务(&B)", "编辑(&E)", "窗口(&W)"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(title));
        menu->addAction(QString::fromUtf8("新增(&N)"));
        menu->addAction(QString::fromUtf8("退出(&X)"));
    }
    window.resize(1200, 760);
    window.show();
    return QApplication::exec();
}
