// The lock folder check: the embedded engine writes its lock files by name in that folder,
// following links, so it runs only on a folder of the account's own: a folder another account
// can write or replace, anywhere along its path, is refused, the suite's group trusted no more
// than any other, and the refusal names the Firebird server as the way to share the databases.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/Registry.h"
#include "common/texts/TextLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tess::FirebirdEnvironment;

namespace {

using Account = FirebirdEnvironment::Account;

// Ids no account of the machine needs to have: the kernel takes any number.
constexpr gid_t SuiteGroup = 47110;
constexpr uid_t FirstMember = 47111;
constexpr uid_t SecondMember = 47112;
constexpr uid_t Outsider = 47113;
constexpr uid_t Nobody = 65534;

const char ServerHint[] =
    "pour partager les bases entre plusieurs comptes, passez par le serveur Firebird";

struct stat StatOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

mode_t ModeOf(const QString& path) {
    return StatOf(path).st_mode;
}

bool MakeFolder(const QString& path, mode_t mode, uid_t owner = 0, gid_t group = 0) {
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), owner, group) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

// The whole process acts as another account (its effective ids and groups) for the time of a
// scope; root's saved id brings it back.
class ActingAs {
public:
    ActingAs(uid_t uid, std::vector<gid_t> groups) {
        const int count = ::getgroups(0, nullptr);
        saved_.resize(static_cast<size_t>(count > 0 ? count : 0));
        if (count > 0)
            ::getgroups(count, saved_.data());
        ok_ = ::setgroups(groups.size(), groups.data()) == 0 && ::setegid(uid) == 0 &&
              ::seteuid(uid) == 0;
    }
    ~ActingAs() {
        ::seteuid(0);
        ::setegid(0);
        ::setgroups(saved_.size(), saved_.data());
    }
    bool ok() const { return ok_; }

private:
    std::vector<gid_t> saved_;
    bool ok_ = false;
};

TEST(LockFolder, RefusesALinkAFileAFolderOthersMayWriteAndOneOfAnotherAccount) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    const bool root = ::geteuid() == 0;
    // The folder a link would have the engine write into, kept empty.
    const QString target = base + "/target";
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, base + "/link"));
    QFile file(base + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        const char* name;
        mode_t mode;             // 0: as made by the case
        const char* refusal;     // nullptr: accepted
        const char* rootRefusal; // the same for root unless given
    } cases[] = {
        {"own", 0755, nullptr, nullptr},
        {"group-writable", 0770, "modifiable par les comptes de son groupe", nullptr},
        {"shared-setgid", 02770, "modifiable par les comptes de son groupe", nullptr},
        {"world-writable", 0777, "modifiable par tous", nullptr},
        {"sticky-world-writable", 01777, "modifiable par tous", nullptr},
        {"link", 0, "lien symbolique", nullptr},
        {"file", 0, "n'est pas un dossier", nullptr},
    };
    for (const Case& c : cases) {
        const QString path = base + "/" + c.name;
        if (c.mode) {
            ASSERT_TRUE(QDir().mkdir(path));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        }
        const QString problem = FirebirdEnvironment::CheckLockFolder(path);
        const char* refusal = root && c.rootRefusal ? c.rootRefusal : c.refusal;
        if (refusal) {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(refusal)))
                << c.name << ": " << problem.toStdString();
            // Every account is told how to share the databases between accounts.
            EXPECT_TRUE(problem.contains(QString::fromUtf8(ServerHint)))
                << c.name << ": " << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
        }
    }
    EXPECT_TRUE(QDir(target).isEmpty());
    EXPECT_TRUE(QFileInfo(base + "/link").isSymLink());

    // A folder of another account; only root can give one away.
    if (root) {
        const QString other = base + "/other";
        ASSERT_TRUE(MakeFolder(other, 0700, Nobody, Nobody));
        EXPECT_TRUE(
            FirebirdEnvironment::CheckLockFolder(other).contains("appartient au compte nobody"));
    }
}

