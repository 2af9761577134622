// The operator editor shown over real databases: a new operator's proposal, an existing
// operator shown untouched, the administrator's tabs, the model and type questions, the save
// button's right, the linked site and sector tabs and the journal.
#include "common/texts/MessageTable.h"
#include "tests/operators/OperatorEditorFixture.h"
#include "workstation/core/Rights.h"
#include "workstation/operators/GroupedCheckGrid.h"
#include "workstation/operators/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using namespace tess;

namespace {

class TdlgOperateurEditionTest : public test::OperatorEditorFixture {
protected:
    TdlgOperateurEdition& D() { return *dialog_; }
    // The texts of the checked sectors in list order, so a test can compare them with an ordered
    // list.
    QStringList CheckedSectors() {
        QStringList checked;
        for (int i = 0; i < D().areaListBox->count(); ++i)
            if (D().areaListBox->item(i)->checkState() == Qt::Checked)
                checked << D().areaListBox->item(i)->text();
        return checked;
    }
    // The time is passed in so that a test controls the order of the entries, and an empty
    // QVariant stores no parameters.
    void AddJournal(int action, const QString& site, const QDateTime& when, const QString& name,
                    const QVariant& parameters) {
        Exec("insert into JOURNAL (ACTION_ID, SITE, DATETIME, OPR_NAME, ACTION_PARAMETERS) "
             "values (?, ?, ?, ?, ?)",
             {action, site, when, name, parameters});
    }
};

// The language code and the name proposed in it.
class NewOperatorTest : public TdlgOperateurEditionTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
};

TEST_P(NewOperatorTest, IsProposedAfterTheLargestIdAndCountsAsChanged) {
    const auto [language, name] = GetParam();
    // The language must be chosen when connecting, because the proposed name is built from that
    // language's texts.
    Connect(QString::fromLatin1(language));
    // Leaves a gap between ids 1 and 5. The proposal must be 5 + 1 = 6 and not the first free
    // number.
    AddOperator(5, QStringLiteral("Cinq"), 3);
    LogIn(1);
    Open(0);
    EXPECT_EQ(D().edOperateur->text(), QString::fromLatin1(name));
    EXPECT_EQ(D().edLibelle->text(), QString::fromLatin1(name));
    EXPECT_EQ(D().groupComboBox->currentText(), MessageTable::Textes(255)); // "Standard"
    // Type 3 with item 2 in both model groups is the starting choice, and this type hides the
    // custom rights tab.
    EXPECT_EQ(D().SelectedRightsType(), 3);
    EXPECT_EQ(D().grpModele->ItemIndex(), 2);
    EXPECT_EQ(D().rightsModelGroupBox->ItemIndex(), 2);
    // Counts as changed although nothing was typed, which is why closing a new operator asks about
    // saving.
    EXPECT_TRUE(D().IsModified());
    EXPECT_TRUE(D().IsNewOperator());
    EXPECT_EQ(D().windowTitle(), MessageTable::Textes(47));
    EXPECT_EQ(D().RowEditor().Row().Id, 6);
    // Without a password there is nothing to confirm, so the second field stays hidden.
    EXPECT_TRUE(D().edMDP2->isHidden());
    EXPECT_FALSE(D().IsTabShown(D().tsPrivileges));
    EXPECT_FALSE(D().IsTabShown(D().tsJournal));
    // Nothing reaches the database before the save.
    EXPECT_EQ(Scalar("select count(*) from T_OPERATEURS_OPR where OPR_ID=6"), 0);
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('|').toStdString();
}

// Each pair runs the test once, so the name is checked in both languages with the same number.
INSTANTIATE_TEST_SUITE_P(Languages, NewOperatorTest,
                         ::testing::Values(std::pair{"FR", "Operateur 6"},
                                           std::pair{"ESP", "Operador 6"}));

