// Controller frames sent by the fake controller to the running service, decoded and stored by
// the service's own processing: what a controller with an unset clock or labels too long for
// their columns gets, and what happens when the site database cannot be reached.
#include "centralisation/EventProcessing.h"
#include "centralisation/RefusedFrames.h"
#include "common/firebird/FirebirdStatementSet.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/support/ForeignAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace tess::test {
namespace {

class ServiceEventStorageTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                               "VALUES (2, 'Hall', 7777)"));
        AddConnexion("O");
    }

    void Start() {
        MakeService();
        ASSERT_TRUE(WaitForSequences(1));
        ASSERT_TRUE(service_->ControllerServer().IsOpen());
        controller_.SetBusyRetry(20, 500);
        ASSERT_TRUE(controller_.ConnectTo(service_->ControllerServer().Port()));
    }

    static QByteArray Frame(int eventClass, int action, quint16 object1 = 0, quint8 object2 = 0,
                            quint8 object3 = 0) {
        EventControllerSimulator::EventFields fields;
        fields.controller = 2;
        fields.siteCode = 7777;
        fields.eventClass = eventClass;
        fields.action = action;
        fields.object1 = object1;
        fields.object2 = object2;
        fields.object3 = object3;
        return EventControllerSimulator::ShortFrame(fields);
    }

    // Sends the frame and waits for its acknowledgement.
    bool SendAcknowledged(const QByteArray& frame) {
        controller_.SendEvent(frame);
        return controller_.WaitForAcknowledgement();
    }

    // Column of the stored row of an event code (the last one), "<null>" for NULL.
    QString Stored(int code, const char* column) {
        const QVariant value = site_.Scalar(
            QStringLiteral("SELECT FIRST 1 %1 FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = ? AND "
                           "EVEN_NUM_ACTION = ? ORDER BY EVEN_ID DESC")
                .arg(QLatin1String(column)),
            {code / 100, code % 100});
        return value.isNull() ? QStringLiteral("<null>") : value.toString();
    }

    int Rows(int code) {
        return site_
            .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = ? AND "
                    "EVEN_NUM_ACTION = ?",
                    {code / 100, code % 100})
            .toInt();
    }

    // The frames kept in the data folder's file of refused frames.
    QList<QByteArray> KeptFrames() const {
        QFile file(DataFolder() + RefusedFrames::FileName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return RefusedFrames::FramesOf(file.readAll());
    }

    // A frame of controller 2 with its event counter.
    static QByteArray CountedFrame(quint16 counter) {
        EventControllerSimulator::EventFields fields;
        fields.controller = 2;
        fields.siteCode = 7777;
        fields.eventClass = 4;
        fields.action = 5;
        fields.counter = counter;
        return EventControllerSimulator::ShortFrame(fields);
    }

    EventControllerSimulator controller_;
};

TEST_F(ServiceEventStorageTest, UnsetClockAndOverLongLabelsAreStoredAndAcknowledged) {
    Start();

    // A controller whose clock was never set: 00/00/00 00:00:00.
    QByteArray unset = Frame(4, 28, 1);
    unset.replace(0, 6, QByteArray(6, '\0'));
    ASSERT_TRUE(SendAcknowledged(unset));
    // A holiday group that is not there and a reader direction: labels the columns refuse.
    ASSERT_TRUE(SendAcknowledged(Frame(4, 18, 12)));
    ASSERT_TRUE(SendAcknowledged(Frame(1, 1, 0x0300, 6, 'E')));

    ASSERT_EQ(Rows(428), 1);
    EXPECT_EQ(Stored(428, "EVEN_TIME_EVEN"), "<null>");
    EXPECT_NE(Stored(428, "EVEN_TIME_RECPT"), "<null>");
    EXPECT_EQ(Stored(428, "EVEN_NOM_UTIL"), "Administrateur");
    ASSERT_EQ(Rows(418), 1);
    EXPECT_EQ(Stored(418, "EVEN_LIB_AUTRE"), "Jour ferie no12 ");
    ASSERT_EQ(Rows(101), 1);
    EXPECT_EQ(Stored(101, "EVEN_LIB_AUTRE"), "Lecteur entree");
    EXPECT_EQ(Stored(101, "EVEN_LIB_MODUL"), "LECT70 erreur");

    // The connection event of the controller is stored too, counter 0.
    ASSERT_TRUE(WaitFor([&] { return Rows(318) == 1; }));
    EXPECT_EQ(Stored(318, "EVEN_NUM_CENT"), "2");
    EXPECT_EQ(Stored(318, "EVEN_NOM_CENT"), "Centrale 2");
    EXPECT_EQ(Stored(318, "EVEN_CPT_CENT"), "0");

    EXPECT_EQ(LogStartingWith("BD erreur"), QStringList());
}

