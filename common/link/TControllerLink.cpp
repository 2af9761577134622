/*
 * Carries exchanges with a controller over a Qt TCP socket, driven by socket events instead of
 * waiting. Open makes a fresh socket whose signals reach the private handlers and leave as the
 * link's own signals. Frames are padded, enciphered and written by SendEncrypted, and OnReadyRead
 * deciphers answers with the same key, so the key has to be prepared before the first frame.
 * socket_ marks the one current socket; the paths that end it detach it first, so its late signals
 * do nothing. The watchdog runs apart: sending and receiving neither start nor stop it.
 */
#include "common/link/TControllerLink.h"

#include "common/texts/MessageTable.h"

#include <QTcpSocket>

namespace tess {

TControllerLink::TControllerLink(QObject* parent) : QObject(parent) {
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(DefaultWatchdogIntervalMs);
    connect(&watchdog_, &QTimer::timeout, this, &TControllerLink::OnWatchdog);
}

TControllerLink::~TControllerLink() {
    // No signal may reach a user that is being destroyed with us.
    if (socket_) {
        // Disconnected before abort, because abort changes the socket's state at once and would
        // call OnStateChanged. Unlike Close, this drops unsent bytes and emits nothing.
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

void TControllerLink::PrepareCipherKey(const QString& keyText) {
    cipher_.PrepareKey(keyText);
}

void TControllerLink::BuildLoginFrame(const TControllerIdentity& identity, int controllerNumber,
                                      TLoginMode mode, TLoginVariant variant) {
    frame_ = TLoginFrame::Build(identity, controllerNumber, mode, variant);
}

int TControllerLink::SendEncrypted(const QByteArray& frame) {
    if (frame.isEmpty() || frame.size() > MaxFrameLength || !IsConnected())
        return 0;
    // SendFrame and ResendLastFrame pass frame_ itself, so there is nothing to copy. Any other
    // frame is kept in clear before enciphering, so it can be resent even if the write fails; a
    // frame refused above leaves the previous one in place.
    if (&frame != &frame_)
        frame_ = frame;
    // Rounds up to whole blocks: the 38-byte login frame gives (38 + 15) / 16 * 16 = 48, a 6-byte
    // poll frame 16. The cipher's partial block rule therefore never applies to what is sent.
    const int padded = static_cast<int>((frame.size() + ControllerCipher::BlockSize - 1) /
                                        ControllerCipher::BlockSize * ControllerCipher::BlockSize);
    // Encrypt works in place, so it gets its own buffer and frame_ stays in clear.
    QByteArray buffer(padded, '\0');
    std::copy(frame.cbegin(), frame.cend(), buffer.begin());
    if (!cipher_.Encrypt(buffer.data(), padded))
        return 0;
    // Counts the padded bytes the socket accepted, 48 for a login frame, which does not yet mean
    // that the controller has them.
    const qint64 written = socket_->write(buffer);
    return written < 0 ? 0 : static_cast<int>(written);
}

void TControllerLink::DecryptReceived(char* buffer, int length) const {
    cipher_.Decrypt(buffer, length);
}

void TControllerLink::Open(const QString& host, int port) {
    Close();
    // Until OnConnected sets this again, KindOf turns any error but a failed lookup into Connect,
    // and OnStateChanged reports no disconnection.
    everConnected_ = false;
    // Tested before the cast to 16 bits below, which would turn 65537 into port 1.
    if (port <= 0 || port > 65535) {
        // No socket can be made for that port: reported like a refused connection, after
        // this call returns, as a socket would.
        QTimer::singleShot(0, this, [this] { emit SocketError(TSocketErrorKind::Connect); });
        return;
    }
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    // Each lambda compares the socket it was made for with socket_, so an event from a replaced
    // socket is ignored.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket == socket_)
            OnConnected();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == socket_)
            OnReadyRead();
    });
    connect(socket, &QTcpSocket::stateChanged, this,
            [this, socket](QAbstractSocket::SocketState state) {
                if (socket == socket_)
                    OnStateChanged(state);
            });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                if (socket == socket_)
                    OnError(error);
            });
    // Comes after the handlers are attached, so that no early error or state change is missed. It
    // only starts the connection; the outcome arrives as a signal.
    socket->connectToHost(host, static_cast<quint16>(port));
}

