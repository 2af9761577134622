// TessalineDatabaseDoor: the door of the suite's Firebird instance (see the folder's README).
#include "common/net/RefusalCountLog.h"
#include "install/database-door/DatabaseDoor.h"
#include "install/database-door/DoorRestart.h"
#include "install/database-door/DoorSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// The signal's number through the pipe, for the event loop.
void Signalled(int signal) {
    const char byte = static_cast<char>(signal);
    (void)!write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QString error;
    const std::optional<tess::DoorSettings> settings =
        tess::DoorSettings::Parse(application.arguments(), error);
    if (!settings) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(error),
                     qPrintable(tess::DoorSettings::Usage()));
        return 2;
    }
    // Without systemd the door's lines and the engines' output go to a file of the instance's
    // own, each of the door's lines dated (the journal dates them itself).
    const bool dated = !settings->logFile.isEmpty();
    if (dated) {
        const int log = open(settings->logFile.toLocal8Bit().constData(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (log < 0) {
            std::perror(qPrintable(settings->logFile));
            return 1;
        }
        dup2(log, 1);
        dup2(log, 2);
        close(log);
    }
    std::signal(SIGPIPE, SIG_IGN);
    const auto log = [dated](const QString& line) {
        const QString text =
            dated ? QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line
                  : line;
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    tess::DatabaseDoor door(*settings, log);
    if (!door.Start(error)) {
        log(QStringLiteral("Porte de l'instance Firebird non ouverte : %1").arg(error));
        return 1;
    }
    // A stop writes the refusals not written yet; the engines running go on serving their
    // connections. A hang-up starts the door again in place, its port held throughout
    // (`DoorRestart`): the program at its path now, with the same arguments.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* signalled = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
        QObject::connect(signalled, &QSocketNotifier::activated, &application, [&] {
            char byte = 0;
            while (read(signalPipe[0], &byte, 1) == 1) {
                if (byte != SIGHUP) {
                    QCoreApplication::quit();
                    continue;
                }
                door.Refusals().Flush();
                log(QStringLiteral("Porte de l'instance Firebird : redémarrage"));
                QString why;
                if (!tess::DoorRestart::Replace(application.arguments().constFirst(),
                                                application.arguments(), settings->port, why))
                    log(QStringLiteral("Porte de l'instance Firebird : redémarrage impossible, %1")
                            .arg(why));
            }
        });
        std::signal(SIGTERM, Signalled);
        std::signal(SIGINT, Signalled);
        std::signal(SIGHUP, Signalled);
    }
    const int status = QCoreApplication::exec();
    log(QStringLiteral("Porte de l'instance Firebird fermée"));
    return status;
}
