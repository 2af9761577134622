#include "gateway/server/TForm_Quorvane.h"

#include "common/net/HeldPort.h"
#include "common/net/PeerAddress.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/MessageSink.h"
#include "common/texts/StringResources.h"
#include "common/texts/TextTranslation.h"
#include "gateway/server/EventRecord.h"
#include "gateway/server/SupervisionCommandForm.h"
#include "gateway/server/VideoAlarmMessage.h"

#include <QApplication>
#include <QEventLoop>
#include <QHostAddress>

#include <algorithm>
#include <utility>

namespace tess {

namespace {

// The gateway's texts (string table 300-348).
enum Text {
    ServiceStarted = 301,
    ServiceStopped = 302,
    ServiceConnected = 303,
    ServiceDisconnected = 304,
    ServiceError = 305,
    SettingsError = 306,
    VideoConnected = 311,
    VideoDisconnected = 312,
};

const QString InitialLabel = QStringLiteral("Attente de connection centralisation");

QString WithFinalSeparator(QString folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

} // namespace

TForm_Quorvane::TForm_Quorvane(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), log_(QString()),
      refusedFrames_([this](const QString& line) { WriteLog(line); },
                     options_.refusedFramePeriodMs),
      defaultKeyRefusals_(QString::fromUtf8(DefaultKeyTitle),
                          [this](const QString& line) { WriteLog(line); }),
      Label_Connect_Centralisation(InitialLabel),
      queue_(options_.forwardIntervalMs, [this] { ForwardOldestRecord(); }),
      supervisionGate_(ServerSocket_Frontal,
                       ConnectionBounds(SupervisionConnections, SupervisionConnectionsPerPeer),
                       [this](const QString& line) { WriteLog(line); }),
      refusedConnections_(QString::fromUtf8(RefusedConnectionsTitle),
                          [this](const QString& line) { WriteLog(line); }),
      supervisionAccounts_(refusedConnections_),
      supervisionPacing_(ServerSocket_Frontal,
                         [this](QTcpSocket* client) { ServerSocket_FrontalAccept(client); }) {
    setObjectName(QStringLiteral("Form_Quorvane"));
    supervisionGate_.SetRefusals(&refusedConnections_);
    supervisionGate_.SetRoomForEveryPeer(true);
    supervisionAccounts_.Set(options_.testSeams.peerAccount, options_.testSeams.accountPolicy,
                             options_.testSeams.peerLocality);
    Timer_ClientSocket_Centralisation.setInterval(options_.reconnectIntervalMs);
    Timer_ClientSocket_Video.setInterval(options_.reconnectIntervalMs);
    connect(&Timer_ClientSocket_Centralisation, &QTimer::timeout, this,
            &TForm_Quorvane::Timer_ClientSocket_CentralisationTimer);
    connect(&ClientSocket_Centralisation, &QTcpSocket::connected, this,
            &TForm_Quorvane::ClientSocket_CentralisationConnect);
    connect(&ClientSocket_Centralisation, &QTcpSocket::disconnected, this,
            &TForm_Quorvane::ClientSocket_CentralisationDisconnect);
    connect(&ClientSocket_Centralisation, &QTcpSocket::errorOccurred, this,
            &TForm_Quorvane::ClientSocket_CentralisationError);
    connect(&ClientSocket_Centralisation, &QTcpSocket::readyRead, this,
            &TForm_Quorvane::ClientSocket_CentralisationRead);
    connect(&serviceListener_, &ListenerAccountCheck::Accepted, this,
            &TForm_Quorvane::ServiceListenerAccepted);
    connect(&serviceListener_, &ListenerAccountCheck::Refused, this,
            &TForm_Quorvane::ServiceListenerRefused);
    connect(&Timer_ClientSocket_Video, &QTimer::timeout, this,
            &TForm_Quorvane::Timer_ClientSocket_VideoTimer);
    connect(&ClientSocket_Video, &QTcpSocket::connected, this,
            &TForm_Quorvane::ClientSocket_VideoConnect);
    connect(&ClientSocket_Video, &QTcpSocket::disconnected, this,
            &TForm_Quorvane::ClientSocket_VideoDisconnect);
    connect(&ClientSocket_Video, &QTcpSocket::errorOccurred, this,
            &TForm_Quorvane::ClientSocket_VideoError);
    // The video server is only written to: whatever it sends is read and dropped, so that it
    // never piles up in the socket.
    connect(&ClientSocket_Video, &QTcpSocket::readyRead, this,
            [this] { ClientSocket_Video.readAll(); });
}

TForm_Quorvane::~TForm_Quorvane() {
    if (created_)
        FormClose();
}

bool TForm_Quorvane::FormCreate() {
    created_ = true;
    dataFolder_ =
        WithFinalSeparator(options_.dataFolder.isEmpty() ? DataFolder() : options_.dataFolder);
    log_ = LogFile(dataFolder_ + LogFileName);
    serviceListener_.SetDataFolder(dataFolder_);
    LogText(ServiceStarted);
    ReadSettings();
    keySource_ = std::make_unique<CommandKeySource>(dataFolder_, options_.keyRefreshMs);
    // Without its port the gateway would read the service's records for nobody, and leave the
    // port to whoever takes it next: it stops.
    if (!OpenSupervisionServer()) {
        startRefusal_ = TextTranslation::Localised(
            QStringLiteral("Passerelle arrêtée : pas de port de supervision"));
        WriteLog(startRefusal_);
        return false;
    }
    // The first attempt on each link comes one period after start.
    if (settings_.HasVideoLink())
        Timer_ClientSocket_Video.start();
    Timer_ClientSocket_Centralisation.start();
    return true;
}

void TForm_Quorvane::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    queue_.Clear();
    Timer_ClientSocket_Centralisation.stop();
    serviceListener_.Stop();
    ClientSocket_Centralisation.abort();
    const QList<QPointer<QTcpSocket>> clients = frontalClients_;
    for (const QPointer<QTcpSocket>& client : clients)
        if (client)
            client->abort();
    frontalClients_.clear();
    refusedFrames_.Flush();
    refusedConnections_.Flush();
    defaultKeyRefusals_.Flush();
    if (ServerSocket_Frontal.isListening()) {
        ServerSocket_Frontal.close();
        LogText(ServiceStopped);
    }
    // Nothing more may run after the closing: the video link goes quietly.
    Timer_ClientSocket_Video.stop();
    ClientSocket_Video.blockSignals(true);
    ClientSocket_Video.abort();
}

void TForm_Quorvane::WriteLog(const QString& text) {
    // A line that cannot be written is lost; the gateway goes on.
    log_.Append(text);
}

void TForm_Quorvane::ReadSettings() {
    IniFile ini(dataFolder_ + "Tessaline.ini");
    if (!ini.Load()) {
        WriteLog(StringResources::Localised(SettingsError) + ini.Path() + QStringLiteral(" : ") +
                 TextTranslation::Localised(QStringLiteral("lecture impossible")) + '\n');
        return;
    }
    settings_ = GatewaySettings::Read(ini);
    messages_ = settings_.messages;
}

void TForm_Quorvane::ShowMessage(const QString& text) {
    if (messages_ && options_.messages)
        options_.messages->Information(text);
}

void TForm_Quorvane::SetLabel(int textNumber) {
    Label_Connect_Centralisation = StringResources::Localised(textNumber);
}

void TForm_Quorvane::LogText(int textNumber) {
    WriteLog(StringResources::Localised(textNumber));
}

bool TForm_Quorvane::OpenSupervisionServer() {
    // The log names the port, uncut, and the account holding it. Without a port (SupervPort
    // missing, 0 or not a number) no server is opened at all: the system would choose a port
    // on every interface that nobody configured. The server, once open, stays open for the
    // gateway's whole life: only its closing lets the port go.
    // The port is held whole (both address families: `HeldPort`), on the socket a socket unit
    // handed when there is one.
    const qint64 port = settings_.supervPort;
    const bool anyPort = port == 0 && options_.testSeams.anySupervisionPort;
    QString reason = anyPort ? QString() : settings_.SupervPortRefusal();
    QString error;
    if (reason.isEmpty() && !HeldPort::Listen(ServerSocket_Frontal, QHostAddress::Any,
                                              static_cast<quint16>(port), error))
        reason = TextTranslation::Localised(QStringLiteral("%1, tenu par %2"))
                     .arg(error, TextTranslation::Localised(HeldPort::Holder(
                                     QHostAddress::Any, static_cast<quint16>(port))));
    if (reason.isEmpty())
        return true;
    if (port == 0)
        WriteLog(TextTranslation::Localised(
                     QStringLiteral("Serveur supervision non ouvert : %1 (aucune commande "
                                    "acceptée, aucun événement transmis)"))
                     .arg(reason));
    else
        WriteLog(
            TextTranslation::Localised(QStringLiteral("Erreur ouverture port supervision %1 : %2"))
                .arg(port)
                .arg(reason));
    return false;
}

bool TForm_Quorvane::IsServiceConnected() const {
    return ClientSocket_Centralisation.state() == QAbstractSocket::ConnectedState;
}

bool TForm_Quorvane::IsVideoConnected() const {
    return ClientSocket_Video.state() == QAbstractSocket::ConnectedState;
}

qint64 TForm_Quorvane::UnsentSupervisionBytes() const {
    qint64 most = 0;
    for (const QPointer<QTcpSocket>& client : frontalClients_)
        if (client)
            most = std::max(most, client->bytesToWrite());
    return most;
}

// Service link -----------------------------------------------------------------------------

void TForm_Quorvane::Timer_ClientSocket_CentralisationTimer() {
    Timer_ClientSocket_Centralisation.stop();
    if (ClientSocket_Centralisation.state() == QAbstractSocket::UnconnectedState)
        ClientSocket_Centralisation.connectToHost(options_.serviceAddress, options_.servicePort);
}

void TForm_Quorvane::ClientSocket_CentralisationConnect() {
    Timer_ClientSocket_Centralisation.stop();
    serviceTrusted_ = false;
    receiveBuffer_.Clear();
    // The login goes only to the service: another account listening there would take the
    // records' place and forge them.
    serviceListener_.Start(ClientSocket_Centralisation);
}

void TForm_Quorvane::ServiceListenerAccepted() {
    serviceTrusted_ = true;
    recordsReceived_ = false;
    lastListenerRefusal_.clear();
    SetLabel(ServiceConnected);
    LogText(ServiceConnected);
    serviceErrorReported_ = false;
    ClientSocket_Centralisation.write(GatewayLogin, sizeof(GatewayLogin) - 1);
    ClientSocket_Centralisation.flush();
}

void TForm_Quorvane::ServiceListenerRefused(const QString& line) {
    // Logged once while the same account holds the port; tried again every period.
    if (line != lastListenerRefusal_)
        WriteLog(line);
    lastListenerRefusal_ = line;
    ClientSocket_Centralisation.abort();
    receiveBuffer_.Clear();
    if (!closed_)
        Timer_ClientSocket_Centralisation.start();
}

void TForm_Quorvane::ClientSocket_CentralisationDisconnect() {
    serviceListener_.Stop();
    // A link never trusted was never told as up: its end is not told either.
    if (!std::exchange(serviceTrusted_, false)) {
        receiveBuffer_.Clear();
        if (!closed_)
            Timer_ClientSocket_Centralisation.start();
        return;
    }
    SetLabel(ServiceDisconnected);
    LogText(ServiceDisconnected);
    serviceErrorReported_ = false;
    receiveBuffer_.Clear();
    if (!closed_)
        Timer_ClientSocket_Centralisation.start();
}

void TForm_Quorvane::ClientSocket_CentralisationError(QAbstractSocket::SocketError error) {
    // The service closing the link is a disconnection, reported by its own handler.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    serviceListener_.Stop();
    serviceTrusted_ = false;
    ClientSocket_Centralisation.abort();
    // A run of failed attempts is logged once, until the next connection or disconnection.
    if (!serviceErrorReported_) {
        SetLabel(ServiceError);
        LogText(ServiceError);
        serviceErrorReported_ = true;
    }
    if (!closed_)
        Timer_ClientSocket_Centralisation.start();
}

void TForm_Quorvane::ClientSocket_CentralisationRead() {
    const QByteArray bytes = ClientSocket_Centralisation.readAll();
    // Records from a listener not yet trusted are never believed.
    if (bytes.isEmpty() || !serviceTrusted_)
        return;
    for (const QByteArray& record : receiveBuffer_.Append(bytes)) {
        // Once a link: that the service sends records at all, where a silent supervision
        // client would otherwise leave no trace of which side sends nothing.
        if (!std::exchange(recordsReceived_, true))
            WriteLog(TextTranslation::Localised(QStringLiteral("Événements reçus du service")));
        queue_.Append(record);
    }
}

// Forwarding -------------------------------------------------------------------------------

void TForm_Quorvane::ForwardOldestRecord() {
    if (queue_.IsEmpty())
        return;
    const QByteArray record = queue_.Oldest();
    // A client whose send fails is closed by its socket and leaves the list; the copy keeps
    // the walk safe meanwhile.
    const QList<QPointer<QTcpSocket>> clients = frontalClients_;
    int connected = 0;
    for (const QPointer<QTcpSocket>& client : clients) {
        if (!client || client->state() != QAbstractSocket::ConnectedState)
            continue;
        ++connected;
        if (WriteWithinLimit(*client, record))
            client->flush();
    }
    // Records lost for want of a client are said once, until a client connects.
    if (connected == 0 && !std::exchange(unsentReported_, true))
        WriteLog(TextTranslation::Localised(
            QStringLiteral("Événements non transmis : aucun poste de supervision connecté")));
    if (IsVideoConnected()) {
        const int code = EventRecord::EventCode(record);
        if (VideoAlarmMessage::RaisesAlarm(code))
            SendVideoAlarm(EventRecord::ObjectType(record), EventRecord::ObjectNumber(record),
                           code);
    }
    queue_.RemoveOldest();
}

bool TForm_Quorvane::WriteWithinLimit(QTcpSocket& socket, const QByteArray& bytes) {
    // A peer that reads no more would otherwise keep every byte meant for it in memory.
    if (socket.bytesToWrite() + bytes.size() > writeLimit_) {
        ++dropped_;
        return false;
    }
    socket.write(bytes);
    return true;
}

// Supervision server -----------------------------------------------------------------------

void TForm_Quorvane::ServerSocket_FrontalAccept(QTcpSocket* client) {
    const QHostAddress peer = client->peerAddress();
    const QHostAddress address = PeerAddress::Plain(peer);
    if (!settings_.AcceptsPeer(peer)) {
        // Counted for the port, a line a minute whatever the number of addresses.
        refusedConnections_.RefuseAtPort(address.toString(), QString(),
                                         QStringLiteral("adresse non autorisée"));
        client->abort();
        client->deleteLater();
        return;
    }
    // A client on this computer shares its address with every local account, whichever of the
    // computer's addresses it came from (a supervision program using the computer's own network
    // address, listed in SupervAllow): it is let in by the command port's rule (root, the
    // service's account, the group `tessaline`), and counts against its account's bound rather
    // than the address's.
    QString peerKey = address.toString();
    if (supervisionAccounts_.IsLocal(*client) && !supervisionAccounts_.Accepts(*client, peerKey)) {
        client->abort();
        client->deleteLater();
        return;
    }
    if (!supervisionGate_.Admit(client, peerKey))
        return;
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    frontalClients_.append(client);
    // Each client's coming and going is a state of the gateway's links: the log tells a client
    // that was taken (and which account) from one that never came.
    const QString who = peerKey == address.toString()
                            ? peerKey
                            : TextTranslation::Localised(QStringLiteral("%1, compte %2"))
                                  .arg(address.toString(), peerKey);
    WriteLog(
        TextTranslation::Localised(QStringLiteral("Poste de supervision connecté : %1")).arg(who));
    unsentReported_ = false;
    connect(client, &QTcpSocket::disconnected, this, [this, client, who] {
        frontalClients_.removeAll(client);
        if (!closed_)
            WriteLog(
                TextTranslation::Localised(QStringLiteral("Poste de supervision déconnecté : %1"))
                    .arg(who));
        client->deleteLater();
    });
    // A client's errors are its own: nothing is logged or shown.
    connect(client, &QTcpSocket::readyRead, this, [this, client, peer] {
        const QByteArray bytes = client->readAll();
        emit SupervisionDataReceived(client, bytes);
        ReceiveSupervisionFrame(bytes, peer);
    });
}

// Supervision commands ---------------------------------------------------------------------

void TForm_Quorvane::ReceiveSupervisionFrame(const QByteArray& bytes, const QHostAddress& peer) {
    if (bytes.isEmpty() || closed_ || !keySource_)
        return;
    if (!SupervisionCommandFrame::IsAccepted(bytes)) {
        refusedFrames_.Refuse(peer, RefusedFrameLog::Reason::BadLength);
        return;
    }
    if (commandRunning_) {
        refusedFrames_.Refuse(peer, RefusedFrameLog::Reason::CommandRunning);
        return;
    }
    // The key first: a frame under any other key reads nothing more, and never attaches the
    // application database.
    switch (keySource_->Check(SupervisionCommandFrame::Parse(bytes).key)) {
    case CommandKeySource::Result::Match:
        break;
    case CommandKeySource::Result::Mismatch:
        refusedFrames_.Refuse(peer, RefusedFrameLog::Reason::WrongKey);
        return;
    case CommandKeySource::Result::Unreadable:
        refusedFrames_.Refuse(peer, RefusedFrameLog::Reason::KeyUnreadable);
        return;
    case CommandKeySource::Result::DefaultKey:
        // The supervision system holds the right key, but one anyone may know: the installer
        // must open the site from a workstation, which draws the site's own.
        defaultKeyRefusals_.RefuseAtPort(PeerAddress::Text(peer), QString(),
                                         QStringLiteral("clé par défaut"));
        return;
    }
    commandFrame_ = bytes;
    commandRunning_ = true;
    emit SupervisionCommandAccepted();
    // The command runs once this handler has returned, so that the socket's reception is never
    // held by a modal form.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ExecuteSupervisionCommand();
            // The command may have renewed the key.
            keySource_->Forget();
            commandRunning_ = false;
            emit SupervisionCommandEnded();
        },
        Qt::QueuedConnection);
}

