// The user editor on a real site database: a new user made with both rows and the operator's
// sectors, the full site, the values shown, the read-only view, the validity dates, the checks
// of a save with their pages, the rows written together (or not at all), the user record sent
// live, the busy live update, a dropped new user and the modal window of the home factory.
#include "common/DateFieldTyping.h"
#include "common/ProgramLanguage.h"
#include "common/link/TLoginFrame.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/support/TypedDateCases.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/users/IdentifierRecycling.h"
#include "workstation/users/TfrmBadges.h"
#include "workstation/users/TfrmUtilisateurEditionM.h"
#include "workstation/users/UserIdentifierSlots.h"
#include "workstation/users/UserRowRules.h"
#include "workstation/users/UserWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace tess::test {
namespace {

using Editor = TfrmUtilisateurEditionM;

// Drives the real user editor over a test database: rows are written by SQL, the editor is placed
// in the window area, and its widgets are clicked and typed into. Each test then compares what the
// window shows with the stored rows, the messages held by sink_ and the ids in owner_.saved. Rows,
// rights and site labels have to be set before Show, which builds the editor from the current
// session_ and context_. Save and IsOpen carry the result, since a save that goes through closes
// the window and a refused one leaves it open.
class UserEditorTest : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. This check stops here
        // too, so that no SQL runs on a fixture that is half made.
        ASSERT_FALSE(HasFatalFailure());
        // Sectors are held as a bit mask, sector n being bit n - 1: sector 2 is 0x2 and sector 5
        // is 0x10.
        Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (2, 'Parking', 'O')");
        Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (5, 'Quais', 'O')");
    }

    // Writes both rows of a user, the account and the details. `sectors` is the mask, so the
    // default 1 means sector 1 alone, and 2 means sector 2 alone.
    void AddUser(qint32 number, const QString& label, qint64 sectors = 1,
                 const QString& surname = QString()) {
        // The creation day is fixed at 25 June 2018: the test of the validity boxes expects it as
        // the first start date.
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, AJOUT_UTIL)"
             " VALUES (?, ?, ?, ?)",
             {number, label, sectors, QDate(2018, 6, 25)});
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (?, ?)",
             {number, surname});
    }
    // The assignments go into the statement as they are, and `values` fills the question marks
    // they hold. The number is written into the text, so it needs no place in `values`.
    void SetColumns(qint32 number, const QString& assignments, const QVariantList& values) {
        Exec(QStringLiteral("UPDATE T_UTILISATEURS_UTI SET %1 WHERE NUMERO = %2")
                 .arg(assignments)
                 .arg(number),
             values);
    }
    // A column name cannot be a bound parameter, so it is put into the text; the number is bound.
    QVariant Column(qint32 number, const QString& column) {
        return Scalar(
            QStringLiteral("SELECT %1 FROM T_UTILISATEURS_UTI WHERE NUMERO = ?").arg(column),
            {number});
    }
    QVariant InfoColumn(qint32 number, const QString& column) {
        return Scalar(
            QStringLiteral("SELECT %1 FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?").arg(column),
            {number});
    }
    // Adds the rows of the two tables: 2 for a complete user, 0 for one that is gone. A 1 would
    // show a user row left without its details, or the reverse.
    int Rows(qint32 number) {
        return Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {number})
                   .toInt() +
               Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?", {number})
                   .toInt();
    }
    // Guarded before the first pump: a window that ends itself at its show is deleted then.
    QPointer<Editor> Show(qint32 number) {
        QPointer<Editor> editor = new Editor(&owner_, session_.get(), number, context_);
        // Gives the editor its frame in the area. That frame is the parentWidget() which the tests
        // close and whose hidden state IsOpen reads.
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // Three states count as closed: the editor already deleted (the QPointer is null), an editor
    // without a frame, and a frame that is hidden but not yet freed.
    static bool IsOpen(const QPointer<Editor>& editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }
    // Clicks the validate button and tells whether the window closed. The messages are cleared
    // first, so after a refusal sink_ holds just those of this save. The editor must still exist
    // when this is called.
    bool Save(const QPointer<Editor>& editor) {
        sink_.Clear();
        editor->btnValider->click();
        Pump();
        return !IsOpen(editor);
    }
    // User 7's editor shown in `language` with both validity dates ticked: its identity page,
    // nullptr when the editor did not open.
    UserIdentityPage* ValidityDatesIn(const char* language, QPointer<Editor>& editor) {
        // Applied before the editor is built, so that its date fields are made in this language.
        // The setting belongs to the whole program, which is why the tests that call this go back
        // to FR at their end.
        ProgramLanguage::Apply(QString::fromLatin1(language));
        editor = Show(7);
        if (!IsOpen(editor))
            return nullptr;
        UserIdentityPage* page = editor->Identity();
        // The start box comes first because the end box is disabled until it is ticked, and a
        // click on a disabled box does nothing. A box already ticked by a stored date is left
        // alone, as a click would clear it.
        for (QCheckBox* box : {page->chkDebutValidite, page->chkFinValidite})
            if (!box->isChecked())
                box->click();
        return page;
    }
    // Sets both limits on the same day, so that the times alone decide whether the end comes after
    // the start. Both boxes must be unticked on entry, because click() toggles them.
    static void SetDates(Editor* editor, QTime start, QTime end) {
        UserIdentityPage* page = editor->Identity();
        page->chkDebutValidite->click();
        page->chkFinValidite->click();
        page->dtpDebut->setDate(QDate(2019, 3, 12));
        page->dtpHDebut->setTime(start);
        page->dtpFin->setDate(QDate(2019, 3, 12));
        page->dtpHFin->setTime(end);
    }

    // Parent given to the editors; `saved` collects the ids of the users reported as saved and
    // stays empty after a cancel or a refusal.
    RecordingOwner owner_;
};

