// The history filter wizard offscreen, on a real site database and the installed application
// database: the management and one-off paths, the button rules, what each path stores, reloading
// a saved filter, deletion of checked filters, Spanish catalogue names and the edit limits.
#include "workstation/events/TAssistantFiltreHisto.h"

#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/events/HistoryFilterChoicePage.h"
#include "workstation/events/HistoryFilterEventsPage.h"
#include "workstation/events/HistoryFilterGrid.h"
#include "workstation/events/HistoryFilterNamePage.h"
#include "workstation/events/HistoryFilterStepBar.h"
#include "workstation/events/HistoryFilterSteps.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace tess::test {
namespace {

using Steps = HistoryFilterSteps;
using Wizard = TAssistantFiltreHisto;

// Joins two databases: the application database from the base class holds the event catalogue, and
// a temporary site holds users and saved filters. The tests drive the wizard through its own
// buttons and then read the filter table directly or through a separate store, so what was saved
// is checked without relying on the wizard.
class HistoryFilterWizardTest : public ApplicationDatabaseTest {
protected:
    // The base class prepares the application database and Connect opens it; the wizard needs both
    // before it loads its lists.
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
    }

    HistoryFilterWizardServices Services(bool spanish = false) {
        HistoryFilterWizardServices services;
        services.site = [this] {
            // Counts each request for the site connection, which the deletion test uses to count
            // the statements issued.
            ++siteStatements_;
            return site_.Connection();
        };
        services.application = [this] { return app_->cnxApplication(); };
        // The administrator with every bit of the mask set, so no list in these tests is shortened
        // by sector.
        services.sessionOperator = [] { return SiteOperator{SiteOperator::Administrator, -1}; };
        services.spanish = spanish;
        services.messages = &sink_;
        return services;
    }

    // A wizard shown offscreen (its show loads the lists).
    std::unique_ptr<Wizard> Open(bool management, bool spanish = false) {
        auto wizard = std::make_unique<Wizard>(nullptr, management, Services(spanish));
        wizard->show();
        return wizard;
    }

    // Refuses a hidden button, because click() on a hidden button would still work and let a test
    // take a path closed to the operator. A failed assertion leaves this helper only; the test
    // itself goes on.
    static void Click(QAbstractButton* button) {
        ASSERT_FALSE(button->isHidden()) << button->text().toStdString();
        button->click();
    }
    static void Next(Wizard& w) { Click(w.btnSuivant); }

    // Step 0 "Ajouter", step 1 the name typed: the wizard is left on the categories page.
    static void StartAdding(Wizard& w, const QString& name) {
        // The choices of step 0 are in the order add, modify, delete.
        Click(w.GestionChoices[0]);
        Next(w);
        // Real key strokes are needed, since the next button appears only once a name has been
        // typed.
        QTest::keyClicks(w.tsNomFiltre->edNomFiltre, name);
        Next(w);
        ASSERT_EQ(w.ActivePageIndex(), Steps::CategoriesPage);
    }

    // A click toggles the box, so it is clicked only when unchecked. The kind is 0 for users, 2
    // for identifiers or 3 for access points.
    static void ChooseCategory(Wizard& w, int kind) {
        if (!w.CheckBox_Categories->isChecked())
            Click(w.CheckBox_Categories);
        ASSERT_TRUE(w.SelectCategory(kind));
    }

    // Selects the events grid's row of `code`.
    static void SelectEvent(Wizard& w, int code) {
        // Choice 1 is a single event and choice 0 all events; column 2 of the grid holds the code.
        Click(w.tsEvenements->Choices[1]);
        ASSERT_TRUE(HistoryFilterGrid::SelectGridRowByNumber(
            w.tsEvenements->AdvStringGrid_Evenements, 2, code))
            << code;
    }

    // A column name cannot be bound as a parameter, so it is put into the text, while the filter's
    // number is bound.
    QVariant Column(const QString& column, int id = 1) {
        return site_.Scalar(
            QStringLiteral("SELECT %1 FROM T_HISTORIQUE_FIL WHERE FIL_ID = ?").arg(column), {id});
    }

    // Adds both rows a user needs to be listed: the user and its information row.
    void AddUser(int number, const QString& name) {
        ASSERT_TRUE(site_.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, "
                               "AJOUT_UTIL) VALUES (?, ?, 1, ?)",
                               {number, QString("M%1").arg(number), QDate(2026, 3, 4)}))
            << site_.LastError().toStdString();
        ASSERT_TRUE(site_.Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, "
                               "IFU_PRENOM) VALUES (?, ?, 'Ann')",
                               {number, name}))
            << site_.LastError().toStdString();
    }

    TempSiteDatabase site_;
    HistoryFilterStore store_{[this] { return site_.Connection(); }};
    int siteStatements_ = 0;
};

