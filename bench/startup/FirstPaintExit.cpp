// Preloaded (LD_PRELOAD) into a Qt Widgets program, ends it at the first paint event of a main
// window (a top-level window that is no dialog, popup or tool tip), so that the program's whole run
// is its time to first paint. The desk and its baseline are timed the same way.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class TFirstPaintExit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->windowType() == Qt::Window) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return false;
    }
};

void install() {
    QCoreApplication::instance()->installEventFilter(new TFirstPaintExit);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
