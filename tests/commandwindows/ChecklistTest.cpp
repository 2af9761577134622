// The start-up status check against simulated controllers: the status check inside the login
// of every target, the dialog closing itself on answers free of defects, the warning with the
// diagnostic button on a defect (a refused login included), and the time limit at the
// eleventh tick when nobody answers.
#include "common/commands/TCommandAnswer.h"
#include "common/texts/MessageTable.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TDialogChecklist.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;

namespace {

constexpr int kStatusCheck = tess::test::SimulatedCommandAnswers::StatusCheckClass;

class ChecklistTest : public CommandWindowFixture {
protected:
    // The last argument is the index of the simulator, so controller 1 is scripted through
    // answers[0] and controller 2 through answers[1].
    void TwoControllers() {
        AddController(1, "Hall", 0);
        AddController(2, "Parking", 1);
        LinkOn();
    }
    // Script the answers before calling this, because FormShow starts the check. The caller then
    // waits for the end with WaitForEnd and must keep the returned dialog alive meanwhile.
    std::unique_ptr<TDialogChecklist> Check() {
        auto dialog = Open<TDialogChecklist>();
        dialog->FormShow();
        // The test gives the ticks itself.
        dialog->Timer_Patienter->stop();
        return dialog;
    }
    static QColor LabelColour(const TDialogChecklist& dialog) {
        return dialog.Label_Verification->palette().color(QPalette::WindowText);
    }
};

TEST_F(ChecklistTest, AnswersFreeOfDefectsCloseTheDialog) {
    TwoControllers();
    // Both accepted forms are covered: bytes 1 to 4 and 6 hold 0 for the first controller and 2
    // for the second, while byte 0 stays 0x44 and byte 5 stays 1.
    controllers_.answers[0].SetAnswer(kStatusCheck, Bytes({0x44, 0, 0, 0, 0, 1, 0}));
    controllers_.answers[1].SetAnswer(kStatusCheck, Bytes({0x44, 2, 2, 2, 2, 1, 2}));
    auto dialog = Check();
    ASSERT_TRUE(WaitForEnd());
    // Comparing with a one-element list also shows that each controller received the check exactly
    // once.
    for (int i : {0, 1})
        EXPECT_EQ(controllers_.answers[i].Heads(),
                  QList<QByteArray>{Bytes({0x07, 0x15, 0, 0, 0, 0})});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->Timer_Patienter->isActive());
}

// Each answer with a defect: a byte at its place in the pattern, a refused login, a short one.
TEST_F(ChecklistTest, ADefectShowsTheWarningAndTheDiagnosticButton) {
    // In order: byte 0 is 0x4E instead of 0x44, byte 5 is 0 instead of 1, a text replaces the
    // status bytes, and the answer stops after three bytes.
    const QByteArray defects[] = {Bytes({0x4E, 0, 0, 0, 0, 1, 0}), Bytes({0x44, 2, 2, 2, 2, 0, 2}),
                                  QByteArray("PASSWORD"), Bytes({0x44, 2, 2})};
    TwoControllers();
    // The first controller answers well in every pass, so a single defective controller among the
    // targets must be enough for the warning.
    controllers_.answers[0].SetAnswer(kStatusCheck, Bytes({0x44, 0, 0, 0, 0, 1, 0}));
    for (const QByteArray& defect : defects) {
        SCOPED_TRACE(defect.toHex().toStdString());
        controllers_.answers[1].SetAnswer(kStatusCheck, defect);
        auto dialog = Check();
        ASSERT_TRUE(WaitForEnd());
        // 0 is QDialog::Rejected, which is also the value before any closing; the dialog has not
        // accepted itself.
        EXPECT_EQ(dialog->result(), 0);
        // The literal pins the wording and the comparison after it pins the table entry it comes
        // from.
        EXPECT_EQ(dialog->Label_Verification->text(),
                  QString::fromUtf8("Attention défaut système TESSALINE"));
        EXPECT_EQ(dialog->Label_Verification->text(),
                  MessageTable::Infos(TDialogChecklist::InfoDefect));
        EXPECT_EQ(LabelColour(*dialog), QColor(Qt::red));
        EXPECT_EQ(dialog->ProgressBar1->value(), 0);
        EXPECT_FALSE(dialog->SpeedButton_Diagnostic->isHidden());
        EXPECT_TRUE(dialog->btnFermer->isEnabled());
        EXPECT_EQ(dialog->FrameExploitation->Edit_Attente_Trans->text(),
                  QString::fromUtf8("commande exécutée"));
        int opened = 0;
        // The counter takes the place of the real opener, so the click can be observed without a
        // diagnostic window.
        dialog->SetDiagnosticOpener([&](QWidget*) { ++opened; });
        dialog->SpeedButton_Diagnostic->click();
        EXPECT_EQ(opened, 1);
    }
}