TEST_F(HistoryFilterWizardTest, WithoutSavedFilterOnlyAddingIsOffered) {
    auto w = Open(true);
    EXPECT_EQ(w->CurrentStep(), 0);
    EXPECT_EQ(w->AdvSmoothStepControl1->ActiveStep(), 0);
    EXPECT_FALSE(w->RadioGroupGestionFiltre->isEnabled());
    EXPECT_TRUE(w->GestionChoices[0]->isChecked());
    EXPECT_TRUE(w->btnPrecedent->isHidden());
    EXPECT_TRUE(w->btnTerminer->isHidden());
    EXPECT_EQ(w->property("HelpContext").toInt(), 6012);

    QString error;
    ASSERT_TRUE(store_.Insert("Nuit", THistoryFilter{}, error)) << error.toStdString();
    // A second wizard is opened because the lists are loaded on showing; the first one was shown
    // while the site had no filter.
    auto withFilter = Open(true);
    EXPECT_TRUE(withFilter->RadioGroupGestionFiltre->isEnabled());
}

// The button follows the text at every key: one letter shows it, and deleting that letter hides it
// again. When adding, the name is typed in the edit and the list of existing names stays hidden.
TEST_F(HistoryFilterWizardTest, NextStaysHiddenUntilANameIsTyped) {
    auto w = Open(true);
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::NamePage);
    EXPECT_TRUE(w->btnSuivant->isHidden());
    EXPECT_FALSE(w->btnPrecedent->isHidden());
    EXPECT_TRUE(w->tsNomFiltre->AdvStringGrid_NomFiltres->isHidden());
    QTest::keyClicks(w->tsNomFiltre->edNomFiltre, "N");
    EXPECT_FALSE(w->btnSuivant->isHidden());
    QTest::keyClick(w->tsNomFiltre->edNomFiltre, Qt::Key_Backspace);
    EXPECT_TRUE(w->btnSuivant->isHidden());
}

TEST_F(HistoryFilterWizardTest, WithoutCategoryTheEventsPageListsEveryEventAbove100) {
    auto w = Open(true);
    StartAdding(*w, "Tout");
    EXPECT_FALSE(w->btnPrecedent->isHidden()); // reached forward in the management mode
    Next(*w);
    // Without a category the wizard is on its third step, but the step bar marks the events step,
    // since the category and condition steps between are skipped.
    EXPECT_EQ(w->CurrentStep(), 3);
    EXPECT_EQ(w->ActivePageIndex(), Steps::EventsPage);
    EXPECT_EQ(w->AdvSmoothStepControl1->ActiveStep(), Steps::EventsStep);
    EXPECT_EQ(w->AdvSmoothStepControl1->Caption(Steps::EventsStep), "Evènements");
    QTableWidget* events = w->tsEvenements->AdvStringGrid_Evenements;
    EXPECT_EQ(HistoryFilterGrid::DataRowCount(events),
              Count("SELECT COUNT(*) FROM T_EVENEMENTS_LIB WHERE LIB_EV_ID > 100"));
    // The grid always has one more row than it has data: the empty trailing row.
    EXPECT_EQ(events->rowCount(), HistoryFilterGrid::DataRowCount(events) + 1);
    EXPECT_TRUE(w->btnSuivant->isHidden());
    EXPECT_FALSE(w->btnTerminer->isHidden());
    // The summary is made of a title followed by its value for each step done, and steps skipped
    // leave no entry.
    EXPECT_EQ(
        w->Summary().Lines(),
        (QStringList{"Gestion du filtre", "Ajouter un nouveau filtre", "Nom du filtre", "Tout",
                     "Catégories", "Pas de catégorie", "Evènements", "Tous les évènements"}));

    Click(w->btnTerminer);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(Column("FIL_NOM").toString(), "Tout");
    EXPECT_EQ(Column("FIL_CAT_VALID").toInt(), 0);
    EXPECT_EQ(Column("FIL_COND_VALID").toInt(), 0);
    // "All events" is stored as the valid flag with code 0.
    EXPECT_EQ(Column("FIL_EVT_VALID").toInt(), 1);
    EXPECT_EQ(Column("FIL_EVT_NUM").toInt(), 0);
    EXPECT_TRUE(w->Filter().eventValid);
}

