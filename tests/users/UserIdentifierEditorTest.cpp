// The user editor's identifiers and photo on a real site database: the grid of the first three
// identifiers, the buttons and their enabling, "Ajouter" through the identifier dialog,
// "Recycler", the copies in the user row written at close (after a cancel too), the modal
// editor's buttons, and the photo with its size limit and its erasing.
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/support/SolidPhoto.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/core/Rights.h"
#include "workstation/users/TdlgBadgeEdition.h"
#include "workstation/users/TdlgBadgeEnroleUtil.h"
#include "workstation/users/TdlgBadgeEnrolement.h"
#include "workstation/users/TfrmUtilisateurEditionM.h"
#include "workstation/users/UserIdentifierSlots.h"
#include "workstation/users/UserPhotoGroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace tess::test {
namespace {

using Editor = TfrmUtilisateurEditionM;
// The SQL of SetUp, of Column() and of the photo tests writes this number out as 7, so changing it
// here alone makes the editor open a user the tests never inserted.
constexpr qint32 kUser = 7;

// Fixture with one user, his detail row and no identifier added yet. The editor reads its grid
// when it opens, so tests insert identifiers before calling Show(); rows changed later appear
// after a reload.
class UserIdentifierEditorTest : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the inserts below would still run on a database that may not be ready.
        ASSERT_FALSE(HasFatalFailure());
        // 'Parking' is the one detail text of the user. The grid repeats it in column 3 for an
        // identifier of type 2, and the identifier dialog starts from it.
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE, BDG_DETAIL)"
             " VALUES (7, 'Seven', 1, 'Parking')");
        // The photo lives in this row: the tests that store one use an UPDATE on UTI_ID 7, which
        // would change nothing if the row were absent.
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (7, 'Sept')");
    }
    // Adds an identifier and returns its BDG_ID, read back as the highest one, which holds because
    // nothing else inserts in between. An invalid QVariant as `user` gives a null UTI_ID, that is
    // an identifier held by nobody.
    qint32 AddIdentifier(const QString& number, int type, int status, const QVariant& user) {
        Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, UTI_ID)"
             " VALUES (?, ?, ?, 1, ?)",
             {number, type, status, user});
        return Scalar("SELECT MAX(BDG_ID) FROM T_BADGES_BDG").toInt();
    }
    // Reads one column of the user row from the database, not from the editor. A column name
    // cannot be a bound parameter, so it is put into the text; pass literals.
    QVariant Column(const QString& column) {
        return Scalar(
            QStringLiteral("SELECT %1 FROM T_UTILISATEURS_UTI WHERE NUMERO = 7").arg(column));
    }
    // Opens the editor in the main area as the program's windows are. The QPointer turns null if
    // closing destroys the editor, so a test can still pass it to IsOpen() afterwards.
    QPointer<Editor> Show() {
        QPointer<Editor> editor = new Editor(&owner_, session_.get(), kUser, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // True while the editor exists and the window around it has not been hidden. A closed editor
    // may be destroyed or merely hidden with its window, and both count as closed.
    static bool IsOpen(const QPointer<Editor>& editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }
    // Text of one grid cell. Rows without an identifier also have items, with an empty text, which
    // is how the tests recognise a free row.
    static QString Cell(Editor* editor, int row, int column) {
        return editor->gridBadges->item(row, column)->text();
    }
    // Runs `act` on the modal dialog that the click opens.
    template <typename Dialog, typename Act> void WithModal(QAbstractButton* button, Act act) {
        // The timer is queued before the click because the click does not return while a modal
        // dialog runs: the callback executes inside the dialog's own event loop. `act` must
        // therefore end the dialog, or click() never comes back.
        bool seen = false;
        QTimer::singleShot(0, button, [&] {
            QWidget* modal = nullptr;
            // The timer can fire before the dialog is up, so the active modal window is polled for
            // up to 5 seconds. The lambda both stores the pointer and tests it.
            QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); }, 5000);
            if (auto* dialog = qobject_cast<Dialog*>(modal)) {
                seen = true;
                act(*dialog);
            } else if (modal) {
                // A modal window of another class is closed so that click() returns; the test then
                // fails on `seen` instead of hanging.
                modal->close();
            }
        });
        button->click();
        EXPECT_TRUE(seen);
    }

    // The editors receive its address, so it belongs to the fixture rather than to Show(), where
    // it would die before them.
    RecordingOwner owner_;
};

