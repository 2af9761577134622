// Closing and saving the operator editor over real databases: the close box's question and its
// right, "Annuler" on a new operator, the stored values of a save, the journal purge, the
// notice to the live event window, and a save whose row write fails.
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/operators/OperatorEditorFixture.h"
#include "workstation/core/OperatorPassword.h"
#include "workstation/core/Rights.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/operators/RadioGroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

using namespace tess;

namespace {

// A live event window that records the settings notices it receives.
class RecordingLiveEventWindow : public QWidget {
public:
    using QWidget::QWidget;
    // The WParam of each notice in order of arrival, so a test can check both how many came and
    // which operator each one named.
    QList<qint64> notices;

protected:
    // The cast is valid only after the message number has matched. The event still goes on to
    // QWidget, so recording it does not replace the normal handling.
    bool event(QEvent* e) override {
        if (WindowMessageEvent::MessageOf(e) == WM_EVENT_SETTINGS_CHANGED)
            notices << static_cast<WindowMessageEvent*>(e)->WParam();
        return QWidget::event(e);
    }
};

// The home window, whose live event window the test makes as a site opening would.
class TestHome : public TfrmAccueil {
public:
    using TfrmAccueil::RecreateLiveEventWindow;
    using TfrmAccueil::TfrmAccueil;
};

class TdlgOperateurEditionSaveTest : public test::OperatorEditorFixture {
protected:
    // Usable only once Open has filled dialog_, and no longer after a test resets it.
    TdlgOperateurEdition& D() { return *dialog_; }