// The site database goes away under the running service (its attachment ended on the database
// thread): the event is not acknowledged but answered "BUSY", so that the controller keeps it
// and sends it again; no line per event, one when the outage begins. Once the database can be
// reached again, the service attaches again by itself and the event is stored once,
// acknowledged, and the outage's end logged with the frames refused meanwhile.
TEST_F(ServiceEventStorageTest, UnreachableSiteDatabaseRefusesTheEventUntilItIsBack) {
    std::atomic<bool> siteReachable = true;
    MakeService(false);
    const EventProcessing processing(service_->Log());
    service_->SetEventProcessor(
        [&siteReachable, processing](DatabaseSession& session, const QByteArray& frame, int id) {
            if (!siteReachable) {
                QSqlDatabase site = session.IBDatabase1();
                site.rollback();
                site.close();
            }
            processing(session, frame, id);
        });
    service_->ServiceStart();
    ASSERT_TRUE(WaitForSequences(1));
    controller_.SetBusyRetry(20, 500);
    ASSERT_TRUE(controller_.ConnectTo(service_->ControllerServer().Port()));
    ASSERT_TRUE(SendAcknowledged(Frame(4, 5)));
    ASSERT_EQ(Rows(405), 1);
    // The connection event of the first frame, stored before the database goes.
    ASSERT_TRUE(WaitFor([&] { return Rows(318) == 1; }));

    siteReachable = false;
    controller_.ClearAnswers();
    controller_.SendEvent(Frame(4, 6));
    using Kind = EventControllerSimulator::Answer::Kind;
    ASSERT_TRUE(WaitFor([&] { return controller_.Count(Kind::Busy) >= 5; }));
    EXPECT_EQ(controller_.Count(Kind::AckEven), 0);
    EXPECT_TRUE(controller_.HasEventPending());
    EXPECT_EQ(Rows(406), 0);
    const QString start = service_->Log().Text(SiteOutage::StartText);
    EXPECT_EQ(LogStartingWith(start).size(), 1) << LogTexts().join("\n").toStdString();

    siteReachable = true;
    ASSERT_TRUE(controller_.WaitForAcknowledgement());
    EXPECT_EQ(controller_.Count(Kind::AckEven), 1);
    EXPECT_EQ(Rows(406), 1);
    const QString end = service_->Log().Text(SiteOutage::EndText);
    ASSERT_TRUE(WaitFor([&] { return !LogStartingWith(end).isEmpty(); }));
    EXPECT_EQ(LogStartingWith(start).size(), 1);
    ASSERT_EQ(LogStartingWith(end).size(), 1);
    EXPECT_GE(LogStartingWith(end).first().mid(end.size()).toInt(), 5);
    EXPECT_EQ(LogStartingWith("BD erreur"), QStringList());
    EXPECT_EQ(LogStartingWith("ProcessEvent"), QStringList());
}