// Follows the path that ends early: a category typed as text, then no condition. The wizard
// finishes on the conditions page, so no event criterion is stored.
TEST_F(HistoryFilterWizardTest, ACategoryWithoutConditionEndsOnTheConditionsPage) {
    auto w = Open(true);
    StartAdding(*w, "L'accueil");
    ChooseCategory(*w, 0);
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::UsersPage);
    EXPECT_EQ(w->AdvSmoothStepControl1->ActiveStep(), 3);
    HistoryFilterChoicePage* users = w->tsUtilisateurs;
    // Choice 2 enters a name as text, so the edit takes the place of the grid.
    Click(users->Choices[2]);
    EXPECT_FALSE(users->Edit->isHidden());
    EXPECT_TRUE(users->Grid->isHidden());
    QTest::keyClicks(users->Edit, "O'Neil");
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::ConditionsPage);
    // This page is the last one as long as no condition is added, so it offers finishing and not
    // going on. Checking the box swaps the two buttons, and the second click swaps them back.
    EXPECT_TRUE(w->btnSuivant->isHidden());
    EXPECT_FALSE(w->btnTerminer->isHidden());
    EXPECT_EQ(w->ListBox_Categories_Options->count(), 2); // identifiers, access points
    Click(w->CheckBox_Categories_Options_Ajouter);
    EXPECT_FALSE(w->btnSuivant->isHidden());
    EXPECT_TRUE(w->btnTerminer->isHidden());
    Click(w->CheckBox_Categories_Options_Ajouter);
    EXPECT_EQ(w->Summary().Block(3),
              (QStringList{"Filtre catégorie", "Saisir un nom d'utilisateur", "O'Neil"}));

    Click(w->btnTerminer);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(Column("FIL_NOM").toString(), "L'accueil");
    EXPECT_EQ(Column("FIL_CAT_VALID").toInt(), 1);
    EXPECT_EQ(Column("FIL_CAT_SELECT").toInt(), 0);
    EXPECT_EQ(Column("FIL_CAT_FILTRE").toInt(), 2);
    EXPECT_EQ(Column("FIL_CAT_FILTRE_NOM").toString(), "O'Neil");
    EXPECT_EQ(Column("FIL_COND_VALID").toInt(), 0);
    // The events page was never reached, so the flag is 0, unlike the filter without category,
    // which stores 1.
    EXPECT_EQ(Column("FIL_EVT_VALID").toInt(), 0);
}

TEST_F(HistoryFilterWizardTest, AUsersCategoryOnASiteWithoutUsersStoresNumberZero) {
    // The information rows are deleted before the users they refer to.
    for (const char* table :
         {"T_UTILISATEURS_SUP", "T_INFOS_UTILISATEURS_IFU", "T_UTILISATEURS_UTI"})
        ASSERT_TRUE(site_.Exec(QStringLiteral("DELETE FROM %1").arg(table)))
            << site_.LastError().toStdString();
    auto w = Open(true);
    StartAdding(*w, "Personne");
    ChooseCategory(*w, 0);
    Next(*w);
    EXPECT_EQ(HistoryFilterGrid::DataRowCount(w->tsUtilisateurs->Grid), 0);
    // Picks a user from the list although the grid has no data row. The selected cell is empty,
    // and an empty cell is stored as number 0.
    Click(w->tsUtilisateurs->Choices[1]);
    Next(*w);
    Click(w->btnTerminer);
    EXPECT_EQ(Column("FIL_CAT_FILTRE").toInt(), 1);
    EXPECT_EQ(Column("FIL_CAT_FILTRE_NUM").toInt(), 0);
}