    // An operator that may be saved as he is: a code, a label and a password.
    void AddComplete(qint32 id, const QString& name, qint32 groupe, const QString& password) {
        // The row must exist first, since the update that follows finds it by its id. The label is
        // cut to 16 characters, the length the editor's own field accepts.
        AddOperator(id, name, groupe);
        Exec("update T_OPERATEURS_OPR set OPR_LIBELLE=? where OPR_ID=?", {name.left(16), id});
        SetPassword(id, name, password);
    }
    // "Dupont" (7), type "Standard", both model items 2.
    void AddDupont() {
        // The group number packs three values: filter item times 256, rights item times 16, and
        // the type. Here it is 512 + 32 + 3 = 547.
        AddComplete(7, QStringLiteral("Dupont"), 2 * 256 + 2 * 16 + 3, QStringLiteral("s3cret"));
    }
    // The selected text is replaced by real key strokes, so the field's input limits and change
    // handling apply as they do for a user.
    void Retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void ChooseType(const QString& caption) {
        // An unknown caption ends only this helper, and the calling test runs on with the type
        // unchanged.
        const int index = D().groupComboBox->findText(caption);
        ASSERT_GE(index, 0);
        D().groupComboBox->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt sends only for a user's
        // choice, so the signal is emitted by hand to run the editor's handler.
        emit D().groupComboBox->activated(index);
    }
    QString Column(const char* column, qint32 id) {
        QSqlQuery query(app_->cnxApplication());
        // A column name cannot be a bound parameter, so it is put into the statement's text, while
        // the id is bound.
        query.prepare(QStringLiteral("select %1 from T_OPERATEURS_OPR where OPR_ID=?")
                          .arg(QLatin1String(column)));
        query.addBindValue(id);
        // A failed query or a missing row gives a visible marker, which keeps it apart from a NULL
        // column, read as an empty string.
        if (!query.exec() || !query.next())
            return QStringLiteral("<none>");
        return query.value(0).toString();
    }
    // The home window's live event window, a recorder made by its factory as a site opening
    // makes it.
    static RecordingLiveEventWindow* MakeLiveEventWindow(TestHome& home) {
        RecordingLiveEventWindow* events = nullptr;
        // The factory entry must be in place before the window is recreated. If the home window
        // made none, the result stays null.
        home.WindowFactory().Register(QStringLiteral("TfrmEvenements"),
                                      [&events](QWidget* owner, Session*, int) {
                                          events = new RecordingLiveEventWindow(owner);
                                          return events;
                                      });
        home.RecreateLiveEventWindow();
        return events;
    }
    qint64 Rights(qint32 id) {
        return Scalar("select count(*) from RIGHTS where OPERATOR_ID=?", {id});
    }
};

TEST_F(TdlgOperateurEditionSaveTest, TheCloseBoxAsksAfterAChange) {
    Connect();
    AddDupont();
    LogIn(1);
    // Result 1 is a save and 2 a cancel. Only Yes changes the stored label, and only Cancel leaves
    // the dialog open.
    const struct {
        MessageAnswer answer;
        bool open;
        int result;
        const char* label;
    } cases[] = {
        {MessageAnswer::Yes, false, 1, "Nouveau"},
        {MessageAnswer::No, false, 2, "Ancien"},
        {MessageAnswer::Cancel, true, 0, "Ancien"},
    };
    // AddComplete made the label "Dupont". A known label is set here and again after each case,
    // because the Yes case stores "Nouveau".
    Exec("update T_OPERATEURS_OPR set OPR_LIBELLE='Ancien' where OPR_ID=7", {});
    for (const auto& c : cases) {
        sink_.Clear();
        Open(7);
        Retype(D().edLibelle, QStringLiteral("Nouveau"));
        // The answer has to be queued before close, which asks its question while it runs.
        sink_.ScriptAnswer(c.answer);
        D().close();
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
        EXPECT_EQ(D().isVisible(), c.open);
        // The result means something only once the dialog has closed, so the Cancel case skips it.
        if (!c.open)
            EXPECT_EQ(D().result(), c.result);
        EXPECT_EQ(Column("OPR_LIBELLE", 7), QString::fromLatin1(c.label));
        Exec("update T_OPERATEURS_OPR set OPR_LIBELLE='Ancien' where OPR_ID=7", {});
    }
    // Unchanged: closes as cancelled without a question.
    sink_.Clear();
    Open(7);
    D().close();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(D().result(), 2);
}

TEST_F(TdlgOperateurEditionSaveTest, ANewOperatorAsksAtOnceAndAnnulerWritesNothing) {
    Connect();
    LogIn(1);
    const qint64 operators = Scalar("select count(*) from T_OPERATEURS_OPR");
    Open(0);
    // Nothing was typed: a new operator counts as changed from the start, so the close box asks at
    // once.
    sink_.ScriptAnswer(MessageAnswer::No);
    D().close();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
    EXPECT_FALSE(D().isVisible());

    sink_.Clear();
    Open(0);
    Retype(D().edCode, QStringLiteral("12"));
    D().btnAnnuler->click();
    // The cancel button differs from the close box: it drops the typed code without a question and
    // ends the row's editing.
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_FALSE(D().isVisible());
    EXPECT_EQ(D().result(), 2);
    EXPECT_FALSE(D().RowEditor().IsEditing());
    EXPECT_EQ(Scalar("select count(*) from T_OPERATEURS_OPR"), operators);
    // With no operator but the first, the new one is proposed as id 2, so colours written too
    // early would show under that id.
    EXPECT_EQ(Scalar("select count(*) from TJ_OPR_LIB where OPR_ID=2"), 0);
}

TEST_F(TdlgOperateurEditionSaveTest, WithoutTheRightToModifyClosingAsksNothingAndWritesNothing) {
    Connect();
    AddDupont();
    AddRightsOperator(20, QStringLiteral("Lecteur"), RightConsult);
    LogIn(20);
    Open(7);
    // Stops the test unless the missing right has really hidden the save button, on which the rest
    // depends.
    ASSERT_FALSE(D().btnValider->isVisible());
    Retype(D().edLibelle, QStringLiteral("Nouveau"));
    // The dialog must know of the change, otherwise the silence on closing would prove nothing
    // about the right.
    ASSERT_TRUE(D().IsModified());
    D().close();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_FALSE(D().isVisible());
    EXPECT_EQ(D().result(), 2);
    EXPECT_NE(Column("OPR_LIBELLE", 7), QStringLiteral("Nouveau"));
}

TEST_F(TdlgOperateurEditionSaveTest, ARefusedRuleKeepsTheDialogOpenAsItWas) {
    Connect();
    AddDupont();
    AddComplete(8, QStringLiteral("Martin"), 3, QStringLiteral("pw"));
    LogIn(1);
    Open(8);
    // Differs from operator 7's name only in case and is refused all the same.
    Retype(D().edOperateur, QStringLiteral("DUPONT"));
    D().btnValider->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(48)});
    EXPECT_TRUE(D().isVisible());
    EXPECT_EQ(D().edOperateur->text(), QStringLiteral("DUPONT"));
    // The refused name stays in the field for correction, while the row keeps the old one.
    EXPECT_EQ(Column("OPR_NOM", 8), QStringLiteral("Martin"));

    // Corrected, it saves and closes with OK.
    Retype(D().edOperateur, QStringLiteral("Martine"));
    D().btnValider->click();
    EXPECT_FALSE(D().isVisible());
    EXPECT_EQ(D().result(), 1);
    EXPECT_EQ(Column("OPR_NOM", 8), QStringLiteral("Martine"));
}

