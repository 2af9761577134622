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
#include <sys/stat.h>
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
    // Held from the first moment (a door started again in place comes with them held), let go
    // once the handlers stand: a HUP or TERM never finds the door with its default action.
    tess::DoorRestart::HoldSignals(true);
    // The sockets handed, before anything reads and removes the variables.
    const QByteArray handed =
        qgetenv("LISTEN_PID") == QByteArray::number(getpid()) ? qgetenv("LISTEN_FDS") : "";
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
    // own, each of the door's lines dated (the journal dates them itself). A log its starter
    // handed on the standard error (opened by an account that may write it where the door's own,
    // the engines', may not, so that no engine truncates or replaces it) is taken as it stands;
    // else it is opened by its path.
    const bool dated = !settings->logFile.isEmpty();
    if (dated) {
        const QByteArray path = settings->logFile.toLocal8Bit();
        struct stat handed {};
        struct stat named {};
        if (fstat(2, &handed) == 0 && lstat(path.constData(), &named) == 0 &&
            S_ISREG(named.st_mode) && handed.st_dev == named.st_dev &&
            handed.st_ino == named.st_ino) {
            dup2(2, 1);
        } else {
            const int log = open(path.constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (log < 0) {
                std::perror(qPrintable(settings->logFile));
                return 1;
            }
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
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
    // A stop writes the refusals not written yet; the engines running go on serving their
    // connections. A hang-up starts the door again in place, its port held throughout
    // (`DoorRestart`): the program at its path now, with the same arguments. The signals are
    // read on the event loop, once the door serves.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe2");
        return 1;
    }
    auto* signalled = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(signalled, &QSocketNotifier::activated, &application, [&] {
        // Held while the pipe is read and the door restarts: one that comes meanwhile waits, in
        // this door or across the replacement, rather than write to a pipe the replacement
        // closes.
        tess::DoorRestart::HoldSignals(true);
        bool stop = false;
        bool restart = false;
        char byte = 0;
        while (read(signalPipe[0], &byte, 1) == 1)
            (byte == SIGHUP ? restart : stop) = true;
        if (stop) {
            QCoreApplication::quit();
        } else if (restart) {
            door.Refusals().Flush();
            log(QStringLiteral("Porte de l'instance Firebird : redémarrage"));
            QString why;
            if (!tess::DoorRestart::Replace(application.arguments().constFirst(),
                                            application.arguments(), settings->port, why))
                log(QStringLiteral("Porte de l'instance Firebird : redémarrage impossible, %1")
                        .arg(why));
        }
        tess::DoorRestart::HoldSignals(false);
    });
    struct sigaction action {};
    action.sa_handler = Signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    tess::DoorRestart::HoldSignals(false);
    if (!door.Start(error)) {
        log(QStringLiteral("Porte de l'instance Firebird non ouverte : %1").arg(error));
        return 1;
    }
    if (!handed.isEmpty())
        log(QStringLiteral("Porte de l'instance Firebird : %1 sockets reçues (LISTEN_FDS)")
                .arg(QString::fromLatin1(handed)));
    const int status = QCoreApplication::exec();
    log(QStringLiteral("Porte de l'instance Firebird fermée"));
    return status;
}