TEST_F(TdlgOperateurEditionTest, AnExistingOperatorShownUntouchedIsNotChanged) {
    Connect();
    // Filter item 0, rights model item 1, type "Personnalisé".
    AddOperator(7, QStringLiteral("Dupont"), 0 * 256 + 1 * 16 + 4);
    // The password is stored for this name, and the editor must show it in clear length in both
    // fields while the characters stay masked.
    SetPassword(7, QStringLiteral("Dupont"), QStringLiteral("s3cret"));
    AddOperator(8, QStringLiteral("Sans mot"), 3);
    LogIn(1);

    Open(7);
    // Filling the fields from the row must not count as typing, or every opened operator would ask
    // on closing.
    EXPECT_FALSE(D().IsModified());
    EXPECT_FALSE(D().IsNewOperator());
    EXPECT_EQ(D().windowTitle(), MessageTable::Textes(46));
    EXPECT_EQ(D().edOperateur->text(), QStringLiteral("Dupont"));
    EXPECT_EQ(D().edCode->text(), QStringLiteral("42"));
    for (QLineEdit* edit : {D().edMDP1, D().edMDP2}) {
        EXPECT_EQ(edit->text(), QStringLiteral("s3cret"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    }
    EXPECT_TRUE(D().edMDP2->isVisible());
    EXPECT_TRUE(D().lblMDP2->isVisible());
    // The stored number is 0 * 256 + 1 * 16 + 4 = 20, and the three checks take it apart again:
    // filter item 0, rights item 1, type 4.
    EXPECT_EQ(D().grpModele->ItemIndex(), 0);
    EXPECT_EQ(D().rightsModelGroupBox->ItemIndex(), 1);
    EXPECT_EQ(D().SelectedRightsType(), 4);
    EXPECT_TRUE(D().IsTabShown(D().tsPrivileges));
    EXPECT_TRUE(D().groupComboBox->isEnabled());
    EXPECT_FALSE(D().IsTabShown(D().tsJournal));
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('|').toStdString();

    // Typing counts; the confirmation shows again empty once a password is typed anew.
    D().edMDP1->clear();
    // Emptying the password hides the confirmation and drops its old text, so the stored password
    // cannot confirm a newly typed one.
    EXPECT_TRUE(D().edMDP2->isHidden());
    QTest::keyClicks(D().edMDP1, "ab");
    EXPECT_TRUE(D().edMDP2->isVisible());
    EXPECT_TRUE(D().edMDP2->text().isEmpty());
    EXPECT_TRUE(D().IsModified());

    // This operator has no password, so unlike the one before, he opens with the confirmation and
    // its label hidden.
    Open(8);
    EXPECT_FALSE(D().IsModified());
    EXPECT_TRUE(D().edMDP1->text().isEmpty());
    EXPECT_TRUE(D().edMDP2->isHidden());
    EXPECT_TRUE(D().lblMDP2->isHidden());
    // The code and the label are saved too: a user's change of them counts.
    QTest::keyClicks(D().edLibelle, "x");
    EXPECT_TRUE(D().IsModified());
}

TEST_F(TdlgOperateurEditionTest, TheAdministratorSeesTheJournalOnlyInHisOwnSession) {
    Connect();
    const qint32 site = AddSite(QStringLiteral("Siège"), QStringLiteral("S1.FDB"));
    // A stored filter item 2 that the administrator's editor replaces by item 1, and a site.
    Exec("update T_OPERATEURS_OPR set OPR_GROUPE=?, OPR_SITE=? where OPR_ID=1",
         {2 * 256 + 2 * 16 + 1, site});
    AddJournal(79, QStringLiteral("Siège"), QDateTime::currentDateTime(), QStringLiteral("Admin"),
               QVariant());
    // The session's operator must be set before the editor opens, since the journal tab depends on
    // who is logged in and not only on whom is edited.
    LogIn(1);

    Open(1);
    EXPECT_TRUE(D().IsTabShown(D().tsJournal));
    EXPECT_TRUE(D().linkedSiteCheckBox->isChecked());
    EXPECT_FALSE(D().IsTabShown(D().tsSecteurs)); // never for the administrator
    EXPECT_FALSE(D().groupComboBox->isEnabled());
    // The row says 2 * 256, item 2, but the administrator is shown item 1. This replacement must
    // not count as a change, as checked below.
    EXPECT_EQ(D().grpModele->ItemIndex(), 1);
    EXPECT_EQ(D().Journal().EntryCount(), 1);
    EXPECT_FALSE(D().IsModified());
    // For another operator, checking this box brings the sector tab. Toggling it shows that the
    // administrator's tab stays hidden after the handler has run too.
    D().linkedSiteCheckBox->setChecked(false);
    D().linkedSiteCheckBox->setChecked(true);
    EXPECT_FALSE(D().IsTabShown(D().tsSecteurs));

    // Another operator who may administer operators edits the administrator: no journal.
    AddRightsOperator(20, QStringLiteral("Adjoint"), 31);
    LogIn(20);
    Open(1);
    // The administrator is the one edited, yet the session is another's. The journal is not even
    // loaded, and the save button shows that the right to modify is not what is lacking.
    EXPECT_FALSE(D().IsTabShown(D().tsJournal));
    EXPECT_EQ(D().Journal().rowCount(), 0);
    EXPECT_TRUE(D().btnValider->isVisible());
}

TEST_F(TdlgOperateurEditionTest, TheSaveButtonNeedsTheRightToModifyOperators) {
    Connect();
    AddRightsOperator(20, QStringLiteral("Lecteur"), RightConsult);
    AddRightsOperator(21, QStringLiteral("Gérant"), RightConsult | RightModify);
    // The rights are combined as bits: consulting alone opens the editor without a save button,
    // and adding the right to modify brings it back. The administrator needs no rights rows here.
    const std::pair<qint32, bool> cases[] = {{1, true}, {20, false}, {21, true}};
    for (const auto& [who, shown] : cases) {
        LogIn(who);
        // The same operator is opened each time, so only the logged-in one can make the
        // difference.
        Open(20);
        EXPECT_EQ(D().btnValider->isVisible(), shown) << who;
        EXPECT_TRUE(D().btnAnnuler->isVisible());
    }
}

TEST_F(TdlgOperateurEditionTest, AModelChangeAnsweredNoKeepsTheGridAndAsksOnce) {
    Connect();
    AddOperator(7, QStringLiteral("Dupont"), 2 * 256 + 2 * 16 + 4);
    LogIn(1);
    Open(7);
    // The state before the questions, against which both refused changes and the accepted one are
    // measured.
    const QList<TEventColourEntry> before = D().FilterGrid().FilterList();
    const int rightsRows = D().RightsGrid().Model()->rowCount();

    // The click moves the radio button first and asks afterwards, so a refusal has to put the old
    // item back.
    sink_.ScriptAnswer(MessageAnswer::No);
    D().grpModele->Item(0)->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(256)});
    EXPECT_EQ(D().grpModele->ItemIndex(), 2);
    // Tag holds the last accepted item. It must stay at 2 here, because that is the item a refusal
    // returns to.
    EXPECT_EQ(D().grpModele->Tag, 2);
    EXPECT_EQ(D().FilterGrid().FilterList().size(), before.size());
    // A refused change leaves no trace: neither the grid nor the changed flag may move.
    EXPECT_FALSE(D().IsModified());

    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::No);
    // The rights models ask a question of their own, text 257 where the filter models use 256, and
    // a refusal is undone in the same way.
    D().rightsModelGroupBox->Item(1)->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(257)});
    EXPECT_EQ(D().rightsModelGroupBox->ItemIndex(), 2);
    EXPECT_EQ(D().RightsGrid().Model()->rowCount(), rightsRows);
    EXPECT_FALSE(D().IsModified());

    // Yes: the presets of the new model ("Maintenance" shows every kind) and a change.
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().grpModele->Item(0)->click();
    EXPECT_EQ(sink_.Texts().size(), 1);
    // After Yes the accepted item moves on to 0, and from then on it is the one that asks nothing.
    EXPECT_EQ(D().grpModele->Tag, 0);
    EXPECT_GT(D().FilterGrid().FilterList().size(), before.size());
    EXPECT_TRUE(D().IsModified());
    // Clicking the accepted item again asks nothing.
    D().grpModele->Item(0)->click();
    // Still one text in all: no second question was added and no answer was queued for one.
    EXPECT_EQ(sink_.Texts().size(), 1);

    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().rightsModelGroupBox->Item(1)->click();
    // The grid must have taken over the new item, not just the radio buttons.
    EXPECT_EQ(D().RightsGrid().ModelItem(), 1);
    EXPECT_EQ(D().rightsModelGroupBox->Tag, 1);
}