TEST_F(ChecklistTest, WithoutAnswerTheTimeLimitIsShownAtTheEleventhTick) {
    AddController(1, "Muet", -1); // nobody listens on its port
    LinkOn();
    auto dialog = Check();
    ASSERT_TRUE(WaitForEnd());
    // The end of the transmission alone does not free the close button; the first tick does.
    EXPECT_FALSE(dialog->btnFermer->isEnabled());
    for (int tick = 1; tick <= 10; ++tick) {
        dialog->Timer_PatienterTimer();
        EXPECT_TRUE(dialog->btnFermer->isEnabled());
    }
    EXPECT_EQ(dialog->ProgressBar1->value(), 10);
    EXPECT_NE(dialog->Label_Verification->text(),
              MessageTable::Infos(TDialogChecklist::InfoNoAnswer));
    // Ten ticks brought the bar to 10 without the message. Only this further tick turns the label
    // into the red warning, and the dialog stays unaccepted.
    dialog->Timer_PatienterTimer();
    EXPECT_EQ(dialog->Label_Verification->text(),
              QString::fromUtf8("Attention défaut connexion centrales."));
    EXPECT_EQ(LabelColour(*dialog), QColor(Qt::red));
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(ChecklistTest, TheCheckIsNeededWhileTheLinkIsOnForAController) {
    AddController(1, "Hall", 0);
    // The two strings differ only in their second and third letters. The controller row is the
    // same in both halves, so the letters alone decide the result.
    LinkOn("NOONNNNNNN");
    EXPECT_TRUE(Open<TDialogChecklist>()->IsCheckNeeded());
    LinkOn("NNNNNNNNNN");
    EXPECT_FALSE(Open<TDialogChecklist>()->IsCheckNeeded());
}

TEST(StatusCheckAnswer, DefectsAreReadInsideTheAnswer) {
    const auto defective = [](const QByteArray& bytes) {
        TControllerSlot slot;
        slot.data.fill(0x4E); // stale bytes past the answer must not count
        // The stored length includes the terminating zero, so a seven-byte answer is stored as
        // eight bytes.
        const QByteArray stored = bytes + '\0';
        slot.StoreAnswer(stored, int(stored.size()));
        return TDialogChecklist::IsDefective(TCommandAnswer(slot));
    };
    EXPECT_FALSE(defective(Bytes({0x44, 0, 0, 0, 0, 1, 0})));
    // The eighth byte lies after the seven status bytes, so its 0x4E must not count as a defect.
    EXPECT_FALSE(defective(Bytes({0x44, 2, 2, 2, 2, 1, 2, 0x4E})));
    EXPECT_TRUE(defective(Bytes({0x44, 0, 0, 0, 0, 1, 0x13})));
    EXPECT_TRUE(defective(Bytes({0x44, 0, 0, 1, 0, 1, 0})));
    EXPECT_TRUE(defective("HARDWARE"));
    EXPECT_TRUE(defective("BUSY"));
    // With its terminator this six-byte answer is stored as 44 0 0 0 0 1 0, the same bytes as the
    // good answer above. It must still be defective, so the terminator may not pass for the
    // missing last status byte.
    EXPECT_TRUE(defective(Bytes({0x44, 0, 0, 0, 0, 1})));
}

} // namespace