// Takes the longest path: category, its page, conditions, the condition's page, events. The detail
// of a refusal belongs to event 105 alone, and its selected row is stored even when its box is
// unchecked.
TEST_F(HistoryFilterWizardTest, TheRefusalDetailIsOfferedFor105AndStoredEvenUnchecked) {
    AddUser(901, "Dupont");
    auto w = Open(true);
    StartAdding(*w, "Refus");
    ChooseCategory(*w, 0);
    Next(*w);
    Click(w->tsUtilisateurs->Choices[1]);
    // Column 0 of the users grid holds the user's number.
    ASSERT_TRUE(HistoryFilterGrid::SelectGridRowByNumber(w->tsUtilisateurs->Grid, 0, 901));
    Next(*w);
    Click(w->CheckBox_Categories_Options_Ajouter);
    ASSERT_TRUE(w->SelectCondition(3));
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::AccessPointsPage);
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::EventsPage);
    EXPECT_EQ(w->CurrentStep(), 6);
    EXPECT_EQ(w->AdvSmoothStepControl1->ActiveStep(), 6);
    HistoryFilterEventsPage* events = w->tsEvenements;
    // With users as category and access points as condition, only the events that concern both are
    // offered.
    EXPECT_EQ(HistoryFilterGrid::DataRowCount(events->AdvStringGrid_Evenements),
              Count("SELECT COUNT(*) FROM T_EVENEMENTS_LIB WHERE LIB_INDICE_1 = 'UTIL' AND "
                    "LIB_INDICE_2 = 'LECT'"));

    SelectEvent(*w, 105);
    // Selecting 105 reveals the box, but the grid of details waits until the box is checked.
    EXPECT_FALSE(events->CheckBox_Evts_Refuses->isHidden());
    EXPECT_TRUE(events->AdvStringGrid_Evts_Refuses->isHidden());
    Click(events->CheckBox_Evts_Refuses);
    EXPECT_FALSE(events->AdvStringGrid_Evts_Refuses->isHidden());
    ASSERT_TRUE(HistoryFilterGrid::SelectGridRowByNumber(events->AdvStringGrid_Evts_Refuses, 1, 7));
    EXPECT_EQ(w->Summary().Block(6).size(), 3); // title, event, refusal detail
    // Unchecks the box again while detail 7 stays selected in the hidden grid; the last two checks
    // of this test depend on it.
    Click(events->CheckBox_Evts_Refuses);
    // Another code hides the box and its grid; 105 again shows the box only.
    int other = 0;
    // Finds the first row with a code other than 105, without assuming which one the catalogue
    // puts first.
    while (HistoryFilterGrid::Cell(events->AdvStringGrid_Evenements, other, 2) == "105")
        ++other;
    events->AdvStringGrid_Evenements->setCurrentCell(other, 0);
    EXPECT_TRUE(events->CheckBox_Evts_Refuses->isHidden());
    EXPECT_TRUE(events->AdvStringGrid_Evts_Refuses->isHidden());
    SelectEvent(*w, 105);
    EXPECT_FALSE(events->CheckBox_Evts_Refuses->isHidden());
    EXPECT_FALSE(events->CheckBox_Evts_Refuses->isChecked());

    Click(w->btnTerminer);
    EXPECT_EQ(Column("FIL_CAT_FILTRE_NUM").toInt(), 901);
    EXPECT_EQ(Column("FIL_COND_VALID").toInt(), 1);
    EXPECT_EQ(Column("FIL_COND_SELECT").toInt(), 3);
    EXPECT_EQ(Column("FIL_EVT_VALID").toInt(), 1);
    EXPECT_EQ(Column("FIL_EVT_NUM").toInt(), 105);
    // The flag is off because the box is unchecked, yet the next line finds the detail 7: the two
    // columns are independent.
    EXPECT_EQ(Column("FIL_EVT_AUT_VALID").toInt(), 0);
    EXPECT_EQ(Column("FIL_EVT_AUTRE").toInt(), 7);
}