TEST_F(TdlgOperateurEditionSaveTest, TypeMaintenanceWithItemsOneAndTwoStores530AndM) {
    Connect();
    AddDupont();
    // Gives the save a custom right to remove, so the count of 0 at the end is not true from the
    // start.
    Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (7, 'home_sites', 1)",
         {});
    LogIn(1);
    Open(7);
    ChooseType(MessageTable::Textes(241)); // "Maintenance"
    // Queued for the question that the click on the other rights model asks.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().rightsModelGroupBox->Item(1)->click();
    D().btnValider->click();
    EXPECT_FALSE(D().isVisible()) << sink_.Texts().join('|').toStdString();
    // Filter item 2, rights item 1 and type 2 give 512 + 16 + 2 = 530, where the row held 547
    // before.
    EXPECT_EQ(Column("OPR_GROUPE", 7), QStringLiteral("530"));
    EXPECT_EQ(Column("OPR_DROITS", 7), QStringLiteral("M"));
    EXPECT_EQ(Rights(7), 0);
}

TEST_F(TdlgOperateurEditionSaveTest, TypesOneToThreeLeaveNoRightsRow) {
    Connect();
    LogIn(1);
    const std::pair<int, const char*> types[] = {{254, "A"}, {241, "M"}, {255, "S"}};
    for (const auto& [caption, letter] : types) {
        // Each turn starts afresh from a type 4 operator with a rights row, so the type really
        // changes and there is a row to clear every time.
        Sql({"delete from T_OPERATEURS_OPR where OPR_ID=7", "delete from RIGHTS"});
        AddComplete(7, QStringLiteral("Dupont"), 2 * 256 + 2 * 16 + 4, QStringLiteral("s3cret"));
        Exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) values (7, 'home_sites', "
             "1)",
             {});
        Open(7);
        ChooseType(MessageTable::Textes(caption));
        D().btnValider->click();
        EXPECT_FALSE(D().isVisible()) << letter;
        EXPECT_EQ(Column("OPR_DROITS", 7), QString::fromLatin1(letter));
        EXPECT_EQ(Rights(7), 0) << letter;
    }
}

TEST_F(TdlgOperateurEditionSaveTest, TypeFourWithEveryBoxClearStoresOneZeroRowPerKey) {
    Connect();
    AddDupont();
    LogIn(1);
    Open(7);
    ChooseType(MessageTable::Textes(253)); // "Personnalisé"
    CustomRightsGrid& grid = D().RightsGrid();
    // Rows without a consult box are passed over. Clearing this one column is enough to make every
    // stored value 0, as the count of other values shows below.
    for (int row = 0; row < grid.Model()->rowCount(); ++row)
        if (grid.HasBox(row, CustomRightsGrid::ColConsult))
            grid.SetChecked(row, CustomRightsGrid::ColConsult, false);
    const auto values = grid.RightValues();
    // With no keys at all, the comparison of 0 rows with 0 values would pass without testing
    // anything.
    ASSERT_GT(values.size(), 0);
    D().btnValider->click();
    EXPECT_FALSE(D().isVisible()) << sink_.Texts().join('|').toStdString();
    // A right that is refused is stored as a row with 0, not left out.
    EXPECT_EQ(Rights(7), values.size());
    EXPECT_EQ(Scalar("select count(*) from RIGHTS where OPERATOR_ID=7 and RIGHT_VALUE<>0"), 0);
    EXPECT_EQ(Column("OPR_DROITS", 7), QStringLiteral("P"));
    // Only the type has changed, from 3 to 4, so the number goes from 547 to 548.
    EXPECT_EQ(Column("OPR_GROUPE", 7), QString::number(2 * 256 + 2 * 16 + 4));
}

