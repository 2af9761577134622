// The live event window on a real site database and a real application database: the trace of
// new events, the operator's choice, colours and sectors, the alarm, the pause, the double
// click, the settings message, the column chooser and the column states, a database outage and
// the site closing under a shown window. Ticks are run by hand; windows it opens are recorded.
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/events/FakeSoundPlayer.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "tests/support/SolidPhoto.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Session.h"
#include "workstation/events/TdlgAfficheEvenements.h"
#include "workstation/events/TfrmEvenements.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tess::test {
namespace {

// Drives a TfrmEvenements from outside: tests store events through the site file's own connection,
// run a poll with Tick, then read the grid, the message sink and the recorded calls. The fixture
// builds the application database, site, opener and session in that order, since each later object
// refers to earlier ones, and the window comes last through Open. Player, alarm pause and opened
// windows are replaced by recorders in the context, so sound and waiting are under the test's
// control. Settings are read when the window opens, so choices have to be stored before Open.
constexpr qint64 EverySector = 4294967295LL;
const QString SoundFile = QStringLiteral("/sons/alarme.wav");

class LiveEventWindowTest : public ApplicationDatabaseTest {
protected:
    struct Opened {
        QString name;
        int argument;
    };

    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        ASSERT_TRUE(siteFile_.Create(0)) << siteFile_.LastError().toStdString();
        // The site gets these settings through a function that reads this member when it is
        // called, so they must be filled in before OpenSite.
        settings_ = {siteFile_.Location(), TempSiteDatabase::User, TempSiteDatabase::Password, 0};
        site_ =
            std::make_unique<TdmSite>([this] { return settings_; }, SiteSchemaSettings::Defaults());
        ASSERT_EQ(site_->OpenSite(siteFile_.FileName()), 1);
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
        session_ = std::make_unique<Session>(*app_, *opener_);
        // Operator 1 chooses 110 (blue), 111 (system colour 8) and the user events 105, 501, 601.
        SetOperator(1);
        // Removes whatever choices operator 1 already has, so that the five below are the only
        // codes his window shows.
        Exec("delete from TJ_OPR_LIB where OPR_ID = 1", {});
        Choose(1, 110, 0x00FF0000);
        Choose(1, 111, qint32(0xFF000008u));
        Choose(1, 105, 0x000000FF);
        Choose(1, 501, 0);
        Choose(1, 601, 0);
    }
    // The window goes first because it holds plain pointers to the session, the site and the
    // application database, and its destruction still writes the column states to the operator's
    // row. The others follow in the reverse order of their creation, and the base class comes
    // last.
    void TearDown() override {
        window_.reset();
        session_.reset();
        opener_.reset();
        site_.reset();
        ApplicationDatabaseTest::TearDown();
    }

    // Overwrites the operator record inside the existing session, so a window that is already open
    // works with the new operator's rights from then on.
    void SetOperator(qint32 id) { ASSERT_TRUE(app_->LoadOperator(id, session_->OperatorRecord())); }
    void Choose(qint32 op, int code, qint32 colour, const QString& sound = QString()) {
        Exec("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON) "
             "values (?, ?, ?, ?)",
             {op, code, colour, sound});
    }