void TForm_Quorvane::ExecuteSupervisionCommand() {
    switch (SupervisionCommandFrame::Parse(commandFrame_).objectClass) {
    case SupervisionCommandFrame::ReaderClass:
        RunReaderCommand();
        break;
    case SupervisionCommandFrame::CrisisClass:
        RunCrisisCommand();
        break;
    default:
        break;
    }
}

QString TForm_Quorvane::GetReceivedCommandKey() const {
    return SupervisionCommandFrame::Parse(commandFrame_).key;
}

void TForm_Quorvane::RunReaderCommand() {
    RunCommand<TForm_Lecteurs>();
}

void TForm_Quorvane::RunCrisisCommand() {
    RunCommand<TForm_Crise>();
}

template <typename Form> void TForm_Quorvane::RunCommand() {
    const SupervisionCommandFrame frame = SupervisionCommandFrame::Parse(commandFrame_);
    const bool screen = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    SupervisionCommand::Context context;
    context.dataFolder = dataFolder_;
    context.messages = options_.messages;
    context.messagesOn = messages_;
    // Without a screen no one could close a form that stays open.
    context.closeAtEnd = !messages_ || !screen;
    context.watchdogIntervalMs = options_.commandWatchdogMs;
    if (screen) {
        Form form(frame, context);
        if (form.Command().Accepts(GetReceivedCommandKey()))
            form.exec();
        return;
    }
    // Without a screen the command runs without its form; one that asks for a person's
    // confirmation cannot get it and is not run.
    SupervisionCommand command(frame, context);
    if (!command.Accepts(GetReceivedCommandKey()) || command.Confirmation())
        return;
    QEventLoop loop;
    connect(&command, &SupervisionCommand::CloseRequested, &loop, &QEventLoop::quit);
    command.Validate();
    if (command.IsWaiting())
        loop.exec();
}

