// The event history window offscreen on a real site database and the installed application
// database: the first search, the panel's rules and captions, saved and one-off filters, the
// purge, the three exports read back, the report and a refused statement.
#include "workstation/events/TfrmHistorique.h"

#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/events/HistoryFilterStore.h"
#include "workstation/events/HistoryFindBar.h"
#include "workstation/events/HistoryRows.h"
#include "workstation/events/HistoryTableModel.h"
#include "workstation/events/TAssistantFiltreHisto.h"
#include "workstation/reports/ReportLayout.h"
#include "workstation/reports/ReportPainter.h"

#include "tests/support/ColumnReadCut.h"
#include "tests/support/FullFolder.h"
#include "tests/support/WorkbookReader.h"
#include <QAction>
#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolTip>
#include <memory>

namespace tess::test {
namespace {

// Fixture that drives a real history window against a temporary Firebird site database and the
// application database, with questions and dialogs answered by the test. SetUp prepares both
// databases, the helpers write events and saved filters, and Open wires a window to Services and
// shows it, which runs its first search. Events must therefore be added before Open unless a test
// wants them to turn up in a later read. What the window says lands in sink_, and answers are
// scripted there before the click that asks. The services capture the fixture itself, so a window
// must not outlive its test.
class HistoryWindowTest : public ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        // The id is the sector's place in the masks: sector n is bit n-1, so sector 3 is the value
        // 4 that AddThreeEvents gives to C.
        ASSERT_TRUE(site_.Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (3, 'Hall B')"));
        // The table is emptied first so that Nord is the one site there, the name the report test
        // expects in its heading.
        ASSERT_TRUE(site_.Exec("DELETE FROM SITES"));
        ASSERT_TRUE(site_.Exec("INSERT INTO SITES (SITE, DATE_CREATION) VALUES ('Nord', "
                               "CURRENT_TIMESTAMP)"));
    }

    HistoryWindowServices Services() {
        HistoryWindowServices services;
        services.site = [this] { return site_.Connection(); };
        // The mask is read from the field at each call, so a test can change mask_ and open a
        // second window with other rights. The id asked for is kept to show that the window passes
        // its own operator.
        services.operatorSectors = [this](qint32 id) {
            askedSectorsOf_ = id;
            return mask_;
        };
        services.identifierNumber = [this](qint32 id) -> std::optional<QString> {
            const QVariant number =
                site_.Scalar("SELECT BDG_NUMERO FROM T_BADGES_BDG WHERE BDG_ID = ?", {id});
            // A badge id without a row gives nullopt rather than an empty number. The saved filter
            // on identifier 999 depends on that difference: it must match nothing instead of
            // matching events without a badge.
            return number.isValid() ? std::optional<QString>(number.toString()) : std::nullopt;
        };
        services.wizard.site = [this] { return site_.Connection(); };
        services.wizard.application = [this] { return app_->cnxApplication(); };
        services.wizard.sessionOperator = [] { return SiteOperator{1, -1}; };
        services.wizard.messages = &sink_;
        // Notes which window asked and hands back no dialog, so the connection action can be run
        // without anything opening.
        services.centralisationWindow = [this](QWidget* owner) -> QDialog* {
            centralisationOwner_ = owner;
            return nullptr;
        };
        services.messages = &sink_;
        return services;
    }

    // The window of operator `id`, shown (its first search done).
    std::unique_ptr<TfrmHistorique> Open(qint32 id = 1) {
        FicheOperateur record;
        record.Id = id;
        auto window = std::make_unique<TfrmHistorique>(nullptr, record, Services());
        // The wizard is replaced by a recorder: it notes whether the wizard came up for management
        // (true) or for a one-off filter (false), runs the test's hook as if the user had worked
        // in it, then answers as cancelled. Without it the test would sit in a modal dialog.
        window->ExecWizard = [this](TAssistantFiltreHisto& wizard) {
            wizardModes_ << wizard.IsManagement();
            if (onWizard_)
                onWizard_();
            return int(QDialog::Rejected);
        };
        window->show();
        return window;
    }