TEST_F(UserEditorTest, ANewUserHasBothRowsAndTheOperatorsSectorsAndAsksAtClose) {
    // Operator 2 holds mask 0x3, which is sectors 1 and 2.
    LogIn(2, 0x3, "settings_users", RightModify | RightAdd);
    // Number 0 asks for a new user instead of opening an existing one.
    QPointer<Editor> editor = Show(0);
    ASSERT_TRUE(IsOpen(editor));
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('|').toStdString();
    // User 1 is in the database from the start, so 2 is the first free number.
    EXPECT_EQ(editor->RecordId(), 2);
    EXPECT_TRUE(editor->CreatedHere);
    // A new user counts as modified before anything is typed; this is what makes the close below
    // ask its question.
    EXPECT_TRUE(editor->Modified);
    EXPECT_TRUE(editor->edLibelle->text().startsWith(MessageTable::Textes(21)));
    EXPECT_EQ(editor->PageControl1->tabText(0), QString::fromUtf8("Utilisateur N° 2"));
    // Sectors 1 and 2, the operator's; sector 5 is not listed.
    ASSERT_EQ(editor->lboxSocietes->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(editor->lboxSocietes->item(i)->checkState(), Qt::Checked);
    // Both operator sectors are stored: 1 + 2 = 3.
    EXPECT_EQ(Column(2, "UTI_SOCIETE").toLongLong(), 3);
    // The two rows exist as soon as the window opens, well before any save. Leaving without saving
    // therefore has to delete them.
    EXPECT_EQ(Rows(2), 2);
    EXPECT_TRUE(editor->btnValider->isEnabled());

    // The answer is queued before the close, because the question is put while the close is
    // running.
    sink_.ScriptAnswer(MessageAnswer::No);
    editor->parentWidget()->close();
    Pump();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].text, MessageTable::Textes(27));
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_FALSE(IsOpen(editor));
    // Answering No removes both rows written at the opening.
    EXPECT_EQ(Rows(2), 0);
    EXPECT_TRUE(owner_.saved.isEmpty());
}

// Every window closed at once, as the program's quit and a site's close do: a list
// closes its edition windows with it, then the area comes to the editor's frame, closed but not
// yet freed. The question is asked once, whatever its answer.
TEST_F(UserEditorTest, ClosingEveryWindowAsksAboutUnsavedChangesOnce) {
    AddUser(7, "Seven");
    // No comes first on purpose of order: it leaves the label at "Seven", so the Yes round starts
    // from the same row and ends with "Seven bis".
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::No ? "No" : "Yes");
        // Opened before the editor, so the list stands ahead of it among the area's windows and is
        // closed first.
        Open<TfrmBadges>();
        QPointer<Editor> editor = Show(7);
        ASSERT_TRUE(IsOpen(editor));
        editor->edLibelle->setFocus();
        // Typed as keys at the end of the label, the way an operator changes it, which sets
        // Modified.
        QTest::keyClicks(editor->edLibelle, " bis");
        ASSERT_TRUE(editor->Modified);
        sink_.Clear();
        sink_.ScriptAnswer(answer);
        // The window list is read once, before anything closes. It still holds the editor's frame
        // when the badge list has already closed it, which is the case where a second question
        // could appear.
        TfrmParentChild::CloseChildren(Area()->subWindowList());
        Pump();
        // Exactly one text: a question put twice would give a list of two.
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_TRUE(Area()->subWindowList().isEmpty());
        EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(),
                  answer == MessageAnswer::No ? "Seven" : "Seven bis");
    }
}

TEST_F(UserEditorTest, ACancelledNewUserLeavesNoRowAndItsIdentifiersFree) {
    QPointer<Editor> editor = Show(0);
    ASSERT_TRUE(IsOpen(editor));
    const qint32 number = editor->RecordId();
    // What the identifier dialogs write while the window is open.
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_STATUT, UTI_ID)"
         " VALUES (0, '4242', 2, ?)",
         {number});
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_STATUT, UTI_ID)"
         " VALUES (3, '123456', 0, ?)",
         {number});
    sink_.Clear();
    // Unlike closing the frame, which asks first, the cancel button drops a new user without a
    // question, even though Modified is set.
    editor->btnAnnuler->click();
    Pump();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Rows(number), 0);
    // The type 0 badge survives its user: the row stays, with no holder and status 0, ready to be
    // given to someone else.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_NUMERO = '4242'"
                     " AND UTI_ID IS NULL AND BDG_STATUT = 0")
                  .toInt(),
              1);
    // The type 3 identifier is not kept for reuse; its row is deleted.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_TYPE = 3").toInt(), 0);
    // The number is free for the next new user.
    qint32 next = 0;
    // Creates a user directly through the site, without a window, to see which number comes next.
    ASSERT_TRUE(Site().CreateUser(next));
    EXPECT_EQ(next, number);
}

TEST_F(UserEditorTest, WithEveryNumberInUseNothingOpens) {
    // One server-side block writes users 2 to 10000, far quicker than 9999 separate statements.
    // With user 1 already there, every number from 1 to 10000 is taken.
    Exec("EXECUTE BLOCK AS DECLARE n INTEGER = 2; BEGIN WHILE (n <= 10000) DO BEGIN "
         "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (:n, 'U' || :n); "
         "n = n + 1; END END");
    QPointer<Editor> editor = Show(0);
    Pump();
    // A single message, and the window has ended itself at its show, so the pointer may already be
    // null here; IsOpen accepts that.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)});
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 10000);
}

TEST_F(UserEditorTest, ARefusedInformationRowAtCreationLeavesNoUserRow) {
    // Refuses the details row of user 2, the number the next new user takes, so the creation fails
    // at its second row.
    Exec("ALTER TABLE T_INFOS_UTILISATEURS_IFU ADD CONSTRAINT CK_NO_USER_2 CHECK (UTI_ID <> 2)");
    QPointer<Editor> editor = Show(0);
    Pump();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)});
    EXPECT_FALSE(IsOpen(editor));
    // User 1 alone remains: the user row written for number 2 did not outlive the refusal of its
    // details.
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
}