TEST_F(TdlgOperateurEditionSaveTest, TheAdministratorKeepsHisGroupAndEverySector) {
    Connect();
    OpenSite({3});
    const qint32 site = AddSite(QStringLiteral("Siège"), QStringLiteral("S1.FDB"));
    // The mask 5 is there to be replaced by -1, every sector. The code and the label let the save
    // pass its rules.
    Exec("update T_OPERATEURS_OPR set OPR_GROUPE=?, OPR_SITE=?, SECTEURS=5, OPR_CODE='1', "
         "OPR_LIBELLE='Admin' where OPR_ID=1",
         {2 * 256 + 2 * 16 + 1, site});
    LogIn(1);
    Open(1);
    D().btnValider->click(); // alone, he may keep no password
    EXPECT_FALSE(D().isVisible()) << sink_.Texts().join('|').toStdString();
    // Still 545, although the editor shows the administrator filter item 1 in place of the stored
    // 2: what it shows must not reach his row.
    EXPECT_EQ(Column("OPR_GROUPE", 1), QString::number(2 * 256 + 2 * 16 + 1));
    EXPECT_EQ(Column("SECTEURS", 1), QStringLiteral("-1"));
    EXPECT_EQ(Column("OPR_SITE", 1), QString::number(site));
    EXPECT_EQ(Column("OPR_MDP", 1), QString());
}

TEST_F(TdlgOperateurEditionSaveTest, ARenamedOperatorLogsInWithHisOldPassword) {
    Connect();
    AddDupont();
    LogIn(1);
    Open(7);
    Retype(D().edOperateur, QStringLiteral("Durand"));
    D().btnValider->click();
    EXPECT_FALSE(D().isVisible()) << sink_.Texts().join('|').toStdString();
    // Built with the new name, as a login under that name needs it. The password itself was not
    // typed again.
    const QString stored =
        OperatorPassword::StoredForm(*app_, QStringLiteral("Durand"), QStringLiteral("s3cret"));
    EXPECT_TRUE(app_->CheckOperatorLogin(QStringLiteral("Durand"), stored));
    // The stored column must also read back as the plain password, not just pass the login.
    EXPECT_EQ(OperatorPassword::Read(*app_, Column("OPR_MDP", 7)), QStringLiteral("s3cret"));
}

TEST_F(TdlgOperateurEditionSaveTest, AConfirmedPurgeDeletesOnlyAtTheSave) {
    Connect();
    Exec("insert into JOURNAL (ACTION_ID, SITE, DATETIME, OPR_NAME) values (79, 'S', "
         "CURRENT_TIMESTAMP, 'A')",
         {});
    Exec("update T_OPERATEURS_OPR set OPR_CODE='1', OPR_LIBELLE='Admin' where OPR_ID=1", {});
    LogIn(1);
    // Counted after the login and not assumed to be 1, so entries made on the way do not disturb
    // the comparisons.
    const qint64 entries = Scalar("select count(*) from JOURNAL");
    ASSERT_GT(entries, 0);

    Open(1);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().purgeJournalButton->click();
    // A requested purge is not a change of the operator, so closing forgets it without asking.
    D().close(); // no other change: no question, no purge
    EXPECT_EQ(Scalar("select count(*) from JOURNAL"), entries);
    Open(1);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().purgeJournalButton->click();
    D().btnAnnuler->click();
    EXPECT_EQ(Scalar("select count(*) from JOURNAL"), entries);

    Open(1);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    D().purgeJournalButton->click();
    // Even a confirmed purge leaves the table alone until the save button is clicked.
    EXPECT_EQ(Scalar("select count(*) from JOURNAL"), entries);
    D().btnValider->click();
    EXPECT_FALSE(D().isVisible());
    EXPECT_EQ(Scalar("select count(*) from JOURNAL"), 0);
}

