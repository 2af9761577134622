// Controller frames sent by the fake controller to the running service, decoded and stored by
// the service's own processing: what a controller with an unset clock or labels too long for
// their columns gets, and what happens when the site database cannot be reached.
#include "centralisation/EventProcessing.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"

#include <QSqlQuery>

#include <atomic>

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

} // namespace
} // namespace tess::test
