#pragma once

#include "common/net/ConnectionGate.h"
#include "common/net/PacedAccept.h"
#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccountCheck.h"
#include "common/platform/LogFile.h"
#include "gateway/server/EventRecordBuffer.h"
#include "gateway/server/EventRecordQueue.h"
#include "gateway/server/GatewayOptions.h"
#include "gateway/server/GatewaySettings.h"
#include "gateway/server/SupervisionCommandFrame.h"

#include "common/net/ListenerAccountCheck.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace tess {

// The gateway's main form, never shown: its log, settings and message policy, the link to the
// centralisation service's command port (login, records in), the queue that forwards each
// record to every supervision client, and the link to the video server with its alarm
// messages. Everything runs on the thread that made it.
class TForm_Quorvane : public QObject {
    Q_OBJECT
public:
    static constexpr char GatewayLogin[] = "LOGIN FRONTAL";
    static constexpr char LogFileName[] = "QuorvaneTessaline.log";
    // The most unsent bytes a supervision client or the video server may hold.
    static constexpr qint64 DefaultWriteLimit = 1024 * 1024;
    // Supervision connections held at most, in all and from one peer (an address, or the
    // account of a local client): beyond them a connection is closed at once, so that idle
    // connections never take the descriptors; a peer holding fewer than another makes room
    // for itself, so that no peer keeps the others out.
    static constexpr int SupervisionConnections = 64;
    static constexpr int SupervisionConnectionsPerPeer = 16;
    static constexpr char RefusedConnectionsTitle[] = "Connexions supervision refusées";
    // Commands under a default key: the first at once, then a line a minute with their count.
    static constexpr char DefaultKeyTitle[] =
        "Commandes supervision refusées, clé par défaut du site (ouvrir le site depuis un poste "
        "de travail pour en tirer une)";

    using Options = GatewayOptions;

    explicit TForm_Quorvane(Options options = {}, QObject* parent = nullptr);
    ~TForm_Quorvane() override;

    // The start: log, settings, key, supervision server, then the links' timers. False when
    // the supervision port could not be had (none configured, or held by another socket): the
    // log says why and who holds it, nothing else is started, and the program stops.
    bool FormCreate();
    // The line of a start refused for want of the supervision port; empty otherwise.
    const QString& StartRefusal() const { return startRefusal_; }
    // The closing: queue emptied, service link closed, every supervision connection closed,
    // then the server, with text 302 when it was open. Once only.
    void FormClose();

    void WriteLog(const QString& text);
    void ReadSettings();
    // Shows a box when the messages flag is on (SupervMesg other than "0").
    void ShowMessage(const QString& text);
    void ForwardOldestRecord();
    void SendVideoAlarm(int objectType, int objectNumber, int eventCode);

    // Supervision commands: a frame of one read is accepted while no command runs and when its
    // key is the stored one; the command then runs on this thread after the reception handler
    // has returned, its form shown modally while the sockets keep running. A refused frame is
    // counted for its peer in the log.
    void ReceiveSupervisionFrame(const QByteArray& bytes, const QHostAddress& peer);
    void ExecuteSupervisionCommand();
    QString GetReceivedCommandKey() const;
    void RunReaderCommand();
    void RunCrisisCommand();
    bool IsCommandRunning() const { return commandRunning_; }

    // State, for the later parts of the gateway and for tests.
    const QString& DataFolderPath() const { return dataFolder_; }
    QString LogPath() const { return log_.Path(); }
    const GatewaySettings& Settings() const { return settings_; }
    bool MessagesEnabled() const { return messages_; }
    const QString& LabelText() const { return Label_Connect_Centralisation; }
    bool IsSupervisionServerActive() const { return ServerSocket_Frontal.isListening(); }
    quint16 SupervisionServerPort() const { return ServerSocket_Frontal.serverPort(); }
    int SupervisionClientCount() const { return static_cast<int>(frontalClients_.size()); }
    const ConnectionGate& SupervisionGate() const { return supervisionGate_; }
    // The count of refused supervision connections, a line a minute (tests shorten it).
    RefusalCountLog& SupervisionRefusals() { return refusedConnections_; }
    // The count of commands refused for the site's default key.
    RefusalCountLog& DefaultKeyRefusals() { return defaultKeyRefusals_; }
    bool IsServiceConnected() const;
    bool IsServiceTimerActive() const { return Timer_ClientSocket_Centralisation.isActive(); }
    bool IsVideoConnected() const;
    bool IsVideoTimerActive() const { return Timer_ClientSocket_Video.isActive(); }
    bool IsClosed() const { return closed_; }
    EventRecordQueue& Queue() { return queue_; }
    // The stored key's copy (made by FormCreate).
    const CommandKeySource* KeySource() const { return keySource_.get(); }