    // Stored by a connection of its own, as the centralisation service does.
    void AddEvent(int code, qint64 sectors = EverySector, int user = 0, int counter = 1) {
        // The code is stored in two columns, as code / 100 and code % 100: 105 becomes 1 and 5.
        // User 0 gets a null name; another number is put into the name, so a test can tell from
        // the label which user's event is shown.
        ASSERT_TRUE(siteFile_.Exec(
            "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
            "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
            "EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_LIB_MODUL, EVEN_SOCIETES, EVEN_CPT_CENT) "
            "VALUES (?, ?, 2, '7777', ?, 'Accès', ?, 'autorisé', ?, ?, 'Porte 5', ?, ?)",
            {QDateTime(QDate(2026, 12, 14), QTime(10, 21, 0)),
             QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)), code / 100, code % 100, user,
             user ? QStringLiteral("DUPONT Jean %1").arg(user) : QString(), sectors, counter}))
            << siteFile_.LastError().toStdString();
    }
    // `count` events of code 110, counters 1 … count, in one statement.
    void AddEvents(int count) {
        // The values 1 and 10 are code 110 split as in AddEvent, and sectors -1 has every bit set.
        // The count is written into the text of the block, while the counter column receives I,
        // which lets tests recognise each row by its "2.I" cell.
        ASSERT_TRUE(siteFile_.Exec(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                "INSERT INTO T_EVENEMENTS_EVEN (EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO, "
                "EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_UTIL, EVEN_SOCIETES, "
                "EVEN_CPT_CENT) VALUES (2, '7777', 1, 'Accès', 10, 'autorisé', 0, -1, :I); "
                "I = I + 1; END END")
                .arg(count)))
            << siteFile_.LastError().toStdString();
    }
    void AddUser(int number, qint64 sectors) {
        ASSERT_TRUE(siteFile_.Exec(
            "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (?, ?, ?)",
            {number, QStringLiteral("U%1").arg(number), sectors}))
            << siteFile_.LastError().toStdString();
    }
    void SetSound(const QString& path) {
        ASSERT_TRUE(siteFile_.Exec("UPDATE SITES SET EVENT_SOUND = ?", {path}))
            << siteFile_.LastError().toStdString();
        // An UPDATE on an empty SITES table succeeds without changing anything, so a row is
        // inserted only in that case.
        if (siteFile_.Scalar("SELECT COUNT(*) FROM SITES").toInt() == 0)
            ASSERT_TRUE(siteFile_.Exec("INSERT INTO SITES (SITE, DATE_CREATION, EVENT_SOUND) "
                                       "VALUES ('Siège', CURRENT_TIMESTAMP, ?)",
                                       {path}))
                << siteFile_.LastError().toStdString();
    }

    // The new window is built before the assignment destroys the one already in window_. A test
    // that opens a second window must therefore reset window_ first, or the column states of the
    // first are stored only after the second has read them.
    TfrmEvenements& Open(qint32 operatorId = 1) {
        LiveEventWindowContext context;
        context.application = app_.get();
        context.site = site_.get();
        context.messages = &sink_;
        // Records the request and returns null, so no real window appears and a test can check the
        // name and argument that were asked for.
        context.makeWindow = [this](const QString& name, QWidget*, Session* session,
                                    int argument) -> QWidget* {
            EXPECT_EQ(session, session_.get());
            opened_.push_back({name, argument});
            return nullptr;
        };
        // The window owns the player; player_ only borrows it, to inspect the plays and end them
        // by hand. It is null until a first alarm asks for a player.
        context.makePlayer = [this] {
            auto player = std::make_unique<FakeSoundPlayer>();
            player_ = player.get();
            ++playersMade_;
            return player;
        };
        // Keeps the continuation instead of waiting two seconds. The test runs it when it wants
        // the pause to be over.
        context.alarmPause = [this](int ms, std::function<void()> elapsed) {
            EXPECT_EQ(ms, 2000);
            pauses_.push_back(std::move(elapsed));
        };
        window_ = std::make_unique<TfrmEvenements>(&owner_, session_.get(), operatorId, context);
        return *window_;
    }
    // One poll, then what it posted (its failure report).
    void Tick() {
        window_->timerEvenementsTimer();
        QCoreApplication::processEvents();
    }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = window_->sgEvents->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    int Rows() const { return window_->sgEvents->rowCount(); }

    // Declared before window_, and so destroyed after it: the window is handed this widget as its
    // owner.
    QWidget owner_;
    TempSiteDatabase siteFile_;
    SiteConnectionSettings settings_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<TfrmEvenements> window_;
    std::vector<Opened> opened_;
    // Not owned, and dangling once the window that holds the player is gone.
    FakeSoundPlayer* player_ = nullptr;
    int playersMade_ = 0;
    std::vector<std::function<void()>> pauses_;
};

TEST_F(LiveEventWindowTest, TheFirstEventAfterAnEmptyTableIsShownInTheOperatorsColour) {
    TfrmEvenements& window = Open();
    // An empty table gives id 0, which lies below the first id stored, so the very first event is
    // not missed.
    EXPECT_EQ(window.LastEventId(), 0u);
    EXPECT_TRUE(window.timerEvenements->isActive());
    EXPECT_EQ(window.timerEvenements->interval(), 1000);
    Tick();
    EXPECT_EQ(Rows(), 0);

    AddEvent(110, EverySector, 0, 7);
    Tick();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 2), "Accès autorisé");
    EXPECT_EQ(Cell(0, 4), "Porte 5");
    EXPECT_EQ(Cell(0, 8), "2.7");
    // Colours are stored blue, green, red from the high byte down, so 0x00FF0000 is pure blue.
    // Column 9 is checked as well because the colour belongs to the whole row, up to its last
    // cell.
    EXPECT_EQ(window.sgEvents->item(0, 0)->foreground().color(), QColor(0, 0, 0xFF));
    EXPECT_EQ(window.sgEvents->item(0, 9)->foreground().color(), QColor(0, 0, 0xFF));
    // A system colour: the palette's window text.
    AddEvent(111);
    Tick();
    EXPECT_EQ(window.sgEvents->item(0, 0)->foreground().color(),
              window.palette().color(QPalette::WindowText));
    EXPECT_TRUE(window.timerEvenements->isActive());
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('\n').toStdString();
}

