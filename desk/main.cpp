// velmora-desk: the desk client that hosts the Velmora module.
#include "contracts/Host.h"
#include "desk/Desk.h"
#include "desk/DeskApplication.h"
#include "desk/DeskOptions.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// In batch mode standard error carries the run's boxes and errors line by line; Qt's notes about
// the display-less platform ("does not support raise()") would only be noise there. Its critical
// and fatal messages still come through.
void batchMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
    }
}

} // namespace

int main(int argc, char** argv) {
    TDeskOptions options;
    try {
        options = ParseDeskOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsage& e) {
        std::fprintf(stderr, "velmora-desk: %s\n\n%s", e.what(), DeskUsage());
        return kExitUsage;
    }
    if (options.Help) {
        std::fputs(DeskUsage(), stdout);
        return 0;
    }
    // Batch runs need no display; a platform chosen by the caller (xcb for a screenshot) stays.
    if (options.Batch) {
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        qInstallMessageHandler(batchMessages);
    }
    QApplication qt(argc, argv);
    QApplication::setApplicationName("velmora");
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        TDeskApplication app(options.Batch);
        TScreen screen;
        screen.RegisterCursor(host::kBusyCursor, QCursor(Qt::WaitCursor));
        status = RunDesk(options, app);
    }
#if !defined(__SANITIZE_ADDRESS__)
    if (options.Batch) {
        // The run has closed its windows, files and database. Qt's teardown would now read the
        // whole font configuration only to free it, in a run that may never have used a font; the
        // sanitizer builds exit normally, so their leak check still runs.
        std::fflush(nullptr);
        std::_Exit(status);
    }
#endif
    return status;
}
