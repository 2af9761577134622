#include "common/platform/Registry.h"
#include "common/platform/DataFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tess::Registry;

// Saves and restores an environment variable around one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(Registry, RootsMoveWithTheEnvironmentVariable) {
    QTemporaryDir dir;
    ScopedEnv moved("TESSALINE_REGISTRY_DIR", dir.path().toUtf8());
    EXPECT_EQ(Registry::RootFile(Registry::Root::Machine), dir.filePath("machine.ini"));
    EXPECT_EQ(Registry::RootFile(Registry::Root::User), dir.filePath("user.ini"));

    ASSERT_TRUE(Registry::WriteValue(Registry::Root::User, "Software\\KORVAL\\TESSALINE\\Site",
                                     "IdSite", "3"));
    EXPECT_TRUE(QFile::exists(dir.filePath("user.ini")));
    EXPECT_FALSE(QFile::exists(dir.filePath("machine.ini")));
    EXPECT_EQ(
        Registry::ReadString(Registry::Root::User, "software\\korval\\tessaline\\site\\", "IdSite"),
        "3");
    EXPECT_FALSE(Registry::ReadValue(Registry::Root::Machine, "Software\\KORVAL\\TESSALINE\\Site",
                                     "IdSite"));
}

TEST(Registry, DefaultRootsWithoutTheVariable) {
    ScopedEnv unset("TESSALINE_REGISTRY_DIR", QByteArray());
    ScopedEnv config("XDG_CONFIG_HOME", "/home/op/.cfg");
    EXPECT_EQ(Registry::RootFile(Registry::Root::Machine), "/etc/tessaline/registry.ini");
    EXPECT_EQ(Registry::RootFile(Registry::Root::User), "/home/op/.cfg/tessaline/registry.ini");
}

TEST(Registry, KeysExistWhenCreatedOrWhenASubKeyExistsAndGoWithDelete) {
    QTemporaryDir dir;
    ScopedEnv moved("TESSALINE_REGISTRY_DIR", dir.path().toUtf8());
    const QString service = "SYSTEM\\CurrentControlSet\\Services\\Service_Tessaline";
    EXPECT_FALSE(Registry::KeyExists(Registry::Root::Machine, service));
    ASSERT_TRUE(Registry::CreateKey(Registry::Root::Machine, service));
    EXPECT_TRUE(Registry::KeyExists(Registry::Root::Machine, service.toLower()));
    EXPECT_TRUE(Registry::KeyExists(Registry::Root::Machine, "SYSTEM\\CurrentControlSet"));
    EXPECT_FALSE(Registry::KeyExists(Registry::Root::Machine, "SYSTEM\\CurrentControl"));
    ASSERT_TRUE(Registry::DeleteKey(Registry::Root::Machine, "SYSTEM\\CurrentControlSet"));
    EXPECT_FALSE(Registry::KeyExists(Registry::Root::Machine, service));
}

struct DataFolderCase {
    const char* publicDir;
    const char* allUsers;
    const char* expected;
};

TEST(DataFolder, FollowsPublicThenAllUsersThenTheSystemFolder) {
    const DataFolderCase cases[] = {
        {"/srv/pub", "/srv/all", "/srv/pub/Documents/Korval/Tessaline/"},
        {"/srv/pub/", nullptr, "/srv/pub/Documents/Korval/Tessaline/"},
        {"", "/srv/all", "/srv/all/Documents/Korval/Tessaline/"},
        {nullptr, nullptr, "/var/lib/tessaline/"},
    };
    for (const auto& c : cases) {
        ScopedEnv pub("PUBLIC", c.publicDir ? QByteArray(c.publicDir) : QByteArray());
        ScopedEnv all("ALLUSERSPROFILE", c.allUsers ? QByteArray(c.allUsers) : QByteArray());
        EXPECT_EQ(tess::DataFolder(), QString(c.expected)) << c.expected;
    }
}
