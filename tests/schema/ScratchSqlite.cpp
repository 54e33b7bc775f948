/*
 * Gives each schema test an SQLite file of its own, deleted with the last reference.
 */
#include "tests/schema/ScratchDatabase.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace scratch {

namespace {
struct RemoveFile {
    // The owning pointer; it is released before the file is removed, so that the database is
    // closed first.
    std::shared_ptr<db::Database> database;
    std::string path;
    void operator()(db::Database*) {
        database.reset();
        std::remove(path.c_str());
    }
};
} // namespace

const char* Backend() {
    return "sqlite";
}

std::shared_ptr<db::Database> Open(const std::string& name, std::string&) {
    const std::string path = ::testing::TempDir() + "velmora_schema_" + name + "_" +
                             std::to_string(getpid()) + ".sqlite";
    // Clears a leftover file of the same name, as the database must start empty.
    std::remove(path.c_str());
    std::shared_ptr<db::Database> database = db::OpenDatabase("sqlite:" + path);
    db::Database* raw = database.get();
    return std::shared_ptr<db::Database>(raw, RemoveFile{std::move(database), path});
}

} // namespace scratch