TEST(LockFolder, MakesAMissingFolderForThisAccountAlone) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Its parent is made too, as a trial run's new data folder.
    const QString folder = scratch.path() + "/Documents/firebird-lock";
    const mode_t mask = ::umask(0);
    const QString problem = FirebirdEnvironment::CheckLockFolder(folder);
    ::umask(mask);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    const mode_t mode = ModeOf(folder);
    EXPECT_TRUE(S_ISDIR(mode));
    // 0700, whatever groups the account is in; root's stays root's alone, and so does the
    // parent made for it.
    EXPECT_EQ(mode & 07777, 0700u) << std::oct << mode;
    if (::geteuid() == 0) {
        EXPECT_EQ(StatOf(folder).st_gid, 0u);
        EXPECT_EQ(ModeOf(scratch.path() + "/Documents") & 022, 0u);
    }
    EXPECT_EQ(QFileInfo(folder).ownerId(), ::geteuid());

    // A folder that cannot be made is refused with the reason, naming what is in the way.
    QFile file(scratch.path() + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString belowFile = FirebirdEnvironment::CheckLockFolder(file.fileName() + "/lock");
    EXPECT_TRUE(
        belowFile.startsWith("dossier parent " + file.fileName() + " : n'est pas un dossier"))
        << belowFile.toStdString();
    EXPECT_TRUE(FirebirdEnvironment::CheckLockFolder("/proc/1/no-such-folder/lock")
                    .contains(QString::fromUtf8("impossible à créer")));
}

// As root, each folder of the path from / down: a folder that another account owns or may
// write (but a sticky one above root's own) could be swapped for one full of links after the
// check, so it is refused, and nothing is made below it.
TEST(LockFolder, AsRootRefusesAPathAnotherAccountCouldWriteOrSwap) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give folders to other accounts";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const Account root{0, SuiteGroup, false};

    struct Case {
        const char* name;
        mode_t parentMode;
        uid_t parentOwner;
        mode_t lockMode; // 0: no lock folder yet
        uid_t lockOwner;
        const char* refusal; // nullptr: accepted
    } cases[] = {
        {"installer-like", 0755, 0, 02770, 0, "modifiable par les comptes de son groupe"},
        {"parent-of-another", 0755, Nobody, 0700, 0, "data : appartient au compte nobody"},
        {"parent-group-writable", 0775, 0, 0700, 0, "modifiable par d'autres comptes que root"},
        {"parent-world-writable", 0777, 0, 0700, 0, "modifiable par d'autres comptes que root"},
        {"sticky-parent", 01777, 0, 0700, 0, nullptr},
        {"sticky-parent-another-lock", 01777, 0, 0700, Nobody, "appartient au compte nobody"},
        {"missing-under-another", 0755, Nobody, 0, 0, "data : appartient au compte nobody"},
        {"missing-under-group-writable", 02770, 0, 0, 0, "modifiable par d'autres comptes"},
        {"missing", 0755, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const QString parent = scratch.path() + "/" + c.name + "/data";
        const QString lock = parent + "/firebird-lock";
        ASSERT_TRUE(MakeFolder(parent, c.parentMode, c.parentOwner, SuiteGroup)) << c.name;
        if (c.lockMode)
            ASSERT_TRUE(MakeFolder(lock, c.lockMode, c.lockOwner, SuiteGroup)) << c.name;
        // The links another account would have planted, named after the engine's lock files.
        const QString victim = scratch.path() + "/" + c.name + "/victim";
        QFile victimFile(victim);
        ASSERT_TRUE(victimFile.open(QIODevice::WriteOnly));
        victimFile.write("root's own\n");
        victimFile.close();
        if (c.lockMode)
            for (const char* name : {"fb_init", "fb_lock_1", "fb12_monitor_1"})
                ASSERT_TRUE(QFile::link(victim, lock + "/" + name));

        const QString problem = FirebirdEnvironment::CheckLockFolder(lock, root);
        if (c.refusal) {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.refusal)))
                << c.name << ": " << problem.toStdString();
            EXPECT_TRUE(problem.contains(QString::fromUtf8(ServerHint)))
                << c.name << ": " << problem.toStdString();
            if (!c.lockMode)
                EXPECT_FALSE(QFileInfo::exists(lock)) << c.name << ": made below the refusal";
        } else {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
            EXPECT_EQ(StatOf(lock).st_mode & 07777, c.lockMode ? c.lockMode : 0700) << c.name;
        }
        QFile read(victim);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), "root's own\n") << c.name;
        EXPECT_EQ(StatOf(victim).st_uid, 0u) << c.name;
    }

    // A link anywhere along the path, even one of root's to a folder of root's.
    const QString real = scratch.path() + "/real";
    ASSERT_TRUE(MakeFolder(real + "/data/firebird-lock", 0700));
    ASSERT_TRUE(QFile::link(real, scratch.path() + "/linked"));
    const QString throughLink = scratch.path() + "/linked/data/firebird-lock";
    const QString problem = FirebirdEnvironment::CheckLockFolder(throughLink, root);
    EXPECT_TRUE(problem.contains("dossier parent " + scratch.path() + "/linked : lien symbolique"))
        << problem.toStdString();
    EXPECT_TRUE(problem.contains(QString::fromUtf8(ServerHint))) << problem.toStdString();
    // A missing folder below a link is not made through it either.
    EXPECT_FALSE(
        FirebirdEnvironment::CheckLockFolder(scratch.path() + "/linked/data/new-lock", root)
            .isEmpty());
    EXPECT_FALSE(QFileInfo::exists(real + "/data/new-lock"));

    // The refusal in Spanish for a Spanish program.
    tess::TextLanguage::SetOffset(tess::TextLanguage::SpanishOffset);
    const QString spanish = FirebirdEnvironment::CheckLockFolder(throughLink, root);
    EXPECT_TRUE(spanish.contains(QString::fromUtf8("enlace simbólico"))) << spanish.toStdString();
    EXPECT_TRUE(
        spanish.contains("pase por el servidor Firebird (install/install-service-account.sh)"))
        << spanish.toStdString();
}

