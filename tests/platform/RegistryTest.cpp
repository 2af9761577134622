#include "common/platform/Registry.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/SuiteGroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tess::IniFile;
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

// Values written together land in one write of the root, in the key as it is already spelt,
// beside the values the key had; a root that cannot be written takes none of them.
TEST(Registry, ValuesWrittenTogetherLandTogetherOrNotAtAll) {
    QTemporaryDir dir;
    ScopedEnv moved("TESSALINE_REGISTRY_DIR", dir.path().toUtf8());
    const QString key = "Software\\KORVAL\\TESSALINE\\Database";
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::User, key, "Kept", "1"));
    ASSERT_TRUE(Registry::WriteValues(Registry::Root::User, key.toUpper() + "\\",
                                      {{"A", "x"}, {"B", ""}, {"Kept", "2"}}));
    EXPECT_EQ(Registry::ReadValue(Registry::Root::User, key, "A"), std::optional<QString>("x"));
    EXPECT_EQ(Registry::ReadValue(Registry::Root::User, key, "B"), std::optional<QString>(""));
    EXPECT_EQ(Registry::ReadValue(Registry::Root::User, key, "Kept"), std::optional<QString>("2"));

    // A folder in place of the root's file: nothing can be written there.
    ASSERT_TRUE(QDir(dir.path()).mkpath("machine.ini"));
    EXPECT_FALSE(Registry::WriteValues(Registry::Root::Machine, key, {{"A", "x"}, {"B", "y"}}));
    EXPECT_FALSE(Registry::ReadValue(Registry::Root::Machine, key, "A").has_value());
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

namespace {

// A group this process may give its files other than its own: `tessaline` or any other group
// as root, else one of its supplementary groups.
std::optional<gid_t> GroupOtherThanOurs() {
    const gid_t own = ::getegid();
    if (::geteuid() == 0) {
        if (const group* named = ::getgrnam("tessaline"); named && named->gr_gid != own)
            return named->gr_gid;
        std::optional<gid_t> found;
        ::setgrent();
        while (const group* entry = ::getgrent())
            if (entry->gr_gid != own) {
                found = entry->gr_gid;
                break;
            }
        ::endgrent();
        return found;
    }
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != own)
            return groups[i];
    return std::nullopt;
}

struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

} // namespace

// A settings file that holds a secret is kept at 0640 with the group of the accounts that may
// read it: every writer's atomic rewrite gives the new file the old one's mode and group.
TEST(Registry, ASettingsFileKeepsItsModeAndGroupWhenRewritten) {
    const std::optional<gid_t> group = GroupOtherThanOurs();
    if (!group)
        GTEST_SKIP() << "no group other than the process's own to give a file";
    QTemporaryDir dir;
    ScopedEnv moved("TESSALINE_REGISTRY_DIR", dir.path().toUtf8());
    const QString machine = Registry::RootFile(Registry::Root::Machine);
    const QString ini = dir.filePath("Tessaline.ini");
    for (const QString& path : {machine, ini}) {
        IniFile file(path);
        file.WriteString("Frontal", "SupervPort", "4001");
        ASSERT_TRUE(file.Save());
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), *group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    }

    const QString key = QStringLiteral("Software\\KORVAL\\TESSALINE\\Database");
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, key, "DatabasePass", "c2VjcmV0"));
    ASSERT_TRUE(Registry::CreateKey(Registry::Root::Machine, key + "\\Other"));
    ASSERT_TRUE(Registry::DeleteKey(Registry::Root::Machine, key + "\\Other"));
    ASSERT_TRUE(IniFile::Update(
        ini, [](IniFile& file) { file.WriteString("Frontal", "SupervAllow", "127.0.0.1"); }));
    for (const QString& path : {machine, ini}) {
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << path.toStdString();
        EXPECT_EQ(st.st_gid, *group) << path.toStdString();
    }
    EXPECT_EQ(Registry::ReadString(Registry::Root::Machine, key, "DatabasePass"), "c2VjcmV0");

    // A new file is made as before, with the process's own group.
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::User, key, "DatabasePass", "x"));
    EXPECT_EQ(StatOf(Registry::RootFile(Registry::Root::User)).st_gid, ::getegid());
}