    // `sectors` is a bit mask, not a sector number: 1, 2 and 4 stand for sectors 1, 2 and 3.
    // EVEN_JXR and EVEN_CPT_CENT are both fixed at 1, which the grid shows together as the
    // reception number "1.1". The helper returns void because ASSERT_TRUE leaves a function with a
    // bare return.
    void AddEvent(const QDateTime& time, qint64 sectors, const QString& user,
                  const QString& badge = QString(), int number = 1, int action = 5) {
        ASSERT_TRUE(site_.Exec(
            "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
            "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
            "EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_NUM_BADGE, EVEN_NOM_CENT, EVEN_TYP_MODUL, "
            "EVEN_LIB_MODUL, EVEN_SOCIETES, EVEN_CPT_CENT) VALUES (?, ?, 1, 'S', ?, 'Acces', ?, "
            "'ok', 7, ?, ?, 'Hall', 'LECT', 'Porte', ?, 1)",
            {time, time, number, action, user, badge, sectors}))
            << site_.LastError().toStdString();
    }
    // `count` events of sector 1 received now, of users U1 to U<count>, counters 1 to count
    // (the last the newest).
    void AddNumberedEvents(int count) {
        // One block on the server instead of a round trip per event. Firebird keeps
        // CURRENT_TIMESTAMP constant through a block, so the rows share one reception time and
        // differ by their counter. EVEN_JXR is 2 here, so event n shows as "2.n".
        ASSERT_TRUE(site_.Exec(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE n INTEGER = 1; BEGIN WHILE (n <= %1) DO BEGIN "
                "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
                "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
                "EVEN_NOM_UTIL, EVEN_SOCIETES, EVEN_CPT_CENT) VALUES (CURRENT_TIMESTAMP, "
                "CURRENT_TIMESTAMP, 2, 'S', 1, 'Acces', 5, 'ok', 'U' || :n, 1, :n); n = n + 1; "
                "END END")
                .arg(count)));
    }
    // Three events of today: A (sector 1), B (sector 2), C (sector 3), C the newest.
    void AddThreeEvents() {
        // Just after midnight, so the three events fall inside today's date range and in the past
        // whatever the hour of the run. The seconds set them apart, which fixes the order C, B, A
        // from newest to oldest.
        const QDateTime today(QDate::currentDate(), QTime(0, 0, 1));
        AddEvent(today, 1, "A", "111");
        AddEvent(today.addSecs(1), 2, "B");
        AddEvent(today.addSecs(2), 4, "C");
    }
    void SaveFilter(const QString& name, const THistoryFilter& filter) {
        QString error;
        ASSERT_TRUE(
            HistoryFilterStore([this] { return site_.Connection(); }).Insert(name, filter, error))
            << error.toStdString();
    }
    static QStringList Users(const TfrmHistorique& window) {
        QStringList users;
        // Column 3 of a grid row is the user's name, which the tests use to tell events apart.
        // Rows() stands for the whole search and throws when its rows could not be read, so a
        // failed search cannot pass here for an empty one.
        for (const QStringList& row : window.Rows())
            users << row[3];
        return users;
    }

    TempSiteDatabase site_;
    RecordingMessageSink sink_;
    qint32 mask_ = 0x25; // sectors 1, 3 and 6 (6 does not exist)
    qint32 askedSectorsOf_ = 0;
    QWidget* centralisationOwner_ = nullptr;
    QList<bool> wizardModes_;
    std::function<void()> onWizard_;
};

TEST_F(HistoryWindowTest, OpensOnTheNewestEventsOfTheOperatorsSectors) {
    AddThreeEvents();
    auto window = Open(2);
    EXPECT_EQ(askedSectorsOf_, 2);
    // The mask 0x25 names three sectors, but the list is built from those that exist, so sector 6
    // gives no line and Hall B, sector 3, is the second.
    ASSERT_EQ(window->AreasCheckListBox->count(), 2);
    EXPECT_EQ(window->AreasCheckListBox->item(1)->text(), "Hall B");
    // The item holds the sector's bit position, counted from zero, and not its id: 2 for sector 3.
    EXPECT_EQ(window->AreasCheckListBox->item(1)->data(Qt::UserRole), 2);
    EXPECT_EQ(window->AreasCheckListBox->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));
    // The values bound are the row limit, then the sector mask. 0x25 is 1 + 4 + 32; the 32 of the
    // sector that does not exist is dropped, which leaves 5. B carries mask 2, and 2 & 5 is 0, so
    // B is not found.
    EXPECT_EQ(window->LastStatement().values, (QVariantList{1000, 5}));
    EXPECT_EQ(window->windowTitle(), "Historique");
    EXPECT_TRUE(window->Panel_Requetes->isHidden());
    EXPECT_FALSE(window->ActionPurge->isVisible());
    EXPECT_EQ(window->DBAdvGrid1->model()->headerData(8, Qt::Horizontal),
              QString::fromUtf8("N° récept."));
    EXPECT_EQ(window->Rows()[0][8], "1.1");
    EXPECT_TRUE(window->SearchBar->isHidden());
    EXPECT_EQ(window->fromTimePicker->time(), QTime(0, 0));
    EXPECT_EQ(window->toDateTimePicker->date(), QDate::currentDate());

    // Odd grid rows (the first, third... data rows) on the tooltip colour.
    const QAbstractItemModel* model = window->DBAdvGrid1->model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QToolTip::palette().color(QPalette::ToolTipBase));
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::BackgroundRole).isValid());

    // Unchecking a sector narrows the next search.
    window->AreasCheckListBox->item(0)->setCheckState(Qt::Unchecked);
    window->refreshButtonClick();
    // Without sector 1 the mask 5 becomes 4. A carries 1 and drops out, C carries 4 and stays.
    EXPECT_EQ(Users(*window), QStringList{"C"});

    window->Action_ConnexionExecute();
    EXPECT_EQ(centralisationOwner_, window.get());
}