void TControllerLink::Close() {
    if (!socket_)
        return;
    // Read before abort resets the state. A connection still being made counts as open, so
    // Disconnected can come without an earlier Connected.
    const bool wasOpen = socket_->state() != QAbstractSocket::UnconnectedState;
    QTcpSocket* socket = socket_;
    // Cleared before Disconnected is emitted, so a handler that asks IsOpen or calls Close finds
    // the link already closed.
    socket_ = nullptr;
    socket->disconnect(this);
    // What was sent still goes out before the connection ends.
    socket->flush();
    socket->abort();
    // Deleted later, because Close may be called from a handler running inside one of this
    // socket's own signals.
    socket->deleteLater();
    if (wasOpen)
        emit Disconnected();
}

bool TControllerLink::IsOpen() const {
    return socket_ && socket_->state() != QAbstractSocket::UnconnectedState;
}

bool TControllerLink::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TControllerLink::OnConnected() {
    everConnected_ = true;
    emit Connected();
}

void TControllerLink::OnReadyRead() {
    // One read is one answer; more than a read can take waits for the next turn of the loop.
    const QPointer<QTcpSocket> socket = socket_;
    // A handler of AnswerReceived may close or reopen the link, so each turn checks that the
    // socket still exists and is still the current one.
    while (socket && socket == socket_ && socket->bytesAvailable() > 0) {
        // If 600 bytes are waiting, the first turn takes 511 and the next 89, each deciphered as
        // an answer of its own.
        QByteArray data = socket->read(MaxReadLength);
        if (data.isEmpty())
            break;
        DecryptReceived(data.data(), static_cast<int>(data.size()));
        // Added after deciphering, since it was not received: a 5-byte "LOGIN" is reported with
        // length 6.
        data.append('\0');
        answer_ = data;
        emit AnswerReceived(data, static_cast<int>(data.size()));
    }
}

void TControllerLink::OnStateChanged(QAbstractSocket::SocketState state) {
    // A connection that never came up is left to OnError, which reports it as a SocketError.
    if (state != QAbstractSocket::UnconnectedState || !everConnected_)
        return;
    // The controller ended the connection (or an error closed it after it was up).
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    emit Disconnected();
}

void TControllerLink::OnError(QAbstractSocket::SocketError error) {
    // A controller closing its side is the end of the exchange, not a fault: the state change
    // that follows reports it as a disconnection.
    if (error == QAbstractSocket::RemoteHostClosedError && everConnected_)
        return;
    // Asked before the socket is let go, because KindOf reads its state and its unsent bytes.
    const TSocketErrorKind kind = KindOf(error);
    if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState) {
        // Already closed by the error: nothing more will come from this socket.
        QTcpSocket* socket = socket_;
        socket_ = nullptr;
        socket->disconnect(this);
        socket->deleteLater();
    }
    // A socket that was not yet closed stays current, so Disconnected can still follow this
    // signal.
    emit SocketError(kind);
}

TSocketErrorKind TControllerLink::KindOf(QAbstractSocket::SocketError error) const {
    // Has to come first: a lookup fails before any connection is up, so the next test would make
    // it Connect.
    if (error == QAbstractSocket::HostNotFoundError)
        return TSocketErrorKind::Lookup;
    if (!everConnected_ || error == QAbstractSocket::ConnectionRefusedError)
        return TSocketErrorKind::Connect;
    if (socket_ && socket_->state() == QAbstractSocket::ClosingState)
        return TSocketErrorKind::Disconnect;
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        // These errors do not say which direction failed, so the unsent bytes decide: with part of
        // a frame still queued it is Send, otherwise Receive.
        return socket_ && socket_->bytesToWrite() > 0 ? TSocketErrorKind::Send
                                                      : TSocketErrorKind::Receive;
    default:
        return TSocketErrorKind::General;
    }
}