// A frame whose row was committed while its step still failed (the commit's answer lost, as
// when the engine is killed right after the commit) is sent again by its controller: it is
// acknowledged once the site is back, and its row is there once. The check reads the database,
// so it holds after the service restarted too, and a connection event stored in between does
// not hide the frame. The controller's next frame is stored as usual.
TEST_F(ServiceEventStorageTest, AFrameSentAgainAfterItsCommitsAnswerWasLostIsStoredOnce) {
    std::atomic<bool> loseAnswer = false;
    const auto make = [&] {
        MakeService(false);
        const EventProcessing processing(service_->Log());
        service_->SetEventProcessor([&loseAnswer, processing](DatabaseSession& session,
                                                              const QByteArray& frame, int id) {
            processing(session, frame, id);
            if (RefusedFrames::CounterOf(frame) != 77 || !loseAnswer.exchange(false))
                return;
            // Committed, then the answer lost with the attachment.
            QString error;
            FirebirdStatementSet& site = session.SiteStatements();
            if (site.InTransaction() && !site.Commit(error))
                throw TessalineError(error);
            throw FirebirdUnavailableError(QStringLiteral("Error reading data from the connection"),
                                           FirebirdFailure::Unavailable);
        });
        service_->ServiceStart();
    };
    const auto rows77 = [&] {
        return site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 77")
            .toInt();
    };
    make();
    ASSERT_TRUE(WaitForSequences(1));
    controller_.SetBusyRetry(50, 200);
    ASSERT_TRUE(controller_.ConnectTo(service_->ControllerServer().Port()));
    ASSERT_TRUE(SendAcknowledged(CountedFrame(76)));

    loseAnswer = true;
    controller_.ClearAnswers();
    controller_.SendEvent(CountedFrame(77));
    // Not acknowledged with its step failed; sent again after "BUSY" until the site is back.
    ASSERT_TRUE(controller_.WaitForAcknowledgement(15000)) << LogTexts().join("\n").toStdString();
    EXPECT_FALSE(loseAnswer);
    EXPECT_EQ(rows77(), 1);
    ASSERT_TRUE(SendAcknowledged(CountedFrame(78)));
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 78").toInt(), 1);

    // The acknowledgement of 78 lost in turn, and the service restarted meanwhile: the
    // controller sends 78 again on its new connection, after the connection event's row.
    controller_.Disconnect();
    service_.reset();
    sequences_ = 0;
    make();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(controller_.ConnectTo(service_->ControllerServer().Port()));
    ASSERT_TRUE(SendAcknowledged(CountedFrame(78)));
    ASSERT_TRUE(WaitFor([&] { return Rows(318) >= 2; })) << Rows(318);
    ASSERT_TRUE(SendAcknowledged(CountedFrame(78)));
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 78").toInt(), 1);
    EXPECT_EQ(rows77(), 1);
    // A new frame of the same controller is a new row, whatever its likeness to the last.
    ASSERT_TRUE(SendAcknowledged(CountedFrame(79)));
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 79").toInt(), 1);
}

// A member of the data folder's group removes the service's file of kept frames and puts one of
// its own in its place (played by nobody, in a folder nobody owns, which the older rule let the
// service write): the next refused frame is not acknowledged and nothing is written to the
// member's file; the controller keeps the frame, which is kept and acknowledged once the
// member's file is gone.
TEST_F(ServiceEventStorageTest, AKeptFramesFileOfAMembersOwnTakesNoFrame) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to give the file to nobody";
    ASSERT_TRUE(site_.Exec("ALTER TABLE T_EVENEMENTS_EVEN ADD CONSTRAINT TEST_NOT_4242 "
                           "CHECK (EVEN_CPT_CENT <> 4242)"));
    Start();
    const QString path = DataFolder() + RefusedFrames::FileName;
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(DataFolder()));
    struct stat before {};
    ASSERT_EQ(::stat(folder.constData(), &before), 0);
    ASSERT_EQ(::chown(folder.constData(), test::ForeignAccount::NobodyUid,
                      test::ForeignAccount::NogroupGid),
              0);
    {
        QFile member(path);
        ASSERT_TRUE(member.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), test::ForeignAccount::NobodyUid,
                      test::ForeignAccount::NogroupGid),
              0);
    controller_.ClearAnswers();
    controller_.SendEvent(CountedFrame(4242));
    ASSERT_TRUE(WaitFor([&] { return LogStartingWith("BD erreur").size() == 1; }));
    EXPECT_TRUE(LogStartingWith("BD erreur")
                    .first()
                    .contains(" ; trame non gardée, non acquittée (centrale n° 2, compteur "
                              "4242) : " +
                              path))
        << LogStartingWith("BD erreur").first().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !service_->ControllerServer().IsBusy(); }));
    EXPECT_FALSE(controller_.WaitForAcknowledgement(300));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::chown(folder.constData(), before.st_uid, before.st_gid), 0);
    ASSERT_TRUE(SendAcknowledged(CountedFrame(4242)));
    ASSERT_EQ(KeptFrames().size(), 1);
}