// Covers the types 0, 2 and 3 with three different statuses, and a fourth identifier that has no
// row to go to.
TEST_F(UserIdentifierEditorTest, FourIdentifiersShowThreeAndNoMoreCanBeAdded) {
    AddIdentifier("4242", 0, 2, kUser);
    AddIdentifier("5555", 2, 0, kUser);
    AddIdentifier("123456", 3, 1, kUser);
    AddIdentifier("7777", 1, 0, kUser);
    QPointer<Editor> editor = Show();
    ASSERT_TRUE(IsOpen(editor));
    // The editor keeps the four identifiers it read; the grid is what stops at three.
    EXPECT_EQ(editor->UserIdentifiers.size(), 4);
    // Number, type, status and detail, in insertion order. For example ("5555", 2, 0) gives
    // "Autre", "Actif" and the user's "Parking"; types 0 and 3 leave the detail empty, and type 3
    // has its number masked.
    const QStringList expected[] = {{"4242", "Badge", "Perdu", ""},
                                    {"5555", "Autre", "Actif", "Parking"},
                                    {"******", "Code", QString::fromUtf8("Bloqué"), ""}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Cell(editor, row, column), expected[row][column]) << row << column;
    // With the three rows taken, neither way of adding is offered, whatever the operator's rights.
    EXPECT_FALSE(editor->btnBadgeAjouter->isEnabled());
    EXPECT_FALSE(editor->btnBadgeEnroler->isEnabled());
    // The first row is filled and acted upon without any selection made by the test.
    EXPECT_TRUE(editor->btnBadgeModifier->isEnabled());
    EXPECT_TRUE(editor->btnBadgeRecycler->isEnabled());
    // Disabled but still shown, unlike in the modal editor, which hides this button.
    EXPECT_FALSE(editor->btnBadgeAjouter->isHidden());
    // Reading the identifiers at opening must not count as a change by the operator.
    EXPECT_FALSE(editor->Modified);
}

// Two identifiers fill rows 0 and 1 and leave row 2 empty, so that the effect of the rights and
// that of the current row can be told apart.
TEST_F(UserIdentifierEditorTest, TheEmptyRowAndTheRightsDisableModifierAndRecycler) {
    AddIdentifier("4242", 0, 0, kUser);
    AddIdentifier("4243", 0, 0, kUser);
    // Operator 2 with every sector bit set (-1) and a right on the users, but none under
    // "settings_IDs", the name that guards the identifiers.
    LogIn(2, -1, "settings_users", RightModify);
    QPointer<Editor> editor = Show();
    // Without a right on the identifiers: neither "Modifier" nor "Enrôler et Ajouter ".
    EXPECT_FALSE(editor->btnBadgeModifier->isEnabled());
    EXPECT_FALSE(editor->btnBadgeEnroler->isEnabled());
    // Giving an existing identifier to the user asks for no right on the identifiers.
    EXPECT_TRUE(editor->btnBadgeAjouter->isEnabled());
    // The right is granted while the editor is open. Moving to another row is enough for it to
    // count, so the buttons read the rights again instead of keeping those of the opening.
    app_.Exec("insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (2,?,?)",
              {"settings_IDs", RightModify | RightAdd});
    editor->gridBadges->setCurrentCell(1, 0);
    EXPECT_TRUE(editor->btnBadgeModifier->isEnabled());
    EXPECT_TRUE(editor->btnBadgeRecycler->isEnabled());
    // With the same rights, the empty row alone turns both buttons off.
    editor->gridBadges->setCurrentCell(2, 0);
    EXPECT_FALSE(editor->btnBadgeModifier->isEnabled());
    EXPECT_FALSE(editor->btnBadgeRecycler->isEnabled());
}

