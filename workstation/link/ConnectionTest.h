#pragma once

#include "common/link/TControllerIdentity.h"
#include "common/link/TControllerLink.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace tess {

// The TCP login test of one controller from its identification row: the row is checked, the
// login frame (standard mode, plain variant) goes enciphered to the LAN address and port, and
// the answer, a socket error or the controller's disconnection ends the test with its text.
// A controller that accepts the connection and never answers ends it after the time-out
// (`lstInfos` 52), so the window is never left waiting with an open socket.
class ConnectionTest : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 10000;

    // What the test needs of an IDENTIFICATION row.
    struct Row {
        int NUM_CENT = 0;
        QString COD_DISTANT;
        QString COD_UTIL;
        QString REFERENCE;
        QString VERSION_;
        QString ENCRYPT;
        QString ADRESSE_LAN;
        int PORT_LAN = 0;
    };

    explicit ConnectionTest(QObject* parent = nullptr);

    void SetTimeout(int milliseconds) { timeout_.setInterval(milliseconds); }
    // The first failed check's text (lstInfos 54 to 57), or empty when the row can be tested.
    static QString CheckRow(const Row& row);
    // Starts the test; false (and Finished not emitted) when a check fails or a test runs.
    bool Start(const Row& row);
    bool IsRunning() const { return running_; }
    // A socket is open: the window cannot close meanwhile.
    bool HasLink() const { return link_.IsOpen(); }

signals:
    // The end of the test: its text and whether the login was accepted.
    void Finished(const QString& text, bool accepted);

private:
    void OnConnected();
    void OnAnswer(const QByteArray& answer, int length);
    void OnDisconnected();
    void OnError(TSocketErrorKind kind);
    void End(const QString& text, bool accepted);

    TControllerLink link_;
    QTimer timeout_;
    Row row_;
    bool running_ = false;
};

} // namespace tess