// Saves two filters of different shape, loads each through the wizard, renames the second and
// finishes. Everything but the name must come back as it was, including the values that no active
// choice uses.
TEST_F(HistoryFilterWizardTest, ASavedFilterReloadsIntoThePagesAndItsUpdateKeepsNumberAndDate) {
    AddUser(901, "Dupont");
    AddUser(902, "Martin");
    THistoryFilter all;
    all.categoryValid = true;
    all.categoryKind = 0;
    all.categoryChoice = 1;
    all.categoryNumber = 902;
    // The choice is a user picked by number, so this text has no effect on the filter, but it must
    // survive loading and saving.
    all.categoryText = "kept";
    all.conditionValid = true;
    all.conditionKind = 2;
    all.eventValid = true; // "Tous les évènements"
    all.refusalDetail = 9;
    THistoryFilter one; // no category, one event
    one.eventValid = true;
    one.eventCode = 106;
    QString error;
    ASSERT_TRUE(store_.Insert("Premier", one, error)) << error.toStdString();
    ASSERT_TRUE(store_.Insert("Tous", all, error)) << error.toStdString();
    // Both filters get an old date, so that a creation time rewritten by the update would be
    // visible.
    ASSERT_TRUE(site_.Exec("UPDATE T_HISTORIQUE_FIL SET FIL_DATE_CREATION = ?",
                           {QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))}));

    auto w = Open(true);
    Click(w->GestionChoices[1]);
    Next(*w);
    HistoryFilterNamePage* names = w->tsNomFiltre;
    EXPECT_FALSE(names->AdvStringGrid_NomFiltres->isHidden());
    EXPECT_TRUE(names->edNomFiltre->isHidden());
    // The column of check boxes serves deletion only, so it is hidden when modifying.
    EXPECT_TRUE(
        names->AdvStringGrid_NomFiltres->isColumnHidden(HistoryFilterNamePage::ColumnSelection));
    // The first row is selected on arrival, and its name is copied to the hidden edit, from which
    // the wizard takes it later.
    EXPECT_EQ(names->edNomFiltre->text(), "Premier");
    Next(*w);
    // Going on loads the selected filter into the pages: "Premier" has no category and the single
    // event 106.
    EXPECT_FALSE(w->CheckBox_Categories->isChecked());
    EXPECT_EQ(w->tsEvenements->Choice(), 1);
    EXPECT_EQ(w->tsEvenements->SelectedEventCode(), "106");
    // Returns to the list of names, to choose the other filter.
    Click(w->btnPrecedent);
    // A rename in place not carried forward is undone when the selection moves on.
    names->AdvStringGrid_NomFiltres->item(0, HistoryFilterNamePage::ColumnName)->setText("x");
    names->AdvStringGrid_NomFiltres->setCurrentCell(1, HistoryFilterNamePage::ColumnName);
    EXPECT_EQ(names->edNomFiltre->text(), "Tous");
    EXPECT_EQ(HistoryFilterGrid::Cell(names->AdvStringGrid_NomFiltres, 0, 1), "Premier");
    // The name is edited in place, then carried forward by "Suivant >>".
    names->AdvStringGrid_NomFiltres->item(1, HistoryFilterNamePage::ColumnName)->setText("Tous'2");
    // Takes the edited cell into the hidden edit and loads filter 2, replacing what filter 1 had
    // put in the pages.
    Next(*w);
    EXPECT_EQ(names->edNomFiltre->text(), "Tous'2");
    EXPECT_TRUE(w->CheckBox_Categories->isChecked());
    EXPECT_EQ(w->SelectedCategoryKind(), 0);
    EXPECT_EQ(w->tsUtilisateurs->Choice(), 1);
    EXPECT_EQ(w->tsUtilisateurs->SelectedNumberCell(), "902");
    EXPECT_EQ(w->tsUtilisateurs->Edit->text(), "kept");
    EXPECT_TRUE(w->CheckBox_Categories_Options_Ajouter->isChecked());
    EXPECT_EQ(w->SelectedConditionKind(), 2);
    EXPECT_EQ(w->tsEvenements->Choice(), 0); // "Tous les évènements" again
    // User 902 still exists, so loading must not report a deleted user.
    EXPECT_TRUE(sink_.Messages().empty());

    // Four more steps lead from step 2 to step 6 through the category's page, the conditions, the
    // condition's page and the events.
    for (int step = 3; step <= 6; ++step)
        Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::EventsPage);
    EXPECT_EQ(w->tsEvenements->Choice(), 0); // "Tous les évènements" again
    EXPECT_EQ(w->tsEvenements->SelectedRefusalCode(), "9");
    Click(w->btnTerminer);

    // Still two rows: finishing after a modification updates the filter and does not add one.
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_HISTORIQUE_FIL").toInt(), 2);
    EXPECT_EQ(Column("FIL_NOM", 2).toString(), "Tous'2");
    EXPECT_EQ(Column("FIL_DATE_CREATION", 2).toDateTime(),
              QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    THistoryFilter read;
    bool found = false;
    QString name;
    ASSERT_TRUE(store_.Load(2, found, read, name, error));
    // Covers the unused values too, such as the text "kept" and the detail 9.
    EXPECT_EQ(read, all);
    EXPECT_EQ(Column("FIL_NOM", 1).toString(), "Premier");
    EXPECT_EQ(Column("FIL_EVT_NUM", 1).toInt(), 106);
}