TEST_F(UserIdentifierEditorTest, TheBulkEnrolmentNeedsTheRightToAddIdentifiers) {
    // An operator who may change users but has no right on the identifiers.
    LogIn(2, -1, "settings_users", RightModify);
    QPointer<Editor> editor = Show();
    ASSERT_TRUE(IsOpen(editor));
    EXPECT_FALSE(editor->SpeedButton_Enroler->isEnabled());
    // Reached however it is asked for, it opens nothing and creates no identifier.
    const int before = Scalar("SELECT COUNT(*) FROM T_BADGES_BDG").toInt();
    bool opened = false;
    // If a window did open, the call below would block in its event loop; this timer would then
    // note it and close it.
    QTimer::singleShot(0, editor, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    // Called directly because a disabled button ignores clicks: the handler has to refuse by
    // itself.
    editor->SpeedButton_EnrolerClick();
    // With no dialog running, the timer is still pending; it has to fire here, before `opened` is
    // read.
    Pump();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG").toInt(), before);
    // With the right to add identifiers, as "Enrôler et Ajouter " next to it.
    app_.Exec("insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (2,?,?)",
              {"settings_IDs", RightAdd});
    // Reloading the grid also sets the buttons again, as a change of row does. RightAdd alone is
    // enough for this one.
    editor->LoadIdentifierGrid();
    EXPECT_TRUE(editor->SpeedButton_Enroler->isEnabled());
}

// The two kinds part here: an identifier of type 3 is deleted from the table, while one of type 0
// keeps its row and loses its user.
TEST_F(UserIdentifierEditorTest, RecyclerDeletesACodeFreesABadgeAndTheCopiesFollowAnAnnuler) {
    const qint32 badge = AddIdentifier("4242", 0, 2, kUser);
    const qint32 code = AddIdentifier("123456", 3, 0, kUser);
    // The copies as the last save left them.
    Exec("UPDATE T_UTILISATEURS_UTI SET BDG_NUMERO1 = '4242', BDG_TYPE1 = 0, BDG_STATUT1 = 2,"
         " BDG_NUMERO2 = '123456', BDG_TYPE2 = 3, BDG_STATUT2 = 0 WHERE NUMERO = 7");
    QPointer<Editor> editor = Show();
    // Row 1 holds the code, inserted second. Taking it first leaves the badge in row 0 for the
    // next step.
    editor->gridBadges->setCurrentCell(1, 0);
    editor->btnBadgeRecycler->click();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_ID = ?", {code}).toInt(), 0);
    EXPECT_TRUE(editor->IdentifiersChanged);
    EXPECT_EQ(Cell(editor, 1, 0), "");
    editor->gridBadges->setCurrentCell(0, 0);
    editor->btnBadgeRecycler->click();
    EXPECT_TRUE(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).isNull());
    // The status goes from 2 back to 0; otherwise the next holder would receive a badge still
    // marked as lost.
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).toInt(), 0);
    EXPECT_EQ(Cell(editor, 0, 0), "");
    EXPECT_TRUE(editor->btnBadgeAjouter->isEnabled());
    // The current row is now empty, so there is nothing left to recycle.
    EXPECT_FALSE(editor->btnBadgeRecycler->isEnabled());

    // Recycling was written at its click, so cancelling cannot take it back. The close must still
    // rewrite the copies, or the user row would go on naming identifiers he no longer holds.
    editor->btnAnnuler->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // The row no longer carries the recycled badge nor the deleted code.
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_TRUE(Column(QStringLiteral("BDG_NUMERO%1").arg(slot)).isNull()) << slot;
    // Neither the recycling, the cancel nor the rewriting of the copies showed a message.
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('|').toStdString();
}

