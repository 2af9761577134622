/*
 * Runs the workstation against a real Firebird server shared by the tests. Set-up writes the
 * machine's database settings with the server's prefix, then builds the site objects on one site
 * module. Showing the home window hands those objects to it and builds the archives on top.
 * Whatever refers to another object is destroyed before it, which fixes the order in the
 * tear-down.
 */
#include "tests/server/ServerWorkstationTest.h"

#include "common/DatabaseMachineSettings.h"
#include "common/platform/DataFolder.h"
#include "common/platform/Registry.h"
#include "workstation/core/Session.h"
#include "workstation/events/TForm_Cde_Centralisation.h"
#include "workstation/sitedb/ApplicationSiteSettings.h"

#include <QApplication>

namespace tess::test {

void ServerWorkstationTest::SetUp() {
    server_ = &FirebirdServerProcess::Shared();
    ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
    ApplicationDatabaseTest::SetUp();
    password_ = server_->Password();
    UseServer(password_);
    // Closing a test's last window would otherwise make Qt quit the application that later tests
    // still use.
    QApplication::setQuitOnLastWindowClosed(false);
    site_ = std::make_unique<TdmSite>([this] { return ApplicationSiteSettings(*app_); },
                                      SiteSchemaSettings::Defaults());
    opener_ = std::make_unique<TdmSiteOpener>(*site_);
    actions_ = std::make_unique<TdmSiteDatabaseActions>(
        *site_, [this] { return ApplicationSiteSettings(*app_); });
    // No notification program and no service: the site hand-over only talks to the stand-in.
    processes_.serviceInstalled = [] { return false; };
    processes_.endNotificationProgram = [] {};
    processes_.startNotificationProgram = [] {};
}

// The archives refer to the home window, and the window was given the opener and the actions,
// which were both built on the site module; hence this order.
void ServerWorkstationTest::TearDown() {
    archives_.reset();
    home_.reset();
    ApplicationDatabaseTest::TearDown();
    actions_.reset();
    opener_.reset();
    site_.reset();
    Registry::DeleteKey(Registry::Root::Machine, SiteArchives::ToolsRegistryKey);
}

// Leaves password_ as it is, so a test can write a wrong password here and still have the right
// one at hand.
void ServerWorkstationTest::UseServer(const QString& password) {
    ASSERT_TRUE(DatabaseMachineSettings::Write(server_->Prefix(), user_, password));
}

// The user must exist before the file is handed over to it, and the settings change last. Process
// 1234 gets the password "Suite-1234".
void ServerWorkstationTest::UseSuiteUser() {
    user_ = QStringLiteral("TESSALINE");
    password_ = QStringLiteral("Suite-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(server_->AddSuiteUser(user_, password_)) << server_->Error().toStdString();
    ASSERT_TRUE(server_->HandOver(DataFolder() + QStringLiteral("Tessaline.fdb"), user_, password_))
        << server_->Error().toStdString();
    UseServer(password_);
}

// Plain joining: prefix "host/3050:", folder "/data/" and "S1.FDB" give "host/3050:/data/S1.FDB",
// so the folder must end with its separator.
QString ServerWorkstationTest::ThroughServer(const QString& file) const {
    return server_->Prefix() + DataFolder() + file;
}

QString ServerWorkstationTest::MakeSite(const QString& name) {
    if (!app_->IsConnected())
        Connect();
    return MakeSampleSite(*app_, *site_, name, creation_);
}

// With null messages the fixture's own sink_ is used. Before a second call, reset archives_ and
// then home_, since the archives refer to the old window.
void ServerWorkstationTest::Show(MessageSink* messages) {
    home_ = std::make_unique<ServerHome>(*app_, *opener_, messages ? *messages : sink_);
    home_->SetSiteDialogs(dialogs_);
    home_->SetSiteDatabaseActions(actions_.get());
    home_->SetWorkspaceProcesses(processes_);
    const quint16 commandPort = standIn_.Port();
    home_->WindowFactory().Register(
        "TForm_Cde_Centralisation",
        [this, commandPort](QWidget* owner, Session*, int command) -> QWidget* {
            auto* window = new TForm_Cde_Centralisation(
                owner, char(command), sink_, [this] { return site_->IBDatabase1(); }, processes_,
                commandPort);
            window->Client().SetTickInterval(20);
            return window;
        });
    home_->WindowFactory().Register(
        "TFormCentralisation", [](QWidget* owner, Session*, int) { return new QWidget(owner); });
    home_->show();
    QApplication::processEvents();
    QApplication::processEvents();
    archives_ =
        std::make_unique<SiteArchives>(*app_, *site_, home_->LifeCycle(),
                                       static_cast<SiteLifeCycleHost&>(*home_), dialogs_, sink_);
    home_->SetSiteArchives(archives_.get());
}

} // namespace tess::test