TEST_F(HistoryWindowTest, LimitAndSectorMaskEdgesGiveEmptyGridsEvenForOperatorOne) {
    AddThreeEvents();
    auto window = Open(1);
    EXPECT_TRUE(window->ActionPurge->isVisible());
    // Operator 1 may purge but has no exemption from the sector mask: B stays out here too.
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));

    // "No" keeps the limit; "Yes" drops the first line.
    window->LimitResultsCheckBox->click();
    // The click has already unticked the box when the question is put. With no answer scripted the
    // sink declines, and the window must tick the box again and leave the limit's field in view.
    EXPECT_TRUE(window->LimitResultsCheckBox->isChecked());
    EXPECT_FALSE(window->recordLimitSpin->isHidden());
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(274));
    // The answer is queued before the click because the question is asked and answered inside
    // click() itself.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->LimitResultsCheckBox->click();
    EXPECT_FALSE(window->LimitResultsCheckBox->isChecked());
    EXPECT_TRUE(window->recordLimitSpin->isHidden());
    window->refreshButtonClick();
    EXPECT_FALSE(window->LastStatement().lines.contains(" first ? "));
    // The first column comes straight after the opening line: the limit's line is left out of the
    // statement, not replaced by a blank or a huge number.
    EXPECT_EQ(window->LastStatement().lines[1], "EVEN_TIME_RECPT,");

    window->LimitResultsCheckBox->setChecked(true);
    // Zero is a limit like another and does not mean "no limit": the search asks for the first 0
    // rows and gets none.
    window->recordLimitSpin->setValue(0);
    EXPECT_EQ(window->recordLimitSpin->minimum(), 0);
    window->refreshButtonClick();
    EXPECT_TRUE(window->Rows().isEmpty());

    window->recordLimitSpin->setValue(1000);
    for (int i = 0; i < window->AreasCheckListBox->count(); ++i)
        window->AreasCheckListBox->item(i)->setCheckState(Qt::Unchecked);
    window->refreshButtonClick();
    // With no sector ticked the mask bound is 0, which shares no bit with any event. It must not
    // be read as "no restriction", which would show an operator events of sectors they may not
    // see.
    EXPECT_EQ(window->LastStatement().values, (QVariantList{1000, 0}));
    EXPECT_TRUE(window->Rows().isEmpty());

    // Affects the window opened next; the first one has already asked for its sectors.
    mask_ = 0;
    auto none = Open(1);
    EXPECT_EQ(none->AreasCheckListBox->count(), 0);
    EXPECT_TRUE(none->Rows().isEmpty());
}

TEST_F(HistoryWindowTest, DatesReversedGiveNothingAndTheCaptionsFollowThePanel) {
    AddThreeEvents();
    auto window = Open();
    window->DateFilterCheckBox->click();
    EXPECT_FALSE(window->fromDateTimePicker->isHidden());
    // The caption changes with the click, before a new search has run.
    EXPECT_EQ(window->windowTitle(),
              QString::fromUtf8("Historique (filtre évènement sélectionné)."));
    window->refreshButtonClick();
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));
    // The start is now tomorrow while the end is still today. The bounds are used as they stand,
    // not swapped, so the range holds nothing.
    window->fromDateTimePicker->setDate(QDate::currentDate().addDays(1));
    window->refreshButtonClick();
    EXPECT_TRUE(window->Rows().isEmpty());
    window->DateFilterCheckBox->click();
    // No search has run since the empty one, so the grid is still empty while the caption is plain
    // again: the caption tells the state of the panel, not that of the rows shown.
    EXPECT_EQ(window->windowTitle(), "Historique");
    EXPECT_TRUE(window->fromDateTimePicker->isHidden());
    window->RadioButtonCategorieCreer->click();
    EXPECT_EQ(window->windowTitle(),
              QString::fromUtf8("Historique (filtre évènement sélectionné)."));

    // In a Spanish program, the caption changed while the window shows and the titles of the
    // grid's fixed columns are Spanish too.
    struct BackToFrench {
        // The language is shared by the whole process, so it has to be put back for the tests that
        // follow. A destructor does it however this test ends.
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    TextLanguage::SetCode(QStringLiteral("ESP"));
    window->RadioButtonCategorie->click();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Histórico"));
    window->RadioButtonCategorieCreer->click();
    EXPECT_EQ(window->windowTitle(),
              QString::fromUtf8("Histórico (filtro del evento seleccionado)."));
    // The titles are looked up when the view asks for them, so a window made in French answers in
    // Spanish once the language has changed.
    EXPECT_EQ(window->DBAdvGrid1->model()->headerData(0, Qt::Horizontal),
              QString::fromUtf8("Fecha de recepción"));
}

