// ServiceTessaline: the centralisation service, run in the foreground by systemd (Type=simple).
//   ServiceTessaline                 runs the service until SIGTERM or SIGINT, on the sockets
//                                    its socket unit hands it (LISTEN_FDS), else on its own
//   ServiceTessaline --install [--event-port <port>]
//                                    writes the unit and its socket unit (enabled at boot,
//                                    the controllers' port MONIT_PORT of the site, 10025 when
//                                    not given) and the service key
//   ServiceTessaline --uninstall     removes them
#include "centralisation/ServiceInstaller.h"
#include "centralisation/TService_Tessaline.h"
#include "common/ProgramLanguage.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/net/HandedSockets.h"
#include "common/platform/IniFile.h"
#include "common/platform/OpenFileLimit.h"
#include "common/platform/TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

int InstallStep(bool install, const QString& eventPort) {
    QString done;
    QString error;
    tess::ServiceInstaller::Installation installation = tess::ServiceInstaller::ForThisProgram();
    if (!eventPort.isEmpty()) {
        bool isNumber = false;
        const uint port = eventPort.toUInt(&isNumber);
        if (!isNumber || port == 0 || port > 65535) {
            std::fprintf(stderr, "ServiceTessaline: --event-port %s is no port\n",
                         qPrintable(eventPort));
            return 2;
        }
        installation.eventPort = static_cast<quint16>(port);
    }
    const bool succeeded = install ? tess::ServiceInstaller::Install(installation, done, error)
                                   : tess::ServiceInstaller::Uninstall(installation, done, error);
    if (!succeeded) {
        std::fprintf(stderr, "ServiceTessaline: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(done));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The sockets a socket unit handed, taken before anything else can start a program that
    // would inherit them.
    tess::HandedSockets::OfThisProcess();
    // A listening program: idle connections must not run it out of descriptors first.
    tess::RaiseOpenFileLimit();
    QCoreApplication app(argc, argv);
    tess::ProgramLanguage::SetUp();

    QCommandLineParser parser;
    const QCommandLineOption install(QStringLiteral("install"));
    const QCommandLineOption uninstall(QStringLiteral("uninstall"));
    // Test runs move the service off the machine's fixed port and language file.
    const QCommandLineOption commandPort(QStringLiteral("command-port"), QString(),
                                         QStringLiteral("port"));
    const QCommandLineOption commandAddress(QStringLiteral("command-address"), QString(),
                                            QStringLiteral("address"));
    const QCommandLineOption languageFile(QStringLiteral("language-file"), QString(),
                                          QStringLiteral("file"));
    const QCommandLineOption eventPort(QStringLiteral("event-port"), QString(),
                                       QStringLiteral("port"));
    parser.addOptions({install, uninstall, commandPort, commandAddress, languageFile, eventPort});
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "ServiceTessaline: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(install) || parser.isSet(uninstall))
        return InstallStep(parser.isSet(install), parser.value(eventPort));

    tess::ServiceParameters parameters = tess::ServiceParameters::Defaults();
    if (parser.isSet(commandPort))
        parameters.commandPort = static_cast<quint16>(parser.value(commandPort).toUInt());
    if (parser.isSet(commandAddress))
        parameters.commandAddress = QHostAddress(parser.value(commandAddress));
    if (parser.isSet(languageFile))
        parameters.languageFile = parser.value(languageFile);
    // The controllers' port is held from the start on (the unit's socket when it hands one),
    // before the databases tell `MONIT_PORT`: the port of a new site unless told.
    parameters.startEventPort = tess::ServiceInstaller::DefaultEventPort;
    if (parser.isSet(eventPort)) {
        bool isNumber = false;
        const uint port = parser.value(eventPort).toUInt(&isNumber);
        if (!isNumber || port == 0 || port > 65535) {
            std::fprintf(stderr, "ServiceTessaline: --event-port %s is no port\n",
                         qPrintable(parser.value(eventPort)));
            return 2;
        }
        parameters.startEventPort = static_cast<quint16>(port);
    }

    // A settings file that cannot be read is told in the service's log too.
    tess::IniFile::SetProblemLog(parameters.dataFolder + QStringLiteral("Tessaline.log"));
    // The Firebird client takes SIGINT and SIGTERM at its first attachment; it does so now, so
    // that the service's own handlers, installed next, stay in place. A lock folder refused now
    // is judged again before each attachment for as long as the client was never called (its
    // engine then keeps the folder it was given): the client's set-up waits for the folder, and
    // the service's handlers are put back right after it.
    tess::FirebirdEnvironment::Prepare();
    const bool folderRefused = !tess::FirebirdEnvironment::Refusal().isEmpty();
    if (!folderRefused)
        tess::FirebirdEnvironment::SettleClientSignals();
    tess::TerminationSignals termination;
    if (folderRefused)
        tess::FirebirdEnvironment::DeferClientSignals([&termination] { termination.Install(); });

    tess::TService_Tessaline service(parameters);
    // A port it cannot hold is never served by another: the service stops, naming the holder
    // (told in its log too).
    if (!service.CommandPort().IsListening()) {
        std::fprintf(stderr, "ServiceTessaline: command port %s:%u: %s, held by %s\n",
                     qPrintable(parameters.commandAddress.toString()), parameters.commandPort,
                     qPrintable(service.CommandPort().ErrorString()),
                     qPrintable(service.CommandPort().Holder()));
        return 1;
    }
    QObject::connect(&termination, &tess::TerminationSignals::Requested, &service,
                     [&service](int) { service.Terminate(); });
    service.ServiceStart();
    const int code = service.ServiceExecute();
    // The database thread still waits on a server that holds it: the stop ends now, logged,
    // without the destruction of what that thread still uses.
    if (!service.StoppedInTime()) {
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
