/*
 * Seeds the site database for forwarding tests, then starts the service and links fake peers to it
 * over its real ports. Rows go in during SetUp, before Start makes the service. LoginGateway and
 * Controller read their ports from service_, so Start must come first. Send goes through
 * Controller, so a fake controller connects on first use.
 */
#include "tests/centralisation/ForwardingFixture.h"

namespace tess::test {

void ForwardingFixture::SetUp() {
    ServiceFixture::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // inserts would still run.
    if (HasFatalFailure())
        return;
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                               "VALUES (?, ?, 7777)",
                               {n, QStringLiteral("Centrale %1").arg(n)}));
    for (const auto& [reader, controller] : {std::pair{5, 1}, {69, 2}, {70, 2}})
        ASSERT_TRUE(site_.Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE) "
                               "VALUES (?, ?, ?)",
                               {reader, controller, QStringLiteral("Porte %1").arg(reader)}));
    AddConnexion("O");
    // The controllers here may stay quiet for a while without being let go.
    parameters_.silenceTickMs = 1000;
}

void ForwardingFixture::TearDown() {
    controllers_.clear();
    gateway_.Disconnect();
    ServiceFixture::TearDown();
}

void ForwardingFixture::Start() {
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(service_->ControllerServer().IsOpen());
}

void ForwardingFixture::LoginGateway() {
    ASSERT_TRUE(gateway_.Login(service_->CommandPort().Port()));
    ASSERT_TRUE(WaitFor([&] { return service_->CommandPort().GatewayConnection() != 0; }));
}

EventControllerSimulator& ForwardingFixture::Controller(int n) {
    // Slot n - 1 holds controller n; at() throws for numbers outside 1 to 3.
    auto& controller = controllers_.at(n - 1);
    if (!controller) {
        controller = std::make_unique<EventControllerSimulator>();
        controller->SetBusyRetry(10, 1000);
        // ASSERT_TRUE can't be used in a function returning a reference. After a failed connection
        // the object stays in its slot, and later calls don't retry.
        EXPECT_TRUE(controller->ConnectTo(service_->ControllerServer().Port()));
    }
    return *controller;
}

QByteArray ControllerFrame(int n, int code, int byte16, int byte17, int byte18, int byte19,
                           quint16 counter) {
    EventControllerSimulator::EventFields fields;
    fields.controller = n;
    fields.siteCode = 7777;
    // Code 318 splits into class 3 and action 18.
    fields.eventClass = code / 100;
    fields.action = code % 100;
    // Byte 16 is the high half: 1 and 2 give 258.
    fields.object1 = quint16(byte16 << 8 | byte17);
    fields.object2 = quint8(byte18);
    fields.object3 = quint8(byte19);
    fields.counter = counter;
    return EventControllerSimulator::ShortFrame(fields);
}

bool ForwardingFixture::Send(int n, const QByteArray& frame) {
    EventControllerSimulator& controller = Controller(n);
    controller.SendEvent(frame);
    return controller.WaitForAcknowledgement();
}

QString ForwardingFixture::Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

} // namespace tess::test