// Video link -------------------------------------------------------------------------------

void TForm_Quorvane::SendVideoAlarm(int objectType, int objectNumber, int eventCode) {
    if (WriteWithinLimit(ClientSocket_Video,
                         VideoAlarmMessage::Build(objectType, objectNumber, eventCode)))
        ClientSocket_Video.flush();
}

void TForm_Quorvane::Timer_ClientSocket_VideoTimer() {
    Timer_ClientSocket_Video.stop();
    if (ClientSocket_Video.state() != QAbstractSocket::UnconnectedState)
        return;
    // A port no socket can have fails as a refused attempt does: silently, tried again.
    if (!GatewaySettings::IsUsablePort(settings_.videoPort)) {
        Timer_ClientSocket_Video.start();
        return;
    }
    ClientSocket_Video.connectToHost(settings_.videoIp, static_cast<quint16>(settings_.videoPort));
}

void TForm_Quorvane::ClientSocket_VideoConnect() {
    LogText(VideoConnected);
    SetLabel(VideoConnected);
    Timer_ClientSocket_Video.stop();
}

void TForm_Quorvane::ClientSocket_VideoDisconnect() {
    LogText(VideoDisconnected);
    SetLabel(VideoDisconnected);
    if (!closed_)
        Timer_ClientSocket_Video.start();
}

void TForm_Quorvane::ClientSocket_VideoError(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    // Nothing is logged: a video server that is down is tried again every period, silently.
    ClientSocket_Video.abort();
    if (!closed_)
        Timer_ClientSocket_Video.start();
}

} // namespace tess