TEST_F(LiveEventWindowTest, EventsStoredBeforeTheOpeningAreNotShown) {
    AddEvent(110);
    AddEvent(110);
    TfrmEvenements& window = Open();
    // The window takes the newest id at opening as its starting point, so both stored events
    // already lie at or below it.
    EXPECT_GT(window.LastEventId(), 0u);
    Tick();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(LiveEventWindowTest, TwoHundredFiftyEventsComeOverThreePollsNewestOnTop) {
    Open();
    AddEvents(250);
    std::vector<int> rows;
    for (int poll = 0; poll < 4; ++poll) {
        Tick();
        rows.push_back(Rows());
        // A poll reads the oldest unread rows first, so the top row shows counter 100 after the
        // first poll and not 250. It then goes to 200, 250 and, on the poll that finds nothing,
        // stays at 250.
        EXPECT_EQ(Cell(0, 8), QStringLiteral("2.%1").arg(std::min(250, 100 * (poll + 1))));
    }
    EXPECT_EQ(rows, (std::vector<int>{100, 200, 250, 250}));
    EXPECT_EQ(Cell(249, 8), "2.1");
    // Inserting rows above must not carry the current row down with the old events: an older
    // selected row pauses the trace, and the window would stop by itself.
    EXPECT_EQ(window_->sgEvents->currentRow(), 0);
    EXPECT_FALSE(window_->Pause().IsPaused());
}

TEST_F(LiveEventWindowTest, AnUnchosenCodeIsSkippedWhileTheLastIdPassesIt) {
    Open();
    AddEvent(110, EverySector, 0, 1);
    AddEvent(112, EverySector, 0, 2); // not chosen
    Tick();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 8), "2.1");
    // Read from the table itself, this is the id of the unchosen event. The window has to reach
    // it, or it would read that row again on each poll.
    const quint64 newest =
        siteFile_.Scalar("SELECT MAX(EVEN_ID) FROM T_EVENEMENTS_EVEN").toULongLong();
    EXPECT_EQ(window_->LastEventId(), newest);
    AddEvent(110, EverySector, 0, 3);
    Tick();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 8), "2.3");
}

TEST_F(LiveEventWindowTest, OperatorsOtherThanOneSeeTheirSectorsOnly) {
    AddOperator(2, "Gardien", 1);
    // SECTEURS is a bit mask: 2 is sector 2 alone. The first event has mask 1, and 1 & 2 is 0, so
    // it stays out; the other two share that bit.
    Exec("update T_OPERATEURS_OPR set SECTEURS = 2 where OPR_ID = 2", {});
    Choose(2, 110, 0);
    SetOperator(2);
    Open(2);
    AddEvent(110, 1, 0, 1);           // sector 1
    AddEvent(110, 2, 0, 2);           // sector 2
    AddEvent(110, EverySector, 0, 3); // every sector
    Tick();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 8), "2.3");
    EXPECT_EQ(Cell(1, 8), "2.2");
}

TEST_F(LiveEventWindowTest, AtMost999EventsTheOldestGoing) {
    Open();
    AddEvents(1000);
    // Ten polls of 100 read all 1000 events. With 999 rows kept, counter 1 drops out and the last
    // row is 2; event 1001 then pushes out 2 and leaves 3 at the bottom.
    for (int poll = 0; poll < 10; ++poll)
        Tick();
    EXPECT_EQ(Rows(), 999);
    EXPECT_EQ(Cell(0, 8), "2.1000");
    EXPECT_EQ(Cell(998, 8), "2.2");
    AddEvent(110, EverySector, 0, 1001);
    Tick();
    EXPECT_EQ(Rows(), 999);
    EXPECT_EQ(Cell(0, 8), "2.1001");
    EXPECT_EQ(Cell(998, 8), "2.3");
}

