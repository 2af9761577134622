// The identifier dialog on a real site database: an existing badge on its own page, the same
// number rewriting only its status, another number freeing the old badge, the personal code
// masked and replaced by a new row, its digits, a refused write keeping the old code, a save
// without a number refused, and the question on closing.
#include "workstation/users/TdlgBadgeEdition.h"

#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "workstation/users/IdentifierTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace tess::test {
namespace {

// The insert in SetUp and one query below write this id as a literal 7; the three must stay equal.
constexpr qint32 kUser = 7;

// Each test seeds badges, opens the dialog for one user, works its widgets and then reads the rows
// back from the table. The type of an identifier is also the index of its page and of its status
// group.
class TdlgBadgeEditionTest : public AccessFixture {
protected:
    // An ASSERT that fails in the base SetUp returns from that function alone, so the check is
    // repeated here before the database is used.
    void SetUp() override {
        AccessFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec(
            "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (7, 'S', 1)");
    }
    // The new id is read back as the highest one, which holds as long as ids rise and nothing else
    // inserts in between.
    qint32 AddIdentifier(const QString& number, int type, int status, const QVariant& user) {
        Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, UTI_ID)"
             " VALUES (?, ?, ?, 1, ?)",
             {number, type, status, user});
        return Scalar("SELECT MAX(BDG_ID) FROM T_BADGES_BDG").toInt();
    }
    // A column name cannot be a bound parameter, so it is placed in the text; the tests pass fixed
    // names. The id is bound.
    QVariant Of(qint32 id, const QString& column) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_BADGES_BDG WHERE BDG_ID = ?").arg(column),
                      {id});
    }
    // Id 0 opens the dialog for a new identifier. The detail is set before show, because its field
    // is filled from it by the time the dialog is up.
    std::unique_ptr<TdlgBadgeEdition> Open(qint32 id, qint32 sectors = 1,
                                           const QString& detail = QString()) {
        auto dialog = std::make_unique<TdlgBadgeEdition>(home_.get(), context_, id, kUser, sectors);
        dialog->DetailText = detail;
        dialog->show();
        Pump();
        return dialog;
    }
    // Changing the index in code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    static void Choose(QComboBox* list, const QString& number) {
        const int index = list->findText(number);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // The button ids within a status group are the status values stored in BDG_STATUT.
    static void ClickStatus(TdlgBadgeEdition& dialog, int type, int status) {
        dialog.rgStatut[type]->button(status)->click();
    }
};

TEST_F(TdlgBadgeEditionTest, AnExistingBadgeOpensOnItsPageAndTheSameNumberRewritesItsStatus) {
    const qint32 held = AddIdentifier("1001", 0, 2, kUser);
    const qint32 free = AddIdentifier("1002", 0, 0, QVariant());
    AddIdentifier("1003", 0, 1, QVariant()); // blocked: not offered
    AddIdentifier("2001", 1, 0, QVariant());
    auto dialog = Open(held);
    EXPECT_TRUE(dialog->rgType->isHidden());
    EXPECT_EQ(dialog->pages->currentIndex(), 0);
    // The list of page 0 offers the user's own badge and the free 1002. The type 1 number goes to
    // the other list, cbCodePIN.
    ASSERT_EQ(dialog->cbBadge->count(), 2);
    EXPECT_EQ(dialog->cbBadge->itemText(0), "1001");
    EXPECT_EQ(dialog->cbBadge->currentIndex(), 0);
    EXPECT_EQ(dialog->cbCodePIN->count(), 1);
    EXPECT_EQ(dialog->rgStatut[0]->checkedId(), 2);
    // The stored status put at show is a change of the operator's.
    EXPECT_TRUE(dialog->IsModified());

    // The number is left alone and the status goes from 2 to 3, so the save must rewrite the same
    // row and leave 1002 without a user.
    ClickStatus(*dialog, 0, 3);
    ASSERT_TRUE(dialog->btnValider->isEnabled());
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('|').toStdString();
    EXPECT_EQ(Of(held, "BDG_STATUT").toInt(), 3);
    EXPECT_EQ(Of(held, "UTI_ID").toInt(), kUser);
    EXPECT_TRUE(Of(free, "UTI_ID").isNull());
}