TEST_F(UserEditorTest, TheControlsShowTheRow) {
    // User 3 is there to be the accompanist of user 7, whose ACCOMPAGNE column is set to 3 below.
    AddUser(3, "Guide", 1, "Martin");
    AddUser(7, "Seven", 1);
    Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, SOCIETE)"
         " VALUES (1, 1, 1, 'Hall', 1)");
    // Two groups, so that the principal group shown for an empty column can be told from a random
    // choice: 4 is expected, not 6.
    for (const qint32 group : {4, 6}) {
        Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE)"
             " VALUES (?, ?, 'O', 1)",
             {group, QStringLiteral("Groupe %1").arg(group)});
        Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, 1, 0)", {group});
    }
    // Clears id 5 first, so the insert cannot collide with a schedule the base data may hold.
    Exec("DELETE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID = 5");
    Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_SOCIETE)"
         " VALUES (5, 'Bureaux', 1)");
    // The time restriction packs two things in one number: 105 is 100 plus schedule 5. The group
    // and lift columns are set to 2 with no id beside them, to see what the window shows when a
    // choice lacks its target.
    SetColumns(7,
               "UTI_REST_HORAIRE = 105, UTI_LECTEURS = 2, GRL_PRINCIPAL = NULL, "
               "GRL_ADDITIONNEL = NULL, UTI_ASCENSEURS = 2, GRA_ID = NULL, UTI_STATUT = 3, "
               "ACCOMPAGNE = 3, FAM_ID = 42, UTI_STATUT_CRISE = 0, BADG_CODE = '2'",
               {});
    // The site row is replaced, so LIBRE03 is the one free field with a label of its own.
    Exec("DELETE FROM SITES");
    Exec("INSERT INTO SITES (DATE_CREATION, LIBRE03) VALUES (CURRENT_TIMESTAMP, 'Bureau')");
    QPointer<Editor> editor = Show(7);
    ASSERT_TRUE(IsOpen(editor));
    // Filling the controls is not an edit, even where a control shows something the row does not
    // hold, as the principal group below.
    EXPECT_FALSE(editor->Modified);
    UserProfilePage* standard = editor->Standard();
    EXPECT_EQ(standard->cbRestriction->currentText(), "Plage horaire");
    // The 100 is taken off: 105 selects schedule 5.
    EXPECT_EQ(standard->cbRestrictionHoraire->currentData().toInt(), 5);
    EXPECT_FALSE(standard->btnVueHoraires->isHidden());
    EXPECT_EQ(standard->cbGrpLecteursPrincipal->currentData().toInt(), 4); // the first group
    // An empty additional group is a valid choice with its own text, so it has nothing to view and
    // its button is hidden.
    EXPECT_EQ(standard->cbGrpLecteursAdditionnel->currentText(), MessageTable::Textes(25));
    EXPECT_TRUE(standard->btnVueAdditionnel->isHidden());
    EXPECT_FALSE(standard->cbAscenseur->isHidden());
    // The lift box is visible because the column asks for a lift group, but no entry is selected
    // since GRA_ID is null; the view button is hidden with it.
    EXPECT_EQ(standard->cbAscenseur->currentIndex(), -1);
    EXPECT_TRUE(standard->btnVueAscenseurs->isHidden());
    // No valid anti-passback zone: no anti-passback box.
    EXPECT_TRUE(standard->DBCheckBox1->isHidden());
    // Forbidden during a crisis: the crisis groups are hidden until "Autorisé".
    UserProfilePage* crisis = editor->Crisis();
    EXPECT_TRUE(crisis->rbCriseInterdit->isChecked());
    EXPECT_TRUE(crisis->GroupBox7->isHidden());
    crisis->rbCriseAutorise->click();
    EXPECT_FALSE(crisis->GroupBox7->isHidden());
    EXPECT_FALSE(crisis->GroupBox12->isHidden());
    // The click on the crisis button counts as an edit, where showing the row did not.
    EXPECT_TRUE(editor->Modified);

    UserIdentityPage* identity = editor->Identity();
    EXPECT_EQ(identity->cbFamille->currentIndex(), -1); // family 42 is not listed
    EXPECT_EQ(identity->cbStatut->currentText(), QString::fromUtf8("Accompagné"));
    // The accompanist box is shown for this status and carries the user's number as data, 3 here.
    EXPECT_FALSE(identity->cbAccompagne->isHidden());
    EXPECT_EQ(identity->cbAccompagne->currentData().toInt(), 3);
    // The blank at the end belongs to the text: user 3 has a surname and no first name.
    EXPECT_EQ(identity->cbAccompagne->currentText(), "Martin ");
    // With no start date stored, the start field is hidden and an end date cannot be ticked.
    EXPECT_TRUE(identity->dtpDebut->isHidden());
    EXPECT_FALSE(identity->chkFinValidite->isEnabled());
    EXPECT_TRUE(editor->rbMode2Users->isChecked());
    // The label array counts from 0, so LIBRE03 is entry 2.
    EXPECT_EQ(editor->labelChampLibre[2]->text(), "Bureau");
    EXPECT_TRUE(editor->PageControl1->isTabVisible(2));

    identity->edLibelle->setText(QString::fromUtf8("Sévère"));
    // A label with accented letters tints its field; the same word without them puts the style
    // sheet back to empty.
    EXPECT_TRUE(identity->edLibelle->styleSheet().contains("rgb(255,250,205)"));
    identity->edLibelle->setText("Severe");
    EXPECT_TRUE(identity->edLibelle->styleSheet().isEmpty());
}

TEST_F(UserEditorTest, UserOneHasNoInformationPage) {
    QPointer<Editor> editor = Show(1);
    ASSERT_TRUE(IsOpen(editor));
    // Tab 2 is the page that the test above finds visible for user 7.
    EXPECT_FALSE(editor->PageControl1->isTabVisible(2));
}

TEST_F(UserEditorTest, AUserOutsideTheOperatorsSectorsIsAReadOnlyView) {
    // The operator below has 0x3, so sector 2 is common to both and sector 5 is not. One sector
    // the operator lacks is enough to make the window read-only.
    AddUser(7, "Seven", 0x12); // sectors 2 and 5
    LogIn(2, 0x3, "settings_users", RightModify);
    QPointer<Editor> editor = Show(7);
    ASSERT_TRUE(IsOpen(editor));
    EXPECT_FALSE(editor->CanModify);
    EXPECT_FALSE(editor->btnValider->isEnabled());
    EXPECT_FALSE(editor->Identity()->isEnabled());
    EXPECT_FALSE(editor->tsControleAcces->isEnabled());
    EXPECT_FALSE(editor->tsInformations->isEnabled());
    // Forced by hand, since the disabled pages allow no edit. The close must still ask nothing and
    // report no save.
    editor->Modified = true;
    editor->parentWidget()->close();
    Pump();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(owner_.saved.isEmpty());
}