TEST_F(LiveEventWindowTest, TwoAlarmsInOnePollSoundOnceAndTheStopLetsTheNextAlarmSoundAgain) {
    // Has to happen before Open, because an open window keeps the choices it has read until a
    // settings message for its operator arrives.
    Exec("update TJ_OPR_LIB set OPR_LIB_SON = 'O' where OPR_ID = 1 and LIB_EV_ID = 111", {});
    SetSound(SoundFile);
    TfrmEvenements& window = Open();
    // The player is made for the first alarm and not at opening.
    EXPECT_EQ(playersMade_, 0);
    AddEvent(111);
    AddEvent(111);
    Tick();
    EXPECT_EQ(Rows(), 2);
    // An assertion and not an expectation, since player_ is dereferenced from here on and stays
    // null if no player was made.
    ASSERT_EQ(playersMade_, 1);
    EXPECT_EQ(player_->plays, std::vector<QString>{SoundFile});
    EXPECT_TRUE(window.IsAlarmSounding());
    EXPECT_TRUE(window.acknowledgmentButton->isVisibleTo(&window));

    // Another alarm while it sounds changes nothing; the loop goes on after the pause.
    AddEvent(111);
    Tick();
    EXPECT_EQ(player_->plays.size(), 1u);
    // The end of a play asks for a pause, and only the end of that pause starts the next play: one
    // play, End, one pause recorded, its continuation run, two plays.
    player_->End();
    ASSERT_EQ(pauses_.size(), 1u);
    // The continuation stays in the list after it has run, so the size remains 1 and the later
    // check can tell that no further pause was requested.
    pauses_.front()();
    EXPECT_EQ(player_->plays.size(), 2u);

    // "Arrêt alarme": the play in progress ends, no other starts; the rows stay.
    QTest::mouseClick(window.acknowledgmentButton, Qt::LeftButton);
    EXPECT_FALSE(window.acknowledgmentButton->isVisibleTo(&window));
    EXPECT_FALSE(window.IsAlarmSounding());
    // The play's end still arrives after the stop. It must not ask for another pause, or the loop
    // would start again.
    player_->End();
    EXPECT_EQ(pauses_.size(), 1u);
    EXPECT_EQ(player_->plays.size(), 2u);
    EXPECT_EQ(Rows(), 3);

    // The next alarm event sounds again.
    AddEvent(111);
    Tick();
    // The count goes on from 2 on the same player, which shows that the window reuses its player
    // after a stop.
    EXPECT_EQ(player_->plays.size(), 3u);
    EXPECT_TRUE(window.IsAlarmSounding());
    EXPECT_TRUE(window.acknowledgmentButton->isVisibleTo(&window));
}

TEST_F(LiveEventWindowTest, WithoutASoundFileAnAlarmEventGivesNoSoundAndNoButton) {
    Exec("update TJ_OPR_LIB set OPR_LIB_SON = 'O' where OPR_ID = 1 and LIB_EV_ID = 111", {});
    // The code still asks for a sound, but the site names no file. The event is shown as usual and
    // not even a player is made.
    SetSound(QString());
    TfrmEvenements& window = Open();
    AddEvent(111);
    Tick();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(playersMade_, 0);
    EXPECT_FALSE(window.IsAlarmSounding());
    EXPECT_FALSE(window.acknowledgmentButton->isVisibleTo(&window));
}