TEST_F(TdlgOperateurEditionTest, ChoosingPersonnaliseShowsTheTabWithTheGridAsItWas) {
    Connect();
    AddOperator(7, QStringLiteral("Dupont"), 2 * 256 + 2 * 16 + 3);
    LogIn(1);
    Open(7);
    EXPECT_FALSE(D().IsTabShown(D().tsPrivileges));
    // A box the user unchecked stays unchecked: the type change does not rebuild the grid.
    int row = 0;
    // Finds the first row that has a consult box, since not every row has one. The loop counts on
    // the grid holding at least one.
    while (!D().RightsGrid().HasBox(row, CustomRightsGrid::ColConsult))
        ++row;
    // Done while the tab is still hidden, as the grid exists whatever the type.
    D().RightsGrid().SetChecked(row, CustomRightsGrid::ColConsult, false);

    const int index = D().groupComboBox->findText(MessageTable::Textes(253));
    D().groupComboBox->setCurrentIndex(index);
    // Needed because setCurrentIndex alone does not emit activated, and the editor reacts to that
    // signal.
    emit D().groupComboBox->activated(index);
    // Exactly one message comes with the choice of custom rights.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(258)});
    EXPECT_TRUE(D().IsTabShown(D().tsPrivileges));
    EXPECT_FALSE(D().RightsGrid().IsChecked(row, CustomRightsGrid::ColConsult));
    EXPECT_TRUE(D().IsModified());

    const int standard = D().groupComboBox->findText(MessageTable::Textes(255));
    D().groupComboBox->setCurrentIndex(standard);
    emit D().groupComboBox->activated(standard);
    // Going back to a fixed type hides the tab again.
    EXPECT_FALSE(D().IsTabShown(D().tsPrivileges));
}