TEST_F(UserEditorTest, TheLastSectorStaysForEveryOperatorButOperatorOne) {
    AddUser(7, "Seven", 1);
    AddUser(8, "Eight", 2, "Huit");
    // Mask -1 has every bit set, so this operator holds all sectors and can modify user 7; what is
    // refused below is due to the last sector alone.
    LogIn(2, -1, "settings_users", RightModify);
    QPointer<Editor> editor = Show(7);
    ASSERT_TRUE(IsOpen(editor));
    // Sector 1 is the user's only one. The window ticks it again and says why, and SectorsChanged
    // stays false because nothing changed in the end.
    editor->lboxSocietes->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(76)});
    EXPECT_EQ(editor->lboxSocietes->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(editor->SectorsChanged);
    // A sector more offers the users of that sector as accompanists.
    EXPECT_EQ(editor->Identity()->cbAccompagne->findData(8), -1);
    // The second entry is sector 2, the only sector of user 8, who becomes an accompanist to
    // choose from at once, without a save.
    editor->lboxSocietes->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(editor->SectorsChanged);
    EXPECT_NE(editor->Identity()->cbAccompagne->findData(8), -1);
    // Cancelled, so user 7 is still in sector 1 alone when operator 1 opens him.
    editor->btnAnnuler->click();
    Pump();

    LogIn(1, -1);
    editor = Show(7);
    // Drops the message of the first half, which would otherwise make the next check fail.
    sink_.Clear();
    editor->lboxSocietes->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(sink_.Texts().isEmpty());
    ASSERT_TRUE(Save(editor));
    // Operator 1 may leave a user with no sector: the stored mask is 0.
    EXPECT_EQ(Column(7, "UTI_SOCIETE").toLongLong(), 0);
}

TEST_F(UserEditorTest, TickingDebutTakesTheCreationDayAndTheTimeOfDay) {
    AddUser(7, "Seven");
    QPointer<Editor> editor = Show(7);
    UserIdentityPage* page = editor->Identity();
    // The clock is replaced before the click, which reads it. Day and time come from different
    // places: the day from the creation date, the time from this clock.
    page->Now = [] { return QDateTime(QDate(2026, 12, 14), QTime(14, 32, 10)); };
    page->chkDebutValidite->click();
    EXPECT_EQ(page->dtpDebut->date(), QDate(2018, 6, 25));
    // Compared to the minute; the 10 seconds of the clock are left out.
    EXPECT_EQ(page->dtpHDebut->time().toString("HH:mm"), "14:32");
    EXPECT_FALSE(page->dtpDebut->isHidden());
    EXPECT_TRUE(page->chkFinValidite->isEnabled());
    page->chkFinValidite->click();
    EXPECT_FALSE(page->dtpFin->isHidden());
    // The end date starts on the same day as the start, 25 June 2018, and not on the day given by
    // the clock.
    EXPECT_EQ(page->dtpFin->date(), QDate(2018, 6, 25));
    // Unticking the start takes the end with it: its box is cleared and disabled and its date
    // hidden, so an end cannot stay without a start.
    page->chkDebutValidite->click();
    EXPECT_FALSE(page->chkFinValidite->isChecked());
    EXPECT_FALSE(page->chkFinValidite->isEnabled());
    EXPECT_TRUE(page->dtpFin->isHidden());
    EXPECT_TRUE(page->dtpDebut->isHidden());
    EXPECT_TRUE(editor->Modified);
}

// The validity dates name their day and month in words; a date is typed in them as in the
// other date fields, with or without its separators, over the whole text or into the section
// clicked, and shows whole at the window's size, in both languages.
TEST_F(UserEditorTest, ValidityDatesTakeATypedDateInEitherLanguage) {
    // Where the typing begins. Whole replaces the full text; the others begin in one section and
    // leave the rest of the date as it was: from 10 July 2027, "11" in Month gives 10 November
    // 2027.
    enum Start { Whole, Day, Weekday, Month, Year };
    struct Case {
        const char* name;
        Start start;
        const char* keys;
        QDate expected;
    };
    // From Saturday 10 July 2027.
    const Case cases[] = {
        {"whole_date_with_slashes", Whole, "30/11/2027", QDate(2027, 11, 30)},
        {"whole_date_digits_alone", Whole, "25062031", QDate(2031, 6, 25)},
        {"whole_date_short_sections", Whole, "1/7/2028", QDate(2028, 7, 1)},
        {"day_of_thirty_one", Day, "31", QDate(2027, 7, 31)},
        {"day_then_month_and_year", Day, "30/11/2027", QDate(2027, 11, 30)},
        {"weekday_goes_to_the_day", Weekday, "14", QDate(2027, 7, 14)},
        {"month_in_words_takes_digits", Month, "11", QDate(2027, 11, 10)},
        {"year", Year, "2031", QDate(2031, 7, 10)},
    };
    AddUser(7, "Seven");
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        QPointer<Editor> editor;
        UserIdentityPage* page = ValidityDatesIn(language, editor);
        ASSERT_NE(page, nullptr);
        for (QDateEdit* field : {page->dtpDebut, page->dtpFin}) {
            // Kept from before the typing, to check that the field is back on its wording once it
            // is left.
            const QString format = field->displayFormat();
            ASSERT_TRUE(DateFieldTyping::HasWords(format));
            // The widest date of the language shows whole at the window's size.
            EXPECT_GE(field->width(), DateFieldTyping::WidestDateWidth(field));
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                // Each case starts from the same date, since the parts not typed are taken from
                // it.
                field->setDate(QDate(2027, 7, 10));
                field->setFocus();
                auto* line = field->findChild<QLineEdit*>();
                ASSERT_NE(line, nullptr);
                switch (c.start) {
                case Whole:
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    break;
                case Day:
                    field->setCurrentSection(QDateTimeEdit::DaySection);
                    break;
                case Weekday:
                    // QDateTimeEdit has no section for the weekday name, so the cursor is put
                    // inside the first word instead. The digits typed there must reach the day.
                    line->setCursorPosition(1);
                    break;
                case Month:
                    field->setCurrentSection(QDateTimeEdit::MonthSection);
                    break;
                case Year:
                    field->setCurrentSection(QDateTimeEdit::YearSection);
                    break;
                }
                QTest::keyClicks(field, QString::fromLatin1(c.keys));
                // Leaving the field names the date in words again.
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                // Sent straight to the field, so that leaving it does not depend on the window
                // system moving the focus.
                QApplication::sendEvent(field, &out);
                EXPECT_EQ(field->date(), c.expected) << field->text().toStdString();
                EXPECT_EQ(field->displayFormat(), format);
                EXPECT_EQ(field->text(), field->locale().toString(c.expected, format));
            }
        }
        // Closed without saving.
        sink_.ScriptAnswer(MessageAnswer::No);
        // Answering No keeps the dates out of the row, so the next language starts from the same
        // user.
        editor->parentWidget()->close();
        Pump();
        EXPECT_FALSE(IsOpen(editor));
    }
    // Puts the program's language back for the tests that follow.
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