TEST_F(LiveEventWindowTest, APauseCountsDownAndResumesAfterThirtyTicksAScrollRestartsIt) {
    TfrmEvenements& window = Open();
    // Taken before any pause, because the countdown is appended to this text and has to be gone
    // again once the trace resumes.
    const QString designed = window.ActionReprendTrace->text();
    EXPECT_FALSE(window.ActionReprendTrace->isVisible());
    // A low, shown window with 60 rows gives the scroll bar a real range; without one, the scroll
    // to 5 below could not happen.
    window.resize(600, 200);
    window.show();
    AddEvents(60);
    Tick();
    ASSERT_EQ(Rows(), 60);

    window.ActionArretTrace->trigger();
    EXPECT_FALSE(window.timerEvenements->isActive());
    EXPECT_TRUE(window.timerDefilement->isActive());
    EXPECT_TRUE(window.ActionReprendTrace->isVisible());
    EXPECT_FALSE(window.ActionArretTrace->isVisible());
    EXPECT_EQ(window.ActionReprendTrace->text(), designed + " (30)");
    // Twenty seconds are played by calling the slot directly: 30 - 20 leaves 10.
    for (int tick = 0; tick < 20; ++tick)
        window.timerDefilementTimer();
    EXPECT_EQ(window.ActionReprendTrace->text(), designed + " (10)");

    // A scroll away from the newest row restarts the count.
    QScrollBar* scroll = window.sgEvents->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 5);
    scroll->setValue(5);
    EXPECT_EQ(window.ActionReprendTrace->text(), designed + " (30)");
    QStringList counts;
    // From 30, the first tick shows 29 and the twenty-ninth shows 1, with the pause still on. Only
    // the thirtieth resumes, so 0 is not displayed.
    for (int tick = 0; tick < 29; ++tick) {
        window.timerDefilementTimer();
        // Takes the text after the bracket, "29)", and cuts its last character, leaving "29".
        counts << window.ActionReprendTrace->text().section('(', 1).chopped(1);
    }
    EXPECT_EQ(counts.first(), "29");
    EXPECT_EQ(counts.last(), "1");
    EXPECT_TRUE(window.timerDefilement->isActive());
    window.timerDefilementTimer();
    EXPECT_FALSE(window.timerDefilement->isActive());
    EXPECT_TRUE(window.timerEvenements->isActive());
    EXPECT_TRUE(window.ActionArretTrace->isVisible());
    EXPECT_EQ(window.ActionReprendTrace->text(), designed);

    // Selecting an older row pauses; back at the newest row the trace runs.
    window.sgEvents->selectRow(3);
    EXPECT_TRUE(window.Pause().IsPaused());
    EXPECT_FALSE(window.timerEvenements->isActive());
    // Both the selection and the scroll position are brought back to the newest row before the
    // trace is expected to run.
    window.sgEvents->selectRow(0);
    scroll->setValue(0);
    EXPECT_FALSE(window.Pause().IsPaused());
    EXPECT_TRUE(window.timerEvenements->isActive());
}

TEST_F(LiveEventWindowTest, ADoubleClickOpensTheUserEditorOnlyForAUserTheOperatorMayEdit) {
    AddOperator(2, "Gardien", 1);
    Exec("update T_OPERATEURS_OPR set SECTEURS = 2 where OPR_ID = 2", {});
    for (int code : {105, 501, 601, 110})
        Choose(2, code, 0);
    // User 12 belongs to sector 2, the operator's own, and user 13 to sector 1. The events carry
    // every sector, so operator 2 sees them all and only the users' sectors decide what he may
    // open.
    AddUser(12, 2);
    AddUser(13, 1);
    SetOperator(2);
    TfrmEvenements& window = Open(2);
    AddEvent(501, EverySector, 12); // class 5: no user to open
    AddEvent(601, EverySector, 12); // class 6
    AddEvent(110);                  // no user
    AddEvent(105, EverySector, 13); // outside the operator's sectors
    AddEvent(105, EverySector, 12);
    Tick();
    // Newest first, the rows are: 0 for user 12, 1 for user 13, 2 for code 110, 3 for 601 and 4
    // for 501.
    ASSERT_EQ(Rows(), 5);
    EXPECT_EQ(window.labLibelle->text(), "DUPONT Jean 12");

    // Rows without a user to open are ignored silently, with neither an editor nor a message.
    for (int row : {2, 3, 4})
        window.sgEventsDblClickCell(row);
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(sink_.Messages().empty());

    window.sgEventsDblClickCell(1);
    EXPECT_TRUE(opened_.empty());
    // A refused user is different from a row without one: the operator is told, by an information
    // box and not an error.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(77)});
    EXPECT_EQ(sink_.Messages().at(0).kind, MessageKind::Information);

    window.sgEventsDblClickCell(0);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].name, "TfrmUtilisateurEdition");
    EXPECT_EQ(opened_[0].argument, 12);

    // Operator 1 opens every user.
    SetOperator(1);
    // The window was opened for operator 2 and is still the same one. The right to edit follows
    // the operator now in the session, so user 13, refused above, opens.
    window.sgEventsDblClickCell(1);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1].argument, 13);
}