// A row the database refuses (a CHECK on the events table stands for any refusal: a trigger's
// exception, a privilege, a value the decoding leaves empty) would come back with its frame for
// ever: the frame is kept whole in the data folder, one line in the log names the file, and only
// then is it acknowledged; the controller's next event goes through. A frame that cannot be kept
// (a folder under the file's name) is not acknowledged, and is once it can be. Replayed once the
// refusal is mended, the kept frame is stored.
TEST_F(ServiceEventStorageTest, RefusedRowIsKeptWholeBeforeItsAcknowledgementAndReplayed) {
    ASSERT_TRUE(site_.Exec("ALTER TABLE T_EVENEMENTS_EVEN ADD CONSTRAINT TEST_NOT_4242 "
                           "CHECK (EVEN_CPT_CENT <> 4242)"))
        << site_.LastError().toStdString();
    Start();
    const QByteArray refused = CountedFrame(4242);
    ASSERT_TRUE(SendAcknowledged(refused));
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 4242").toInt(),
        0);
    // Kept whole: the 64 bytes the service took, the frame at their start.
    ASSERT_EQ(KeptFrames().size(), 1);
    EXPECT_TRUE(KeptFrames().first().startsWith(refused));
    const QString path = DataFolder() + RefusedFrames::FileName;
    const QStringList lines = LogStartingWith("BD erreur événements : ");
    ASSERT_EQ(lines.size(), 1) << LogTexts().join("\n").toStdString();
    EXPECT_TRUE(lines.first().contains("TEST_NOT_4242"));
    EXPECT_TRUE(lines.first().endsWith(" ; trame gardée entière dans " + path +
                                       " (centrale n° 2, compteur 4242)"))
        << lines.first().toStdString();
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    ASSERT_TRUE(SendAcknowledged(CountedFrame(4243)));
    EXPECT_EQ(Rows(405), 1);

    // Nowhere to keep it: no acknowledgement, the controller keeps it; kept once it can be.
    ASSERT_TRUE(QFile::rename(path, DataFolder() + "kept-before"));
    ASSERT_TRUE(QDir(DataFolder()).mkdir(RefusedFrames::FileName));
    controller_.ClearAnswers();
    controller_.SendEvent(CountedFrame(4242));
    const QString notKept = "centrale n° 2, compteur 4242) : " + path;
    ASSERT_TRUE(WaitFor([&] { return LogStartingWith("BD erreur").size() == 2; }));
    EXPECT_TRUE(LogStartingWith("BD erreur")
                    .last()
                    .contains(" ; trame non gardée, non acquittée (" + notKept))
        << LogStartingWith("BD erreur").last().toStdString();
    // Its processing over, nothing was sent for it.
    ASSERT_TRUE(WaitFor([&] { return !service_->ControllerServer().IsBusy(); }));
    EXPECT_FALSE(controller_.WaitForAcknowledgement(300));
    ASSERT_TRUE(QDir(DataFolder()).rmdir(RefusedFrames::FileName));
    ASSERT_TRUE(SendAcknowledged(CountedFrame(4242)));
    ASSERT_EQ(KeptFrames().size(), 1);

    // The refusal mended, the administrator puts the file back for replay and sends "R".
    ASSERT_TRUE(site_.Exec("ALTER TABLE T_EVENEMENTS_EVEN DROP CONSTRAINT TEST_NOT_4242"));
    ASSERT_TRUE(QFile::rename(path, DataFolder() + RefusedFrames::ReplayFileName));
    const int sequences = sequences_;
    // A number no connection of the port has (0 stands for no gateway: data from it is the
    // gateway's, never a command).
    service_->ServerSocket_TessalineClientRead("R", -1);
    ASSERT_TRUE(WaitForSequences(sequences + 1)) << LogTexts().join("\n").toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 4242")
                   .toInt() == 1;
    }));
    EXPECT_FALSE(QFile::exists(DataFolder() + RefusedFrames::ReplayFileName));
    EXPECT_TRUE(QFile::exists(DataFolder() + RefusedFrames::ReplayedFileName));
    EXPECT_EQ(KeptFrames(), QList<QByteArray>());
    EXPECT_EQ(LogStartingWith("Trames rejouées depuis "),
              QStringList{"Trames rejouées depuis " + DataFolder() +
                          RefusedFrames::ReplayedFileName + " : 1"});
}

} // namespace
} // namespace tess::test
