// QuorvaneTessaline: the supervision gateway, without a window (gateway/server/QuorvaneProgram).
//   QuorvaneTessaline                runs the gateway, on the supervision port its socket unit
//                                    hands it (LISTEN_FDS), else on its own
//   QuorvaneTessaline --install      writes its unit and socket unit (enabled at boot, the
//                                    supervision port SupervPort of Tessaline.ini)
//   QuorvaneTessaline --uninstall    removes them
#include "common/ProgramLanguage.h"
#include "common/QtMessageSink.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/net/HandedSockets.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/OpenFileLimit.h"
#include "gateway/server/ConsoleMessageSink.h"
#include "gateway/server/GatewayInstaller.h"
#include "gateway/server/QuorvaneProgram.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int InstallStep(int argc, char** argv, bool install) {
    QCoreApplication app(argc, argv);
    tess::ProgramLanguage::SetUp();
    QString done;
    QString error;
    const tess::GatewayInstaller::Installation installation =
        tess::GatewayInstaller::ForThisProgram();
    const bool succeeded = install ? tess::GatewayInstaller::Install(installation, done, error)
                                   : tess::GatewayInstaller::Uninstall(installation, done, error);
    if (!succeeded) {
        std::fprintf(stderr, "QuorvaneTessaline: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(done));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The socket a socket unit handed, taken before anything else can start a program that
    // would inherit it.
    tess::HandedSockets::OfThisProcess();
    if (argc == 2 &&
        (std::strcmp(argv[1], "--install") == 0 || std::strcmp(argv[1], "--uninstall") == 0))
        return InstallStep(argc, argv, std::strcmp(argv[1], "--install") == 0);
    // A listening program: idle connections must not run it out of descriptors first.
    tess::RaiseOpenFileLimit();
    // Boxes need a desktop; without one the program runs all the same and its boxes go to
    // standard error.
    const bool desktop = tess::ConsoleMessageSink::DesktopAvailable();
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<tess::MessageSink> messages;
    if (desktop) {
        auto widgets = std::make_unique<QApplication>(argc, argv);
        // Only boxes are ever shown: closing one must not end the program.
        widgets->setQuitOnLastWindowClosed(false);
        app = std::move(widgets);
        messages = std::make_unique<tess::QtMessageSink>(
            nullptr, QString::fromLatin1(tess::QuorvaneProgram::Caption));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
        messages = std::make_unique<tess::ConsoleMessageSink>();
    }
    tess::ProgramLanguage::SetUp();
    // A refused lock folder, or a settings file that cannot be read, is told in the gateway's
    // own log.
    tess::IniFile::SetProblemLog(tess::DataFolder() +
                                 QString::fromLatin1(tess::TForm_Quorvane::LogFileName));
    tess::FirebirdEnvironment::Prepare(QString::fromLatin1(tess::TForm_Quorvane::LogFileName));
    tess::FirebirdEnvironment::SettleClientSignals();
    tess::QuorvaneProgram program(*messages);
    return program.Run();
}