// The machine root holds the enciphered database password, whatever program writes it first:
// made 0640 with the group tessaline, or 0600 where that group cannot be given, before the
// value is in it; a machine root left readable by every account loses that at its next write.
// The user root, which holds no secret, is made as any file.
TEST(Registry, TheMachineRootIsNeverReadableByEveryAccount) {
    QTemporaryDir dir;
    ScopedEnv moved("TESSALINE_REGISTRY_DIR", dir.path().toUtf8());
    const mode_t mask = ::umask(022);
    const QString key = QStringLiteral("Software\\KORVAL\\TESSALINE\\Database");
    const QString machine = Registry::RootFile(Registry::Root::Machine);
    const struct group* suite = ::getgrnam("tessaline");
    const auto expectPrivate = [&](const char* step) {
        const struct stat st = StatOf(machine);
        if ((st.st_mode & 07777) == 0640)
            EXPECT_TRUE(suite && st.st_gid == suite->gr_gid) << step;
        else
            EXPECT_EQ(st.st_mode & 07777, 0600u) << step;
    };

    for (const auto& write : std::vector<std::pair<const char*, std::function<bool()>>>{
             {"WriteValue",
              [&] {
                  return Registry::WriteValue(Registry::Root::Machine, key, "DatabasePass",
                                              "c2VjcmV0");
              }},
             {"CreateKey", [&] { return Registry::CreateKey(Registry::Root::Machine, key); }},
         }) {
        QFile::remove(machine);
        ASSERT_TRUE(write.second()) << write.first;
        expectPrivate(write.first);
    }

    ASSERT_EQ(::chmod(QFile::encodeName(machine).constData(), 0644), 0);
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, key, "DatabasePass", "c2VjcmV0"));
    EXPECT_EQ(StatOf(machine).st_mode & 07777, 0640u);

    ASSERT_TRUE(Registry::WriteValue(Registry::Root::User, key, "Width", "3"));
    EXPECT_EQ(StatOf(Registry::RootFile(Registry::Root::User)).st_mode & 07777, 0644u);
    ::umask(mask);
}

// A machine root that every account could read (an older set-up's root:root 0644) loses the
// other accounts' rights at its next write and takes the group tessaline, as a new one gets, so
// that the suite's accounts, which read it through those rights, go on reading it. Where the
// group does not exist it keeps its own. The user root holds no secret and keeps its rights.
TEST(Registry, TakingTheOtherAccountsRightsGivesTheSuiteGroup) {
    const std::optional<gid_t> group = GroupOtherThanOurs();
    if (!group)
        GTEST_SKIP() << "no group other than the process's own to give a file";
    const struct group* entry = ::getgrgid(*group);
    ASSERT_NE(entry, nullptr);
    const QByteArray groupName = entry->gr_name;
    struct RealGroupAgain {
        ~RealGroupAgain() { tess::SuiteGroup::SetNameForTests(QByteArray()); }
    } realGroupAgain;
    QTemporaryDir dir;
    ScopedEnv moved("TESSALINE_REGISTRY_DIR", dir.path().toUtf8());
    const mode_t mask = ::umask(022);
    const QString key = QStringLiteral("Software\\KORVAL\\TESSALINE\\Centralisation");
    const struct {
        QByteArray suiteGroup;
        gid_t expected;
    } cases[] = {{groupName, *group}, {"tessaline-group-absent", ::getegid()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suiteGroup.toStdString());
        tess::SuiteGroup::SetNameForTests(c.suiteGroup);
        for (const Registry::Root root : {Registry::Root::Machine, Registry::Root::User}) {
            QFile::remove(Registry::RootFile(root));
            IniFile older(Registry::RootFile(root));
            older.WriteString(key, "CheckControllerPeers", "0");
            ASSERT_TRUE(older.Save());
            ASSERT_EQ(::chmod(QFile::encodeName(older.Path()).constData(), 0644), 0);
        }
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, key, "Other", "1"));
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::User, key, "Other", "1"));
        const struct stat machine = StatOf(Registry::RootFile(Registry::Root::Machine));
        EXPECT_EQ(machine.st_mode & 07777, 0640u);
        EXPECT_EQ(machine.st_gid, c.expected);
        const struct stat user = StatOf(Registry::RootFile(Registry::Root::User));
        EXPECT_EQ(user.st_mode & 07777, 0644u);
        EXPECT_EQ(user.st_gid, ::getegid());
        EXPECT_EQ(Registry::ReadString(Registry::Root::Machine, key, "CheckControllerPeers"), "0");
    }
    ::umask(mask);
}
