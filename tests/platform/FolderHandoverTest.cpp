// The hand-over of a folder by descriptors (`FolderHandover`), as root hands the kept data
// folder to itself: an account that owns a folder inside and keeps a descriptor of it exchanges,
// in a tight loop, a folder of its own with a link to a folder of someone else's whose files
// bear the same names, while the walk runs. Nothing outside the folder changes owner, group or
// mode; a hard link to a file of someone else's is left and told. Run as root, the other account
// is nobody and the hand-over goes to root; otherwise both are this account's and the folders'
// modes (which the hand-over takes the group's and the others' writing from) show a step
// outside.
#include "common/platform/FolderHandover.h"
#include "common/platform/LinkSafeFolder.h"

#include "tests/support/ForeignAccount.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tess::FolderHandover;
using tess::LinkSafeFolder;
using tess::test::ForeignAccount;
using tess::test::ForeignChild;
using tess::test::WaitFor;

constexpr int Files = 20;

QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

struct stat Lstat(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(Name(path).constData(), &info), 0) << path.toStdString();
    return info;
}

class FolderHandoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        // The other account reaches its folder through the test's.
        ASSERT_EQ(::chmod(Name(work_.path()).constData(), 0755), 0);
        root_ = ::geteuid() == 0;
        other_ = root_ ? ForeignAccount::NobodyUid : ::geteuid();
        otherGroup_ = root_ ? ForeignAccount::NogroupGid : ::getegid();
        data_ = work_.filePath("data");
        victim_ = work_.filePath("victim");
        // The folder handed over, shared with the other account as the data folder is, and the
        // other account's folder in it; the victim's folder, writable by all, with the same names.
        for (const QString& folder : {data_, data_ + "/member", data_ + "/member/sub",
                                      data_ + "/member/sub/deeper", victim_, victim_ + "/deeper"})
            MakeFolder(folder, 0777);
        for (int i = 0; i < Files; ++i) {
            MakeFile(QString("%1/member/sub/x%2").arg(data_).arg(i), 0644);
            MakeFile(QString("%1/member/sub/deeper/x%2").arg(data_).arg(i), 0644);
            MakeFile(QString("%1/x%2").arg(victim_).arg(i), 0600);
            MakeFile(QString("%1/deeper/x%2").arg(victim_).arg(i), 0600);
        }
        // A program of the victim's group, setgid, and a file the other account may write.
        MakeFile(victim_ + "/x0", 02755);
        MakeFile(victim_ + "/shared", 0660);
        ASSERT_EQ(::symlink(Name(victim_).constData(), Name(data_ + "/member/link").constData()),
                  0);
        ASSERT_EQ(::lchown(Name(data_ + "/member/link").constData(), other_, otherGroup_), 0);
        victimBefore_ = VictimState();
    }

    void MakeFolder(const QString& path, mode_t mode) {
        ASSERT_EQ(::mkdir(Name(path).constData(), 0700), 0) << path.toStdString();
        ASSERT_EQ(::chown(Name(path).constData(), other_, otherGroup_), 0);
        ASSERT_EQ(::chmod(Name(path).constData(), mode), 0);
    }
    void MakeFile(const QString& path, mode_t mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("bytes\n");
        file.close();
        ASSERT_EQ(::chown(Name(path).constData(), other_, otherGroup_), 0);
        ASSERT_EQ(::chmod(Name(path).constData(), mode), 0);
    }

    // Owner, group and mode of every entry of the victim's folder, itself included.
    QStringList VictimState() const {
        QStringList state;
        const auto add = [&](const QString& path) {
            const struct stat info = Lstat(path);
            state << QString("%1 %2:%3 %4")
                         .arg(path)
                         .arg(info.st_uid)
                         .arg(info.st_gid)
                         .arg(info.st_mode & 07777, 0, 8);
        };
        add(victim_);
        for (const QString& folder : {victim_, victim_ + "/deeper"})
            for (const QString& name :
                 QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
                add(folder + '/' + name);
        return state;
    }

    // The other account's racer: it keeps a descriptor of its folder and exchanges the folder
    // "sub" with the link "link" to the victim's folder until it may not any more (its folder
    // handed over) or it is ended. It says "ready" once it has exchanged them a thousand times.
    void StartRacer(ForeignChild& racer) {
        const QByteArray member = Name(data_ + "/member");
        ASSERT_TRUE(racer.Start(other_, otherGroup_, [member](int report) {
            const int folder = ::open(member.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0)
                return 1;
            for (long swaps = 0;; ++swaps) {
                if (::renameat2(folder, "sub", folder, "link", RENAME_EXCHANGE) != 0) {
                    (void)!::write(report, "stopped\n", 8);
                    return errno == EACCES || errno == EPERM ? 0 : 1;
                }
                if (swaps == 1000)
                    (void)!::write(report, "ready\n", 6);
            }
        }));
        ASSERT_TRUE(WaitFor([&] { return racer.Report().contains("ready"); }, 60000))
            << racer.Report().toStdString();
    }

    QTemporaryDir work_;
    bool root_ = false;
    uid_t other_ = 0;
    gid_t otherGroup_ = 0;
    QString data_;
    QString victim_;
    QStringList victimBefore_;
};