TEST_F(HistoryWindowTest, SavedFiltersNarrowOrNotAndRefreshKeepsTheLoadedOne) {
    AddThreeEvents();
    THistoryFilter families; // kind 1 narrows nothing
    families.categoryValid = true;
    families.categoryKind = 1;
    families.categoryChoice = 1;
    families.categoryNumber = 4;
    SaveFilter("Familles", families);
    THistoryFilter deleted; // an identifier deleted since
    deleted.categoryValid = true;
    deleted.categoryKind = 2;
    deleted.categoryChoice = 1;
    deleted.categoryNumber = 999;
    SaveFilter("Badge perdu", deleted);

    auto window = Open();
    ASSERT_TRUE(window->RadioButtonCategorieEnreg->isEnabled());
    // Listed by name; the first filter by number is the one chosen.
    EXPECT_EQ(window->AdvDBLookupComboBox_Filtre->itemText(0), "Badge perdu");
    // Familles was saved first and has the lower number, so it is the one chosen although Badge
    // perdu comes first in the alphabet. That is why index 0 below means Badge perdu and index 1
    // Familles.
    EXPECT_EQ(window->AdvDBLookupComboBox_Filtre->currentText(), "Familles");
    window->RadioButtonCategorieEnreg->click();
    EXPECT_FALSE(window->AdvDBLookupComboBox_Filtre->isHidden());
    window->refreshButtonClick();
    EXPECT_EQ(window->Filter(), families);
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));

    window->AdvDBLookupComboBox_Filtre->setCurrentIndex(0);
    window->refreshButtonClick();
    EXPECT_EQ(window->Filter(), deleted);
    // The badge id 999 has no number left, so the column is compared with the text 'NULL' in
    // quotes. This is not a test for SQL null, so events recorded without a badge do not match
    // either, and the grid is empty.
    EXPECT_TRUE(window->LastStatement().lines.contains(" AND (EVEN_NUM_BADGE='NULL') "));
    EXPECT_TRUE(window->Rows().isEmpty());

    // "Rafraichir" reuses the loaded filter, not the combo's choice.
    window->AdvDBLookupComboBox_Filtre->setCurrentIndex(1);
    window->Action_RafraichirExecute();
    EXPECT_EQ(window->Filter(), deleted);
    EXPECT_TRUE(window->Rows().isEmpty());

    // After the management wizard the saved choice is never left checked.
    onWizard_ = [this] {
        QString error;
        HistoryFilterStore store([this] { return site_.Connection(); });
        std::vector<HistoryFilterStore::Entry> entries;
        ASSERT_TRUE(store.List(entries, error));
        for (const auto& entry : entries)
            ASSERT_TRUE(store.Delete(entry.id, error));
    };
    window->ActionFiltresExecute();
    EXPECT_EQ(wizardModes_, QList<bool>{true});
    // With no filter left to pick, the window falls back to "no filter" and disables the saved
    // choice. Left checked, it would point the next search at an empty combo.
    EXPECT_TRUE(window->RadioButtonCategorie->isChecked());
    EXPECT_FALSE(window->RadioButtonCategorieEnreg->isEnabled());
    EXPECT_TRUE(window->AdvDBLookupComboBox_Filtre->isHidden());
}

TEST_F(HistoryWindowTest, ASavedFilterDeletedElsewhereIsNotSearchedWithTheFilterHeldBefore) {
    AddThreeEvents();
    THistoryFilter onlyA; // users by typed name "A"
    onlyA.categoryValid = true;
    onlyA.categoryKind = 0;
    onlyA.categoryChoice = 2;
    onlyA.categoryText = "A";
    SaveFilter("A seul", onlyA);
    auto window = Open();
    window->RadioButtonCategorieEnreg->click();
    ASSERT_EQ(window->AdvDBLookupComboBox_Filtre->currentText(), "A seul");
    // The opening search is already counted, so later checks compare with this number rather than
    // with zero.
    const int searches = window->SearchCount();

    // Another workstation deletes it while it is still listed here.
    ASSERT_TRUE(site_.Exec("DELETE FROM T_HISTORIQUE_FIL"));
    window->refreshButtonClick();
    // No search under the filter's caption with every criterion off: the operator is told and
    // the stale list is read again.
    EXPECT_EQ(window->SearchCount(), searches);
    // These are the rows of the opening search, left in place. A search with the criteria off
    // would find the same C and A, so the search count above is what proves that none ran.
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));
    ASSERT_FALSE(sink_.Texts().isEmpty());
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Infos(72));
    EXPECT_EQ(window->AdvDBLookupComboBox_Filtre->count(), 0);
    EXPECT_TRUE(window->RadioButtonCategorie->isChecked());
    EXPECT_FALSE(window->RadioButtonCategorieEnreg->isEnabled());
}

TEST_F(HistoryWindowTest, AnAnnulledOneOffWizardSearchesNothing) {
    AddThreeEvents();
    auto window = Open();
    const int searches = window->SearchCount();
    window->RadioButtonCategorieCreer->click();
    window->refreshButtonClick();
    // The wizard came up once, for the refresh; choosing the radio button did not open it. A
    // cancelled wizard then ends the refresh before the search.
    EXPECT_EQ(wizardModes_, QList<bool>{false});
    EXPECT_EQ(window->SearchCount(), searches);
    // A refresh then uses the filter last loaded or generated: none, every criterion off.
    window->Action_RafraichirExecute();
    EXPECT_EQ(window->Filter(), THistoryFilter());
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));
}

TEST_F(HistoryWindowTest, AFilterMadeInTheOneOffWizardIsKeptAndSearched) {
    AddThreeEvents();
    // A is moved to another module type while C keeps 'LECT', the type AddEvent writes, so a
    // filter on that type can separate the two.
    ASSERT_TRUE(site_.Exec("UPDATE T_EVENEMENTS_EVEN SET EVEN_TYP_MODUL = 'ES' WHERE "
                           "EVEN_NOM_UTIL = 'A'"));
    auto window = Open();
    // Replaces the recorder set by Open and works the real wizard. It is shown rather than
    // executed, so the clicks below run its handlers at once and no modal loop is needed.
    window->ExecWizard = [](TAssistantFiltreHisto& wizard) {
        // Every access point: the category alone, then "Terminer".
        wizard.show();
        if (!wizard.CheckBox_Categories->isChecked())
            wizard.CheckBox_Categories->click();
        // If the category cannot be chosen the wizard counts as cancelled, and the checks on the
        // filter below then fail instead of testing some other filter.
        if (!wizard.SelectCategory(3))
            return int(QDialog::Rejected);
        wizard.btnSuivant->click();
        wizard.btnSuivant->click();
        wizard.btnTerminer->click();
        return wizard.result();
    };
    window->RadioButtonCategorieCreer->click();
    window->refreshButtonClick();
    EXPECT_TRUE(window->Filter().categoryValid);
    EXPECT_EQ(window->Filter().categoryKind, 3);
    EXPECT_TRUE(window->LastStatement().lines.contains("AND (EVEN_TYP_MODUL = 'LECT')"));
    // A falls to the module type and B to the sector mask, which applies on top of the filter.
    EXPECT_EQ(Users(*window), QStringList{"C"});
    // "Ne pas utiliser de filtre" keeps the filter but does not use it.
    window->RadioButtonCategorie->click();
    window->refreshButtonClick();
    EXPECT_EQ(window->Filter().categoryKind, 3);
    EXPECT_EQ(Users(*window), (QStringList{"C", "A"}));
}