// A typed validity date that does not exist is refused where it is typed, in either language:
// the field keeps its date and the window says why; a date that exists is taken as typed. The
// date kept is the one saved.
TEST_F(UserEditorTest, AValidityDateThatDoesNotExistIsRefusedAndTheDateShownIsSaved) {
    AddUser(7, "Seven");
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        // Checked on the first round; the French save stored both dates.
        QPointer<Editor> editor;
        UserIdentityPage* page = ValidityDatesIn(language, editor);
        ASSERT_NE(page, nullptr);
        for (QDateEdit* field : {page->dtpDebut, page->dtpFin}) {
            SCOPED_TRACE(field->objectName().toStdString());
            // Runs the shared cases of typed dates on this field, with sink_ to read the messages
            // they cause.
            ExpectTypedDates(field, sink_);
            // Named in words again, in the window's language.
            EXPECT_EQ(field->text(),
                      field->locale().toString(field->date(), field->displayFormat()));
        }
        // Start and end are put in order, 10 January before 27 February, because the save below
        // refuses an end that does not come after its start.
        page->dtpDebut->setDate(QDate(2027, 1, 10));
        page->dtpFin->setDate(QDate(2027, 2, 27));
        sink_.Clear();
        // Neither date exists: February has no 31st, and 2027 is not a leap year, so it has no
        // 29th either.
        TypeOverAndLeave(page->dtpFin, language == std::string("FR") ? "31/02/2027" : "29/02/2027");
        EXPECT_EQ(sink_.Texts().size(), 1);
        EXPECT_EQ(page->dtpFin->date(), QDate(2027, 2, 27));
        // Each round really saves, so the second one opens on stored dates with both boxes already
        // ticked.
        ASSERT_TRUE(Save(editor));
        EXPECT_EQ(Column(7, "DATE_EXPIRE").toDate(), QDate(2027, 2, 27));
    }
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

// The validity dates as an operator types them over "jeudi 17 décembre 2026": in digits with a
// year of four or two digits, or in words as the field names the date. A date that does not
// exist or a word that names no month is refused as a whole, with the holiday dialog's reasons,
// and the field keeps its date: no part of what was typed is taken without the rest.
TEST_F(UserEditorTest, ValidityDatesTakeTheWholeDateTypedOrNoneOfIt) {
    // Typed over the whole text, or from the section clicked (a whole date typed there is the
    // whole date all the same).
    enum Start { Whole, Month, Year };
    // A case has either a valid `expected`, or an invalid one with exactly one of `unread` and
    // `noSuchDate` set, which selects the refusal text to compare.
    struct Case {
        const char* name;
        Start start;
        const char* french;
        const char* spanish;
        QDate expected;         // invalid: refused
        const char* unread;     // the word a refusal names, when no date is read
        const char* noSuchDate; // the date a refusal names, when it does not exist
    };
    // The parts a case does not type come from this date: "03/2027" from the month gives 17 March
    // 2027, and "mars" alone gives 17 March 2026.
    const QDate shown(2026, 12, 17);
    // Years of two digits are read in this century, 27 as 2027. In "15 mars 2027 8" the date
    // itself is good, yet the 8 left over refuses the whole text.
    const Case cases[] = {
        {"digits", Whole, "01/01/2027", "01/01/2027", QDate(2027, 1, 1), nullptr, nullptr},
        {"two_digit_year", Whole, "15/03/27", "15/03/27", QDate(2027, 3, 15), nullptr, nullptr},
        {"no_such_day", Whole, "31/02/26", "31/02/26", QDate(), nullptr, "31/02/2026"},
        {"digits_from_the_month", Month, "01/01/2027", "01/01/2027", QDate(2027, 1, 1), nullptr,
         nullptr},
        {"two_digit_year_from_the_month", Month, "15/03/27", "15/03/27", QDate(2027, 3, 15),
         nullptr, nullptr},
        {"no_such_day_from_the_year", Year, "31/02/26", "31/02/26", QDate(), nullptr, "31/02/2026"},
        {"digits_alone_from_the_year", Year, "01012027", "01012027", QDate(2027, 1, 1), nullptr,
         nullptr},
        {"month_then_year", Month, "03/2027", "03/2027", QDate(2027, 3, 17), nullptr, nullptr},
        {"in_words", Whole, "lundi 15 mars 2027", "lunes 15 marzo 2027", QDate(2027, 3, 15),
         nullptr, nullptr},
        {"month_named_two_digit_year", Whole, "15 mars 27", "15 de marzo de 27", QDate(2027, 3, 15),
         nullptr, nullptr},
        {"month_abbreviated", Whole, "15 avr 2027", "15 abr 2027", QDate(2027, 4, 15), nullptr,
         nullptr},
        {"no_such_month", Whole, "15 marz 2027", "15 marzx 2027", QDate(), "marz", nullptr},
        {"no_such_day_in_words", Whole, "31 avril 2027", "31 abril 2027", QDate(), nullptr,
         "31/04/2027"},
        {"more_than_a_date", Whole, "15 mars 2027 8", "15 marzo 2027 8", QDate(), "8", nullptr},
        {"month_named_alone", Month, "mars", "marzo", QDate(2026, 3, 17), nullptr, nullptr},
    };
    AddUser(7, "Seven");
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        const bool french = language == std::string("FR");
        QPointer<Editor> editor;
        UserIdentityPage* page = ValidityDatesIn(language, editor);
        ASSERT_NE(page, nullptr);
        for (QDateEdit* field : {page->dtpDebut, page->dtpFin}) {
            SCOPED_TRACE(field->objectName().toStdString());
            const QString format = field->displayFormat();
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                // Set again for each case, so that a refusal is compared with this date and not
                // with what the case before it left.
                field->setDate(shown);
                field->setFocus();
                if (c.start == Whole)
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                else
                    field->setCurrentSection(c.start == Month ? QDateTimeEdit::MonthSection
                                                              : QDateTimeEdit::YearSection);
                // Cleared just before the typing: the checks below count the messages of this case
                // alone.
                sink_.Clear();
                const QString keys = QString::fromUtf8(french ? c.french : c.spanish);
                QTest::keyClicks(field, keys);
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(field, &out);
                EXPECT_EQ(field->displayFormat(), format);
                EXPECT_EQ(field->text(), field->locale().toString(field->date(), format));
                // An accepted date must also be silent; the refusal checks further down are
                // skipped for it.
                if (c.expected.isValid()) {
                    EXPECT_EQ(field->date(), c.expected) << keys.toStdString();
                    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('|').toStdString();
                    continue;
                }
                EXPECT_EQ(field->date(), shown) << "the date shown, kept";
                ASSERT_EQ(sink_.Messages().size(), 1u);
                EXPECT_EQ(sink_.Messages().front().kind, MessageKind::Error);
                if (c.unread) {
                    // The table holds the French word. "marz" begins the Spanish "marzo", so the
                    // Spanish round types "marzx" and its refusal names that word; the other
                    // unread word, "8", is the same in both.
                    const QString word =
                        french || std::string(c.unread) != "marz" ? c.unread : "marzx";
                    EXPECT_EQ(sink_.Texts().front(), TypedDate::TextRefusal(keys, word));
                } else {
                    // The holiday dialog's reason for a date that does not exist.
                    const QStringList date = QString::fromLatin1(c.noSuchDate).split('/');
                    // The three numbers come from the full date of the case: "31/02/26" typed is
                    // refused as 31, 2, 2026, with the year completed.
                    EXPECT_EQ(
                        sink_.Texts().front(),
                        TypedDate::Refusal(date[0].toInt(), date[1].toInt(), date[2].toInt()));
                }
            }
        }
        sink_.ScriptAnswer(MessageAnswer::No);
        editor->parentWidget()->close();
        Pump();
        EXPECT_FALSE(IsOpen(editor));
    }
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

