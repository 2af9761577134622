// The supervision tables and the event records of the running service: fake controllers send
// their frames, the fake gateway logged in on the command port collects the 10-byte records,
// and the site database is read back.
#include "tests/centralisation/ForwardingFixture.h"

namespace tess::test {
namespace {

class ServiceForwardingTest : public ForwardingFixture {
protected:
    // Connects controller n with a first frame that is stored but forwards nothing (code 320),
    // and waits for its connection event's record when a gateway is logged in.
    void Connect(int n) {
        const qsizetype before = gateway_.Records().size();
        ASSERT_TRUE(Send(n, Frame(n, 320, 2, 1, n)));
        ASSERT_TRUE(WaitFor([&] { return Rows(318, "EVEN_NUM_CENT = " + QString::number(n)); }));
        if (service_->CommandPort().GatewayConnection() != 0)
            ASSERT_TRUE(gateway_.WaitForRecords(int(before) + 1));
    }

    int Rows(int code, const QString& condition = "1 = 1") {
        return site_
            .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = ? AND "
                    "EVEN_NUM_ACTION = ? AND " +
                        condition,
                    {code / 100, code % 100})
            .toInt();
    }

    // A column of a supervision row as text, "<null>" for NULL, "<none>" without the row.
    QString Reader(int reader, const char* column) {
        return Read(QStringLiteral("SELECT %1 FROM T_LECTEURS_SUP WHERE NUM_LECT = ?")
                        .arg(QLatin1String(column)),
                    {reader});
    }
    QString Module(int type, int id, const char* column) {
        return Read(QStringLiteral("SELECT %1 FROM T_MODULES_SUP WHERE TYPE_MOD = ? AND "
                                   "MOD_ID = ?")
                        .arg(QLatin1String(column)),
                    {type, id});
    }
    QString Read(const QString& sql, const QVariantList& values) {
        const QVariant value = site_.Scalar(sql, values);
        if (!value.isValid())
            return QStringLiteral("<none>");
        return value.isNull() ? QStringLiteral("<null>") : value.toString();
    }

