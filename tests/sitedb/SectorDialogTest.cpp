/*
 * Drives the sector dialog with simulated clicks and keys, then checks what its caller reads back
 * through Result, Validity and Changed. The code passed to the constructor is shown as two radio
 * buttons and a check box: 0 is "Oui", 1 is "Non" and 2 is "Oui" with "Exclu" checked. Each dialog
 * reports to a RecordingMessageSink, which keeps the messages and gives the scripted answers, so
 * the tests can check both the questions asked and the effect of each answer.
 */
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/TdlgSociete.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tess;

namespace {

struct OpeningCase {
    qint32 code;
    bool oui;
    bool excluShown;
    bool excluChecked;
};

class SectorDialogOpening : public ::testing::TestWithParam<OpeningCase> {};

} // namespace

TEST_P(SectorDialogOpening, ShowsTheCodeAsChoicesAndValiderGivesItBack) {
    const OpeningCase c = GetParam();
    RecordingMessageSink sink;
    TdlgSociete dialog(nullptr, c.code, QStringLiteral("Atelier"), sink);
    EXPECT_EQ(dialog.windowTitle(), "Secteur");
    EXPECT_EQ(dialog.rbtnOui->isChecked(), c.oui);
    EXPECT_EQ(dialog.rbtnNon->isChecked(), !c.oui);
    // The dialog is not shown in this test, so isVisible would be false for the box in every case;
    // isHidden reads the box's own flag.
    EXPECT_EQ(!dialog.chkExclu->isHidden(), c.excluShown);
    EXPECT_EQ(dialog.chkExclu->isChecked(), c.excluChecked);
    EXPECT_TRUE(dialog.btnValider->isEnabled());
    EXPECT_FALSE(dialog.Changed());
    QTest::mouseClick(dialog.btnValider, Qt::LeftButton);
    EXPECT_EQ(dialog.Result(), ModalResult::Ok);
    // Any code but 0 and 2 reads as "Non" and comes back as 1.
    EXPECT_EQ(dialog.Validity(), c.code == 0 || c.code == 2 ? c.code : 1);
    EXPECT_TRUE(sink.Messages().empty());
}

// Code 7 is the row where the code given back differs from the one passed in: it opens like 1, and
// Valider returns 1.
INSTANTIATE_TEST_SUITE_P(Codes, SectorDialogOpening,
                         ::testing::Values(OpeningCase{0, true, true, false},
                                           OpeningCase{1, false, false, false},
                                           OpeningCase{2, true, true, true},
                                           OpeningCase{7, false, false, false}));

TEST(SectorDialog, NonShowsExcluOnlyOnceOuiIsClickedAndOuiExcluGivesCode2) {
    RecordingMessageSink sink;
    TdlgSociete dialog(nullptr, 1, QStringLiteral("Atelier"), sink);
    // isVisible is true only when the parent is visible too, so the dialog has to be shown before
    // the box is checked.
    dialog.show();
    EXPECT_FALSE(dialog.chkExclu->isVisible());
    QTest::mouseClick(dialog.rbtnOui, Qt::LeftButton);
    EXPECT_TRUE(dialog.chkExclu->isVisible());
    QTest::mouseClick(dialog.chkExclu, Qt::LeftButton);
    QTest::mouseClick(dialog.btnValider, Qt::LeftButton);
    EXPECT_EQ(dialog.Result(), ModalResult::Ok);
    // The code starts at 1, "Oui" alone would make it 0, and "Exclu" on top makes it 2.
    EXPECT_EQ(dialog.Validity(), 2);
    // "Non" again hides the box.
    TdlgSociete other(nullptr, 0, QStringLiteral("A"), sink);
    other.show();
    QTest::mouseClick(other.rbtnNon, Qt::LeftButton);
    EXPECT_FALSE(other.chkExclu->isVisible());
}

