/*
 * Exercises small platform helpers through their visible results: nested exception texts, log file
 * bytes and permissions, scripted message answers, a named single-holder guard, posted window
 * messages and the process's time zone. File checks work in a temporary folder, where the umask
 * and the account running the tests decide what can be observed. Two tests change state that
 * belongs to the whole process, the umask and TZ, and put the earlier value back at their end. The
 * message test needs a QCoreApplication to deliver its posted events.
 */
#include "common/platform/ExceptionChain.h"
#include "common/platform/LocalTimeZone.h"
#include "common/platform/LogFile.h"
#include "common/platform/MessageSink.h"
#include "common/platform/SingleInstance.h"
#include "common/platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tess;

TEST(ExceptionChain, ListsNestedMessagesOutermostFirst) {
    try {
        try {
            try {
                throw std::runtime_error("connection refused");
            } catch (...) {
                // Called inside a catch block, so the exception being handled becomes the inner
                // level of the new one; two such calls over one throw give the three levels
                // expected below.
                RethrowNested("TdmSite::OpenSite");
            }
        } catch (...) {
            RethrowNested(QString::fromUtf8("Session::OpenSite é"));
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionChain(e), (QStringList{QString::fromUtf8("Session::OpenSite é"),
                                                  "TdmSite::OpenSite", "connection refused"}));
        // Within this handler current_exception() refers to the same exception as e, so both
        // overloads must find the same chain.
        EXPECT_EQ(ExceptionChain(std::current_exception()).size(), 3);
    }
}

TEST(LogFile, AppendsDateTabTextCrLfAndCreatesTheFile) {
    QTemporaryDir dir;
    LogFile log(dir.filePath("Tessaline.log"));
    // A day and month that differ show the order: 4 March is written 04/03.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    ASSERT_TRUE(log.Append("first", when));
    ASSERT_TRUE(log.Append("second", when));
    QFile file(log.Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "04/03/2026 05:06:07\tfirst\r\n04/03/2026 05:06:07\tsecond\r\n");
}

// In the installed data folder (setgid, written by group tessaline) the service's account and
// every operator's account write the same logs: a log there is written by the group, whatever
// the umask, and a 0640 log its owner made before is opened to the group at its next line. A
// private folder's log stays 0640, and another account's log keeps its mode.
TEST(LogFile, ALogInAFolderItsGroupSharesIsWrittenByTheGroup) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The mask drops the file type and keeps permission, setgid and sticky bits. If stat fails,
    // info stays zeroed and the mode reads 0, which matches no expected value.
    const auto mode = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    const QString shared = dir.filePath("shared");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    // mkdir's mode is filtered by the umask, chmod's is not, so the setgid bit and group write are
    // set here.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    // With this umask a file created as 0660 would end up 0640 (0660 without 022), so finding 0660
    // below shows that the mode does not depend on the umask.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(LogFile(dir.filePath("Tessaline.log")).Append("private"));
    EXPECT_TRUE(LogFile(shared + "/Tessaline.log").Append("new"));
    {
        QFile older(shared + "/QuorvaneTessaline.log");
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(shared + "/QuorvaneTessaline.log").constData(), 0640), 0);
    EXPECT_TRUE(LogFile(shared + "/QuorvaneTessaline.log").Append("older"));
    ::umask(mask);
    EXPECT_EQ(mode(dir.filePath("Tessaline.log")), 0640u);
    EXPECT_EQ(mode(shared + "/Tessaline.log"), 0660u);
    EXPECT_EQ(mode(shared + "/QuorvaneTessaline.log"), 0660u);
    // Giving a file to another account takes root's rights, so other users skip this part.
    if (::geteuid() == 0) {
        const QByteArray other = QFile::encodeName(shared + "/other.log");
        QFile file(shared + "/other.log");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_EQ(::chown(other.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(other.constData(), 0640), 0);
        // Another account's log is not root's to write, nor to open to the group.
        EXPECT_FALSE(LogFile(shared + "/other.log").Append("root's line"));
        EXPECT_EQ(mode(shared + "/other.log"), 0640u);
    }
}