TEST_F(UserEditorTest, AnEmptyLabelAndNoAccompanistShowOnlyTheAccompanistText) {
    AddUser(7, "Seven");
    QPointer<Editor> editor = Show(7);
    // Starts on another page, so that index 0 after the save proves the window went to the page of
    // the fault.
    editor->PageControl1->setCurrentIndex(2);
    editor->edLibelle->clear();
    // Two faults at once: an empty label, and a status that needs an accompanist with none
    // selected. One text alone must come out of the save.
    editor->Identity()->cbStatut->setCurrentIndex(3);
    editor->Identity()->cbAccompagne->setCurrentIndex(-1);
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(124)});
    EXPECT_EQ(editor->PageControl1->currentIndex(), 0);
    EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Seven");
}

TEST_F(UserEditorTest, AMissingGroupThenAMissingCrisisScheduleShowsTheCrisisPage) {
    AddUser(7, "Seven");
    QPointer<Editor> editor = Show(7);
    // Readers by group with no principal group selected, the first of two faults.
    editor->Standard()->cbLecteurs->setCurrentIndex(2);
    editor->Standard()->cbGrpLecteursPrincipal->setCurrentIndex(-1);
    // The second fault, on the crisis page: a restriction that needs a schedule, with none
    // selected.
    editor->Crisis()->cbRestriction->setCurrentIndex(3);
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(110)});
    // The outer control shows page 1 and the inner one its own page 1, so both had to be changed
    // for the crisis page to be seen.
    EXPECT_EQ(editor->PageControl1->currentIndex(), 1);
    EXPECT_EQ(editor->PageControl2->currentIndex(), 1);
}

TEST_F(UserEditorTest, DatesMustEndAfterTheyStartAndMidnightIsStoredAsOneMinutePast) {
    AddUser(7, "Seven");
    QPointer<Editor> editor = Show(7);
    // Equal limits, 10:00 to 10:00, are refused: the end has to be strictly later.
    SetDates(editor, QTime(10, 0), QTime(10, 0));
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(103)});
    // One minute more is enough for the end. The start goes to midnight at the same time, for the
    // check of the stored value.
    editor->Identity()->dtpHFin->setTime(QTime(10, 1));
    editor->Identity()->dtpHDebut->setTime(QTime(0, 0));
    // No family selected is not a fault; the save stores family 1 in its place.
    editor->Identity()->cbFamille->setCurrentIndex(-1);
    ASSERT_TRUE(Save(editor)) << sink_.Texts().join('|').toStdString();
    // 00:00 is stored as 00:01, while the end keeps its 10:01.
    EXPECT_EQ(Column(7, "DATE_VALIDE").toDateTime(), QDateTime(QDate(2019, 3, 12), QTime(0, 1)));
    EXPECT_EQ(Column(7, "DATE_EXPIRE").toDateTime(), QDateTime(QDate(2019, 3, 12), QTime(10, 1)));
    EXPECT_EQ(Column(7, "FAM_ID").toInt(), 1);
    // Two saves were tried and one id is reported: the refused one told the owner nothing.
    EXPECT_EQ(owner_.saved, QList<qint64>{7});
}

