// Client libraries are loaded when a back end first needs them: SQLite alone never maps libpq,
// the first PostgreSQL URL does, and a library or function that is missing is an error that says
// what to install.
#include "platform/db/SharedLibrary.h"
#include "platform/db/Database.h"
#include "platform/db/LibPq.h"
#ifdef VELMORA_HAVE_ODBC
#include "platform/db/LibOdbc.h"
#endif
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

bool inProcess(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Exception& e) {
        return gbk::toUtf8(e.Message);
    }
    return "(no error)";
}

} // namespace

TEST(SharedLibrary, LibPqIsLoadedOnTheFirstPostgresUrlOnly) {
    ASSERT_FALSE(inProcess("libpq.so.5")) << "the test program itself must not link libpq";
    const std::string path = "/tmp/velmora-shared-library-test-" + std::to_string(::getpid());
    {
        std::shared_ptr<db::Database> sqlite = db::OpenDatabase("sqlite:" + path);
        sqlite->Query("select 1");
    }
    std::remove(path.c_str());
    EXPECT_FALSE(inProcess("libpq.so.5"));
    EXPECT_FALSE(db::LibPqLoaded());

    // Nothing listens on port 1: the connection fails, but only after libpq was loaded for it.
    EXPECT_THROW(db::OpenDatabase("postgresql://nobody@127.0.0.1:1/none"), std::exception);
    EXPECT_TRUE(db::LibPqLoaded());
    EXPECT_TRUE(inProcess("libpq.so.5"));
    EXPECT_NE(db::LibPq().PQlibVersion, nullptr);
    EXPECT_GE(db::LibPq().PQlibVersion(), 100000);
}

#ifdef VELMORA_HAVE_ODBC
TEST(SharedLibrary, TheDriverManagerIsLoadedOnTheFirstOdbcUrlOnly) {
    ASSERT_FALSE(inProcess("libodbc.so.2")) << "the test program itself must not link libodbc";
    const std::string path = "/tmp/velmora-shared-library-test-odbc-" + std::to_string(::getpid());
    {
        std::shared_ptr<db::Database> sqlite = db::OpenDatabase("sqlite:" + path);
        sqlite->Query("select 1");
    }
    std::remove(path.c_str());
    EXPECT_FALSE(inProcess("libodbc.so.2"));
    EXPECT_FALSE(db::LibOdbcLoaded());

    // No such driver: the connection fails, but only after the driver manager was loaded for it.
    EXPECT_THROW(db::OpenDatabase("odbc:Driver=velmora-no-such-driver"), std::exception);
    EXPECT_TRUE(db::LibOdbcLoaded());
    EXPECT_TRUE(inProcess("libodbc.so.2"));
}
#endif

TEST(SharedLibrary, AMissingLibraryNamesItAndWhatToInstallAtEveryTry) {
    db::SharedLibrary library("libvelmora-no-such-client.so.9", "测试客户端库", "velmora-nothing");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string message = messageOf([&] { library.Load(); });
        EXPECT_NE(message.find("无法加载测试客户端库 libvelmora-no-such-client.so.9"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("请安装软件包 velmora-nothing"), std::string::npos) << message;
        EXPECT_FALSE(library.Loaded());
    }
    void (*function)() = nullptr;
    EXPECT_NE(messageOf([&] { library.Resolve(function, "f"); }).find("无法加载"),
              std::string::npos);
    EXPECT_EQ(function, nullptr);
}

TEST(SharedLibrary, FunctionsResolveAndAMissingOneIsNamed) {
    db::SharedLibrary library("libm.so.6", "数学库", "libc6");
    double (*cosine)(double) = nullptr;
    library.Resolve(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    const std::string message = messageOf([&] { library.Resolve(cosine, "velmora_no_such"); });
    EXPECT_NE(message.find("中没有函数 velmora_no_such"), std::string::npos) << message;
    EXPECT_NE(message.find("升级"), std::string::npos) << message;
}