    // Peers that read no more: a write that would push a connection's unsent bytes past the
    // limit is dropped, as a full non-blocking send drops it (tests lower the limit).
    void SetWriteLimit(qint64 bytes) { writeLimit_ = bytes; }
    qint64 WriteLimit() const { return writeLimit_; }
    // Writes dropped by the limit since the form was made.
    int DroppedWrites() const { return dropped_; }
    // The unsent bytes of the fullest supervision client, and of the video link.
    qint64 UnsentSupervisionBytes() const;
    qint64 UnsentVideoBytes() const { return ClientSocket_Video.bytesToWrite(); }

signals:
    // What a supervision client sent (its command frames).
    void SupervisionDataReceived(QTcpSocket* client, const QByteArray& data);
    // A supervision frame was taken as a command, and that command is over.
    void SupervisionCommandAccepted();
    void SupervisionCommandEnded();

private:
    void SetLabel(int textNumber);
    void LogText(int textNumber);
    // False when the supervision port could not be had; the reason is in the log.
    bool OpenSupervisionServer();

    void Timer_ClientSocket_CentralisationTimer();
    void ClientSocket_CentralisationConnect();
    // The service's port is held by root or the service's account: the link is up.
    void ServiceListenerAccepted();
    void ServiceListenerRefused(const QString& line);
    void ClientSocket_CentralisationDisconnect();
    void ClientSocket_CentralisationError(QAbstractSocket::SocketError error);
    void ClientSocket_CentralisationRead();

    // A new supervision connection, taken a few milliseconds of them at a time
    // (`PacedAccept`), so that a flood of connections never holds the records back.
    void ServerSocket_FrontalAccept(QTcpSocket* client);
    // Writes the bytes unless they would push the socket's unsent bytes past the write limit;
    // false when they were dropped.
    bool WriteWithinLimit(QTcpSocket& socket, const QByteArray& bytes);
    template <typename Form> void RunCommand();

    void Timer_ClientSocket_VideoTimer();
    void ClientSocket_VideoConnect();
    void ClientSocket_VideoDisconnect();
    void ClientSocket_VideoError(QAbstractSocket::SocketError error);

    Options options_;
    QString dataFolder_;
    LogFile log_;
    RefusedFrameLog refusedFrames_;
    RefusalCountLog defaultKeyRefusals_;
    GatewaySettings settings_;
    bool messages_ = true;
    bool serviceErrorReported_ = false;
    bool created_ = false;
    QString startRefusal_;
    bool closed_ = false;

    QString Label_Connect_Centralisation;
    QTcpSocket ClientSocket_Centralisation;
    // Nothing is sent to the service's port nor read from it before its listener has passed.
    ListenerAccountCheck serviceListener_;
    bool serviceTrusted_ = false;
    // The last refusal logged; the same one again is not, until a link has come up.
    QString lastListenerRefusal_;
    QTimer Timer_ClientSocket_Centralisation;
    EventRecordBuffer receiveBuffer_;
    EventRecordQueue queue_;
    QTcpServer ServerSocket_Frontal;
    ConnectionGate supervisionGate_;
    QList<QPointer<QTcpSocket>> frontalClients_;
    RefusalCountLog refusedConnections_;
    // A client on this machine: only an account allowed to drive the suite.
    SuiteAccountCheck supervisionAccounts_;
    PacedAccept supervisionPacing_;
    QTcpSocket ClientSocket_Video;
    QTimer Timer_ClientSocket_Video;

    // The last accepted supervision frame, and the busy state of its command (from the accepted
    // frame until the command form is freed; every frame meanwhile is dropped).
    QByteArray commandFrame_;
    bool commandRunning_ = false;
    std::unique_ptr<CommandKeySource> keySource_;

    // A record came from the service since the link came up; a record went to no client and
    // was said so, since the last client connected.
    bool recordsReceived_ = false;
    bool unsentReported_ = false;

    qint64 writeLimit_ = DefaultWriteLimit;
    int dropped_ = 0;
};

} // namespace tess