TEST_F(UserEditorTest, ASavedUserGoesLiveAsTheRecordOfItsSavedRow) {
    // Switched on before the window opens, since the window shows its live update label according
    // to this setting.
    SwitchLiveUpdateOn();
    AddUser(12, "Twelve");
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_STATUT, UTI_ID)"
         " VALUES (1, '1234', 2, 12)");
    QPointer<Editor> editor = Show(12);
    ASSERT_FALSE(editor->Label_Maj_Auto->isHidden());
    editor->edLibelle->setText("ABC");
    editor->Identity()->DBEdit8->setText("Dupont");
    ASSERT_TRUE(Save(editor)) << sink_.Texts().join('|').toStdString();
    EXPECT_EQ(InfoColumn(12, "IFU_NOM").toString(), "Dupont");
    EXPECT_EQ(LiveUpdate().RecordLabel, "ABC");
    // The record goes out after the save has returned, so the payloads can be read only once the
    // live update is free.
    ASSERT_TRUE(WaitUntilFree());
    const QByteArray sent = TwoControllers::Payloads(controllers_.a).last();
    EXPECT_EQ(sent.left(6).toHex(' '), "04 0c 00 0b 00 66");
    // The label starts 7 bytes after the first 6: 41 42 43 is "ABC" in ASCII, followed by a zero
    // byte.
    EXPECT_EQ(sent.mid(6 + 7, 4).toHex(' '), "41 42 43 00");
    EXPECT_EQ(quint8(sent[6 + 38]), 0x12);
    EXPECT_EQ(LiveUpdate().Dispatcher().Slot(1).loginMode, lmUserRecord);

    // The frame is built a second time from what the database now holds: the row is read, the
    // user's identifiers are listed and stored in it, and only then is the frame made. Comparing
    // all its bytes covers what the few offsets above leave out.
    EditionRowBuffer saved(QStringLiteral("T_UTILISATEURS_UTI"), QStringLiteral("NUMERO"));
    ASSERT_TRUE(saved.Read(Site().ConnexionSite(), 12));
    TextObjectList identifiers;
    ASSERT_TRUE(UserIdentifierSlots::List(Site(), 12, identifiers));
    ASSERT_TRUE(UserIdentifierSlots::Store(Site(), identifiers, saved.Row()));
    EXPECT_EQ(sent, UserRowRules::RecordFrame(saved.Row()));
    EXPECT_EQ(owner_.saved, QList<qint64>{12});
}

TEST_F(UserEditorTest, TheRecordSentCarriesTheIdentifiersTheUserHoldsAtTheSave) {
    SwitchLiveUpdateOn();
    AddUser(12, "Twelve");
    Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_STATUT, UTI_ID)"
         " VALUES (0, '1234', 0, 12)");
    // The highest id is the badge just inserted, which the recycling needs to name it.
    const qint32 badge = Scalar("SELECT MAX(BDG_ID) FROM T_BADGES_BDG").toInt();
    QPointer<Editor> editor = Show(12);
    // While the editor is open the identifier list recycles the badge.
    ASSERT_TRUE(IdentifierRecycling::Recycle(Site(), badge, 12));
    // The editor was opened while the user still had the badge, so a record made from what it read
    // then would send an identifier he no longer holds.
    editor->edLibelle->setText("ABC");
    ASSERT_TRUE(Save(editor)) << sink_.Texts().join('|').toStdString();
    ASSERT_TRUE(WaitUntilFree());
    const QByteArray sent = TwoControllers::Payloads(controllers_.a).last();

    // The controllers get the user without the recycled badge, as the table holds him.
    EditionRowBuffer saved(QStringLiteral("T_UTILISATEURS_UTI"), QStringLiteral("NUMERO"));
    ASSERT_TRUE(saved.Read(Site().ConnexionSite(), 12));
    // With the badge gone there is no identifier to add, so the frame is made from the row as
    // read, without the listing step of the test above.
    EXPECT_TRUE(saved.Row().value("BDG_NUMERO1").isNull());
    EXPECT_EQ(sent, UserRowRules::RecordFrame(saved.Row()));
}

TEST_F(UserEditorTest, WithTheLiveUpdateOffASaveSendsNothingAndStillPosts) {
    AddUser(7, "Seven");
    QPointer<Editor> editor = Show(7);
    // The label hidden here is the one shown when the live update is on.
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    editor->Identity()->DBEdit1->setText("Jean");
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(InfoColumn(7, "IFU_PRENOM").toString(), "Jean");
    EXPECT_FALSE(LiveUpdate().Busy);
    // Not a single connection was made to the controller, yet the rows are written and the owner
    // is told.
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
    EXPECT_EQ(owner_.saved, QList<qint64>{7});
}

TEST_F(UserEditorTest, WhileTheLiveUpdateIsBusyTheWindowKeepsItsEdits) {
    SwitchLiveUpdateOn();
    AddUser(7, "Seven");
    QPointer<Editor> editor = Show(7);
    // Set by hand to stand for a transfer in progress, without having to time a real one.
    LiveUpdate().Busy = true;
    editor->edLibelle->setText("Sept");
    // Refused before any write: the row still says "Seven" while the field keeps "Sept".
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(editor->edLibelle->text(), "Sept");
    EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Seven");
    LiveUpdate().Busy = false;
    // The same edits save once the flag is down, with nothing typed again.
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Sept");
    // Lets the record sent by this save finish before the fixture is taken down.
    ASSERT_TRUE(WaitUntilFree());
}