// The grid can be out of date when the button is pressed, so recycling must depend on who holds
// the badge in the database at that moment.
TEST_F(UserIdentifierEditorTest, RecyclerLeavesABadgeGivenToAnotherUserSinceTheGridWasRead) {
    Exec(
        "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (8, 'Eight', 1)");
    const qint32 badge = AddIdentifier("4242", 0, 2, kUser);
    QPointer<Editor> editor = Show();
    // Meanwhile the identifier list recycles it and another user editor gives it to user 8.
    Exec("UPDATE T_BADGES_BDG SET UTI_ID = 8 WHERE BDG_ID = ?", {badge});
    editor->gridBadges->setCurrentCell(0, 0);
    // The grid still shows 4242 as held by user 7 at this click.
    editor->btnBadgeRecycler->click();
    EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).toInt(), 8);
    // Still 2 and not 0: the whole update is skipped, not just the change of holder.
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).toInt(), 2);
    // The reloaded grid shows what the user holds now.
    EXPECT_EQ(Cell(editor, 0, 0), "");
}

TEST_F(UserIdentifierEditorTest, AjouterGivesTheChosenBadgeAndTheSaveWritesTheCopies) {
    // Both identifiers are free. This one has type 0, so it must not be what the list of type 2
    // offers first.
    AddIdentifier("9001", 0, 0, QVariant());
    const qint32 other = AddIdentifier("9002", 2, 0, QVariant());
    QPointer<Editor> editor = Show();
    EXPECT_EQ(Cell(editor, 0, 0), "");
    WithModal<TdlgBadgeEdition>(editor->btnBadgeAjouter, [](TdlgBadgeEdition& dialog) {
        // The dialog opens with the detail already stored for the user.
        EXPECT_EQ(dialog.DetailText, "Parking");
        dialog.rgTypeButtons->button(2)->click();
        dialog.cbAutre->setCurrentIndex(0);
        // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so it is
        // sent by hand to run what a real choice runs.
        emit dialog.cbAutre->activated(0);
        dialog.edAutre->setText("Quai 4");
        dialog.btnValider->click();
    });
    // The identifier changes hands when the dialog is accepted, before the editor itself is saved.
    EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {other}).toInt(), kUser);
    EXPECT_EQ(Cell(editor, 0, 0), "9002");
    EXPECT_EQ(Cell(editor, 0, 3), "Quai 4");
    EXPECT_TRUE(editor->IdentifiersChanged);
    // The detail went from "Parking" to "Quai 4", and that belongs to the user row, so the editor
    // has something to save.
    EXPECT_TRUE(editor->Modified);
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // The save writes the detail and the first copy slot: number 9002, type 2, status 0.
    EXPECT_EQ(Column("BDG_DETAIL").toString(), "Quai 4");
    EXPECT_EQ(Column("BDG_NUMERO1").toString(), "9002");
    EXPECT_EQ(Column("BDG_TYPE1").toInt(), 2);
    EXPECT_EQ(Column("BDG_STATUT1").toInt(), 0);
}

TEST_F(UserIdentifierEditorTest, EnrolerEtAjouterTakesTheEnrolledIdentifierAndItsDetail) {
    AddIdentifier("4242", 0, 0, kUser);
    // A fixed seed gives the same draws at each run. It is declared before the dialog opens and
    // outlives it, because the editor keeps only its address.
    QRandomGenerator random(3);
    QPointer<Editor> editor = Show();
    editor->EnrolmentSeams.random = &random;
    WithModal<TdlgBadgeEnroleUtil>(editor->btnBadgeEnroler, [](TdlgBadgeEnroleUtil& dialog) {
        EXPECT_EQ(dialog.UserNumber(), kUser);
        dialog.edBadge->setText("12345678");
        dialog.btnValider->click();
    });
    // The enrolled identifier takes row 1, the first one free after 4242.
    EXPECT_EQ(Cell(editor, 1, 0), "12345678");
    // A badge gives no detail: the user's detail stays.
    EXPECT_EQ(editor->IdentifierDetail(), "Parking");
    // The two flags are independent: the identifiers changed in the database, while no field of
    // the user did.
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(editor->IdentifiersChanged);
    // The bulk enrolment changes nothing of this user.
    WithModal<TdlgBadgeEnrolement>(editor->SpeedButton_Enroler,
                                   [](TdlgBadgeEnrolement& dialog) { dialog.reject(); });
    // 4242 and 12345678, as before the bulk enrolment was opened and cancelled.
    EXPECT_EQ(editor->UserIdentifiers.size(), 2);
}