// The custom rights tab in either language: the window is not held at its designed size, it
// widens to the grid's columns, which show whole without a sideways scroll bar.
// The language code.
class CustomRightsTabTest : public TdlgOperateurEditionTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(CustomRightsTabTest, ShowsEveryColumnWhole) {
    Connect(QString::fromLatin1(GetParam()));
    AddOperator(7, QStringLiteral("Dupont"), 2 * 256 + 2 * 16 + 3);
    LogIn(1);
    Open(7);
    const int index = D().groupComboBox->findText(MessageTable::Textes(253));
    D().groupComboBox->setCurrentIndex(index);
    emit D().groupComboBox->activated(index);
    ASSERT_TRUE(D().IsTabShown(D().tsPrivileges));
    // The tab must be the current one, and the event loop must have run, before widths and scroll
    // bars can be measured.
    D().pageControl->setCurrentWidget(D().tsPrivileges);
    Pump();
    // A window of fixed size would have equal limits, and then it could not widen to the columns.
    EXPECT_LT(D().minimumWidth(), D().maximumWidth());
    EXPECT_GE(D().width(), 473);
    EXPECT_GE(D().height(), 488);
    EXPECT_FALSE(D().rightsGrid->horizontalScrollBar()->isVisible());
    // The measured content must fit the grid's width, which also catches columns cut off while the
    // scroll bar is merely turned off.
    EXPECT_LE(D().rightsGrid->ContentWidth(), D().rightsGrid->width());
}

// The language code becomes the end of the test's name. GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Languages, CustomRightsTabTest, ::testing::Values("FR", "ESP"),
                         [](const auto& info) { return std::string(info.param); });

// Two operators may bear one name: each shows, and a save without change keeps, his own
// linked site, never the other's.
TEST_F(TdlgOperateurEditionTest, TheLinkedSiteShownIsTheOperatorsOwnWhenAnotherBearsHisName) {
    Connect();
    const qint32 b = AddSite(QStringLiteral("Bureaux"), QStringLiteral("B.FDB"));
    AddOperator(7, QStringLiteral("Durand"), 3, b);
    AddOperator(8, QStringLiteral("Durand"), 3);
    LogIn(1);

    // Opened before the one with a site: a lookup by name could find operator 7's site here, and 0
    // shows that none was taken.
    Open(8);
    EXPECT_FALSE(D().linkedSiteCheckBox->isChecked());
    EXPECT_EQ(D().LinkedSiteForSave(), 0);
    Open(7);
    EXPECT_TRUE(D().linkedSiteCheckBox->isChecked());
    // The other way round, the operator with a site must not lose it to his namesake.
    EXPECT_EQ(D().LinkedSiteForSave(), b);
}

