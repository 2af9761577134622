// The operator session on the real site module and a real site database.
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QSqlQuery>

using namespace tess;

namespace {

// The fixture keeps the site module at hand as well as the session, so a test can drive the
// session and then ask site_ directly what is really open.
class SessionSiteDatabaseTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        site_ = std::make_unique<TdmSite>(
            [] {
                return SiteConnectionSettings{DataFolder(), QStringLiteral("SYSDBA"),
                                              QStringLiteral("masterkey"), 0};
            },
            SiteSchemaSettings::Defaults());
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
    }
    void TearDown() override {
        ApplicationDatabaseTest::TearDown(); // ends the session, which closes its site
        // opener_ was built on *site_, so it is dropped before the module it refers to.
        opener_.reset();
        site_.reset();
    }

    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
};

TEST_F(SessionSiteDatabaseTest, OpensJournalsAndClosesARealSite) {
    Connect();
    QString file;
    ASSERT_TRUE(site_->CreateSiteDatabase(file));
    ASSERT_EQ(site_->InsertSiteRecord("Entrepôt d'Arles", QDateTime::currentDateTime()), 1);
    // Closed here so that the opening checked below is the session's own, not one left over from
    // the creation.
    site_->CloseSite();
    AddSite("Entrepôt d'Arles", file);

    app_->SetCurrentSession(std::make_unique<Session>(*app_, *opener_));
    Session& session = *app_->CurrentSession();
    ASSERT_TRUE(app_->LoadOperator(1, session.OperatorRecord()));

    session.OpenSite("Entrepôt d'Arles", file);
    EXPECT_TRUE(site_->IsSiteOpen());
    {
        // The block ends the query before the next OpenSite closes the connection it runs on.
        QSqlQuery query(site_->ConnexionSite());
        ASSERT_TRUE(query.exec("select SITE from SITES") && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("Entrepôt d'Arles"));
    }

    // A file no database answers to: the open site is closed, nothing new is open.
    EXPECT_THROW(session.OpenSite("Fantôme", "S65535.FDB"), std::exception);
    EXPECT_EQ(session.GetSiteDefinition(), nullptr);
    EXPECT_FALSE(site_->IsSiteOpen());

    session.OpenSite("Entrepôt d'Arles", file);
    EXPECT_TRUE(site_->IsSiteOpen());
    app_->SetCurrentSession(nullptr);
    EXPECT_FALSE(site_->IsSiteOpen());
    // Two successful openings give two rows 77. The two rows 76 come from different paths: the
    // refused opening, which closes the site first, and the end of the session with its site still
    // open. The doubled quote is SQL escaping for the one in the name.
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=77 and SITE='Entrepôt d''Arles'"),
              2);
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=76 and SITE='Entrepôt d''Arles'"),
              2);
    EXPECT_EQ(Count("select count(*) from JOURNAL where SITE='Fantôme'"), 0);
}

} // namespace