// Loads a filter on refused accesses and finishes without touching anything; the stored filter
// must equal the original. The three steps lead to the names, the categories and, for want of a
// category, the events.
TEST_F(HistoryFilterWizardTest, ARefusedAccessFilterComesBackUnchangedThroughTheWizard) {
    THistoryFilter refused;
    refused.eventValid = true;
    refused.eventCode = 105;
    refused.refusalValid = true;
    refused.refusalDetail = 7;
    QString error;
    ASSERT_TRUE(store_.Insert("Refus", refused, error)) << error.toStdString();
    auto w = Open(true);
    Click(w->GestionChoices[1]);
    Next(*w);
    Next(*w);
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::EventsPage);
    HistoryFilterEventsPage* events = w->tsEvenements;
    // The list shown at this step is the one the reload filled: its selection is kept.
    EXPECT_EQ(events->SelectedEventCode(), "105");
    EXPECT_FALSE(events->CheckBox_Evts_Refuses->isHidden());
    EXPECT_TRUE(events->CheckBox_Evts_Refuses->isChecked());
    EXPECT_FALSE(events->AdvStringGrid_Evts_Refuses->isHidden());
    EXPECT_EQ(events->SelectedRefusalCode(), "7");
    ASSERT_EQ(w->Summary().Block(6).size(), 3);
    // The third line of the block is the name of the selected detail, column 0 of its grid.
    EXPECT_EQ(w->Summary().Block(6)[2],
              HistoryFilterGrid::Cell(events->AdvStringGrid_Evts_Refuses,
                                      events->AdvStringGrid_Evts_Refuses->currentRow(), 0));
    Click(w->btnTerminer);
    THistoryFilter read;
    bool found = false;
    QString name;
    ASSERT_TRUE(store_.Load(1, found, read, name, error));
    EXPECT_EQ(read, refused);
    EXPECT_EQ(name, "Refus");
}

TEST_F(HistoryFilterWizardTest, AFilterWhoseUserWasDeletedShowsText17) {
    AddUser(901, "Dupont");
    THistoryFilter f;
    f.categoryValid = true;
    f.categoryChoice = 1;
    // Only user 901 exists, so looking up 950 in the grid fails when the filter is loaded.
    f.categoryNumber = 950; // no such user
    QString error;
    ASSERT_TRUE(store_.Insert("Parti", f, error)) << error.toStdString();
    auto w = Open(true);
    Click(w->GestionChoices[1]);
    Next(*w);
    Next(*w);
    // The message comes on leaving the list of names, when the filter is loaded into the pages;
    // the users page has not been shown yet.
    EXPECT_EQ(sink_.Texts(), QStringList{"Utilisateur supprimé de la base de données."});
    EXPECT_EQ(w->tsUtilisateurs->Choice(), 1);
    // The page keeps the grid's present row.
    EXPECT_EQ(w->tsUtilisateurs->SelectedNumberCell(),
              HistoryFilterGrid::Cell(w->tsUtilisateurs->Grid, 0, 0));
}

