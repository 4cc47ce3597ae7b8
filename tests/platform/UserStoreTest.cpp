/*
 * Tests TUserStore, a store of key paths and named string values kept in one file under the home
 * folder's .config/Kestrin. Key paths and value names match without regard to case, values come
 * back byte for byte, and the file can be read and written only by its owner. Sub-keys can be
 * listed and deleted, and writers in several processes and threads, each with its own store
 * object, lose no value. Names and values holding characters that mean something in the INI form
 * come back as written, while a file written without escaping still reads as before.
 */
#include "platform/UserStore.h"

#include "support/TestSupport.h"

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrin {
namespace {

class UserStoreTest : public test::TPrivateHomeTest {};

TEST_F(UserStoreTest, KeepsValuesExactlyUnderKeyPaths) {
    TUserStore store;
    // Where the file lives follows from Home's path, the fixture's home folder.
    EXPECT_EQ(store.FileName(), Home.Path() + "/.config/Kestrin/registry.ini");
    // Blanks, quotes and the empty string must come back exactly, with none of the trimming or
    // unquoting TIniFile does on reading.
    for (const std::string value : {"plain", "  padded ", "\"quoted\"", "'single'", ""}) {
        ASSERT_TRUE(store.WriteString("Software\\Tarnwell\\Kestrin", "V", value));
        EXPECT_EQ(store.ReadString("software\\tarnwell\\KESTRIN", "v"), value);
    }
    EXPECT_FALSE(store.ReadString("Software\\Tarnwell\\Kestrin", "Missing").has_value());

    struct stat st {};
    ASSERT_EQ(::stat(store.FileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // saved logons live here
}

TEST_F(UserStoreTest, ListsAndDeletesSubkeys) {
    TUserStore store;
    store.WriteString("Software\\Tarnwell\\PostgresList\\db1", "Server", "a");
    store.WriteString("Software\\Tarnwell\\PostgresList\\db2\\Ssh", "Host", "b");
    store.WriteString("Software\\Tarnwell\\PostgresList", "Last", "db1");
    store.WriteString("Software\\Tarnwell\\PostgresListOther", "X", "1");
    // db2 counts as a child even though it holds only the deeper key Ssh, while PostgresListOther
    // only shares the prefix and is no child.
    EXPECT_EQ(store.GetKeyNames("Software\\Tarnwell\\PostgresList"),
              (std::vector<std::string>{"db1", "db2"}));
    // Values of the child keys are not listed, only Last.
    EXPECT_EQ(store.GetValueNames("Software\\Tarnwell\\PostgresList"), std::vector<std::string>{"Last"});
    EXPECT_TRUE(store.KeyExists("Software\\Tarnwell"));
    EXPECT_TRUE(store.DeleteKey("Software\\Tarnwell\\PostgresList"));
    EXPECT_FALSE(store.KeyExists("Software\\Tarnwell\\PostgresList"));
    // Deleting PostgresList leaves PostgresListOther alone, whose name only starts the same way.
    EXPECT_TRUE(store.KeyExists("Software\\Tarnwell\\PostgresListOther"));
}

TEST_F(UserStoreTest, WritersInOtherProcessesAndThreadsLoseNothing) {
    const std::string key = "Software\\Tarnwell\\Kestrin\\Concurrent";
    constexpr int kWriters = 4;
    constexpr int kValues = 60;
    const auto write = [&](int writer) {
        TUserStore store; // each writer its own object, as each run has
        bool ok = true;
        for (int i = 0; i < kValues; ++i) {
            ok = store.WriteString(key, "w" + std::to_string(writer) + "_" + std::to_string(i), "x") && ok;
        }
        return ok;
    };
    // Two processes (forked before any thread starts) and two threads of this one.
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        // The forks come before any thread starts, because a child of a threaded process gets only
        // the thread that forked.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::_exit(write(writer) ? 0 : 1);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    bool threadOk[2] = {false, false};
    for (int writer = 2; writer < kWriters; ++writer) {
        // Each thread writes its result to its own slot, so the two need no lock.
        threads.emplace_back([&, writer] { threadOk[writer - 2] = write(writer); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(threadOk[0] && threadOk[1]);
    // Four writers times 60 values make 240 names, so no writer's save dropped another's.
    EXPECT_EQ(TUserStore().GetValueNames(key).size(), static_cast<std::size_t>(kWriters * kValues));
}

TEST_F(UserStoreTest, AnyNameAndValueComesBackAsWritten) {
    TUserStore store;
    const std::string list = "Software\\Tarnwell\\PostgresList";
    // Logon names such as server:port/database, with the characters the INI form reads otherwise.
    const std::vector<std::string> logons = {"h:5432/sales]2024", "h:5432/[x]",         " h:5432/pad ",
                                             "h:5432/50%25",      "h:5432/line\nbreak", "h:5432/;semi"};
    const std::vector<std::string> names = {"a=b", ";comment", "[head", " blank ", "100%", "cr\rlf\n"};
    const std::vector<std::string> values = {"v]=;", "two\r\nlines", "%41 stays", " [x] ", "\"q\""};
    for (const auto& logon : logons) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(store.WriteString(list + "\\" + logon, names[i], values[i % values.size()])) << logon;
        }
    }
    // Every logon comes back as a child key, in the order it was written.
    EXPECT_EQ(store.GetKeyNames(list), logons);
    for (const auto& logon : logons) {
        EXPECT_EQ(store.GetValueNames(list + "\\" + logon), names) << logon;
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(store.ReadString(list + "\\" + logon, names[i]), values[i % values.size()]) << logon;
        }
    }
    // Deleting one logon leaves the one whose name it ends like alone.
    EXPECT_TRUE(store.DeleteKey(list + "\\h:5432/[x]"));
    EXPECT_FALSE(store.KeyExists(list + "\\h:5432/[x]"));
    EXPECT_TRUE(store.KeyExists(list + "\\h:5432/sales]2024"));

    // A store written before names were escaped reads as it always did.
    test::WriteFile(store.FileName(),
                    "[Software\\Tarnwell\\Kestrin\\FileSessionList]\nFile1=/data/a%20b.csv\n");
    // The old, unescaped %20 is read literally and not decoded.
    EXPECT_EQ(store.ReadString("Software\\Tarnwell\\Kestrin\\FileSessionList", "File1"), "/data/a%20b.csv");
}

} // namespace
} // namespace kestrin