TEST(SectorDialog, ValiderIsDisabledUntilTheLabelHasACharacter) {
    RecordingMessageSink sink;
    TdlgSociete dialog(nullptr, 0, QString(), sink);
    dialog.show();
    EXPECT_FALSE(dialog.btnValider->isEnabled());
    QTest::keyClicks(dialog.edLibelle, "B");
    EXPECT_TRUE(dialog.btnValider->isEnabled());
    EXPECT_TRUE(dialog.Changed());
    // After clear(), a letter is typed and erased so that the field is also emptied by a
    // keystroke, as a user would do it.
    dialog.edLibelle->clear();
    QTest::keyClicks(dialog.edLibelle, "x");
    QTest::keyClick(dialog.edLibelle, Qt::Key_Backspace);
    EXPECT_FALSE(dialog.btnValider->isEnabled());
}

TEST(SectorDialog, LabelsTheSiteDatabaseRefusesAreRefusedBeforeTheWizardKeepsThem) {
    RecordingMessageSink sink;
    // At 8 characters the label is well under the limit of 16, so its length is not the reason for
    // the refusal; unlike the labels accepted above, it has accented letters.
    TdlgSociete dialog(nullptr, 0, QStringLiteral("Sécurité"), sink);
    dialog.show();
    QTest::mouseClick(dialog.btnValider, Qt::LeftButton);
    // A refused label leaves the result at None and the dialog open, so the user can correct the
    // text.
    EXPECT_EQ(dialog.Result(), ModalResult::None);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_EQ(sink.Texts().front(), MessageTable::Textes(8));
    EXPECT_EQ(dialog.edLibelle->maxLength(), 16);
}

TEST(SectorDialog, CloseBoxAsksOnlyAfterAChangeAndFollowsTheAnswer) {
    {
        // Unchanged: closes as Cancel without a question.
        RecordingMessageSink sink;
        TdlgSociete dialog(nullptr, 2, QStringLiteral("A"), sink);
        dialog.show();
        dialog.close();
        EXPECT_EQ(dialog.Result(), ModalResult::Cancel);
        EXPECT_TRUE(sink.Messages().empty());
    }
    {
        // "Exclu" unchecked, then Yes: OK with code 0.
        RecordingMessageSink sink;
        sink.ScriptAnswer(MessageAnswer::Yes);
        TdlgSociete dialog(nullptr, 2, QStringLiteral("A"), sink);
        dialog.show();
        QTest::mouseClick(dialog.chkExclu, Qt::LeftButton);
        dialog.close();
        EXPECT_EQ(dialog.Result(), ModalResult::Ok);
        EXPECT_EQ(dialog.Validity(), 0);
        ASSERT_EQ(sink.Messages().size(), 1u);
        EXPECT_EQ(sink.Messages()[0].text, MessageTable::Textes(27));
        EXPECT_EQ(sink.Messages()[0].buttons, MessageButtons::YesNoCancel);
    }
    {
        // Cancel keeps it open; No then closes as Cancel with the code it came with.
        RecordingMessageSink sink;
        // The answers are used up in order: Cancel goes to the first close and No to the second.
        sink.ScriptAnswer(MessageAnswer::Cancel);
        sink.ScriptAnswer(MessageAnswer::No);
        TdlgSociete dialog(nullptr, 2, QStringLiteral("A"), sink);
        dialog.show();
        QTest::mouseClick(dialog.rbtnNon, Qt::LeftButton);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Result(), ModalResult::None);
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Result(), ModalResult::Cancel);
        EXPECT_EQ(dialog.Validity(), 2);
    }
}

TEST(SectorDialog, AnnulerAfterChangesClosesWithoutAQuestion) {
    RecordingMessageSink sink;
    TdlgSociete dialog(nullptr, 0, QStringLiteral("A"), sink);
    dialog.show();
    QTest::keyClicks(dialog.edLibelle, "BC");
    QTest::mouseClick(dialog.btnAnnuler, Qt::LeftButton);
    // The Annuler button ends with Close, while the close box ends with Cancel, so a caller can
    // tell the two apart.
    EXPECT_EQ(dialog.Result(), ModalResult::Close);
    EXPECT_EQ(dialog.Validity(), 0);
    EXPECT_TRUE(sink.Messages().empty());
}