TEST_F(TdlgOperateurEditionTest, ALinkedSiteThatVanishedShowsTheFirstSiteChecked) {
    Connect();
    const qint32 b = AddSite(QStringLiteral("Bureaux"), QStringLiteral("B.FDB"));
    // Added second but expected first in the list, so the list does not follow the order in which
    // the sites were made.
    AddSite(QStringLiteral("Atelier"), QStringLiteral("A.FDB"));
    const qint32 a = Scalar("select ID_SITE from SITES where SITE='Atelier'");
    // No site has the id 999, which stands for a link whose site has been deleted.
    AddOperator(7, QStringLiteral("Dupont"), 3, 999);
    AddOperator(8, QStringLiteral("Durand"), 3, b);
    LogIn(1);

    Open(7);
    EXPECT_TRUE(D().linkedSiteCheckBox->isChecked());
    EXPECT_TRUE(D().linkedSiteCheckBox->isEnabled());
    EXPECT_TRUE(D().sitesBox->isVisible());
    EXPECT_EQ(D().sitesBox->count(), 2);
    EXPECT_EQ(D().sitesBox->currentText(), QStringLiteral("Atelier"));
    // The save takes the site shown, so the missing 999 is replaced by the id of the first site.
    EXPECT_EQ(D().LinkedSiteForSave(), a);
    EXPECT_TRUE(D().IsTabShown(D().tsSecteurs));

    Open(8);
    // A link that still exists selects its own site and not the first in the list.
    EXPECT_EQ(D().sitesBox->currentText(), QStringLiteral("Bureaux"));
    EXPECT_EQ(D().LinkedSiteForSave(), b);
    // Unchecking hides the list and the sector tab; the save then stores no site, every sector.
    QTest::mouseClick(D().linkedSiteCheckBox, Qt::LeftButton, {},
                      QPoint(4, D().linkedSiteCheckBox->height() / 2));
    EXPECT_FALSE(D().linkedSiteCheckBox->isChecked());
    EXPECT_FALSE(D().sitesBox->isVisible());
    EXPECT_FALSE(D().IsTabShown(D().tsSecteurs));
    EXPECT_EQ(D().LinkedSiteForSave(), 0);
    // -1 has every bit set and stands for every sector, the right value once no site limits the
    // choice.
    EXPECT_EQ(D().SectorMaskForSave(), -1);
    EXPECT_TRUE(D().IsModified());
}

TEST_F(TdlgOperateurEditionTest, WithoutSitesTheBoxIsUncheckedAndDisabled) {
    Connect();
    // Removes the sites before the editor opens, since it decides then whether the box can be
    // used.
    Sql({"delete from SITES"});
    AddOperator(7, QStringLiteral("Dupont"), 3);
    LogIn(1);
    Open(7);
    EXPECT_FALSE(D().linkedSiteCheckBox->isChecked());
    // The box is also disabled, as checking it would offer an empty list.
    EXPECT_FALSE(D().linkedSiteCheckBox->isEnabled());
    EXPECT_FALSE(D().sitesBox->isVisible());
    EXPECT_FALSE(D().IsTabShown(D().tsSecteurs));
    EXPECT_EQ(D().LinkedSiteForSave(), 0);
    EXPECT_EQ(D().SectorMaskForSave(), -1);
}

