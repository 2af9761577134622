/*
 * Builds the environment of the access tests: application database, site database, operator
 * session, live update and a main window with an MDI area. SetUp creates them in dependency order
 * and gathers pointers to them in context_; TearDown releases the windows first and the
 * application database last. The other methods prepare data or let the event loop run between a
 * test's steps.
 */
#include "tests/access/AccessFixture.h"

#include <QApplication>
#include <QTest>

namespace tess::test {

void ApplicationDatabase::Start() {
    SetUp();
    if (!::testing::Test::HasFatalFailure())
        Connect();
}

void AccessFixture::SetUp() {
    QApplication::setQuitOnLastWindowClosed(false);
    // First: the application fixture empties the data folder.
    app_.Start();
    // A failed ASSERT returns only from the function that holds it, so the failure has to be
    // checked after each nested set-up.
    ASSERT_FALSE(HasFatalFailure());
    OpenSiteFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(controllers_.ok);

    session_ = std::make_unique<Session>(app_.Module(), sites_);
    LogIn(1, -1);
    // The database is looked up through the lambda at each call, not captured once.
    live_ =
        std::make_unique<TForm_Maj_Auto_Centrales>(sink_, [this] { return Site().IBDatabase1(); });
    live_->Dispatcher().SetWatchdogInterval(3000);

    home_ = std::make_unique<QMainWindow>();
    area_ = new QMdiArea(home_.get());
    home_->setCentralWidget(area_);
    home_->resize(1200, 800);
    home_->show();

    context_.site = &Site();
    context_.application = &app_.Module();
    context_.messages = &sink_;
    context_.liveUpdate = [this] { return live_.get(); };
}

// The windows go while the session and live update that context_ refers to still exist. A busy
// update gets up to 10 seconds to finish before it is destroyed.
void AccessFixture::TearDown() {
    home_.reset();
    Pump();
    if (live_ && live_->Busy)
        WaitUntilFree();
    live_.reset();
    session_.reset();
    OpenSiteFixture::TearDown();
    app_.Stop();
}

// Changes the existing session's record in place. Operator 1 gets type 1 and no RIGHTS row, even
// when a key is given; another id gets type 4, and a row only with a non-empty key.
void AccessFixture::LogIn(qint32 id, qint32 sectorMask, const QString& key, qint32 rights) {
    FicheOperateur& record = session_->OperatorRecord();
    record.Id = id;
    record.Name = QStringLiteral("Opérateur %1").arg(id);
    record.Type = id == 1 ? 1 : 4;
    record.SectorMask = sectorMask;
    // The site module's lists follow the session's operator, as the workstation links them.
    SetOperator(id, sectorMask);
    if (id != 1 && !key.isEmpty())
        app_.Exec("insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (?,?,?)",
                  {id, key, rights});
}

void AccessFixture::SwitchLiveUpdateOn() {
    // Emptied first, so the rows inserted below are the only ones in these tables.
    for (const char* table : {"IDENTIFICATION", "CONNEXION", "CENTRALES"})
        Exec(QStringLiteral("DELETE FROM %1").arg(table));
    const TControllerIdentity identity = controllers_.Identity(controllers_.a, "Hall");
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (1, 'Hall')");
    Exec("INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_,"
         " ADRESSE_IP, PORT, ENCRYPT) VALUES (1, ?, ?, ?, ?, ?, ?, ?)",
         {identity.COD_DISTANT, identity.COD_UTIL, identity.REFERENCE, identity.VERSION_,
          identity.ADRESSE_IP, identity.PORT, identity.ENCRYPT});
    Exec("INSERT INTO CONNEXION (DEMARRAGE, CENT_TCP_IP) VALUES ('O', 'ONNNNNNNNN')");
}

bool AccessFixture::WaitUntilFree() {
    return QTest::qWaitFor([this] { return !live_->Busy; }, 10000);
}

void AccessFixture::Pump() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Gives the row's index in the list, not its id: the first match, or -1 when absent.
int AccessFixture::ItemOf(const ListWindowBase& list, qint32 id) {
    for (int i = 0; i < list.Rows().size(); ++i)
        if (list.Rows()[i].id == id)
            return i;
    return -1;
}

} // namespace tess::test