TEST_F(UserEditorTest, ARefusedInformationRowKeepsTheWindowAndTheUserRow) {
    AddUser(7, "Seven", 1, "Ancien");
    // Lets the database itself refuse one surname, so the save fails on the details row after the
    // window's own checks have passed.
    Exec("ALTER TABLE T_INFOS_UTILISATEURS_IFU ADD CONSTRAINT CK_NAME CHECK "
         "(IFU_NOM IS NULL OR IFU_NOM <> 'Refus')");
    QPointer<Editor> editor = Show(7);
    editor->edLibelle->setText("Sept");
    editor->Identity()->DBEdit8->setText("Refus");
    editor->DBEditLibre[0]->setText("Acme");
    EXPECT_FALSE(Save(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    // The new label was acceptable, but it is not kept when the details row is refused: the two
    // rows are written together or not at all.
    EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Seven");
    EXPECT_EQ(InfoColumn(7, "IFU_NOM").toString(), "Ancien");
    EXPECT_EQ(editor->DBEditLibre[0]->text(), "Acme");
    EXPECT_TRUE(owner_.saved.isEmpty());
    // Put right, the same edits save.
    editor->Identity()->DBEdit8->setText("Nouveau");
    // The free field "Acme" was typed before the refusal and is saved now without being typed
    // again.
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Sept");
    EXPECT_EQ(InfoColumn(7, "IFU_LIBRE1").toString(), "Acme");
}

// The details row stores its texts in ISO 8859-1: a character outside it is refused before
// anything is written, naming the character and the field as the editor shows it; the window
// keeps its edits, and the same save goes through once the text is put right.
TEST_F(UserEditorTest, ATextTheSiteCannotHoldIsRefusedNamingTheFieldAndTheCharacter) {
    AddUser(7, "Seven", 1, "Ancien");
    // Gives the second free field its label, which the refusal must use as the name of the field.
    Exec("UPDATE SITES SET LIBRE02 = 'Service'");
    struct Case {
        const char* name;
        const char* firstName;
        const char* free2;
        const char* expected;
    };
    // Each case has one bad field and two good ones. In "Çağla" the Ç belongs to ISO 8859-1 and
    // the ğ does not, so the message names the second letter with an accent, not the first.
    const Case cases[] = {
        {"Dœuf", "Anne", "", "« œ » ne peut pas être enregistré dans Nom"},
        {"Dupont", "Çağla", "", "« ğ » ne peut pas être enregistré dans Prénom"},
        {"Dupont", "Anne", "R€", "« € » ne peut pas être enregistré dans Service"},
    };
    QPointer<Editor> editor = Show(7);
    ASSERT_TRUE(IsOpen(editor));
    // A valid change waiting in the other row: finding "Seven" after each refusal shows that the
    // user row was not written either.
    editor->edLibelle->setText("Sept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        editor->Identity()->DBEdit8->setText(QString::fromUtf8(c.name));
        editor->Identity()->DBEdit1->setText(QString::fromUtf8(c.firstName));
        editor->DBEditLibre[1]->setText(QString::fromUtf8(c.free2));
        EXPECT_FALSE(Save(editor));
        EXPECT_EQ(sink_.Texts(), QStringList{QString::fromUtf8(c.expected)});
        EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Seven");
        EXPECT_EQ(InfoColumn(7, "IFU_NOM").toString(), "Ancien");
    }
    // Letters of ISO 8859-1 are kept as typed.
    editor->Identity()->DBEdit8->setText("Doeuf");
    editor->Identity()->DBEdit1->setText(QString::fromUtf8("Çécile"));
    editor->DBEditLibre[1]->setText(QString::fromUtf8("Réseaux"));
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(InfoColumn(7, "IFU_NOM").toString(), "Doeuf");
    EXPECT_EQ(InfoColumn(7, "IFU_PRENOM").toString(), QString::fromUtf8("Çécile"));
    EXPECT_EQ(InfoColumn(7, "IFU_LIBRE2").toString(), QString::fromUtf8("Réseaux"));
}

TEST_F(UserEditorTest, AUserWithoutInformationRowGetsOneAtHisSave) {
    // Written without AddUser, which would add the details row this test needs to be absent.
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (7, 'Seven')");
    QPointer<Editor> editor = Show(7);
    ASSERT_TRUE(IsOpen(editor));
    // The window opens all the same and knows that the row is missing, so its save inserts one
    // instead of updating nothing.
    EXPECT_FALSE(editor->InfoRow().Present());
    editor->Identity()->DBEdit8->setText("Durand");
    ASSERT_TRUE(Save(editor));
    EXPECT_EQ(InfoColumn(7, "IFU_NOM").toString(), "Durand");
}

TEST_F(UserEditorTest, TheViewButtonsOpenTheEditorsOfTheSelectedEntries) {
    AddUser(7, "Seven");
    Exec("DELETE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID = 5");
    Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_SOCIETE)"
         " VALUES (5, 'Bureaux', 1)");
    // 105 stands for schedule 5, and 5 is the id the factory must be asked for.
    SetColumns(7, "UTI_REST_HORAIRE = 105", {});
    // The schedule editor comes from the home window's factory, with the schedule's id.
    HomeWindowFactory factory;
    QList<int> asked;
    // Notes the id and makes no window: a null result is enough, as the test only looks at what
    // was asked.
    factory.Register(QStringLiteral("TfrmHUtilEdition"), [&asked](QWidget*, Session*, int id) {
        asked << id;
        return nullptr;
    });
    // Set before Show, which hands context_ to the editor.
    context_.windows = &factory;
    QPointer<Editor> editor = Show(7);
    editor->Standard()->btnVueHoraires->click();
    EXPECT_EQ(asked, QList<int>{5});

    // The family editor opens as a modal view dialog on the selected family.
    QString shown;
    // Queued before the click, because the click does not return while the modal window is open;
    // the timer runs inside that window's event loop.
    QTimer::singleShot(0, editor, [&shown] {
        QWidget* modal = nullptr;
        // The modal window may not be up yet when the timer fires, so it is awaited for at most 5
        // seconds.
        QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); }, 5000);
        if (auto* family = qobject_cast<EditionWindowBase*>(modal)) {
            shown = QString::fromLatin1(family->metaObject()->className()) + ' ' +
                    QString::number(family->RecordId());
            // Ends the modal window, which lets the click below return.
            family->reject();
        }
    });
    editor->Identity()->SpeedButton_Famille->click();
    EXPECT_EQ(shown, "tess::TfrmFamilleEdition 0");
    // Looking at a linked entry is not an edit of the user.
    EXPECT_FALSE(editor->Modified);
}

TEST_F(UserEditorTest, TheHomeFactoryGivesTheModalEditorWhoseAnnulerEndsWithClose) {
    AddUser(7, "Seven");
    HomeWindowFactory factory;
    // Fills the factory with the user windows; Create finds the editor by its name afterwards.
    RegisterUserWindows(factory, context_);
    std::unique_ptr<QWidget> made(
        factory.Create(QStringLiteral("TfrmUtilisateurEdition"), &owner_, session_.get(), 7));
    auto* editor = qobject_cast<TfrmUtilisateurEdition*>(made.get());
    ASSERT_NE(editor, nullptr);
    // The factory's modal window is a class apart: it is not the Editor type that the other tests
    // place in the area.
    EXPECT_EQ(qobject_cast<Editor*>(made.get()), nullptr);
    EXPECT_EQ(editor->RecordId(), 7);
    // Queued before exec(), which blocks until the window ends; the edit and the cancel run from
    // its event loop.
    QTimer::singleShot(0, editor, [editor] {
        editor->edLibelle->setText("Changed");
        editor->btnAnnuler->click();
    });
    EXPECT_EQ(editor->exec(), TfrmUtilisateurEdition::ModalClose);
    // The cancelled change did not reach the row.
    EXPECT_EQ(Column(7, "UTI_LIBELLE").toString(), "Seven");
}

} // namespace
} // namespace tess::test
