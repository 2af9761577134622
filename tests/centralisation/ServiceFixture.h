#pragma once

// The centralisation server on real databases: a new site database and the installed
// application database side by side in a temporary folder, Tessaline.ini naming them in a
// temporary data folder, the machine's database settings in the test registry, and the server
// on loopback ports chosen by the system with short intervals.

#include "centralisation/TService_Tessaline.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/WaitFor.h"

#include <QByteArray>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tess::test {

// Pumps the event loop until `done` holds or `ms` pass; the result of `done`.

// A client of the command port: sends bytes, collects what comes back.
class CommandClient {
public:
    explicit CommandClient(quint16 port, const QHostAddress& from = QHostAddress());
    bool IsConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Sends and waits up to `ms` for `expected` bytes; returns what came.
    QByteArray Ask(const QByteArray& bytes, int expected, int ms = 3000);
    // Sends, waits `ms` and returns whatever came (nothing expected).
    QByteArray SendAndListen(const QByteArray& bytes, int ms = 300);
    // True when the service closed the connection within `ms`.
    bool WaitClosed(int ms = 3000);

private:
    QTcpSocket socket_;
};

// A controller's poll on a new connection to 127.0.0.1:port: "ACK POLL" from the service, or
// what came else ("not connected", nothing when the connection was closed).
QByteArray PollController(quint16 port);

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Inserts the CONNEXION row (MONIT_PORT 0: any free port).
    void AddConnexion(const QString& monitServ, const QString& monitCent = "OOOOOOOOOO",
                      const QString& monitPort = "0");
    // Writes section Centralisation of Tessaline.ini in the data folder.
    void WriteIni(const QString& path, const QString& site);
    void WriteLanguage(const QString& code);

    // Makes the server (command port listening) and, when `start`, runs ServiceStart.
    TService_Tessaline& MakeService(bool start = true);
    // Waits until the service has run `count` start sequences.
    bool WaitForSequences(int count, int ms = 10000);

    // The texts of the log's lines (date and tab taken off).
    QStringList LogTexts() const;
    // The same of the log in another data folder (a service program's own).
    static QStringList LogTextsOf(const QString& dataFolder);
    bool WaitForLog(const QString& text, int ms = 5000) const;
    int CountLog(const QString& text) const;
    // The log's texts that begin with `head`.
    QStringList LogStartingWith(const QString& head) const;

    QString DataFolder() const { return data_.path() + '/'; }

    // Statements on the application database, by a connection of the test's own; false with
    // the failing statement and its error in `applicationError_`.
    bool ApplicationExec(const QStringList& statements);

    TempSiteDatabase site_;
    QTemporaryDir data_;
    QTemporaryDir languageFolder_;
    ServiceParameters parameters_;
    std::unique_ptr<TService_Tessaline> service_;
    int sequences_ = 0;
    QString applicationError_;
};

} // namespace tess::test
