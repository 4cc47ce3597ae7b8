#include "platform/UserStore.h"

#include "support/TestSupport.h"

#include <sys/stat.h>

namespace kestrin {
namespace {

class UserStoreTest : public test::TPrivateHomeTest {};

TEST_F(UserStoreTest, KeepsValuesExactlyUnderKeyPaths) {
    TUserStore store;
    EXPECT_EQ(store.FileName(), Home.Path() + "/.config/Kestrin/registry.ini");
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
    EXPECT_EQ(store.GetKeyNames("Software\\Tarnwell\\PostgresList"),
              (std::vector<std::string>{"db1", "db2"}));
    EXPECT_EQ(store.GetValueNames("Software\\Tarnwell\\PostgresList"), std::vector<std::string>{"Last"});
    EXPECT_TRUE(store.KeyExists("Software\\Tarnwell"));
    EXPECT_TRUE(store.DeleteKey("Software\\Tarnwell\\PostgresList"));
    EXPECT_FALSE(store.KeyExists("Software\\Tarnwell\\PostgresList"));
    EXPECT_TRUE(store.KeyExists("Software\\Tarnwell\\PostgresListOther"));
}

} // namespace
} // namespace kestrin