TEST_F(UserIdentifierEditorTest, TheModalEditorOnlyEnrols) {
    TfrmUtilisateurEdition editor(&owner_, session_.get(), kUser, context_);
    // Queued before exec(), which blocks until the editor closes; the click on btnAnnuler is what
    // ends it.
    QTimer::singleShot(0, &editor, [&editor] {
        EXPECT_TRUE(editor.btnBadgeAjouter->isHidden());
        EXPECT_TRUE(editor.btnBadgeModifier->isHidden());
        EXPECT_TRUE(editor.btnBadgeRecycler->isHidden());
        EXPECT_FALSE(editor.btnBadgeEnroler->isHidden());
        EXPECT_FALSE(editor.SpeedButton_Enroler->isHidden());
        editor.btnAnnuler->click();
    });
    EXPECT_EQ(editor.exec(), TfrmUtilisateurEdition::ModalClose);
}

// Three editors in a row on the same user: a photo one byte too large, one of exactly the limit,
// then its erasing. Each starts from what the previous save left.
TEST_F(UserIdentifierEditorTest, APhotoIsStoredUpToItsLimitAndErasedBySaving) {
    QTemporaryDir folder;
    const QString file = folder.filePath("photo.png");
    QImage picture(120, 160, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(file));
    QPointer<Editor> editor = Show();
    UserPhotoGroup* photo = editor->Photo;
    // Takes the place of the file dialog, which would wait for an operator.
    photo->ChoosePictureFile = [file] { return file; };
    int size = 0;
    // Ignores the picture and writes `size` bytes, so the limit can be hit to the byte. `size` is
    // captured by reference: the value set just before the click is the one used.
    photo->ConvertToJpeg = [&size](QIODevice&, QIODevice& out) {
        return out.write(QByteArray(size, 'j')) == size;
    };

    size = UserPhotoGroup::PhotoLimit + 1;
    photo->btnOuvrir1->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(123)});
    // The picture is shown and the editor is marked modified, but this flag keeps the oversized
    // bytes out of the save, hence the null column below.
    EXPECT_TRUE(photo->PhotoTooLarge);
    EXPECT_TRUE(editor->Modified);
    EXPECT_FALSE(photo->imgUtilisateur->pixmap().isNull());
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(Scalar("SELECT IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 7").isNull());

    // The save closed the editor, so this is a new one with its own photo group, and both
    // replacements have to be installed again.
    editor = Show();
    photo = editor->Photo;
    photo->ChoosePictureFile = [file] { return file; };
    photo->ConvertToJpeg = [&size](QIODevice&, QIODevice& out) {
        return out.write(QByteArray(size, 'j')) == size;
    };
    // Drops the earlier size message, which would otherwise fail the check that nothing is said
    // this time.
    sink_.Clear();
    // The limit itself is accepted: the refusal starts at PhotoLimit + 1.
    size = UserPhotoGroup::PhotoLimit;
    photo->btnOuvrir1->click();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Scalar("SELECT IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 7")
                  .toByteArray()
                  .size(),
              UserPhotoGroup::PhotoLimit);

    editor = Show();
    // The erase button's picture shows its cross alone: the bitmap's magenta background is
    // transparent.
    const QImage erase = editor->Photo->btnEffacer1->icon().pixmap(24, 24).toImage();
    ASSERT_FALSE(erase.isNull());
    // The corner pixel lies outside the cross, so it shows whether the background was made
    // transparent.
    EXPECT_EQ(erase.pixelColor(0, 0).alpha(), 0);
    editor->Photo->btnEffacer1->click();
    EXPECT_TRUE(editor->Modified);
    EXPECT_TRUE(editor->Photo->imgUtilisateur->pixmap().isNull());
    editor->btnValider->click();
    Pump();
    // The previous save had stored PhotoLimit bytes, so a null here comes from the erasing.
    EXPECT_TRUE(Scalar("SELECT IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 7").isNull());
}

