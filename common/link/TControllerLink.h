#pragma once

#include "common/link/ControllerCipher.h"
#include "common/link/TControllerIdentity.h"
#include "common/link/TLoginFrame.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace tess {

// The socket error kinds a user turns into its own texts; Lookup is the "any other" kind
// (the controller's name could not be resolved).
enum class TSocketErrorKind { General, Send, Receive, Connect, Disconnect, Accept, Lookup };

// The two text sets of the link's users: the message table of the transfer window and the
// connection test, and the status line of the live-update dispatcher.
enum class TLinkTextSet { MessageTable, Dispatcher };

// What an answer's text (its bytes up to the first NUL) says, compared whole and with case.
enum class TAnswerWord {
    Login,
    Ack,
    Password,
    Hardware,
    Busy,
    Error,
    AckPollIp,
    AckPollUsb,
    Other
};

// The protocol layer between the workstation and one controller at a time over TCP: one
// non-blocking connection per exchange, the login frame, the cipher of every frame and answer,
// the answer watchdog, and socket errors turned into kinds (never thrown). The sequencing of an
// exchange belongs to the users (transfer window, dispatcher, command frame), each with its own
// link. Everything runs on the thread that owns the link.
class TControllerLink : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameBufferSize = 512;
    static constexpr int AnswerBufferSize = 512;
    // One read event takes at most this many bytes; the rest stays for the next answer.
    static constexpr int MaxReadLength = AnswerBufferSize - 1;
    // The cipher buffer of a frame, and the largest frame whose padded length still fits it.
    static constexpr int CipherBufferSize = 255;
    static constexpr int MaxFrameLength = (CipherBufferSize / 16) * 16;
    static constexpr int DefaultWatchdogIntervalMs = 5000;

    explicit TControllerLink(QObject* parent = nullptr);
    ~TControllerLink() override;

    // Key of the current controller from its ENCRYPT text (empty: the default key text).
    void PrepareCipherKey(const QString& keyText);
    // Fills the frame buffer with the 38-byte login frame.
    void BuildLoginFrame(const TControllerIdentity& identity, int controllerNumber, TLoginMode mode,
                         TLoginVariant variant);
    // The last frame built or sent (kept unchanged for a resend).
    const QByteArray& Frame() const { return frame_; }

    // Enciphers one frame (zero-padded to a multiple of 16) and hands it to the socket in one
    // send; the frame becomes the frame buffer. Returns the bytes handed to the socket: 0 when
    // no connection is up or when the frame is empty or longer than MaxFrameLength, which is
    // refused whole rather than cut (a cut record would be stored wrong by the controller).
    int SendEncrypted(const QByteArray& frame);
    // Sends the frame buffer (the login frame after BuildLoginFrame).
    int SendFrame() { return SendEncrypted(frame_); }
    // Sends the last frame again, unchanged.
    int ResendLastFrame() { return SendEncrypted(frame_); }
    // Deciphers received bytes in place with the current key.
    void DecryptReceived(char* buffer, int length) const;

    // Opens a new connection to the controller; a connection still open is closed first.
    void Open(const QString& host, int port);
    // Closes the connection; Disconnected is emitted before this returns when one was open.
    void Close();
    // A connection is being made or is up.
    bool IsOpen() const;
    bool IsConnected() const;

    // The last answer: its deciphered bytes followed by one NUL.
    const QByteArray& Answer() const { return answer_; }

    static TAnswerWord ClassifyAnswer(const QByteArray& answer);
    // The refusal text of a login answer or of "ERROR" in a user's text set; empty for words
    // that let the exchange go on.
    static QString AnswerText(TAnswerWord word, TLinkTextSet textSet);
    static QString ErrorText(TSocketErrorKind kind, TLinkTextSet textSet);

    // Answer watchdog. Expiry stops the timer, counts one more expiry and emits WatchdogExpired;
    // whether to resend (ResendLastFrame, StartWatchdog) or to fail is the user's rule.
    void SetWatchdogInterval(int milliseconds);
    int WatchdogInterval() const { return watchdog_.interval(); }
    void StartWatchdog() { watchdog_.start(); }
    void StopWatchdog() { watchdog_.stop(); }
    bool IsWatchdogActive() const { return watchdog_.isActive(); }
    int ResendCount() const { return resendCount_; }
    void ResetResendCount() { resendCount_ = 0; }

signals:
    void Connected();
    // One read event: the deciphered answer with its NUL, and its length including the NUL.
    void AnswerReceived(const QByteArray& answer, int length);
    // The connection ended: closed by the controller or by Close. Not emitted for an error
    // that already left the socket closed; the user learns of that through SocketError.
    void Disconnected();
    void SocketError(tess::TSocketErrorKind kind);
    void WatchdogExpired(int resendCount);

private:
    void OnConnected();
    void OnReadyRead();
    void OnStateChanged(QAbstractSocket::SocketState state);
    void OnError(QAbstractSocket::SocketError error);
    void OnWatchdog();
    TSocketErrorKind KindOf(QAbstractSocket::SocketError error) const;
    void ReleaseSocket();

    QPointer<QTcpSocket> socket_;
    bool everConnected_ = false;
    ControllerCipher cipher_;
    QByteArray frame_;
    QByteArray answer_;
    QTimer watchdog_;
    int resendCount_ = 0;
};

} // namespace tess
