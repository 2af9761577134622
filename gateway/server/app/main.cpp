// QuorvaneTessaline: the supervision gateway, without a window (gateway/server/QuorvaneProgram).
#include "common/ProgramLanguage.h"
#include "common/QtMessageSink.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/OpenFileLimit.h"
#include "gateway/server/ConsoleMessageSink.h"
#include "gateway/server/QuorvaneProgram.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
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