TEST_F(HistoryFilterWizardTest, CheckedFiltersAreDeletedByOneStatementEachAndOneReload) {
    QString error;
    for (const char* name : {"A", "B", "C", "D"})
        ASSERT_TRUE(store_.Insert(name, THistoryFilter{}, error)) << error.toStdString();
    auto w = Open(true);
    Click(w->GestionChoices[2]);
    Next(*w);
    HistoryFilterNamePage* names = w->tsNomFiltre;
    EXPECT_TRUE(w->btnSuivant->isHidden());
    EXPECT_FALSE(
        names->AdvStringGrid_NomFiltres->isColumnHidden(HistoryFilterNamePage::ColumnSelection));
    EXPECT_TRUE(names->ButtonNomFiltreSupp->isHidden());
    // Rows count from 0 and filters from 1, so checking rows 0, 2 and 3 selects the filters 1, 3
    // and 4.
    names->SetChecked(0, true);
    EXPECT_FALSE(names->ButtonNomFiltreSupp->isHidden());
    names->SetChecked(2, true);
    names->SetChecked(3, true);
    EXPECT_EQ(names->CheckedNumbers(), (QList<qint32>{1, 3, 4}));
    // Moving along the list offers no way on to storing a filter.
    names->AdvStringGrid_NomFiltres->setCurrentCell(1, HistoryFilterNamePage::ColumnName);
    EXPECT_TRUE(w->btnSuivant->isHidden());

    // Reset after the wizard has loaded, so that only the work of the delete button is counted.
    // The tests' own queries use the site directly and do not add to it.
    siteStatements_ = 0;
    Click(names->ButtonNomFiltreSupp);
    EXPECT_EQ(siteStatements_, 4); // three deletions, one listing
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(site_.Scalar("SELECT FIL_NOM FROM T_HISTORIQUE_FIL").toString(), "B");
    EXPECT_EQ(HistoryFilterGrid::DataRowCount(names->AdvStringGrid_NomFiltres), 1);
    // The reloaded list has no checked row, so the delete button disappears again.
    EXPECT_TRUE(names->ButtonNomFiltreSupp->isHidden());

    names->SetChecked(0, true);
    Click(names->ButtonNomFiltreSupp);
    EXPECT_EQ(names->AdvStringGrid_NomFiltres->rowCount(), 1); // the trailing row only
    // The trailing row stands for no filter, so it must not offer a check box; otherwise it could
    // be chosen for deletion.
    EXPECT_FALSE(names->AdvStringGrid_NomFiltres->item(0, HistoryFilterNamePage::ColumnSelection)
                     ->flags()
                     .testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(w->CurrentStep(), 1);
}

TEST_F(HistoryFilterWizardTest, SpanishNamesInBothEventLists) {
    auto w = Open(false, true);
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::EventsPage);
    QTableWidget* events = w->tsEvenements->AdvStringGrid_Evenements;
    QTableWidget* details = w->tsEvenements->AdvStringGrid_Evts_Refuses;
    ASSERT_GT(HistoryFilterGrid::DataRowCount(events), 0);
    ASSERT_GT(details->rowCount(), 0);
    // The grid of details holds data rows only, unlike the events grid, so its row count is the
    // number of details.
    EXPECT_FALSE(HistoryFilterGrid::HasTrailingRow(details));
    // Reads the expected Spanish text from the catalogue by code. It uses EXPECT because a
    // function that returns a value cannot contain a googletest ASSERT.
    auto spanish = [this](const QString& code, int column) {
        QSqlQuery q(app_->cnxApplication());
        q.prepare("SELECT LIB_NOM_EV_ESP, LIB_NOM_ACT_ESP FROM T_EVENEMENTS_LIB "
                  "WHERE LIB_EV_ID = ?");
        q.addBindValue(code.toInt());
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(column).toString().trimmed();
    };
    // Checks the first and the last data row; subtracting 1 from the data count leaves the empty
    // trailing row out.
    for (int row : {0, HistoryFilterGrid::DataRowCount(events) - 1}) {
        const QString code = HistoryFilterGrid::Cell(events, row, 2);
        EXPECT_EQ(HistoryFilterGrid::Cell(events, row, 0), spanish(code, 0)) << code.toStdString();
        EXPECT_EQ(HistoryFilterGrid::Cell(events, row, 1), spanish(code, 1)) << code.toStdString();
    }
    const QString detail = HistoryFilterGrid::Cell(details, 0, 1);
    EXPECT_EQ(HistoryFilterGrid::Cell(details, 0, 0), spanish(detail, 0));
}

// Outside the management mode the steps for the choice and the name do not exist: their captions
// are empty, there is no way back from the categories, and the summary starts there. The result is
// handed over through Filter() and the table stays empty.
TEST_F(HistoryFilterWizardTest, TheOneOffModeStartsAtTheCategoriesAndStoresNothing) {
    auto w = Open(false);
    EXPECT_EQ(w->CurrentStep(), 2);
    EXPECT_EQ(w->ActivePageIndex(), Steps::CategoriesPage);
    EXPECT_EQ(w->AdvSmoothStepControl1->ActiveStep(), 2);
    EXPECT_TRUE(w->AdvSmoothStepControl1->Caption(0).isEmpty());
    EXPECT_TRUE(w->AdvSmoothStepControl1->Caption(1).isEmpty());
    EXPECT_TRUE(w->btnPrecedent->isHidden());
    ChooseCategory(*w, 3);
    Next(*w);
    ASSERT_EQ(w->ActivePageIndex(), Steps::AccessPointsPage);
    EXPECT_EQ(w->Summary().Lines(), (QStringList{"Catégories", "Points d'accès"}));
    Next(*w);
    Click(w->btnTerminer);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(w->Filter().categoryValid);
    EXPECT_EQ(w->Filter().categoryKind, 3);
    EXPECT_FALSE(w->Filter().eventValid);
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_HISTORIQUE_FIL").toInt(), 0);
}