TEST_F(HistoryWindowTest, OnlyOperatorOnePurgesEventsOlderThanThreeMonths) {
    const QDateTime now = QDateTime::currentDateTime();
    AddEvent(now.addMonths(-4), 1, "old");
    AddEvent(now.addMonths(-2), 1, "recent");
    auto other = Open(2);
    // Called directly, past the hidden menu entry: the right is tested in the action itself, so
    // operator 2 is not even asked the question.
    other->ActionPurgeExecute();
    EXPECT_TRUE(sink_.Messages().empty());

    auto window = Open(1);
    // The opening search has no date bound, so the event of four months ago is shown until it is
    // purged.
    EXPECT_EQ(Users(*window), (QStringList{"recent", "old"}));
    window->ActionPurgeExecute(); // answered No
    EXPECT_EQ(sink_.Texts(), QStringList{QString::fromUtf8(
                                 "Êtes-vous sûr de vouloir purger les évènements vieux de plus "
                                 "de 3 moi(s) ?")});
    EXPECT_EQ(Users(*window).size(), 2);

    sink_.ScriptAnswer(MessageAnswer::Yes);
    // A purge that deletes something searches again, exactly once, so the grid drops the deleted
    // rows. The second purge below finds only the event of two months ago, deletes nothing and
    // leaves the grid alone.
    int searches = window->SearchCount();
    window->ActionPurgeExecute();
    EXPECT_EQ(sink_.Texts().last(), QString::fromUtf8("1 évènement(s) supprimé(s)"));
    EXPECT_EQ(window->SearchCount(), searches + 1);
    EXPECT_EQ(Users(*window), QStringList{"recent"});

    sink_.ScriptAnswer(MessageAnswer::Yes);
    searches = window->SearchCount();
    window->ActionPurgeExecute();
    EXPECT_EQ(sink_.Texts().last(), QString::fromUtf8("0 évènement(s) supprimé(s)"));
    EXPECT_EQ(window->SearchCount(), searches);
}

// A deletion whose commit the engine refuses (a commit trigger) is a failed purge: both events
// stay, and the window's connection serves on.
TEST_F(HistoryWindowTest, APurgeWhoseCommitIsRefusedIsToldAsFailedAndDeletesNothing) {
    const QDateTime now = QDateTime::currentDateTime();
    AddEvent(now.addMonths(-4), 1, "old");
    AddEvent(now.addMonths(-5), 1, "older");
    ASSERT_TRUE(site_.Exec("CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'"));
    // The deletion itself succeeds and just marks its transaction. The trigger on commit raises
    // the exception when it finds the mark; elsewhere the context value is null, the comparison is
    // not true, and the commit goes through. So the purge fails at its last step while other work
    // on the database is unaffected.
    ASSERT_TRUE(site_.Exec("CREATE TRIGGER TEST_MARK_DELETE FOR T_EVENEMENTS_EVEN AFTER DELETE AS "
                           "BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1'); END"))
        << site_.LastError().toStdString();
    ASSERT_TRUE(site_.Exec("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                           "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') THEN "
                           "EXCEPTION TEST_COMMIT_REFUSED; END"))
        << site_.LastError().toStdString();
    auto window = Open(1);

    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->ActionPurgeExecute();

    ASSERT_FALSE(sink_.Texts().isEmpty());
    const QString told = sink_.Texts().last();
    // The message opens with the program's own failure text and carries the engine's reason after
    // it. The usual count of deleted events would be a lie here, since the rows come back.
    EXPECT_TRUE(told.startsWith(MessageTable::Textes(263))) << told.toStdString();
    EXPECT_TRUE(told.contains("commit refused")) << told.toStdString();
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN", {}).toInt(), 2);
    window->refreshButtonClick();
    QStringList users = Users(*window);
    users.sort();
    EXPECT_EQ(users, (QStringList{"old", "older"}));
}

