/*
 * Runs one login attempt against a controller and reports a single result through Finished. Start
 * opens the link, OnConnected sends the login frame, and the answer, a socket error, a
 * disconnection or the timer leads to End. The running_ flag is shared by these handlers:
 * whichever event comes first ends the test, and the guarded ones then ignore what follows.
 */
#include "workstation/link/ConnectionTest.h"

#include "common/texts/MessageTable.h"

namespace tess {
namespace {

constexpr int kLoginAccepted = 45; // lstTextes
constexpr int kDisconnected = 186; // lstTextes
constexpr int kDialogueError = 52; // lstInfos

} // namespace

ConnectionTest::ConnectionTest(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(DefaultTimeoutMs);
    link_.StopWatchdog();
    connect(&link_, &TControllerLink::Connected, this, &ConnectionTest::OnConnected);
    connect(&link_, &TControllerLink::AnswerReceived, this, &ConnectionTest::OnAnswer);
    connect(&link_, &TControllerLink::Disconnected, this, &ConnectionTest::OnDisconnected);
    connect(&link_, &TControllerLink::SocketError, this, &ConnectionTest::OnError);
    connect(&timeout_, &QTimer::timeout, this,
            [this] { End(MessageTable::Infos(kDialogueError), false); });
}

// Checks stop at the first failure, so a row with several gaps reports one text at a time.
QString ConnectionTest::CheckRow(const Row& row) {
    if (row.COD_DISTANT.isEmpty())
        return MessageTable::Infos(54);
    if (row.COD_UTIL.isEmpty())
        return MessageTable::Infos(55);
    if (row.ADRESSE_LAN.isEmpty())
        return MessageTable::Infos(56);
    if (row.PORT_LAN == 0)
        return MessageTable::Infos(57);
    return {};
}

bool ConnectionTest::Start(const Row& row) {
    if (running_ || !CheckRow(row).isEmpty())
        return false;
    // The row is copied because the login frame is built later, when the link reports the
    // connection.
    row_ = row;
    running_ = true;
    // One delay covers both connecting and waiting for the answer; it is not restarted in between.
    timeout_.start();
    link_.Open(row.ADRESSE_LAN, row.PORT_LAN);
    return true;
}

void ConnectionTest::OnConnected() {
    TControllerIdentity identity;
    identity.present = true;
    identity.COD_DISTANT = row_.COD_DISTANT;
    identity.COD_UTIL = row_.COD_UTIL;
    identity.REFERENCE = row_.REFERENCE;
    identity.VERSION_ = row_.VERSION_;
    link_.PrepareCipherKey(row_.ENCRYPT);
    link_.BuildLoginFrame(identity, row_.NUM_CENT, lmStandard, lvPlain);
    link_.SendFrame();
}

void ConnectionTest::OnAnswer(const QByteArray& answer, int) {
    if (!running_)
        return;
    const TAnswerWord word = TControllerLink::ClassifyAnswer(answer);
    switch (word) {
    case TAnswerWord::Login:
        End(MessageTable::Textes(kLoginAccepted), true);
        break;
    case TAnswerWord::Password:
    case TAnswerWord::Hardware:
    case TAnswerWord::Busy:
        End(TControllerLink::AnswerText(word, TLinkTextSet::MessageTable), false);
        break;
    // An unexpected answer gives the same text as the time-out.
    default:
        End(MessageTable::Infos(kDialogueError), false);
        break;
    }
}

void ConnectionTest::OnDisconnected() {
    if (running_)
        End(MessageTable::Textes(kDisconnected), false);
}

void ConnectionTest::OnError(TSocketErrorKind kind) {
    if (running_)
        End(TControllerLink::ErrorText(kind, TLinkTextSet::MessageTable), false);
}

void ConnectionTest::End(const QString& text, bool accepted) {
    // The mark goes first: the close below reports a disconnection the test made itself.
    running_ = false;
    // The timer's handler does not look at running_, so a timer left running would report a second
    // end.
    timeout_.stop();
    link_.Close();
    // Emitted last, with the state already reset, so a slot may call Start again at once.
    emit Finished(text, accepted);
}

} // namespace tess
