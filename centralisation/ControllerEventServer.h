#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>

namespace tess {

class TService_Tessaline;

// `ServerSocket_Monitoring`: the server the site's controllers connect to, with its connection
// table and its timers (`Timer_Tempo_Connexion`, `Timer_Def_Cent`). The start sequence of the
// service opens it on `MONIT_PORT` (`StartControllerServer`) and closes it
// (`StopControllerServer`); everything between is this class's.
//
// What it uses of the service: the status block (`Status()`), the monitored controller table
// (`MonitoredControllers()`), the log (`Log()`), whether the start timer is armed
// (`IsStartTimerArmed()`), and `ProcessEvent(frame, connectionId, done)`, which runs the
// decoding and storage of one frame on the database thread and calls back on the main thread.
class ControllerEventServer : public QObject {
    Q_OBJECT
public:
    explicit ControllerEventServer(TService_Tessaline& service, QObject* parent = nullptr);
    ~ControllerEventServer() override;

    // Listens on the port and starts the silence timer; false (with ErrorString) when the port
    // cannot be had.
    bool Open(quint16 port);
    // Stops the silence timer, closes every connection (a bound one reports its controller
    // disconnected) and stops listening. Pending connection events stay as they are.
    void Close();
    bool IsOpen() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }
    QString ErrorString() const { return server_.errorString(); }

    // Part of `ReloadConfiguration`: empties the rejected address list and frees the 10
    // connection slots.
    void ResetConnections();

private:
    TService_Tessaline& service_;
    QTcpServer server_;
};

} // namespace tess