// The lock folder the installer used to share between the service's account and the members of
// group tessaline (its data folder and lock folder the service's, group tessaline, 2770): the
// members could plant links in it under the engine's lock file names. Now it serves nobody, the
// service's account included, nor does the data folder above a lock folder of the account's own:
// each refusal names the folder, the cause and the server. Nothing is made in a refused path.
TEST(LockFolder, TheSharedFolderOfTheSuiteGroupServesNoAccount) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other accounts";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    const uid_t service = FirstMember;
    const QString data = scratch.path() + "/data";
    ASSERT_TRUE(MakeFolder(data, 02770, service, SuiteGroup));
    const QString lock = data + "/firebird-lock";
    ASSERT_TRUE(MakeFolder(lock, 02770, service, SuiteGroup));
    const QString victim = scratch.path() + "/victim";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("private\n");
    }
    ASSERT_TRUE(QFile::link(victim, lock + "/fb12_trace"));

    const Account serviceAccount{service, SuiteGroup, true};
    const Account member{SecondMember, SuiteGroup, true};
    struct Case {
        const char* name;
        const char* lockFolder;
        Account account;
        QString refusal;
    } cases[] = {
        {"service, shared data folder", "firebird-lock", serviceAccount,
         "dossier parent " + data + " : modifiable par les comptes de son groupe"},
        {"member, shared data folder", "firebird-lock", member,
         "dossier parent " + data + " : appartient au compte 47111, ni root ni ce compte"},
        {"member, missing folder", "new-lock", member,
         "dossier parent " + data + " : appartient au compte 47111, ni root ni ce compte"},
        {"root", "firebird-lock", Account{0, SuiteGroup, false},
         "dossier parent " + data + " : appartient au compte 47111, ni root ni ce compte"},
    };
    for (const Case& c : cases) {
        ActingAs acting(c.account.uid, {SuiteGroup});
        ASSERT_TRUE(acting.ok()) << c.name;
        const QString problem =
            FirebirdEnvironment::CheckLockFolder(data + "/" + c.lockFolder, c.account);
        EXPECT_TRUE(problem.startsWith(c.refusal)) << c.name << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(ServerHint)))
            << c.name << ": " << problem.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(data + "/new-lock"));

    // The data folder the service's alone: its shared lock folder is refused all the same.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    {
        ActingAs acting(service, {SuiteGroup});
        ASSERT_TRUE(acting.ok());
        const QString problem = FirebirdEnvironment::CheckLockFolder(lock, serviceAccount);
        EXPECT_TRUE(problem.startsWith("modifiable par les comptes de son groupe"))
            << problem.toStdString();
        // A folder of its own in it serves, made 0700 whatever the folder above's setgid bit.
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 02700), 0);
        const QString own =
            FirebirdEnvironment::CheckLockFolder(data + "/own-lock", serviceAccount);
        EXPECT_TRUE(own.isEmpty()) << own.toStdString();
    }
    EXPECT_EQ(StatOf(data + "/own-lock").st_mode & 07777, 0700u);
    EXPECT_EQ(StatOf(data + "/own-lock").st_uid, service);
    QFile read(victim);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "private\n");
}