// Registered on the home window's factory, the window opens the user editor by the factory's
// name, whichever library registers it there.
TEST_F(LiveEventWindowTest, TheRegisteredWindowOpensTheUserEditorThroughTheFactory) {
    HomeWindowFactory factory;
    // makeWindow is left empty here, so the window must find the editor through the factory it was
    // registered on.
    LiveEventWindowContext context;
    context.application = app_.get();
    context.site = site_.get();
    context.messages = &sink_;
    TfrmEvenements::Register(factory, context);
    std::vector<int> edited;
    QPointer<QWidget> editor;
    factory.Register("TfrmUtilisateurEdition", [&](QWidget* owner, Session* session, int user) {
        EXPECT_NE(owner, nullptr);
        EXPECT_EQ(session, session_.get());
        edited.push_back(user);
        editor = new QWidget(owner);
        return editor.data();
    });
    // The last argument is the operator's number. This window is held by the test and not by
    // window_, so it is destroyed at the end of the test, before TearDown closes the databases.
    std::unique_ptr<QWidget> made(factory.Create("TfrmEvenements", &owner_, session_.get(), 1));
    auto* window = qobject_cast<TfrmEvenements*>(made.get());
    ASSERT_NE(window, nullptr);
    AddEvent(105, EverySector, 12);
    window->timerEvenementsTimer();
    ASSERT_EQ(window->sgEvents->rowCount(), 1);
    window->sgEventsDblClickCell(0);
    // The test stores no user 12, and the editor is still asked for: operator 1 is not held to the
    // sectors of a user record.
    EXPECT_EQ(edited, std::vector<int>{12});
    // The QPointer becomes null when the widget is deleted, so this checks that the editor is
    // already gone when the double click returns, although its owner is still alive.
    EXPECT_TRUE(editor.isNull()) << "freed once shown";
}

TEST_F(LiveEventWindowTest, TheCentralisationWindowOpensWithCommandZero) {
    TfrmEvenements& window = Open();
    window.ActionConnexion->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].name, "TForm_Cde_Centralisation");
    EXPECT_EQ(opened_[0].argument, 0);
}

TEST_F(LiveEventWindowTest, TheNewestUserEventShowsItsPhotoOrTheDefaultPicture) {
    // The unusual size of 24 by 32 is what identifies this photo on the window later.
    const QByteArray jpeg = SolidPhoto(24, 32, Qt::darkRed);
    ASSERT_FALSE(jpeg.isEmpty());
    AddUser(12, EverySector);
    AddUser(14, EverySector);
    ASSERT_TRUE(siteFile_.Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_PHOTO) "
                               "VALUES (12, ?)",
                               {jpeg}));
    // User 14 has an information row but no photo, which leads to the default picture. User 15,
    // used further down, has no such row at all, a separate case.
    ASSERT_TRUE(siteFile_.Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID) VALUES (14)"));
    TfrmEvenements& window = Open();

    AddEvent(105, EverySector, 14);
    AddEvent(105, EverySector, 12); // the last user event of the poll
    Tick();
    EXPECT_EQ(window.labLibelle->text(), "DUPONT Jean 12");
    EXPECT_EQ(window.imgUtilisateur->pixmap().size(), QSize(24, 32));

    AddEvent(105, EverySector, 14);
    Tick();
    EXPECT_EQ(window.labLibelle->text(), "DUPONT Jean 14");
    EXPECT_EQ(window.imgUtilisateur->pixmap().toImage(), window.Image1->pixmap().toImage());

    // A user without information row keeps the photo shown.
    AddEvent(105, EverySector, 15);
    Tick();
    EXPECT_EQ(window.labLibelle->text(), "DUPONT Jean 15");
    EXPECT_EQ(window.imgUtilisateur->pixmap().toImage(), window.Image1->pixmap().toImage());
}

TEST_F(LiveEventWindowTest, TheSettingsMessageOfAnotherOperatorIsIgnored) {
    TfrmEvenements& window = Open();
    AddEvent(110);
    Tick();
    // Both changes reach the database only; the open window goes on with the choices it has in
    // memory.
    Exec("update TJ_OPR_LIB set OPR_LIB_COULEUR = ? where OPR_ID = 1 and LIB_EV_ID = 110",
         {0x0000FF00});
    Exec("delete from TJ_OPR_LIB where OPR_ID = 1 and LIB_EV_ID = 111", {});

    PostWindowMessage(&window, WM_EVENT_SETTINGS_CHANGED, 2);
    QCoreApplication::processEvents();
    AddEvent(110);
    AddEvent(111);
    Tick();
    // The message named operator 2, so nothing was read again: code 111, already deleted from the
    // table, still gives a row, and 110 is still blue.
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(window.sgEvents->item(0, 0)->foreground().color(),
              window.palette().color(QPalette::WindowText));
    EXPECT_EQ(window.sgEvents->item(1, 0)->foreground().color(), QColor(0, 0, 0xFF));

    PostWindowMessage(&window, WM_EVENT_SETTINGS_CHANGED, 1);
    QCoreApplication::processEvents();
    AddEvent(110);
    AddEvent(111); // no longer chosen
    Tick();
    // Only the 110 was added this time. Its colour 0x0000FF00 has the middle byte set, which is
    // green.
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(window.sgEvents->item(0, 0)->foreground().color(), QColor(0, 0xFF, 0));
    // Rows already shown keep their colours.
    EXPECT_EQ(window.sgEvents->item(2, 0)->foreground().color(), QColor(0, 0, 0xFF));
}