TEST_F(FolderHandoverTest, AFolderExchangedWithALinkDuringTheWalkLeadsNothingOutside) {
    // Several rounds: each walk meets the exchange at another moment.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // The folders given back to the other account, open to all again.
            for (const QString& folder : {data_, data_ + "/member"}) {
                ASSERT_EQ(::chown(Name(folder).constData(), other_, otherGroup_), 0);
                ASSERT_EQ(::chmod(Name(folder).constData(), 0777), 0);
            }
        }
        ForeignChild racer;
        StartRacer(racer);
        const LinkSafeFolder folder(data_);
        ASSERT_TRUE(folder.IsOpen());
        FolderHandover handover(0, 0);
        if (!root_)
            handover = FolderHandover(::geteuid(), ::getegid());
        handover.SetTopMode(0700);
        QStringList told;
        const bool whole =
            handover.Run(folder.Descriptor(), data_, [&](const QString& line) { told << line; });
        if (root_) {
            // Its folder handed over, the racer may not exchange anything any more.
            EXPECT_TRUE(WaitFor([&] { return racer.Report().contains("stopped"); }, 60000));
            EXPECT_TRUE(whole) << told.join('\n').toStdString();
            if (round == 0)
                EXPECT_GT(handover.Handed(), 2 * Files);
        }
        racer.Kill();
        EXPECT_EQ(VictimState(), victimBefore_);
        EXPECT_EQ(Lstat(data_).st_mode & 07777, 0700u);
        // Given 0700, the folder keeps nothing for the others below its top either.
        EXPECT_EQ(Lstat(data_ + "/member").st_mode & 07777, 0700u);
        // The exchange stopped with the folder under either name.
        const QString real =
            S_ISDIR(Lstat(data_ + "/member/sub").st_mode) ? "/member/sub" : "/member/link";
        const QString link = real == "/member/sub" ? "/member/link" : "/member/sub";
        if (root_)
            for (const QString& path : {data_, data_ + "/member", data_ + link, data_ + real,
                                        data_ + real + "/x3", data_ + real + "/deeper/x7"}) {
                const struct stat info = Lstat(path);
                EXPECT_EQ(info.st_uid, 0u) << path.toStdString();
                EXPECT_EQ(info.st_gid, 0u) << path.toStdString();
            }
    }
}

