#pragma once

#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "tests/core/AlwaysOpenSites.h"
#include "tests/access/AccessTestHelpers.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/dispatch/TwoControllers.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/access/AccessContext.h"
#include "workstation/access/ListWindowBase.h"
#include "workstation/core/Session.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"

#include <QMainWindow>
#include <QMdiArea>
#include <memory>

namespace tess::test {

// The application database of the core tests as a part of another fixture: the rights of the
// operators live there.
class ApplicationDatabase : public ApplicationDatabaseTest {
public:
    void Start();
    void Stop() { TearDown(); }
    TdmApplication& Module() { return *app_; }
    using ApplicationDatabaseTest::Exec;

private:
    void TestBody() override {}
};

// The windows of the equipment and access rules on a real site database opened by the site
// module, a real application database for the rights, a home window with its MDI area, the
// operator session and the live update over the site's second connection.
class AccessFixture : public OpenSiteFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The session's operator. Operator 1 holds every right; any other operator is of the
    // rights type of his own (4) and holds `rights` on `key` only.
    void LogIn(qint32 id, qint32 sectorMask, const QString& key = QString(), qint32 rights = 0);

    // Makes the site's live update reach simulator `a` as controller 1: the CONNEXION row a new
    // site lacks, the controller and its identification row.
    void SwitchLiveUpdateOn();
    // Waits until the dispatch under way ended.
    bool WaitUntilFree();

    // A list of the given class, shown in the home window's MDI area.
    template <typename List> List* Open() {
        auto* list = new List(home_.get(), session_.get(), context_);
        list->SubWindow()->resize(320, 600);
        list->SubWindow()->show();
        Pump();
        return list;
    }
    void Pump();

    // The item of `list` showing row `id`, -1 when none.
    static int ItemOf(const ListWindowBase& list, qint32 id);

    QMdiArea* Area() { return area_; }
    TForm_Maj_Auto_Centrales& LiveUpdate() { return *live_; }

    ApplicationDatabase app_;
    RecordingMessageSink sink_;
    TwoControllers controllers_;
    AlwaysOpenSites sites_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<TForm_Maj_Auto_Centrales> live_;
    std::unique_ptr<QMainWindow> home_;
    QMdiArea* area_ = nullptr;
    AccessContext context_;
};

} // namespace tess::test