// Any account, not root alone: a folder of the path that another account owns or may write
// (but a sticky one above the account's own) could be swapped, after the check, for one whose
// lock files are links to the account's files. The refusal names that folder and the cause.
TEST(LockFolder, AnAccountRefusesAPathAnotherAccountCanChange) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other accounts";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.path();
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    const QString shared = base + "/tmp";
    ASSERT_TRUE(MakeFolder(shared, 01777, 0, 0));
    // As the README's old trial run found it: another account made the tree first.
    ASSERT_TRUE(MakeFolder(shared + "/trial/data", 0777, Nobody, Nobody));
    ASSERT_TRUE(MakeFolder(shared + "/trial", 0777, Nobody, Nobody));
    ASSERT_TRUE(MakeFolder(base + "/open/firebird-lock", 0700, Outsider, Outsider));
    ASSERT_TRUE(MakeFolder(base + "/open", 0777, 0, 0));
    ASSERT_TRUE(MakeFolder(base + "/group/firebird-lock", 0700, Outsider, Outsider));
    ASSERT_TRUE(MakeFolder(base + "/group", 0775, 0, SuiteGroup));
    ASSERT_TRUE(MakeFolder(base + "/nobodys/firebird-lock", 0700, Outsider, Outsider));
    ASSERT_TRUE(MakeFolder(base + "/nobodys", 0755, Nobody, Nobody));
    // Its group's members may write it, and the account is that group's only member.
    ASSERT_TRUE(MakeFolder(base + "/own-group/firebird-lock", 0700, Outsider, Outsider));
    ASSERT_TRUE(MakeFolder(base + "/own-group", 0770, Outsider, Outsider));
    ASSERT_TRUE(MakeFolder(shared + "/mine/real", 0700, Outsider, Outsider));
    ASSERT_TRUE(MakeFolder(shared + "/mine", 0700, Outsider, Outsider));
    ASSERT_TRUE(QFile::link(shared + "/mine/real", shared + "/mine/alias"));
    ASSERT_EQ(::lchown(QFile::encodeName(shared + "/mine/alias").constData(), Outsider, Outsider),
              0);
    ASSERT_EQ(::symlink("../mine/real", QFile::encodeName(shared + "/mine/up").constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(shared + "/mine/up").constData(), Outsider, Outsider), 0);
    ASSERT_TRUE(QFile::link(shared + "/mine", shared + "/planted"));
    ASSERT_EQ(::lchown(QFile::encodeName(shared + "/planted").constData(), Nobody, Nobody), 0);

    struct Case {
        const char* name;
        QString lock;
        QString refusal; // empty: accepted
    } cases[] = {
        {"trial folder another account made", shared + "/trial/data/firebird-lock",
         "dossier parent " + shared + "/trial : appartient au compte nobody, ni root ni ce compte"},
        {"parent every account may write", base + "/open/firebird-lock",
         "dossier parent " + base + "/open : modifiable par tous les comptes"},
        {"parent a group of others may write", base + "/group/firebird-lock",
         "dossier parent " + base + "/group : modifiable par les comptes de son groupe"},
        {"parent of another account", base + "/nobodys/firebird-lock",
         "dossier parent " + base + "/nobodys : appartient au compte nobody"},
        {"a link another account placed", shared + "/planted/firebird-lock",
         "dossier parent " + shared + "/planted : lien symbolique"},
        {"own folder in the sticky folder", shared + "/mine/firebird-lock", QString()},
        {"own link in its own folder", shared + "/mine/alias/firebird-lock", QString()},
        {"parent its own group may write", base + "/own-group/firebird-lock", QString()},
        {"own link going up and down again", shared + "/mine/up/firebird-lock", QString()},
    };
    ActingAs outsider(Outsider, {Outsider});
    ASSERT_TRUE(outsider.ok());
    for (const Case& c : cases) {
        const QString problem = FirebirdEnvironment::CheckLockFolder(
            c.lock, Account{Outsider, SuiteGroup, false, static_cast<gid_t>(Outsider)});
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.startsWith(c.refusal)) << c.name << ": " << problem.toStdString();
            EXPECT_TRUE(problem.contains(QString::fromUtf8(ServerHint)))
                << c.name << ": " << problem.toStdString();
        }
        // A member of the folders' group is refused the same.
        EXPECT_EQ(FirebirdEnvironment::CheckLockFolder(
                      c.lock, Account{Outsider, SuiteGroup, true, static_cast<gid_t>(Outsider)}),
                  problem)
            << c.name;
    }
    // The data folder by the same rules, for a lock folder named elsewhere.
    struct DataCase {
        const char* name;
        QString data;
        QString refusal; // empty: accepted
    } dataCases[] = {
        {"trial folder another account made", shared + "/trial/data",
         "dossier des données " + shared + "/trial/data : dossier parent " + shared +
             "/trial : appartient au compte nobody"},
        {"open to every account", base + "/open",
         "dossier des données " + base + "/open : modifiable par tous les comptes"},
        {"its own", shared + "/mine/real", QString()},
        {"missing below its own", shared + "/mine/real/new/data", QString()},
    };
    for (const DataCase& c : dataCases) {
        const QString problem = FirebirdEnvironment::CheckDataFolder(
            c.data, Account{Outsider, SuiteGroup, false, static_cast<gid_t>(Outsider)});
        if (c.refusal.isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(c.refusal)) << c.name << ": " << problem.toStdString();
    }
    // Nothing was made below the trial folder of another account.
    EXPECT_FALSE(QFileInfo::exists(shared + "/trial/data/firebird-lock"));
    EXPECT_TRUE(QFileInfo(shared + "/mine/real/firebird-lock").isDir());
}

} // namespace