    // The records received since `from`, their first 8 bytes in hexadecimal and their numbers.
    QStringList Bodies(int from = 0) const {
        QStringList bodies;
        for (qsizetype i = from; i < gateway_.Records().size(); ++i)
            bodies << Hex(GatewaySimulator::Body(gateway_.Records()[i]));
        return bodies;
    }
    QList<int> Sequences() const {
        QList<int> sequences;
        for (const QByteArray& record : gateway_.Records())
            sequences << GatewaySimulator::Sequence(record);
        return sequences;
    }
};

// Each forwardable code updates its supervision row and sends its record, numbered in the order
// sent; code 320 and a module row the schema does not make change nothing.
TEST_F(ServiceForwardingTest, EachCodeUpdatesItsRowAndSendsItsRecord) {
    Start();
    LoginGateway();
    Connect(1);
    Connect(2);
    ASSERT_EQ(Bodies(), (QStringList{"00 00 01 00 00 01 3E 00", "00 00 02 00 00 01 3E 00"}));
    EXPECT_EQ(Module(0, 1, "COM"), "318");

    // Door contact of reader 5 (controller 1, address byte 18) and of reader 70 (controller 2).
    ASSERT_TRUE(Send(1, Frame(1, 110, 0, 0, 5)));
    ASSERT_TRUE(Send(2, Frame(2, 110, 0, 0, 6)));
    // Refusal of user 12 on reader 5 with its detail 7, then an invalid identifier.
    ASSERT_TRUE(Send(1, Frame(1, 105, 0, 12, 5, 7)));
    EXPECT_EQ(Reader(5, "UTI_DETAIL"), "7");
    ASSERT_TRUE(Send(1, Frame(1, 104, 0, 12, 5, 9)));
    // Controller 3 connects: its connection event 318.
    Connect(3);
    // Loss of dialogue with VXM module 69 (type 2, index 5 of controller 2): no such row.
    ASSERT_TRUE(Send(2, Frame(2, 313, 2, 5, 2)));
    // A relay output: stored, not forwarded.
    ASSERT_TRUE(Send(2, Frame(2, 320, 2, 5, 2)));
    ASSERT_TRUE(Send(2, Frame(2, 114, 0, 0, 6)));
    ASSERT_TRUE(gateway_.WaitForRecords(9));

    EXPECT_EQ(Bodies(2), (QStringList{"03 00 05 00 00 00 6E 00", "03 00 46 00 00 00 6E 00",
                                      "03 00 05 00 0C 00 69 07", "03 00 05 00 0C 00 68 00",
                                      "00 00 03 00 00 01 3E 00", "02 00 45 00 00 01 39 00",
                                      "03 00 46 00 00 00 72 00"}));
    EXPECT_EQ(Sequences(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    EXPECT_EQ(Reader(5, "CT_PORTE"), "110");
    EXPECT_EQ(Reader(70, "CT_PORTE"), "110");
    EXPECT_EQ(Reader(70, "P_ENTREE"), "114");
    EXPECT_EQ(Reader(5, "UTI_ID"), "12");
    EXPECT_EQ(Reader(5, "UTI_ACCES"), "104");
    EXPECT_EQ(Reader(5, "UTI_DETAIL"), "<null>");
    EXPECT_EQ(Reader(69, "CT_PORTE"), "<null>");
    EXPECT_EQ(Module(0, 3, "COM"), "318");
    EXPECT_EQ(Module(2, 69, "COM"), "<none>");
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_MODULES_SUP WHERE COM = 313").toInt(), 0);
    EXPECT_EQ(Rows(313), 1);
    EXPECT_EQ(Rows(320), 4);
    EXPECT_EQ(LogStartingWith("BD erreur"), QStringList());
}

// The whole path of one frame: its row, its supervision row, its record, its acknowledgement,
// then the connection event of its controller.
TEST_F(ServiceForwardingTest, OneFrameEndToEnd) {
    Start();
    LoginGateway();
    const QByteArray frame = QByteArray::fromHex("0F03180A1E0000001E61020000160102000C05000700");
    ASSERT_EQ(frame.size(), 22);
    EventControllerSimulator& controller = Controller(2);
    controller.SendEvent(frame);
    ASSERT_TRUE(controller.WaitForAcknowledgement());
    ASSERT_TRUE(gateway_.WaitForRecords(2));

    EXPECT_EQ(Rows(102, "EVEN_NUM_UTIL = 12 AND EVEN_NUM_MODUL = 69 AND EVEN_CPT_CENT = 7"), 1);
    EXPECT_EQ(Reader(69, "UTI_ID"), "12");
    EXPECT_EQ(Reader(69, "UTI_ACCES"), "102");
    EXPECT_EQ(Hex(gateway_.Records()[0]), "03 00 45 00 0C 00 66 00 00 00");
    EXPECT_EQ(controller.Answers().last().bytes, QByteArray("ACK EVEN\x02\x07\x00", 11));
    EXPECT_EQ(Hex(gateway_.Records()[1]), "00 00 02 00 00 01 3E 00 00 01");
}

// Without a gateway the records are built and dropped: the counter stays, and the first record
// after the login carries the number that follows the last one sent.
TEST_F(ServiceForwardingTest, WithoutGatewayNothingIsSentAndTheCounterStays) {
    Start();
    Connect(1);
    ASSERT_TRUE(Send(1, Frame(1, 110, 0, 0, 5)));
    EXPECT_EQ(service_->Forwarding().Sequence(), 0);
    EXPECT_EQ(Reader(5, "CT_PORTE"), "110");

    LoginGateway();
    ASSERT_TRUE(Send(1, Frame(1, 111, 0, 0, 5)));
    ASSERT_TRUE(gateway_.WaitForRecords(1));
    gateway_.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return service_->CommandPort().GatewayConnection() == 0; }));
    ASSERT_TRUE(Send(1, Frame(1, 112, 0, 0, 5)));
    EXPECT_EQ(service_->Forwarding().Sequence(), 1);

    GatewaySimulator again;
    ASSERT_TRUE(again.Login(service_->CommandPort().Port()));
    ASSERT_TRUE(WaitFor([&] { return service_->CommandPort().GatewayConnection() != 0; }));
    ASSERT_TRUE(Send(1, Frame(1, 113, 0, 0, 5)));
    ASSERT_TRUE(again.WaitForRecords(1));
    EXPECT_EQ(Hex(again.Records()[0]), "03 00 05 00 00 00 71 00 00 01");
    EXPECT_EQ(Reader(5, "CT_PORTE"), "113");
    EXPECT_EQ(gateway_.Records().size(), 1);
}