TEST_F(LiveEventWindowTest, WithoutSettingsNothingIsShownAfterTheErrorBox) {
    // The settings cannot be read: the application connection is gone.
    app_->cnxApplication().close();
    TfrmEvenements& window = Open();
    EXPECT_FALSE(window.HasEventSettings());
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages().at(0).kind, MessageKind::Error);
    // Empties the sink of the box shown at opening, so the last check speaks of the polls alone.
    sink_.Clear();
    AddEvent(110);
    Tick();
    EXPECT_EQ(Rows(), 0);
    // Polls use the site connection, which still works, so the last id moves on even though no
    // code counts as chosen.
    EXPECT_GT(window.LastEventId(), 0u);
    EXPECT_TRUE(window.timerEvenements->isActive());
    EXPECT_TRUE(sink_.Messages().empty());
}

// Runs the column chooser; `act` works the dialog once it is shown.
void RunChooser(TfrmEvenements& window, const std::function<void(TdlgAfficheEvenements&)>& act) {
    bool seen = false;
    // The dialog is modal, so ActionAffichageExecute does not return while it is open. The timer
    // is set beforehand and fires inside the dialog's event loop. `act` has to close the dialog,
    // or the call below would wait forever.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TdlgAfficheEvenements*>(QApplication::activeModalWidget());
        if (dialog) {
            seen = true;
            act(*dialog);
        }
    });
    // `seen` proves that the dialog really appeared; without it, a chooser that never opened would
    // skip the checks inside `act` unnoticed.
    window.ActionAffichageExecute();
    EXPECT_TRUE(seen);
}

TEST_F(LiveEventWindowTest, ThreeColumnsCannotBeHiddenNotEvenThroughTheMasterBox) {
    TfrmEvenements& window = Open();
    RunChooser(window, [](TdlgAfficheEvenements& dialog) {
        for (int k = 1; k <= 9; ++k)
            EXPECT_TRUE(dialog.CheckBox(k)->isChecked()) << k;
        // Sets the master box first, so that the click is certain to turn it off whatever its
        // state was.
        dialog.chkInformations->setChecked(true);
        QTest::mouseClick(dialog.chkInformations, Qt::LeftButton); // master off
        QTest::mouseClick(dialog.CheckBox(3), Qt::LeftButton);
        // Boxes 2 to 4 withstand both the master box and, for box 3, a direct click.
        for (int k = 1; k <= 9; ++k)
            EXPECT_EQ(dialog.CheckBox(k)->isChecked(), k >= 2 && k <= 4) << k;
        QTest::mouseClick(dialog.CheckBox(5), Qt::LeftButton); // "Point accès" back
        dialog.btnValider->click();
    });
    std::vector<int> hidden;
    for (int column = 0; column < 10; ++column)
        if (window.sgEvents->isColumnHidden(column))
            hidden.push_back(column);
    // Box k stands for column k - 1, so boxes 1 and 6 to 9 hide columns 0 and 5 to 8. Column 9 has
    // no box here and stays visible.
    EXPECT_EQ(hidden, (std::vector<int>{0, 5, 6, 7, 8}));

    // "Annuler" changes nothing.
    RunChooser(window, [](TdlgAfficheEvenements& dialog) {
        // A newly opened chooser starts from the grid's present state, with the choice made a
        // moment ago.
        EXPECT_FALSE(dialog.CheckBox(1)->isChecked());
        EXPECT_TRUE(dialog.CheckBox(5)->isChecked());
        QTest::mouseClick(dialog.chkInformations, Qt::LeftButton); // master on
        dialog.btnAnnuler->click();
    });
    EXPECT_TRUE(window.sgEvents->isColumnHidden(0));
    EXPECT_FALSE(window.sgEvents->isColumnHidden(4));
}