TEST_F(TdlgOperateurEditionTest, TheSectorListFollowsTheStoredMask) {
    Connect();
    OpenSite({3, 4});
    // Both operators are linked to a site, because without one the sector tab is hidden and the
    // mask is -1.
    const qint32 site = AddSite(QStringLiteral("Siège"), QStringLiteral("S1.FDB"));
    AddOperator(7, QStringLiteral("Tous"), 3, site); // SECTEURS -1
    AddOperator(8, QStringLiteral("Cinq"), 3, site);
    Exec("update T_OPERATEURS_OPR set SECTEURS=5 where OPR_ID=8", {});
    LogIn(1);

    Open(7);
    // Three items for two added sectors: the first item has bit 1, "Secteur 3" has 4 and the last
    // has 8.
    ASSERT_EQ(D().areaListBox->count(), 3);
    EXPECT_EQ(CheckedSectors().size(), 3);
    // The mask -1 would be saved as 1 + 4 + 8 = 13, but this difference alone does not count as a
    // user's change.
    EXPECT_FALSE(D().IsModified());
    // Saved with the site still linked: the bits of the existing sectors, not -1.
    EXPECT_EQ(D().SectorMaskForSave(), 1 | 4 | 8);

    Open(8);
    // 5 is 4 + 1, so the first item and "Secteur 3" are checked and the last one is not.
    EXPECT_EQ(CheckedSectors(),
              (QStringList{D().areaListBox->item(0)->text(), QStringLiteral("Secteur 3")}));
    EXPECT_EQ(D().SectorMaskForSave(), 5);
    EXPECT_FALSE(D().IsModified());
    D().areaListBox->item(2)->setCheckState(Qt::Checked);
    // Checking the last item adds its bit: 5 + 8 = 13.
    EXPECT_EQ(D().SectorMaskForSave(), 13);
    EXPECT_TRUE(D().IsModified());
}