TEST_F(ServiceForwardingTest, TheSequenceNumberWrapsToZero) {
    Start();
    LoginGateway();
    Connect(1);
    service_->Forwarding().SetSequence(65535);
    ASSERT_TRUE(Send(1, Frame(1, 110, 0, 0, 5)));
    ASSERT_TRUE(Send(1, Frame(1, 111, 0, 0, 5)));
    ASSERT_TRUE(gateway_.WaitForRecords(3));
    EXPECT_EQ(Sequences(), (QList<int>{0, 65535, 0}));
}

// An older site database without the supervision tables: no update is tried (no log line),
// and the records still go to the gateway.
TEST_F(ServiceForwardingTest, WithoutSupervisionTablesRecordsAreStillSent) {
    for (const char* sql : {"DROP TRIGGER LECTEURS_BI", "DROP TRIGGER CENTRALES_BI",
                            "DROP TABLE T_LECTEURS_SUP", "DROP TABLE T_MODULES_SUP"})
        ASSERT_TRUE(site_.Exec(sql)) << sql << site_.LastError().toStdString();
    Start();
    ASSERT_FALSE(service_->HasSupervisionTables());
    LoginGateway();
    Connect(1);
    ASSERT_TRUE(Send(1, Frame(1, 110, 0, 0, 5)));
    ASSERT_TRUE(Send(1, Frame(1, 105, 0, 12, 5, 7)));
    ASSERT_TRUE(gateway_.WaitForRecords(3));
    EXPECT_EQ(Bodies(), (QStringList{"00 00 01 00 00 01 3E 00", "03 00 05 00 00 00 6E 00",
                                     "03 00 05 00 0C 00 69 07"}));
    EXPECT_EQ(Rows(110), 1);
    EXPECT_EQ(LogStartingWith("BD erreur"), QStringList());
}

// A failed update is logged with text 260 and keeps neither the row nor the record from going.
TEST_F(ServiceForwardingTest, AFailedUpdateKeepsTheRowAndTheRecord) {
    // A column too small for the code: the update is refused.
    ASSERT_TRUE(site_.Exec("ALTER TABLE T_LECTEURS_SUP ADD CHECK (CT_PORTE IS NULL OR "
                           "CT_PORTE < 100)"));
    Start();
    LoginGateway();
    Connect(1);
    ASSERT_TRUE(Send(1, Frame(1, 110, 0, 0, 5)));
    ASSERT_TRUE(gateway_.WaitForRecords(2));
    EXPECT_EQ(Rows(110), 1);
    EXPECT_EQ(Reader(5, "CT_PORTE"), "<null>");
    EXPECT_EQ(Bodies(1), QStringList{"03 00 05 00 00 00 6E 00"});
    EXPECT_EQ(LogStartingWith("BD erreur événements : ").size(), 1);
}

// A gateway that reads no more: what would pass the write limit is dropped and reported once.
TEST_F(ServiceForwardingTest, AGatewayThatReadsNoMoreLosesRecordsNotTheService) {
    Start();
    LoginGateway();
    LocalCommandPort& port = service_->CommandPort();
    port.SetWriteLimit(25);
    const int gateway = port.GatewayConnection();
    // Written in one go: nothing leaves before the event loop runs again.
    for (int i = 0; i < 5; ++i)
        port.SendToLocalClient(QByteArray(10, char('a' + i)), gateway);
    EXPECT_EQ(port.DroppedWrites(), 3);
    ASSERT_TRUE(gateway_.WaitForRecords(2));
    port.SendToLocalClient(QByteArray(10, 'z'), gateway);
    ASSERT_TRUE(gateway_.WaitForRecords(3));
    EXPECT_EQ(Bodies(), (QStringList{Hex(QByteArray(8, 'a')), Hex(QByteArray(8, 'b')),
                                     Hex(QByteArray(8, 'z'))}));
    const QString sendError = service_->Log().Text(273) + service_->Log().Text(264);
    EXPECT_TRUE(WaitForLog(sendError));
    EXPECT_EQ(CountLog(sendError), 1);
}

} // namespace
} // namespace tess::test