TEST_F(LiveEventWindowTest, TheColumnStatesGoToTheOperatorsRowAndComeBack) {
    QString saved;
    {
        TfrmEvenements& window = Open();
        QHeaderView* header = window.sgEvents->horizontalHeader();
        // moveSection works with positions, not column numbers, so column 3 is first converted to
        // the place where it stands.
        header->moveSection(header->visualIndex(3), 0); // "Utilisateur" first
        header->resizeSection(2, 321);
        // Set before the column is hidden, because QHeaderView reports 0 as the size of a hidden
        // section. The window has to remember the 77 itself.
        header->resizeSection(6, 77);
        RunChooser(window, [](TdlgAfficheEvenements& dialog) {
            dialog.CheckBox(7)->setChecked(false); // column 6, "Centrale"
            dialog.btnValider->click();
        });
        saved = window.ColumnStates();
        // Destroying the window is what stores the states. The inner block ends here because its
        // `window` reference is no longer valid.
        window_.reset();
    }
    QString stored;
    ASSERT_TRUE(app_->GetOperatorEvents(1, stored));
    EXPECT_EQ(stored, saved);
    const QStringList parts = stored.split('#');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "10");
    EXPECT_EQ(parts[1].split(',').value(2), "321");
    EXPECT_EQ(parts[1].split(',').value(6), "77"); // the width it had before it was hidden
    // Each place holds the column shown there: 3 moved to the front pushes 0, 1 and 2 one place
    // on. Widths and visibility are listed by column number instead, so the 0 in the last part is
    // column 6 itself.
    EXPECT_EQ(parts[2], "3,0,1,2,4,5,6,7,8,9");
    EXPECT_EQ(parts[3], "1,1,1,1,1,1,0,1,1,1");

    TfrmEvenements& window = Open();
    // Saving again gives the same text, so the hidden column's width survives the round trip too.
    EXPECT_EQ(window.ColumnStates(), saved);
    EXPECT_EQ(window.sgEvents->horizontalHeader()->logicalIndex(0), 3);
    EXPECT_TRUE(window.sgEvents->isColumnHidden(6));
    EXPECT_EQ(window.sgEvents->columnWidth(2), 321);
}

TEST_F(LiveEventWindowTest, PollsResumeByThemselvesAfterADatabaseOutage) {
    TfrmEvenements& window = Open();
    AddEvent(110, EverySector, 0, 1);
    // Closes the window's connection only. AddEvent writes through siteFile_, so the event above
    // is stored all the same.
    site_->ConnexionSite().close();
    Tick();
    Tick();
    // Two polls fail in a row and the first alone reports; otherwise an outage would bring a box
    // every second.
    ASSERT_EQ(sink_.Messages().size(), 1u) << "reported once";
    EXPECT_EQ(sink_.Messages().at(0).kind, MessageKind::Error);
    EXPECT_TRUE(sink_.Texts().at(0).startsWith(MessageTable::Infos(7)));
    EXPECT_TRUE(window.timerEvenements->isActive());
    EXPECT_EQ(Rows(), 0);

    ASSERT_TRUE(site_->ConnexionSite().open());
    Tick();
    // The failed polls left the last id where it was, so the event stored before the outage is
    // still found.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 8), "2.1");
    // A later outage is reported again.
    site_->ConnexionSite().close();
    Tick();
    // The successful poll in between makes the next failure count as a new outage.
    EXPECT_EQ(sink_.Messages().size(), 2u);
}

TEST_F(LiveEventWindowTest, TheSiteClosesUnderAShownWindowThatIsThenFreed) {
    TfrmEvenements& window = Open();
    window.show();
    AddEvents(30);
    Tick();
    ASSERT_EQ(Rows(), 30);
    // As the home window does: the site closes, then the window is deleted at once.
    EXPECT_EQ(site_->CloseSite(), 1);
    // The window is destroyed while its site is closed, so its destructor must manage without the
    // site database. Events are processed afterwards so that a report it may have posted would
    // show up in the sink.
    window_.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('\n').toStdString();
    QString stored;
    // Column states live in the application database, so they are still saved after the site has
    // closed.
    EXPECT_TRUE(app_->GetOperatorEvents(1, stored));
    EXPECT_TRUE(stored.startsWith("10#"));
    // The site opens again for the next window.
    EXPECT_EQ(site_->OpenSite(siteFile_.FileName()), 1);
}

} // namespace
} // namespace tess::test
