#pragma once

// The workstation's modules on the test's own Firebird server: a real Tessaline.fdb in the data
// folder, the machine settings naming the server ("127.0.0.1/<port>:", SYSDBA and the server's
// password, enciphered), the site module reading them as the workstation does, and on demand
// the home window with the site archives.

#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/events/SampleSite.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/support/FirebirdServerProcess.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/core/WorkspaceProcesses.h"
#include "workstation/events/SiteArchives.h"
#include "workstation/events/TdmSiteDatabaseActions.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

namespace tess::test {

class ServerHome : public TfrmAccueil {
public:
    using TfrmAccueil::TfrmAccueil;

protected:
    void ShowTransientMessage(const QString&, const QString&) override {}
};

class ServerWorkstationTest : public ApplicationDatabaseTest {
protected:
    static constexpr const char* User = FirebirdServerProcess::User;

    void SetUp() override;
    void TearDown() override;

    FirebirdServerProcess& Server() { return *server_; }
    // Writes the machine settings naming the test's server and the programs' user, with this
    // clear password.
    void UseServer(const QString& password);
    // The installed set-up: the suite's own user (no administrator, allowed to create
    // databases) made on the server, Tessaline.fdb handed to the server as that user, its
    // owner, and the machine settings naming it instead of SYSDBA.
    void UseSuiteUser();
    // A file of the data folder named through the server.
    QString ThroughServer(const QString& file) const;
    // A new site through the server: database, its SITES row and the application's, with a
    // sector, a controller and an identifier; no site is left open.
    QString MakeSite(const QString& name);
    // Shows the home window (its first show connects Tessaline.fdb and opens operator 1's
    // session) with the site life cycle's database actions and the site archives; the home
    // window's boxes go to `messages`, the test's recording sink unless another is given.
    void Show(MessageSink* messages = nullptr);

    FirebirdServerProcess* server_ = nullptr;
    // The programs' user and its password: SYSDBA and the server's, unless `UseSuiteUser`.
    QString user_ = QString::fromLatin1(User);
    QString password_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<TdmSiteDatabaseActions> actions_;
    ImportWarningDialogs dialogs_;
    WorkspaceProcesses processes_;
    CommandPortStandIn standIn_;
    std::unique_ptr<ServerHome> home_;
    std::unique_ptr<SiteArchives> archives_;
    QDateTime creation_;
    QTemporaryDir archiveFolder_;
};

} // namespace tess::test