TEST_F(TdlgBadgeEditionTest, AnotherNumberFreesTheOldBadgeAndGivesTheNewOneTheUsersSectors) {
    const qint32 held = AddIdentifier("1001", 0, 2, kUser);
    const qint32 free = AddIdentifier("1002", 0, 0, QVariant());
    // 0x5 is the user's sector mask. Badge 1002 was inserted with mask 1, so reading 5 afterwards
    // shows that the save wrote it.
    auto dialog = Open(held, 0x5);
    Choose(dialog->cbBadge, "1002");
    EXPECT_EQ(dialog->rgStatut[0]->checkedId(), 0); // the chosen badge's own status
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(Of(held, "UTI_ID").isNull());
    // The old badge loses its user and its status 2 as well; it goes back to 0, the status of a
    // free one.
    EXPECT_EQ(Of(held, "BDG_STATUT").toInt(), 0);
    EXPECT_EQ(Of(free, "UTI_ID").toInt(), kUser);
    EXPECT_EQ(Of(free, "BDG_SOCIETES").toLongLong(), 5);
    // The dialog now reports the id of the badge it gave, not the one it was opened with.
    EXPECT_EQ(dialog->IdentifierId(), free);
}

TEST_F(TdlgBadgeEditionTest, APersonalCodeIsMaskedAndReplacedByANewRow) {
    const qint32 code = AddIdentifier("123456", 3, 1, kUser);
    auto dialog = Open(code, 0x3);
    EXPECT_EQ(dialog->pages->currentIndex(), 3);
    EXPECT_EQ(dialog->edCode->echoMode(), QLineEdit::Password);
    // displayText is what the field draws, one mask character for each of the six digits; text()
    // would give the code itself.
    EXPECT_EQ(dialog->edCode->displayText(), "******");
    EXPECT_EQ(dialog->rgStatut[3]->checkedId(), 1);
    // Opening an existing code already counts as a change, before a key is pressed, so the save
    // button is enabled at once.
    EXPECT_TRUE(dialog->IsCodeChanged());
    EXPECT_TRUE(dialog->btnValider->isEnabled());
    dialog->edCode->setText("654321");
    dialog->btnValider->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The code is replaced, not updated: the old id is gone, and the new row takes over status 1
    // and the user, with the sectors 0x3 given at opening.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_ID = ?", {code}).toInt(), 0);
    const qint32 now = Scalar("SELECT BDG_ID FROM T_BADGES_BDG WHERE BDG_TYPE = 3").toInt();
    EXPECT_NE(now, code);
    EXPECT_EQ(Of(now, "BDG_NUMERO").toString(), "654321");
    EXPECT_EQ(Of(now, "BDG_STATUT").toInt(), 1);
    EXPECT_EQ(Of(now, "UTI_ID").toInt(), kUser);
    EXPECT_EQ(Of(now, "BDG_SOCIETES").toLongLong(), 3);
}

TEST_F(TdlgBadgeEditionTest, APersonalCodeTakesFourToSixteenDigits) {
    // The cases lie on both sides of the lower limit and on the upper one: 3 digits fail, 4 and 16
    // pass. The 17 digits are tried below on the function alone.
    const struct {
        const char* code;
        bool valid;
    } cases[] = {
        {"123", false}, {"12a4", false}, {"1234", true}, {"1234567890123456", true}, {"", false}};
    EXPECT_FALSE(IdentifierTexts::IsValidPersonalCode("12345678901234567"));
    auto dialog = Open(0);
    dialog->rgTypeButtons->button(3)->click();
    EXPECT_EQ(dialog->pages->currentIndex(), 3);
    for (const auto& c : cases) {
        EXPECT_EQ(IdentifierTexts::IsValidPersonalCode(c.code), c.valid) << c.code;
        // A validator does not stop setText as it stops typing, so the letter in "12a4" is not
        // filtered out by the keyboard path and the button has to refuse the code.
        dialog->edCode->setText(QString::fromLatin1(c.code));
        EXPECT_EQ(dialog->btnValider->isEnabled(), c.valid) << c.code;
    }
    // A letter typed is not taken.
    dialog->edCode->clear();
    // The letter is dropped and the digits close up, which leaves "1234", a code long enough to
    // save.
    QTest::keyClicks(dialog->edCode, "12a34");
    EXPECT_EQ(dialog->edCode->text(), "1234");
    dialog->btnValider->click();
    EXPECT_EQ(
        Scalar("SELECT BDG_NUMERO FROM T_BADGES_BDG WHERE BDG_TYPE = 3 AND UTI_ID = 7").toString(),
        "1234");
}