// A hard link the other account made in its folder to a file of someone else's it may write,
// and one to a file of its own: neither is handed over, each told; the rest is.
TEST_F(FolderHandoverTest, AFileOfSeveralNamesIsLeftAndTold) {
    if (!root_)
        GTEST_SKIP() << "the files' owners change only for root";
    ASSERT_EQ(
        ::link(Name(victim_ + "/shared").constData(), Name(data_ + "/member/shared").constData()),
        0);
    ASSERT_EQ(::link(Name(data_ + "/member/sub/x1").constData(),
                     Name(data_ + "/member/sub/deeper/again").constData()),
              0);
    // A named pipe and a dangling link change hands themselves, never waited on.
    ASSERT_EQ(::mkfifo(Name(data_ + "/member/pipe").constData(), 0666), 0);
    ASSERT_EQ(::symlink("/nowhere", Name(data_ + "/member/dangling").constData()), 0);
    const LinkSafeFolder folder(data_);
    FolderHandover handover(0, 0);
    QStringList told;
    EXPECT_FALSE(
        handover.Run(folder.Descriptor(), data_, [&](const QString& line) { told << line; }));
    EXPECT_EQ(handover.NotHanded(), 3);
    const QString why = "not handed over (a file of 2 names, which may lie anywhere): ";
    for (const QString& path :
         {data_ + "/member/shared", data_ + "/member/sub/x1", data_ + "/member/sub/deeper/again"})
        EXPECT_TRUE(told.contains(why + path)) << told.join('\n').toStdString();
    EXPECT_EQ(told.size(), 3) << told.join('\n').toStdString();
    EXPECT_EQ(VictimState(), victimBefore_);
    EXPECT_EQ(Lstat(data_ + "/member/sub/x1").st_uid, other_);
    for (const QString& path : {data_ + "/member/pipe", data_ + "/member/dangling",
                                data_ + "/member/sub/x2", data_ + "/member/sub/deeper"})
        EXPECT_EQ(Lstat(path).st_uid, 0u) << path.toStdString();
    // The top folder without a mode given only loses the writing of its group and the others.
    EXPECT_EQ(Lstat(data_).st_mode & 07777, 0755u);
}

// Handed over as a folder of its owner's alone (0700), everything below is its owner's alone
// too: an account that kept a shell in a folder of its own inside (a descriptor of it) can
// neither list that folder nor open a file in it any more; a link keeps its own mode.
TEST_F(FolderHandoverTest, AFolderOfItsOwnersAloneKeepsNothingForTheOthersBelowItsTop) {
    if (!root_)
        GTEST_SKIP() << "the other account is nobody only for root";
    MakeFile(data_ + "/member/sub/deeper/setgid", 02775);
    MakeFolder(data_ + "/member/shared", 02775);
    MakeFile(data_ + "/member/shared/kept", 0666);
    ForeignChild shell;
    const QByteArray member = Name(data_ + "/member");
    // The other account's shell: its folder held as its working folder, it tries again and
    // again to list the folder and read files in it; it says "open" while it can, "shut" once
    // it can do none of it.
    ASSERT_TRUE(shell.Start(other_, otherGroup_, [member](int report) {
        if (::chdir(member.constData()) != 0)
            return 1;
        for (bool said = false;; said = true) {
            const int listed = ::open(".", O_RDONLY | O_DIRECTORY);
            const int file = ::open("sub/x1", O_RDONLY);
            const int deeper = ::open("shared/kept", O_RDONLY);
            for (const int fd : {listed, file, deeper})
                if (fd >= 0)
                    ::close(fd);
            if (listed < 0 && file < 0 && deeper < 0) {
                (void)!::write(report, "shut\n", 5);
                return 0;
            }
            if (!said)
                (void)!::write(report, "open\n", 5);
            ::usleep(1000);
        }
    }));
    ASSERT_TRUE(WaitFor([&] { return shell.Report().contains("open"); }, 60000))
        << shell.Report().toStdString();
    const LinkSafeFolder folder(data_);
    FolderHandover handover(0, 0);
    handover.SetTopMode(0700);
    QStringList told;
    EXPECT_TRUE(handover.Run(folder.Descriptor(), data_, [&](const QString& line) {
        told << line;
    })) << told.join('\n').toStdString();
    EXPECT_TRUE(WaitFor([&] { return shell.Report().contains("shut"); }, 60000))
        << shell.Report().toStdString();
    shell.Kill();
    for (const QString& path :
         {data_ + "/member", data_ + "/member/sub", data_ + "/member/sub/deeper",
          data_ + "/member/shared", data_ + "/member/sub/x1", data_ + "/member/sub/deeper/setgid",
          data_ + "/member/shared/kept"}) {
        const struct stat info = Lstat(path);
        EXPECT_EQ(info.st_uid, 0u) << path.toStdString();
        EXPECT_EQ(info.st_mode & 07077, 0u) << path.toStdString();
    }
    EXPECT_EQ(Lstat(data_ + "/member/sub/x1").st_mode & 07777, 0600u);
    EXPECT_EQ(Lstat(data_ + "/member/shared").st_mode & 07777, 0700u);
    EXPECT_TRUE(S_ISLNK(Lstat(data_ + "/member/link").st_mode));
    EXPECT_EQ(VictimState(), victimBefore_);
}

} // namespace
