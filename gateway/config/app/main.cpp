// QuorvaneConfig: the gateway's configuration window (gateway/config/TForm_QuorvaneTessaline).
// SIGTERM, SIGINT and SIGHUP end it as its close box does.
#include "common/LanguageSettings.h"
#include "common/ProgramLanguage.h"
#include "common/QtMessageSink.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/ProcessLauncher.h"
#include "common/platform/TerminationSignals.h"
#include "gateway/config/TForm_QuorvaneTessaline.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The configuration program speaks the language of the gateway it configures.
    tess::ProgramLanguage::SetUp(tess::LanguageSettings::CompanionProgramPaths().last());
    tess::TerminationSignals termination;
    QObject::connect(&termination, &tess::TerminationSignals::Requested, &app,
                     [] { QCoreApplication::exit(0); });
    try {
        tess::ProcessLauncher launcher;
        tess::QtMessageSink messages(nullptr, QStringLiteral("Configuration Quorvane Tessaline"));
        tess::TForm_QuorvaneTessaline form(messages, launcher);
        form.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("QuorvaneConfig"),
                              tess::ExceptionChain(e).join(QLatin1Char('\n')));
        return 1;
    }
}