TEST_F(TdlgBadgeEditionTest, ARefusedInsertKeepsTheOldCodeAndTheDialog) {
    const qint32 code = AddIdentifier("123456", 3, 0, kUser);
    Exec("CREATE EXCEPTION E_TEST_REFUS 'refused by the test'");
    // The trigger refuses one number only, so the second save further down goes through the same
    // table and succeeds.
    Exec("CREATE TRIGGER T_TEST_REFUS FOR T_BADGES_BDG BEFORE INSERT AS BEGIN"
         " IF (NEW.BDG_NUMERO = '999999') THEN EXCEPTION E_TEST_REFUS; END");
    auto dialog = Open(code);
    dialog->edCode->setText("999999");
    dialog->btnValider->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_TRUE(dialog->isVisible());
    // The old row survives a refused insert with its number and its user, so the user is not left
    // without a code.
    EXPECT_EQ(Of(code, "BDG_NUMERO").toString(), "123456");
    EXPECT_EQ(Of(code, "UTI_ID").toInt(), kUser);
    // Put right, the same dialog saves.
    sink_.Clear();
    dialog->edCode->setText("888888");
    dialog->btnValider->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Scalar("SELECT BDG_NUMERO FROM T_BADGES_BDG WHERE BDG_TYPE = 3").toString(),
              "888888");
}

TEST_F(TdlgBadgeEditionTest, ADetailWithoutANumberEnablesValiderButSavesNothing) {
    auto dialog = Open(0, 1, "Parking");
    EXPECT_FALSE(dialog->rgType->isHidden());
    EXPECT_EQ(dialog->edAutre->text(), "Parking");
    // A detail alone counts as a change and enables the button; the missing number is caught at
    // the save, with one message and no row written.
    EXPECT_TRUE(dialog->IsModified());
    ASSERT_TRUE(dialog->btnValider->isEnabled());
    dialog->btnValider->click();
    EXPECT_EQ(sink_.Messages().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Count("T_BADGES_BDG"), 0);
}

TEST_F(TdlgBadgeEditionTest, CancellingAChangeAsksAndAnswersAsTold) {
    const qint32 free = AddIdentifier("2001", 1, 0, QVariant());
    auto dialog = Open(0);
    EXPECT_FALSE(dialog->IsModified());
    EXPECT_FALSE(dialog->btnValider->isEnabled());
    dialog->rgTypeButtons->button(1)->click();
    EXPECT_EQ(dialog->rgStatut[1]->buttons().size(), 2);
    // Choosing a type is not enough to save: the button waits for a number from the list.
    EXPECT_FALSE(dialog->btnValider->isEnabled());
    Choose(dialog->cbCodePIN, "2001");
    EXPECT_TRUE(dialog->btnValider->isEnabled());

    // The question is asked inside the click, so its answer must be scripted before it. Cancel
    // goes back to the dialog.
    sink_.ScriptAnswer(MessageAnswer::Cancel);
    dialog->btnAnnuler->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
    EXPECT_TRUE(dialog->isVisible());

    // No closes without saving, which leaves 2001 free for the second dialog below.
    sink_.ScriptAnswer(MessageAnswer::No);
    dialog->btnAnnuler->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(Of(free, "UTI_ID").isNull());

    auto again = Open(0, 1, "Quai");
    again->rgTypeButtons->button(1)->click();
    Choose(again->cbCodePIN, "2001");
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // Closing the window asks the same question as the cancel button. Yes saves as the normal
    // button would, so the result is Accepted and the badge gets its user.
    again->close();
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(again->DetailText, "Quai");
    EXPECT_EQ(Of(free, "UTI_ID").toInt(), kUser);
}

} // namespace
} // namespace tess::test