TEST(LogFile, AFailingWriteReturnsFalseWithoutThrowing) {
    // The parent folders do not exist either, and Append does not make them.
    LogFile log("/nonexistent-folder/for/sure/Tessaline.log");
    EXPECT_FALSE(log.Append("lost"));
}

TEST(MessageSink, RecordsTextsAndAnswersFromTheScriptThenTheDefault) {
    RecordingMessageSink sink;
    // The single scripted answer is not used up by Information; q1 takes it, and later questions
    // fall back to No for YesNo and Cancel for YesNoCancel.
    sink.ScriptAnswer(MessageAnswer::Yes);
    sink.Information("info");
    EXPECT_EQ(sink.Question("q1", MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_EQ(sink.Question("q2", MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(sink.Question("q3", MessageButtons::YesNoCancel), MessageAnswer::Cancel);
    EXPECT_EQ(sink.Texts(), (QStringList{"info", "q1", "q2", "q3"}));
    EXPECT_EQ(sink.Messages()[0].kind, MessageKind::Information);
}

TEST(SingleInstance, SecondHolderIsRefusedUntilReleased) {
    SingleInstance first("KORVAL_TEST_MUTEX");
    // Same name in the same process: the hold belongs to the object, not to the process.
    SingleInstance second("KORVAL_TEST_MUTEX");
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

// Records message numbers with their parameter in order of arrival.
class MessageReceiver : public QObject {
public:
    QList<QPair<int, qint64>> received;
    bool event(QEvent* e) override {
        // MessageOf gives 0 for any other event, so the cast below is reached only for a
        // WindowMessageEvent; the rest goes on to QObject.
        if (const int message = WindowMessageEvent::MessageOf(e)) {
            received.append({message, static_cast<WindowMessageEvent*>(e)->WParam()});
            return true;
        }
        return QObject::event(e);
    }
};

TEST(WindowMessages, ArePostedAndHandledLaterInOrder) {
    EXPECT_EQ(WM_RECORD_SAVED, 0x807D);
    EXPECT_EQ(WM_LISTWINDOW_OPENED, 32891);
    MessageReceiver receiver;
    PostWindowMessage(&receiver, WM_RECORD_SAVED, 42);
    PostWindowMessage(&receiver, WM_LISTWINDOW_CLOSED);
    EXPECT_TRUE(receiver.received.isEmpty());
    // Delivers what is queued for this receiver at once, without running an event loop.
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.received.size(), 2);
    EXPECT_EQ(receiver.received[0], qMakePair(WM_RECORD_SAVED, qint64{42}));
    EXPECT_EQ(receiver.received[1].first, WM_LISTWINDOW_CLOSED);
}

// The time zone named for the C library when nobody named one: local times come out as before
// (winter and summer offsets of the system's zone), and a TZ given by the caller is kept.
TEST(LocalTimeZone, NamesTheSystemsZoneOnlyWhenNoneIsGiven) {
    const QByteArray saved = qgetenv("TZ");
    // qgetenv returns an empty array for both an unset and an empty TZ, so the difference is kept
    // apart for the restore at the end.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    // Offsets in seconds east of UTC, one date in winter and one in summer, so a zone with
    // daylight saving shows both.
    const auto offsets = [] {
        return std::pair{QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(),
                         QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc()};
    };
    qunsetenv("TZ");
    // Taken while TZ is unset, as the reference for the offsets after the call.
    const auto system = offsets();
    SettleLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(offsets(), system);

    struct Case {
        const char* given;
        std::pair<int, int> offsets;
    };
    // POSIX counts hours west of UTC, so CET-1 is one hour east: 3600 in January, and 7200 in
    // July, between the March and October changes. An empty TZ counts as given: it stays empty and
    // means UTC.
    for (const Case& c : {Case{"UTC0", {0, 0}}, Case{"CET-1CEST,M3.5.0,M10.5.0/3", {3600, 7200}},
                          Case{"", {0, 0}}}) {
        qputenv("TZ", c.given);
        SettleLocalTimeZone();
        EXPECT_EQ(qgetenv("TZ"), QByteArray(c.given));
        EXPECT_EQ(offsets(), c.offsets) << c.given;
    }
    // The checks above are EXPECTs, which do not leave the test, so a failed one still gets here
    // and later tests see the original zone.
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
}