// Chooses a user, goes back and drops the category. Step 3 is then the events page, and the users
// page, though still holding its choice, no longer counts when the filter is built.
TEST_F(HistoryFilterWizardTest, ThePageHistoryDecidesWhichCriterionPagesAreRead) {
    AddUser(901, "Dupont");
    auto w = Open(true);
    StartAdding(*w, "Retour");
    ChooseCategory(*w, 0);
    Next(*w);
    Click(w->tsUtilisateurs->Choices[1]);
    Click(w->btnPrecedent);
    EXPECT_EQ(w->CurrentStep(), 2);
    EXPECT_EQ(w->ActivePageIndex(), Steps::CategoriesPage);
    EXPECT_TRUE(w->btnPrecedent->isHidden());  // reached back
    EXPECT_EQ(w->tsUtilisateurs->Choice(), 1); // choices survive going back
    Click(w->CheckBox_Categories);
    Next(*w);
    // Step 3 now shows another page than on the first passage, and the wizard records it in place
    // of the users page.
    ASSERT_EQ(w->ActivePageIndex(), Steps::EventsPage);
    EXPECT_EQ(w->PageAtStep(3), Steps::EventsPage);
    // Back from the events page both buttons are offered.
    Click(w->btnPrecedent);
    EXPECT_FALSE(w->btnSuivant->isHidden());
    EXPECT_FALSE(w->btnTerminer->isHidden());
    Next(*w);
    Click(w->btnTerminer);
    EXPECT_EQ(Column("FIL_CAT_VALID").toInt(), 0);
    // The users page still has choice 1, so a 0 here shows that its content was not read.
    EXPECT_EQ(Column("FIL_CAT_FILTRE").toInt(), 0); // the users page is no longer step 3's
    EXPECT_EQ(Column("FIL_CAT_FILTRE_NUM").toInt(), 0);
}

TEST_F(HistoryFilterWizardTest, AFailedStoreStillEndsWithOk) {
    auto w = Open(true);
    StartAdding(*w, "Perdu");
    Next(*w);
    // Closed just before finishing, so that the pages load normally and only the storing fails.
    site_.Connection().close();
    Click(w->btnTerminer);
    // The dialog ends as accepted in spite of the failure; the message is the only sign that
    // nothing was saved.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(sink_.Texts(), QStringList{"BD erreur enregistrement filtre historique"});
}

// The name column holds ISO 8859-1: a name it cannot hold is refused at "Terminer", naming the
// character, and the wizard stays; put right, the filter is stored.
TEST_F(HistoryFilterWizardTest, ANameTheSiteCannotHoldIsRefusedAndTheWizardStays) {
    auto w = Open(true);
    StartAdding(*w, "Oeuvres");
    Next(*w);
    // Œ has no place in ISO 8859-1, whereas é, used further down, does. The edit is set while the
    // events page is in front, so the name is judged on finishing and not when it was typed.
    w->tsNomFiltre->edNomFiltre->setText(QString::fromUtf8("Œuvres"));
    Click(w->btnTerminer);
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(sink_.Texts(), QStringList{QString::fromUtf8(
                                 "« Œ » ne peut pas être enregistré dans Nom du filtre")});
    // The refusal comes before anything is written, so there is no half-stored filter to correct.
    EXPECT_EQ(site_.Scalar("SELECT COUNT(*) FROM T_HISTORIQUE_FIL").toInt(), 0);
    w->tsNomFiltre->edNomFiltre->setText(QString::fromUtf8("Entrées"));
    Click(w->btnTerminer);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(Column("FIL_NOM").toString(), QString::fromUtf8("Entrées"));
}

TEST_F(HistoryFilterWizardTest, EditsStopAtTheWidthOfTheirColumns) {
    auto w = Open(true);
    const QString seventy(70, QLatin1Char('x'));
    // The three criterion pages share one class and one limit: 70 letters are typed and 64 remain.
    // The filter name stops at 40.
    for (HistoryFilterChoicePage* page : {w->tsUtilisateurs, w->tsIdentifiants, w->tsPointsAcces}) {
        page->SetChoice(2);
        QTest::keyClicks(page->Edit, seventy);
        EXPECT_EQ(page->Edit->text().size(), 64);
    }
    QTest::keyClicks(w->tsNomFiltre->edNomFiltre, seventy);
    EXPECT_EQ(w->tsNomFiltre->edNomFiltre->text().size(), 40);
    QTableWidget* list = w->tsNomFiltre->AdvStringGrid_NomFiltres;
    QStyleOptionViewItem option;
    // A name can also be edited in the list itself, so the editor made for that column needs the
    // same limit as the edit. The pointer owns the editor and, declared after the wizard, deletes
    // it before the list that is its parent.
    std::unique_ptr<QWidget> editor(list->itemDelegateForColumn(HistoryFilterNamePage::ColumnName)
                                        ->createEditor(list, option, QModelIndex()));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 40);
}

} // namespace
} // namespace tess::test