TEST_F(HistoryWindowTest, TheThreeExportsWriteTheGridAndAFailureIsShown) {
    AddThreeEvents();
    auto window = Open();
    QTemporaryDir dir;
    QList<HistoryExports::Format> asked;
    QString target;
    // `target` is captured by reference, so what is assigned just before each trigger is the path
    // that export receives. An empty path stands for a cancelled dialog.
    window->ChooseExportFile = [&](HistoryExports::Format format) {
        asked << format;
        return target;
    };
    target = dir.filePath("h.txt");
    window->acExportTXT->trigger();
    target = dir.filePath("h.xlsx");
    window->acExportXLS->trigger();
    target = dir.filePath("h.xml");
    window->acExportXML->trigger();
    target = QString(); // cancelled
    window->acExportXML->trigger();
    EXPECT_EQ(asked.size(), 4);

    QFile text(dir.filePath("h.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    QStringDecoder utf16(QStringConverter::Utf16LE);
    // The file starts with the two-byte UTF-16 mark, which is skipped before decoding. Each line
    // ends with a line break, so the split gives the header, two rows and one empty piece: four.
    const QStringList lines = QString(utf16.decode(text.readAll().mid(2))).split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], window->Rows()[0].join(';'));
    QFile xlsx(dir.filePath("h.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // A spreadsheet of this kind is a zip archive, and "PK" is how one begins.
    EXPECT_EQ(xlsx.read(2), "PK");
    QFile xml(dir.filePath("h.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray xmlText = xml.readAll();
    EXPECT_EQ(xmlText.count("<xmlrecord>"), 2);
    EXPECT_TRUE(xmlText.contains("<Col6>111</Col6>"));
    // C has no badge, and an empty cell writes no element at all, so A's is the only one.
    EXPECT_EQ(xmlText.count("<Col6>"), 1);
    // Each written export ends as the user export does, with the number of rows written.
    const QString done = QString::fromUtf8("Exportation terminée : 2 évènement(s) écrit(s).");
    // Four exports were asked for and three reported: the cancelled one says nothing.
    ASSERT_EQ(sink_.Messages().size(), 3u);
    for (const RecordingMessageSink::Message& message : sink_.Messages()) {
        EXPECT_EQ(message.kind, MessageKind::Information);
        EXPECT_EQ(message.text, done);
    }

    sink_.Clear();
    target = dir.filePath("missing/h.xml");
    window->acExportXML->trigger();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
}

// The three exports, each by its action, into the file named `name`.
struct ExportCase {
    const char* name;
    // Points to a member of the window class rather than to an action, so one table serves the
    // window of whichever test uses it. In ((*window).*c.action)->trigger() the outer parentheses
    // are needed because -> binds tighter than .*.
    QAction* TfrmHistorique::*action;
};
const ExportCase ExportCases[] = {
    {"h.txt", &TfrmHistorique::acExportTXT},
    {"h.xlsx", &TfrmHistorique::acExportXLS},
    {"h.xml", &TfrmHistorique::acExportXML},
};

// On a full disk each export is an error that names the file and says why, and the file chosen
// keeps its earlier bytes, no temporary file left beside it.
TEST_F(HistoryWindowTest, AnExportOnAFullDiskIsAnErrorAndTheEarlierFileStays) {
    FullFolder full;
    if (!full.Mounted())
        GTEST_SKIP() << full.Problem().toStdString();
    AddThreeEvents();
    auto window = Open();
    for (const ExportCase& c : ExportCases)
        ASSERT_TRUE(full.Put(c.name, "earlier"));
    // Filled after the earlier files are written, as they would not fit afterwards. The names are
    // listed after that, so whatever the filling adds is part of the comparison.
    ASSERT_TRUE(full.Fill());
    const QStringList names = full.Names();
    for (const ExportCase& c : ExportCases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        window->ChooseExportFile = [&](HistoryExports::Format) { return full.FilePath(c.name); };
        ((*window).*c.action)->trigger();
        ASSERT_EQ(sink_.Messages().size(), 1u);
        EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
        // The message is the path, " : ", then the reason.
        EXPECT_TRUE(sink_.Messages()[0].text.startsWith(full.FilePath(c.name) + " : "))
            << sink_.Messages()[0].text.toStdString();
        EXPECT_EQ(full.Read(c.name), "earlier");
        EXPECT_EQ(full.Names(), names);
    }
}

// A search whose reading in the background was refused half-way holds only the rows read before:
// an export then is an error with the read's reason, never a shorter file told whole, and the
// file chosen keeps its earlier bytes.
TEST_F(HistoryWindowTest, AnExportAfterTheSearchsReadWasCutShortIsAnError) {
    constexpr int count = 1200;
    AddNumberedEvents(count);
    // Newest first, the 701st row of the search (counter 500) cannot be fetched.
    const QString refused = CutColumnRead(site_.Connection(), "T_EVENEMENTS_EVEN", "EVEN_NOM_UTIL",
                                          "EVEN_CPT_CENT", "EVEN_CPT_CENT = 500", "VARCHAR(65)");
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    auto window = Open();
    HistoryTableModel* model = window->Model();
    EXPECT_EQ(model->rowCount(), HistoryTableModel::FirstRows);
    // The remaining rows arrive as events are processed. The turns are bounded so that a reading
    // that does not end fails the next check instead of hanging the run.
    for (int turn = 0; model->Reading() && turn < 1000; ++turn)
        QCoreApplication::processEvents();
    ASSERT_FALSE(model->Reading());
    EXPECT_EQ(model->rowCount(), 700);
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    // Kept because an export must give this same reason again: the user may have closed the first
    // message long before exporting.
    const QString reason = sink_.Messages()[0].text;

    QTemporaryDir dir;
    for (const ExportCase& c : ExportCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        {
            // The inner scope closes the file, so its bytes are on disk before the export looks at
            // the path.
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        sink_.Clear();
        window->ChooseExportFile = [&](HistoryExports::Format) { return path; };
        ((*window).*c.action)->trigger();
        ASSERT_EQ(sink_.Messages().size(), 1u);
        EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(sink_.Messages()[0].text, reason);
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier");
    }
}

// A search of more rows than the grid reads at once shows its first rows, the rest following
// between the window's events; the exports, made before every row was read, still hold them
// all, newest first.
TEST_F(HistoryWindowTest, ALongSearchShowsItsFirstRowsAtOnceAndExportsEveryRow) {
    constexpr int count = 1200;
    AddNumberedEvents(count);
    auto window = Open();
    HistoryTableModel* model = window->Model();
    // The default search: its first rows at once, the rest of its 1000 between events.
    EXPECT_EQ(model->rowCount(), HistoryTableModel::FirstRows);
    EXPECT_TRUE(model->Reading());
    EXPECT_TRUE(model->canFetchMore(QModelIndex()));
    for (int turn = 0; model->Reading() && turn < 1000; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(model->rowCount(), TfrmHistorique::DefaultLimit);
    EXPECT_EQ(model->data(model->index(0, 8)).toString(), QStringLiteral("2.%1").arg(count));

    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->LimitResultsCheckBox->click();
    ASSERT_FALSE(window->LimitResultsCheckBox->isChecked());
    // Lifting the limit does not change the rows already read; the search has to run again to
    // reach all 1200.
    window->Action_RafraichirExecute();
    EXPECT_EQ(model->rowCount(), HistoryTableModel::FirstRows);
    QTemporaryDir dir;
    window->ChooseExportFile = [&dir](HistoryExports::Format) { return dir.filePath("h.xlsx"); };
    // No events are processed between the search and this export, so the export itself has to read
    // the rows still missing. That is why the model has finished and holds 1200 rows straight
    // afterwards.
    window->acExportXLS->trigger();
    EXPECT_FALSE(model->Reading());
    EXPECT_EQ(model->rowCount(), count);
    const Workbook workbook = Workbook::Read(dir.filePath("h.xlsx"));
    ASSERT_TRUE(workbook.ok) << workbook.error.toStdString();
    ASSERT_EQ(workbook.rows.size(), count + 1);
    EXPECT_EQ(workbook.rows[0], HistoryRows::Headers);
    EXPECT_EQ(workbook.rows[1].value(3), QStringLiteral("U%1").arg(count));
    // Row 0 is the header, so data row n is at index n and the last, index 1200, is the oldest
    // event, counter 1.
    EXPECT_EQ(workbook.rows[count].value(3), "U1");
    EXPECT_EQ(workbook.rows[count].value(8), "2.1");
    EXPECT_EQ(window->Rows().size(), count);
    for (const RecordingMessageSink::Message& message : sink_.Messages())
        EXPECT_NE(message.kind, MessageKind::Error) << message.text.toStdString();
}

// A search of more events than its limit exports the limit's rows, the newest, and says so with
// the number written and how to export them all; the limit lifted or above the events found,
// every event goes, counted, in the file and in the message.
TEST_F(HistoryWindowTest, AnExportSaysHowManyRowsItWroteAndWhenTheLimitLeftSomeOut) {
    constexpr int count = 1200;
    AddNumberedEvents(count);
    auto window = Open();
    QTemporaryDir dir;
    window->ChooseExportFile = [&dir](HistoryExports::Format format) {
        return dir.filePath(format == HistoryExports::Text ? "h.txt" : "h.xlsx");
    };
    const auto textLines = [&dir] {
        QFile text(dir.filePath("h.txt"));
        EXPECT_TRUE(text.open(QIODevice::ReadOnly));
        QStringDecoder utf16(QStringConverter::Utf16LE);
        // The header, the rows, and the empty text after the last line end.
        return QString(utf16.decode(text.readAll().mid(2))).split("\r\n").size() - 2;
    };
    struct Case {
        const char* name;
        bool limited;
        int limit;
        int written;
        const char* told;
    };
    // With 1200 events, the default limit cuts 200 and the message has to say so. A limit of 1500
    // cuts nothing and goes unmentioned, and so does a lifted one.
    const Case cases[] = {
        {"default_limit", true, TfrmHistorique::DefaultLimit, TfrmHistorique::DefaultLimit,
         "Exportation terminée : 1000 évènement(s) écrit(s), les plus récents. La recherche est "
         "limitée à 1000 résultats : décochez « Limiter les résultats » et relancez la recherche "
         "pour exporter tous les évènements choisis."},
        {"limit_above_the_events", true, 1500, count,
         "Exportation terminée : 1200 évènement(s) écrit(s)."},
        {"limit_lifted", false, TfrmHistorique::DefaultLimit, count,
         "Exportation terminée : 1200 évènement(s) écrit(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box starts ticked, so the first two cases do not click. The third unticks it, which
        // asks for confirmation, hence the scripted answer.
        if (window->LimitResultsCheckBox->isChecked() != c.limited) {
            sink_.ScriptAnswer(MessageAnswer::Yes);
            window->LimitResultsCheckBox->click();
        }
        // In the last case the field holds 1000 while the box is unticked, and 1200 rows are still
        // expected: the number counts for nothing once the limit is off.
        window->recordLimitSpin->setValue(c.limit);
        window->Action_RafraichirExecute();
        for (QAction* action : {window->acExportTXT, window->acExportXLS}) {
            sink_.Clear();
            action->trigger();
            ASSERT_EQ(sink_.Messages().size(), 1u);
            EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Information);
            EXPECT_EQ(sink_.Messages()[0].text, QString::fromUtf8(c.told));
        }
        EXPECT_EQ(textLines(), c.written);
        const Workbook workbook = Workbook::Read(dir.filePath("h.xlsx"));
        ASSERT_TRUE(workbook.ok) << workbook.error.toStdString();
        ASSERT_EQ(workbook.rows.size(), c.written + 1);
        // The newest event comes first in each case, so the limit takes from the old end: 1000
        // rows are U1200 down to U201.
        EXPECT_EQ(workbook.rows[1].value(3), QStringLiteral("U%1").arg(count));
    }
}

TEST_F(HistoryWindowTest, TheReportPrintsTheLastStatementsRowsAndRendersToPdf) {
    AddThreeEvents();
    auto window = Open(2);
    std::optional<ReportDocument> shown;
    window->ShowReport = [&shown](const ReportDocument& document) { shown = document; };
    // Added after the window's search, so the grid does not hold it. The report shows it because
    // it runs the last statement again instead of printing the grid.
    AddEvent(QDateTime(QDate::currentDate(), QTime(0, 0, 9)), 1, "D"); // read again
    window->actionImprimerExecute();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->orientation, QPageLayout::Landscape);
    const QStringList texts = ReportLayout::Texts(ReportLayout::Lay(*shown, QDateTime()));
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Site : Nord", "Historique"}));
    EXPECT_TRUE(texts.contains("D"));
    EXPECT_TRUE(texts.contains("A"));
    // The repeated statement keeps its sector mask, so the report reveals no more than the window
    // may show.
    EXPECT_FALSE(texts.contains("B"));
    QTemporaryDir dir;
    EXPECT_TRUE(ReportPainter::WritePdf(*shown, dir.filePath("h.pdf")));
}

TEST_F(HistoryWindowTest, TheSearchBarFindsCellsAndARefusedStatementLeavesAnEmptyGrid) {
    AddThreeEvents();
    auto window = Open();
    window->actionChercherExecute();
    EXPECT_FALSE(window->SearchBar->isHidden());
    window->SearchBar->Edit->setText("111");
    EXPECT_TRUE(window->SearchBar->FindNext(true));
    // A is the second row, after C, and column 6 holds the badge number.
    EXPECT_EQ(window->DBAdvGrid1->currentIndex(), window->DBAdvGrid1->model()->index(1, 6));
    // Without a current cell the search starts again from the top, so the next match is the first
    // in the grid: "ok" in column 2 of row 0, found whatever its case. The same reset below makes
    // the refusal with matching case cover the whole grid.
    window->DBAdvGrid1->setCurrentIndex(QModelIndex());
    window->SearchBar->Edit->setText("OK");
    EXPECT_TRUE(window->SearchBar->FindNext(true));
    EXPECT_EQ(window->DBAdvGrid1->currentIndex(), window->DBAdvGrid1->model()->index(0, 2));
    window->SearchBar->MatchCase->setChecked(true);
    window->DBAdvGrid1->setCurrentIndex(QModelIndex());
    EXPECT_FALSE(window->SearchBar->FindNext(true));
    window->refreshButtonClick();
    // A new search replaces the rows the bar was walking through, so the bar closes.
    EXPECT_TRUE(window->SearchBar->isHidden());

    // Closing the connection under the window makes its next statement fail.
    site_.Connection().close();
    EXPECT_THROW(window->RunHistoryQuery(), TessalineError);
    EXPECT_EQ(window->Model()->rowCount(), 0);
    // The grid is empty, but not the search's rows: whatever needs them all is refused.
    EXPECT_THROW(window->Rows(), TessalineError);
    // The error leaves the search half-way, yet the grid must paint again and the waiting cursor
    // must be gone, or the window would look frozen after a refused statement.
    EXPECT_TRUE(window->DBAdvGrid1->updatesEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The export's save dialog starts in the user's documents folder, or in the home folder when
// there is none, and never offers the folder's name as the file name; its spreadsheet filter
// names the spreadsheet.
TEST(HistoryExportDialogTest, StartsInAnExistingFolderWithoutAFileName) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray previousHome = qgetenv("HOME");
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt on Linux reads the place of the documents folder from a file in the configuration folder.
    // Pointing that into the temporary home keeps the settings of the account running the test out
    // of the result.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    // The case without the folder has to come first, as the folder stays once made.
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made);
        if (made)
            ASSERT_TRUE(QDir().mkpath(documents));
        const QString folder = UserDocumentsFolder();
        EXPECT_EQ(folder, made ? documents : QDir::homePath());
        const std::unique_ptr<QFileDialog> dialog =
            TfrmHistorique::ExportDialog(nullptr, folder, HistoryExports::Spreadsheet, 0);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Classeur Excel (*.xlsx *.XLSX)"});
        // The object name Qt gives the name field in its own file dialog, so this works on that
        // dialog and not on one drawn by the desktop.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString());
    }
    qputenv("HOME", previousHome);
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again rather than left empty.
    if (previousConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previousConfig);
}

} // namespace
} // namespace tess::test
