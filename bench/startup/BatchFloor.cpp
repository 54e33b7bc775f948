// Baseline of the desk's start in batch mode, the floor of batch work: the same Qt application on
// the same platform (offscreen unless QT_QPA_PLATFORM says otherwise), the same SQLite file opened
// read-write and its schema read, then the same exit without Qt's teardown.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_startup_floor SQLITE_FILE\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    std::fflush(nullptr);
    std::_Exit(rc == SQLITE_OK ? 0 : 1);
}
