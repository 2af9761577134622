// Where the programs name a database: the server prefix and the data folder as before, unless
// the machine settings name a server and the folder the installer gave its databases
// (`DatabaseFolder`), which then stands in place of the data folder; never without a server.
#include "common/DatabaseMachineSettings.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

#include <gtest/gtest.h>

#include <optional>

namespace tess {
namespace {

TEST(DatabaseLocationTest, TheInstallersFolderStandsForTheDataFolderOnlyBehindAServer) {
    struct Case {
        const char* name;
        const char* prefix;
        std::optional<const char*> folder; // nullopt: no value
        const char* dataFolder;
        const char* location;
        const char* site;
    };
    const Case cases[] = {
        {"no value, server", "127.0.0.1/3051:", std::nullopt, "/var/lib/tessaline/",
         "127.0.0.1/3051:/var/lib/tessaline/", "127.0.0.1/3051:/var/lib/tessaline/S7.FDB"},
        {"no value, embedded", "", std::nullopt, "/home/a/Tessaline/", "/home/a/Tessaline/",
         "/home/a/Tessaline/S7.FDB"},
        {"no value, a folder without its separator", "host:", std::nullopt, "/srv/t", "host:/srv/t",
         "host:/srv/t/S7.FDB"},
        {"an empty value", "127.0.0.1/3051:", "", "/var/lib/tessaline/",
         "127.0.0.1/3051:/var/lib/tessaline/", "127.0.0.1/3051:/var/lib/tessaline/S7.FDB"},
        {"the instance's folder", "127.0.0.1/3051:", "/var/lib/tessaline-firebird/databases",
         "/var/lib/tessaline/", "127.0.0.1/3051:/var/lib/tessaline-firebird/databases/",
         "127.0.0.1/3051:/var/lib/tessaline-firebird/databases/S7.FDB"},
        {"the instance's folder with its separator", "127.0.0.1/3051:", "/srv/db/",
         "/var/lib/tessaline", "127.0.0.1/3051:/srv/db/", "127.0.0.1/3051:/srv/db/S7.FDB"},
        {"the folder without a server: the embedded engine keeps the data folder", "",
         "/var/lib/tessaline-firebird/databases", "/home/a/Tessaline/", "/home/a/Tessaline/",
         "/home/a/Tessaline/S7.FDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey) ||
                    !Registry::KeyExists(Registry::Root::Machine, DatabaseRegistryKey));
        if (c.folder)
            ASSERT_TRUE(DatabaseMachineSettings::WriteDatabaseFolder(QString::fromUtf8(*c.folder)));
        const QString prefix = QString::fromUtf8(c.prefix);
        const QString data = QString::fromUtf8(c.dataFolder);
        EXPECT_EQ(DatabaseMachineSettings::DatabaseLocation(prefix, data).toStdString(),
                  c.location);
        EXPECT_EQ(DatabaseMachineSettings::DatabaseName(prefix, data, QStringLiteral("S7.FDB"))
                      .toStdString(),
                  c.site);
    }
    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
}

// The installer's folder belongs to the server it was written for: settings that name another
// server (a workstation pointed at a shared one) name the databases in the data folder again;
// the same server written again (new passwords) keeps it.
TEST(DatabaseLocationTest, AnotherServerClearsTheInstallersFolder) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        const char* folder;
        const char* location;
    };
    const Case cases[] = {
        {"another host", "127.0.0.1/3051:", "server.example/3050:", "",
         "server.example/3050:/data/"},
        {"another port", "127.0.0.1/3051:", "127.0.0.1/3050:", "", "127.0.0.1/3050:/data/"},
        {"the embedded engine", "127.0.0.1/3051:", "", "", "/data/"},
        {"the same server", "127.0.0.1/3051:", "127.0.0.1/3051:", "/srv/db",
         "127.0.0.1/3051:/srv/db/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey) ||
                    !Registry::KeyExists(Registry::Root::Machine, DatabaseRegistryKey));
        ASSERT_TRUE(DatabaseMachineSettings::Write(QString::fromUtf8(c.before), "TESSALINE", "pw"));
        ASSERT_TRUE(DatabaseMachineSettings::WriteDatabaseFolder(QStringLiteral("/srv/db")));
        ASSERT_TRUE(DatabaseMachineSettings::Write(QString::fromUtf8(c.after), "TESSALINE", "pw2"));
        EXPECT_EQ(Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey,
                                       QStringLiteral("DatabaseFolder"))
                      .toStdString(),
                  c.folder);
        EXPECT_EQ(DatabaseMachineSettings::DatabaseLocation(QString::fromUtf8(c.after),
                                                            QStringLiteral("/data/"))
                      .toStdString(),
                  c.location);
    }
    Registry::DeleteKey(Registry::Root::Machine, DatabaseRegistryKey);
}

} // namespace
} // namespace tess