TEST_F(TdlgOperateurEditionTest, WithoutASectorListTheStoredMaskStays) {
    Connect();
    const qint32 site = AddSite(QStringLiteral("Siège"), QStringLiteral("S1.FDB"));
    AddOperator(8, QStringLiteral("Cinq"), 3, site);
    Exec("update T_OPERATEURS_OPR set SECTEURS=5 where OPR_ID=8", {});
    LogIn(1);
    Open(8); // no site database open
    EXPECT_TRUE(D().areaGroupBox->isHidden());
    EXPECT_EQ(D().areaListBox->count(), 0);
    // An empty list must not be read as no sector. With nothing to choose from, the stored 5 goes
    // back unchanged.
    EXPECT_EQ(D().SectorMaskForSave(), 5);
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(TdlgOperateurEditionTest, TheJournalShowsEveryEntryNewestFirstUnderItsHeaders) {
    Connect();
    // Fixed times one minute apart, inserted oldest first, so the order shown cannot come from the
    // order of insertion.
    const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0));
    AddJournal(79, QStringLiteral("Siège"), t0, QStringLiteral("Admin"), QVariant());
    AddJournal(87, QStringLiteral("Siège"), t0.addSecs(60), QStringLiteral("Martin"),
               QStringLiteral("Porte 2"));
    AddJournal(1087, QStringLiteral("Sede"), t0.addSecs(120), QStringLiteral("Garcia"), QVariant());
    AddJournal(99999, QString(), t0.addSecs(180), QStringLiteral("X"), QStringLiteral("a"));
    LogIn(1);
    Open(1);

    const OperatorJournalModel& journal = D().Journal();
    // Stops here on a wrong size, because the rows are read by position below and the empty one is
    // expected last, at index 4.
    ASSERT_EQ(journal.rowCount(), 5); // four entries and one empty row
    // The columns are time, operator, action and site, so the text numbers do not run in order:
    // 249, 251, 252, 250.
    EXPECT_EQ(journal.headerData(0, Qt::Horizontal).toString(), MessageTable::Textes(249));
    EXPECT_EQ(journal.headerData(1, Qt::Horizontal).toString(), MessageTable::Textes(251));
    EXPECT_EQ(journal.headerData(2, Qt::Horizontal).toString(), MessageTable::Textes(252));
    EXPECT_EQ(journal.headerData(3, Qt::Horizontal).toString(), MessageTable::Textes(250));
    EXPECT_EQ(journal.Text(0, 1), QStringLiteral("X"));
    // An action without a text gives an empty cell even though it has a parameter, and the entry
    // still keeps its row.
    EXPECT_EQ(journal.Text(0, 2), QString()); // no such text
    EXPECT_EQ(journal.Text(1, 3), QStringLiteral("Sede"));
    // The entry's parameter "Porte 2" is set into the action's text.
    EXPECT_EQ(journal.Text(2, 2), QStringLiteral("Ouverture de l'accès Porte 2."));
    EXPECT_EQ(journal.Text(3, 2), QStringLiteral("Ouverture de la session."));
    EXPECT_FALSE(journal.Text(3, 0).isEmpty());
    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(journal.Text(4, column).isEmpty());
    // The cells can be read but not edited, and the tooltip repeats the whole text for columns too
    // narrow to show it.
    EXPECT_FALSE(journal.flags(journal.index(2, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(journal.data(journal.index(2, 2), Qt::ToolTipRole).toString(), journal.Text(2, 2));
}

TEST_F(TdlgOperateurEditionTest, APurgeOnlyClearsTheGridAndSetsTheFlag) {
    Connect();
    AddJournal(79, QStringLiteral("Siège"), QDateTime::currentDateTime(), QStringLiteral("A"),
               QVariant());
    AddJournal(78, QStringLiteral("Siège"), QDateTime::currentDateTime(), QStringLiteral("B"),
               QVariant());
    LogIn(1);
    Open(1);
    // The table's own count, used to show that neither answer deletes anything.
    const qint64 entries = Scalar("select count(*) from JOURNAL");

    sink_.ScriptAnswer(MessageAnswer::No);
    D().purgeJournalButton->click();
    EXPECT_FALSE(D().PurgeRequested());
    // After No the grid still shows every entry. EntryCount leaves out the empty last row that
    // rowCount includes.
    EXPECT_EQ(D().Journal().EntryCount(), int(entries));

    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().purgeJournalButton->click();
    // The refused question is still in the sink, so only the last text belongs to this click.
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(259));
    EXPECT_TRUE(D().PurgeRequested());
    // The grid is emptied completely, the extra row and the headers included, to show what the
    // save will do.
    EXPECT_EQ(D().Journal().rowCount(), 0);
    EXPECT_TRUE(D().Journal().headerData(0, Qt::Horizontal).toString().isEmpty());
    // The request is kept apart from the changed flag, so closing the dialog drops it without a
    // question.
    EXPECT_FALSE(D().IsModified());
    EXPECT_EQ(Scalar("select count(*) from JOURNAL"), entries);
}

TEST_F(TdlgOperateurEditionTest, AnOperatorWithoutARowClosesTheDialogWithTheReadError) {
    Connect();
    LogIn(1);
    Open(77);
    // Guards the next line, which takes the first text and needs one to exist.
    ASSERT_FALSE(sink_.Messages().empty());
    EXPECT_TRUE(sink_.Texts().first().startsWith(MessageTable::Textes(3) + ":\n"));
    // The dialog closes only once the event loop has run, so its visibility is checked after that.
    Pump();
    EXPECT_FALSE(D().isVisible());
}

TEST_F(TdlgOperateurEditionTest, TheDialogHasItsSizeHelpAndTabs) {
    Connect();
    LogIn(1);
    Open(0);
    // Its designed size at the least, wider where the rights grids' columns need it.
    EXPECT_GE(D().width(), 473);
    EXPECT_GE(D().height(), 488);
    EXPECT_EQ(D().property("HelpContext").toInt(), 3003);
    // Hidden tabs are counted too: a new operator sees neither the custom rights nor the journal.
    EXPECT_EQ(D().pageControl->count(), 5);
    EXPECT_EQ(D().pageControl->currentWidget(), D().tsIdentifiant);
    EXPECT_EQ(D().edOperateur->maxLength(), 40);
    EXPECT_EQ(D().edMDP1->maxLength(), 8);
    EXPECT_EQ(D().edLibelle->maxLength(), 16);
    // The letter is refused and the input stops at six digits, so 3 to 6 follow 12 and the rest is
    // lost.
    QTest::keyClicks(D().edCode, "12a3456789");
    EXPECT_EQ(D().edCode->text(), QStringLiteral("123456"));
    // The columns 5 to 7 of the event filter grid stay hidden.
    for (int column : EventFilterGrid::HiddenColumns())
        EXPECT_TRUE(D().AdvStringGrid2->isColumnHidden(column)) << column;
}

} // namespace