TEST_F(UserIdentifierEditorTest, AStoredPhotoIsShownAndAnUnreadableFileSaysSo) {
    const QByteArray jpeg = SolidPhoto(120, 160, Qt::red);
    ASSERT_FALSE(jpeg.isEmpty());
    Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = ? WHERE UTI_ID = 7", {jpeg});
    QPointer<Editor> editor = Show();
    EXPECT_FALSE(editor->Photo->imgUtilisateur->pixmap().isNull());
    QTemporaryDir folder;
    const QString file = folder.filePath("broken.png");
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name ends in .png but the content cannot be decoded as a picture.
    broken.write("not a picture");
    broken.close();
    editor->Photo->ChoosePictureFile = [file] { return file; };
    editor->Photo->btnOuvrir1->click();
    // Two messages follow: text 59 with a colon and more after it, then text 59 alone.
    ASSERT_EQ(sink_.Texts().size(), 2);
    EXPECT_TRUE(sink_.Texts()[0].startsWith(MessageTable::Textes(59) + ":"));
    EXPECT_EQ(sink_.Texts()[1], MessageTable::Textes(59));
    // The failed choice does not count as a change, so a save would have no new photo to write.
    EXPECT_FALSE(editor->Photo->PhotoChanged);
}

TEST_F(UserIdentifierEditorTest, AChosenPhotoIsStoredAsChosenEvenWhenItsFileGoesBeforeTheSave) {
    // The picture is taken when chosen: a file removed or rewritten before the save (as
    // "Capture.jpg" by another editor's capture) neither drops nor swaps the photo shown.
    QTemporaryDir folder;
    const QString file = folder.filePath("photo.png");
    QImage picture(120, 160, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(file));
    QPointer<Editor> editor = Show();
    // ConvertToJpeg is left as it is here, so the real conversion runs.
    editor->Photo->ChoosePictureFile = [file] { return file; };
    editor->Photo->btnOuvrir1->click();
    // Removed between the choice and the save: a save that went back to the file would find
    // nothing.
    ASSERT_TRUE(QFile::remove(file));
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // Naming the format makes the decoding fail unless the bytes stored from the PNG file are a
    // JPEG.
    const QImage stored = QImage::fromData(
        Scalar("SELECT IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 7").toByteArray(),
        "JPEG");
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), QSize(120, 160));
}

TEST_F(UserIdentifierEditorTest, AnUnreadableFileAfterAnEraseLeavesThePhotoErased) {
    const QByteArray jpeg = SolidPhoto(120, 160, Qt::red);
    ASSERT_FALSE(jpeg.isEmpty());
    Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = ? WHERE UTI_ID = 7", {jpeg});
    QTemporaryDir folder;
    const QString file = folder.filePath("broken.png");
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QPointer<Editor> editor = Show();
    // The order matters: erase first, then a choice that fails. The failure must not cancel the
    // erasing still waiting for the save.
    editor->Photo->btnEffacer1->click();
    editor->Photo->ChoosePictureFile = [file] { return file; };
    editor->Photo->btnOuvrir1->click();
    // The placeholder stays shown: the save erases the photo, as the window shows it.
    EXPECT_TRUE(editor->Photo->imgUtilisateur->pixmap().isNull());
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(Scalar("SELECT IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 7").isNull());
}

} // namespace
} // namespace tess::test