void TControllerLink::SetWatchdogInterval(int milliseconds) {
    watchdog_.setInterval(milliseconds);
}

void TControllerLink::OnWatchdog() {
    // Counts expiries, whether or not the user resends, and runs on across Open and Close until
    // ResetResendCount.
    ++resendCount_;
    emit WatchdogExpired(resendCount_);
}

TAnswerWord TControllerLink::ClassifyAnswer(const QByteArray& answer) {
    // Cuts the NUL added by OnReadyRead and any zero padding before it.
    const int nul = static_cast<int>(answer.indexOf('\0'));
    const QByteArray text = nul < 0 ? answer : answer.left(nul);
    static const struct {
        const char* text;
        TAnswerWord word;
    } words[] = {
        {"LOGIN", TAnswerWord::Login},
        {"ACK", TAnswerWord::Ack},
        {"PASSWORD", TAnswerWord::Password},
        {"HARDWARE", TAnswerWord::Hardware},
        {"BUSY", TAnswerWord::Busy},
        {"ERROR", TAnswerWord::Error},
        {"ACK_POLL_IP", TAnswerWord::AckPollIp},
        {"ACK_POLL_USB", TAnswerWord::AckPollUsb},
    };
    for (const auto& entry : words) {
        // Compared whole, so "ACK_POLL_IP" is not taken for "ACK"; an empty text or "login" falls
        // through to Other.
        if (text == entry.text)
            return entry.word;
    }
    return TAnswerWord::Other;
}

QString TControllerLink::AnswerText(TAnswerWord word, TLinkTextSet textSet) {
    const bool table = textSet == TLinkTextSet::MessageTable;
    switch (word) {
    case TAnswerWord::Password:
        return table ? MessageTable::Infos(48) : QStringLiteral("erreur identification");
    case TAnswerWord::Hardware:
        return table ? MessageTable::Infos(49) : QString::fromUtf8("erreur équipement");
    case TAnswerWord::Busy:
        return table ? MessageTable::Infos(50) : QString::fromUtf8("accès refusé, occupé");
    case TAnswerWord::Error:
        return table ? MessageTable::Infos(53) : QStringLiteral("erreur commande");
    case TAnswerWord::Other:
        return table ? MessageTable::Infos(52) : QStringLiteral("erreur dialogue");
    default:
        return QString();
    }
}

QString TControllerLink::ErrorText(TSocketErrorKind kind, TLinkTextSet textSet) {
    const bool table = textSet == TLinkTextSet::MessageTable;
    // The dispatcher's texts follow "label, " in its status line; their leading blanks are
    // part of the texts.
    switch (kind) {
    case TSocketErrorKind::General:
        return table ? MessageTable::Infos(14) : QString::fromUtf8(" erreur général");
    case TSocketErrorKind::Send:
        return table ? MessageTable::Infos(15) : QString::fromUtf8("  erreur écriture");
    case TSocketErrorKind::Receive:
        return table ? MessageTable::Infos(16) : QString::fromUtf8("  erreur réception");
    case TSocketErrorKind::Connect:
        return table ? MessageTable::Infos(13) : QStringLiteral(" erreur connexion");
    case TSocketErrorKind::Disconnect:
        return table ? MessageTable::Infos(17) : QStringLiteral(" erreur déconnection");
    case TSocketErrorKind::Accept:
        return table ? MessageTable::Infos(18) : QStringLiteral(" erreur connection");
    case TSocketErrorKind::Lookup:
        return table ? MessageTable::Infos(19) : QStringLiteral(" erreur dialogue");
    }
    // The switch has no default, so a compiler can warn about a kind without a text; this line
    // serves a value outside the enum.
    return QString();
}

} // namespace tess
