/*
 * Prepares a site database, a logged-in session and simulated controllers, so that command windows
 * can be driven without hardware. SetUp builds the session and a context whose functions read the
 * fixture's members at each call, so a test may change the clock or language offset at any time. A
 * test then adds its controllers, switches the link on, opens a window and waits for the
 * transmission to end. Waiting relies on a running count of end messages and on how many of them
 * have been consumed. The remaining helpers read the grid, the status text and the journal.
 */
#include "tests/commandwindows/CommandWindowFixture.h"

#include "common/firebird/QueryRows.h"
#include "tests/dispatch/SiteControllerRows.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>

namespace tess::test {

void CommandWindowFixture::SetUp() {
    QApplication::setQuitOnLastWindowClosed(false);
    app_.Start();
    // A failed ASSERT only leaves the function it stands in, so SetUp has to check after each
    // nested call and stop by itself.
    ASSERT_FALSE(HasFatalFailure());
    OpenSiteFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(controllers_.ok);
    // Emptied so that the tests see only the controllers, links and readers they add themselves.
    for (const char* table : {"IDENTIFICATION", "CONNEXION", "CENTRALES", "LECTEURS"})
        Exec(QStringLiteral("DELETE FROM %1").arg(table));

    session_ = std::make_unique<Session>(app_.Module(), sites_);
    LogIn(1, -1);
    context_.messages = &sink_;
    context_.database = [this] { return Site().IBDatabase1(); };
    context_.languageOffset = [this] { return languageOffset_; };
    context_.now = [this] { return now_; };
    // The rights as the workstation checks them, in the application database.
    context_.hasRight = [this](const Session* session, const QString& key, qint32 mask) {
        return session &&
               HasRight(app_.Module().cnxApplication(), session->OperatorRecord(), key, mask);
    };
}

void CommandWindowFixture::TearDown() {
    // The session was built on the application module and the sites, so it goes before either is
    // shut down.
    session_.reset();
    OpenSiteFixture::TearDown();
    app_.Stop();
}

// Operator 1 gets type 1 and never a RIGHTS row; the others get type 4 and one row when a key is
// given. Each such call inserts, so use a new id for other rights.
void CommandWindowFixture::LogIn(qint32 id, qint32 sectorMask, const QString& key, qint32 rights) {
    FicheOperateur& record = session_->OperatorRecord();
    record.Id = id;
    record.Name = QStringLiteral("Opérateur %1").arg(id);
    record.Type = id == 1 ? 1 : 4;
    record.SectorMask = sectorMask;
    SetOperator(id, sectorMask);
    if (id != 1 && !key.isEmpty())
        app_.Exec("insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (?,?,?)",
                  {id, key, rights});
}

void CommandWindowFixture::AddController(int number, const QString& label, int simulator) {
    ASSERT_TRUE(InsertCentralesRow(Db(), number, label)) << Db().LastError().toStdString();
    ASSERT_TRUE(InsertIdentificationRow(Db(), number, controllers_.Identity(simulator, label)))
        << Db().LastError().toStdString();
}

void CommandWindowFixture::LinkOn(const QString& letters) {
    ASSERT_TRUE(ReplaceConnexionRow(Db(), QStringLiteral("O"), letters))
        << Db().LastError().toStdString();
}

void CommandWindowFixture::AddReader(int numLect, const QString& label, const QString& valid,
                                     qint64 sectors) {
    // Each controller takes 64 reader numbers, in buses of 16: reader 5 goes to controller 1, bus
    // 1, and reader 100 to controller 2, bus 3.
    Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, VALIDE, SOCIETE)"
         " VALUES (?, ?, ?, ?, ?, ?)",
         {numLect, numLect / 64 + 1, (numLect % 64) / 16 + 1, label, valid, sectors});
}

// An end that came before the call counts at once. All ends seen so far are then consumed, even
// several together.
bool CommandWindowFixture::WaitForEnd() {
    const int expected = endsSeen_ + 1;
    const bool ended = QTest::qWaitFor([&] { return ends_.count >= expected; }, WaitMs);
    endsSeen_ = ends_.count;
    // The end message's handler runs right after the filter has seen it.
    QApplication::processEvents();
    return ended;
}

// Looks at everything the simulators have received since the start, so it only fits a test where
// no query has gone out yet.
bool CommandWindowFixture::NothingSent() {
    QTest::qWait(100);
    for (const SimulatedCommandAnswers& answers : controllers_.answers)
        if (!answers.Heads().isEmpty())
            return false;
    return ends_.count == endsSeen_;
}

QStringList CommandWindowFixture::JournalParameters(int action) {
    QStringList parameters;
    QSqlQuery query(app_.Module().cnxApplication());
    query.prepare("select ACTION_PARAMETERS from JOURNAL where ACTION_ID = ? order by DATETIME");
    query.addBindValue(action);
    if (query.exec())
        EXPECT_TRUE(QueryRows::Read(query, [&] { parameters << query.value(0).toString(); }))
            << QueryRows::Error(query).toStdString();
    return parameters;
}

int CommandWindowFixture::RowOf(const CommandWindowBase& window, int number) {
    for (int row = 0; row < window.Grid->rowCount(); ++row)
        if (Cell(window, row, 0) == QString::number(number))
            return row;
    return -1;
}

void CommandWindowFixture::Select(CommandWindowBase& window, int number) {
    const int row = RowOf(window, number);
    ASSERT_GE(row, 0) << number;
    window.Grid->setCurrentCell(row, 1);
}

QString CommandWindowFixture::Status(const CommandWindowBase& window) {
    return window.FrameExploitation->Edit_Attente_Trans->text();
}

QColor CommandWindowFixture::StatusColour(const CommandWindowBase& window) {
    return window.FrameExploitation->Edit_Attente_Trans->palette().color(QPalette::Text);
}

QString CommandWindowFixture::Cell(const CommandWindowBase& window, int row, int column) {
    const QTableWidgetItem* item = window.Grid->item(row, column);
    // A cell that was never given an item reads as empty text, like a blank one.
    return item ? item->text() : QString();
}

// Taking int lets callers pass computed values, such as a year modulo 100, which a list of char
// would refuse as narrowing.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

} // namespace tess::test