TEST_F(TdlgOperateurEditionSaveTest, TheLiveEventWindowGetsTheNoticeWithTheOperatorId) {
    Connect();
    AddDupont();
    LogIn(1);
    TestHome home(*app_, sites_, sink_);
    RecordingLiveEventWindow* events = MakeLiveEventWindow(home);
    ASSERT_NE(events, nullptr);

    Open(7, &home);
    D().btnValider->click();
    // Lets a notice waiting in the event queue arrive before the list is read.
    Pump();
    EXPECT_EQ(events->notices, QList<qint64>{7});

    Open(0, &home);
    Retype(D().edCode, QStringLiteral("66"));
    // The first field comes first, because the confirmation is hidden until a password has been
    // typed.
    QTest::keyClicks(D().edMDP1, "pw");
    QTest::keyClicks(D().edMDP2, "pw");
    D().btnValider->click();
    Pump();
    EXPECT_FALSE(D().isVisible()) << sink_.Texts().join('|').toStdString();
    // A new operator is announced with 0 and not with its id, though the row is stored under 8,
    // one above the largest id.
    EXPECT_EQ(events->notices, (QList<qint64>{7, 0}));
    EXPECT_EQ(Column("OPR_NOM", 8), QStringLiteral("Operateur 8"));
    // The dialog was opened on the local home window, so it has to go before that window is
    // destroyed at the end of the test.
    dialog_.reset();
}

TEST_F(TdlgOperateurEditionSaveTest, AFailedRowWriteRollsTheWholeSaveBackAndStaysOpen) {
    Connect();
    Exec("insert into JOURNAL (ACTION_ID, SITE, DATETIME, OPR_NAME) values (79, 'S', "
         "CURRENT_TIMESTAMP, 'A')",
         {});
    LogIn(1);
    TestHome home(*app_, sites_, sink_);
    RecordingLiveEventWindow* events = MakeLiveEventWindow(home);
    Open(0, &home);
    // The whole test rests on this id, which the other connection takes below.
    ASSERT_EQ(D().RowEditor().Row().Id, 2);
    Retype(D().edCode, QStringLiteral("66"));
    QTest::keyClicks(D().edMDP1, "pw");
    QTest::keyClicks(D().edMDP2, "pw");
    ChooseType(MessageTable::Textes(253)); // custom rights: deleted and inserted by the save
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // The purge is requested too, so the failing save has a journal deletion to undo besides its
    // row writes.
    D().purgeJournalButtonClick();
    ASSERT_TRUE(D().PurgeRequested());

    // Another workstation takes id 2, with rights and event colours of its own.
    {
        // A second application object has its own connection, and the block ends it before the
        // save is tried.
        TdmApplication other(sink_);
        other.SetProgramPath(QString::fromLatin1(ProgramPath));
        QString error;
        ASSERT_EQ(other.ConnectApplicationDatabase(error), 0) << error.toStdString();
        QSqlQuery query(other.cnxApplication());
        ASSERT_TRUE(query.exec("insert into T_OPERATEURS_OPR (OPR_ID, OPR_NOM, OPR_GROUPE) "
                               "values (2, 'Autre', 4)"));
        // One row with value 1 for the same id: if the save's delete or inserts survived, the
        // count or the value read later would differ.
        ASSERT_TRUE(query.exec("insert into RIGHTS (OPERATOR_ID, RIGHT_NAME, RIGHT_VALUE) "
                               "values (2, 'home_sites', 1)"));
        ASSERT_TRUE(query.exec("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR) "
                               "values (2, 101, 255)"));
    }
    // Taken just before the save, after everything that may have added entries.
    const qint64 journal = Scalar("select count(*) from JOURNAL");

    sink_.Clear();
    D().btnValider->click();
    Pump();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    // The text is followed by a line break, a tab and then details that vary, so only the start is
    // compared.
    EXPECT_TRUE(sink_.Texts().first().startsWith(MessageTable::Textes(5) + "\n\t"))
        << sink_.Texts().first().toStdString();
    EXPECT_TRUE(D().isVisible());
    EXPECT_EQ(Column("OPR_NOM", 2), QStringLiteral("Autre"));
    // The other workstation's rights, colours and the journal must all be as they were: one failed
    // write undoes every step of the save.
    EXPECT_EQ(Rights(2), 1);
    EXPECT_EQ(Scalar("select RIGHT_VALUE from RIGHTS where OPERATOR_ID=2"), 1);
    EXPECT_EQ(Scalar("select count(*) from TJ_OPR_LIB where OPR_ID=2"), 1);
    EXPECT_EQ(Scalar("select count(*) from JOURNAL"), journal);
    // No notice may go out for a save that did not last.
    EXPECT_TRUE(events->notices.isEmpty());
    // The editor still holds an unsaved new operator and has not turned into an editor of the
    // other one's row.
    EXPECT_TRUE(D().RowEditor().IsNew());
    dialog_.reset();
}

} // namespace