namespace {

// A program started by another (the notification program by the workstation) inherits its
// FIREBIRD_LOCK: where the first had no folder to give (every database on a server), the second
// takes no refusal from it, and with machine settings that name no server it checks the folder
// of its own, as the first program did.
TEST(LockFolder, AProgramStartedByAnotherDecidesForItselfWhereTheFirstHadNoFolder) {
    const QByteArray testFolder = qgetenv("FIREBIRD_LOCK");
    const QString key = QStringLiteral("Software\\KORVAL\\TESSALINE\\Database");
    ASSERT_TRUE(tess::Registry::WriteValue(tess::Registry::Root::Machine, key,
                                           QStringLiteral("DatabaseLocal"),
                                           QStringLiteral("127.0.0.1/3050:")));
    qunsetenv("FIREBIRD_LOCK");
    const QString own = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    EXPECT_EQ(FirebirdEnvironment::DecideLockFolder(), QString()) << "the first program";
    const QByteArray noFolder = qgetenv("FIREBIRD_LOCK");
    EXPECT_FALSE(noFolder.isEmpty());
    EXPECT_EQ(FirebirdEnvironment::DecideLockFolder(), QString()) << "the program it started";
    EXPECT_EQ(qgetenv("FIREBIRD_LOCK"), noFolder);

    // The settings no longer name a server: the folder at the path is checked and taken.
    tess::Registry::DeleteKey(tess::Registry::Root::Machine, key);
    EXPECT_EQ(FirebirdEnvironment::DecideLockFolder(), QString());
    EXPECT_EQ(QDir::cleanPath(qEnvironmentVariable("FIREBIRD_LOCK")), own);
    qputenv("FIREBIRD_LOCK", testFolder);
}

// As root the engine makes a lost lock folder anew for its own account (0770) as it lets the lost
// table go; a program stopped before it attached again leaves it so. The next start takes it
// back as the next attachment would have: root's, 0700, the engine's files that no program
// holds, another account's file and a link removed (the engine makes its files anew). A folder its
// group shares (setgid) is refused as it stands.
TEST(LockFolder, AtStartAFolderTheEngineLeftForItsAccountIsTakenBackAndASharedOneLeftAlone) {
    const passwd* account = ::getpwnam("firebird");
    if (::geteuid() != 0 || !account)
        GTEST_SKIP() << "needs root and the engine's account firebird";
    const uid_t engine = account->pw_uid;
    const gid_t engineGroup = account->pw_gid;
    const QByteArray testFolder = qgetenv("FIREBIRD_LOCK");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const char* refusal; // nullptr: taken
    } cases[] = {
        {"engine-made", 0770, engine, engineGroup, nullptr},
        {"shared-setgid", 02770, 0, SuiteGroup, "modifiable par les comptes de son groupe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = scratch.path() + "/" + c.name;
        ASSERT_TRUE(MakeFolder(folder, c.mode, c.owner, c.group));
        const auto place = [&folder](const char* name, uid_t owner) {
            QFile file(folder + "/" + name);
            return file.open(QIODevice::WriteOnly) &&
                   ::chown(QFile::encodeName(file.fileName()).constData(), owner, owner) == 0;
        };
        ASSERT_TRUE(place("fb_init", engine));
        ASSERT_TRUE(place("fb_snap", Nobody));
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), folder + "/fb12_trace"));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        const QString refusal = FirebirdEnvironment::DecideLockFolder();
        const struct stat info = StatOf(folder);
        if (c.refusal) {
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
            EXPECT_EQ(info.st_mode & 07777, c.mode);
            EXPECT_EQ(StatOf(folder + "/fb_snap").st_uid, Nobody) << "a refused folder emptied";
            EXPECT_TRUE(QFileInfo(folder + "/fb12_trace").isSymLink());
        } else {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(qgetenv("FIREBIRD_LOCK"), QFile::encodeName(folder));
            EXPECT_EQ(info.st_uid, 0u);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
            EXPECT_FALSE(QFileInfo::exists(folder + "/fb_init")) << "an unheld engine's file kept";
            EXPECT_FALSE(QFileInfo::exists(folder + "/fb_snap")) << "another account's file kept";
            EXPECT_FALSE(QFileInfo(folder + "/fb12_trace").isSymLink()) << "a link kept";
        }
    }
    qputenv("FIREBIRD_LOCK", testFolder);
}

} // namespace
