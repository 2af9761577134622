// The transfer window's own flow around the transfer engine: the start confirmation (183 for
// PC to controller, 182 for controller to PC) whose No sends nothing, the stop question (185)
// whose No goes on and whose Yes stops with "Transfert paramétrage interrompu", and the close
// refused without a message while a link to a controller exists.
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/TForm_Connexion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// A site whose controller 1 is reached over TCP/IP at the simulator, ticked for the transfer,
// and the window opened on its transfer page with "Centrales" to transfer.
class TransferWindowFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sites_.Ready()) << sites_.Error().toStdString();
        ASSERT_TRUE(sites_.Fill({1, 1, false})) << sites_.Error().toStdString();
        controller_.SetKeyText("clef");
        ASSERT_TRUE(controller_.Listen());
        QSqlDatabase& db = sites_.Source();
        ASSERT_TRUE(TransferSites::Exec(db, "DELETE FROM IDENTIFICATION"));
        ASSERT_TRUE(TransferSites::Exec(
            db,
            "INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, "
            "ENCRYPT, ADRESSE_IP, PORT, ADRESSE_LAN, PORT_LAN) VALUES (1, '596302', '803417', "
            "'6150', '100.000', 'clef', ?, ?, ?, ?)",
            {controller_.Host(), controller_.Port(), controller_.Host(), controller_.Port()}));
        ASSERT_TRUE(TransferSites::Exec(db, "DELETE FROM CONNEXION"));
        ASSERT_TRUE(TransferSites::Exec(
            db, "INSERT INTO CONNEXION (RESEAU, FONCTIONNEMENT, DEMARRAGE, MEM_REGLAGES, "
                "CENT_TCP_IP, CENT_USB) VALUES ('T', 'P', 'N', 'N', 'ONNNNNNNNN', -1)"));
        form_ =
            std::make_unique<TForm_Connexion>(sink_, db, sites_.SourceDatabases(), "803417", false);
        ASSERT_TRUE(form_->IsSelectionValid()) << sink_.Texts().join('\n').toStdString();
        form_->Button_ParametrageClick();
        form_->SrcList->findItems("Centrales", Qt::MatchExactly).first()->setSelected(true);
        form_->IncludeBtnClick();
        form_->UpdateReadiness();
        ASSERT_TRUE(form_->Button_Connexion->isVisibleTo(form_.get()));
        sink_.Clear();
    }

    // Starts a transfer the controller never answers, and waits until its link is open.
    void StartUnanswered() {
        controller_.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Silent());
        QEventLoop loop;
        QObject::connect(&controller_, &ControllerSimulator::FrameReceived, &loop,
                         &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        sink_.ScriptAnswer(MessageAnswer::Yes);
        form_->Button_ConnexionClick();
        loop.exec();
        ASSERT_EQ(form_->Transfer().State(), tsRunning);
        ASSERT_TRUE(form_->Transfer().HasLink());
        sink_.Clear();
    }

    // Waits for the end of the transfer; its text, or "no end".
    QString WaitForEnd() {
        QString end = QStringLiteral("no end");
        QEventLoop loop;
        QObject::connect(&form_->Transfer(), &ParameterTransfer::Finished, &loop,
                         [&](const QString& text, bool) {
                             end = text;
                             loop.quit();
                         });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return end;
    }

    TransferSites sites_;
    ControllerSimulator controller_;
    RecordingMessageSink sink_;
    std::unique_ptr<TForm_Connexion> form_;
};

TEST_F(TransferWindowFlowTest, TheStartConfirmationNamesTheDirectionAndItsNoSendsNothing) {
    const struct {
        bool pcToController;
        int question;
    } cases[] = {{true, 183}, {false, 182}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        (c.pcToController ? form_->RadioButton_PcToController : form_->RadioButton_ControllerToPc)
            ->setChecked(true);
        sink_.Clear();
        sink_.ScriptAnswer(MessageAnswer::No);
        form_->Button_ConnexionClick();
        ASSERT_EQ(sink_.Messages().size(), 1u);
        EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Question);
        EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(sink_.Messages()[0].text, MessageTable::Textes(c.question));
        EXPECT_TRUE(form_->Transfer().IsIdle());
        EXPECT_TRUE(form_->Button_Connexion->isVisibleTo(form_.get()));
        EXPECT_TRUE(form_->SrcList->isEnabled());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(controller_.ConnectionCount(), 0);
}

TEST_F(TransferWindowFlowTest, TheStopQuestionsNoGoesOnAndItsYesStops) {
    ASSERT_NO_FATAL_FAILURE(StartUnanswered());

    sink_.ScriptAnswer(MessageAnswer::No);
    form_->Button_ConnexionClick();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].text, MessageTable::Textes(185));
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(form_->Transfer().State(), tsRunning);
    EXPECT_TRUE(form_->Button_Connexion->isVisibleTo(form_.get()));

    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    form_->Button_ConnexionClick();
    EXPECT_EQ(WaitForEnd(), MessageTable::Infos(12));
    EXPECT_EQ(sink_.Texts(), QStringList({MessageTable::Textes(185), MessageTable::Infos(12)}));
    EXPECT_TRUE(form_->Transfer().IsIdle());
    EXPECT_FALSE(form_->Transfer().HasLink());
    EXPECT_EQ(form_->Button_Connexion->text(), MessageTable::Textes(181));
    EXPECT_TRUE(form_->SrcList->isEnabled());
}

TEST_F(TransferWindowFlowTest, TheCloseIsRefusedWithoutAMessageWhileALinkExists) {
    ASSERT_NO_FATAL_FAILURE(StartUnanswered());
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_TRUE(form_->Transfer().HasLink());

    sink_.ScriptAnswer(MessageAnswer::Yes);
    form_->Button_ConnexionClick();
    EXPECT_EQ(WaitForEnd(), MessageTable::Infos(12));
    EXPECT_TRUE(form_->Transfer().IsIdle());

    // The login test's link refuses the close too, though no transfer runs.
    form_->Test().SetTimeout(2000);
    form_->Button_IdentificationClick();
    form_->SelectGridRow(0);
    QEventLoop loop;
    QObject::connect(&controller_, &ControllerSimulator::FrameReceived, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    sink_.Clear();
    form_->Button_Test_ConnexionClick();
    loop.exec();
    ASSERT_TRUE(form_->Test().HasLink());
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(sink_.Messages().empty());

    QEventLoop testEnd;
    QObject::connect(&form_->Test(), &ConnectionTest::Finished, &testEnd, &QEventLoop::quit);
    QTimer::singleShot(30000, &testEnd, &QEventLoop::quit);
    testEnd.exec();
    EXPECT_FALSE(form_->Test().HasLink());
    EXPECT_TRUE(form_->close()) << "no link left";
}

// Escape closes a dialog without its close event: it must keep the close's rules all the same,
// refused while a link exists, and the settings written when it does close.
TEST_F(TransferWindowFlowTest, EscapeIsRefusedWhileALinkExistsAndSavesTheSettingsLikeTheClose) {
    form_->show();
    ASSERT_NO_FATAL_FAILURE(StartUnanswered());
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    EXPECT_TRUE(form_->isVisible()) << "Escape closed the window during the transfer";
    EXPECT_TRUE(form_->Transfer().HasLink());
    EXPECT_EQ(form_->Transfer().State(), tsRunning);

    sink_.ScriptAnswer(MessageAnswer::Yes);
    form_->Button_ConnexionClick();
    EXPECT_EQ(WaitForEnd(), MessageTable::Infos(12));

    form_->CheckBox_Memorise_Reglages->setChecked(true);
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    EXPECT_FALSE(form_->isVisible());
    QSqlQuery read(sites_.Source());
    ASSERT_TRUE(read.exec("SELECT MEM_REGLAGES FROM CONNEXION") && read.next());
    EXPECT_EQ(read.value(0).toString(), QString("O")) << "the settings were not saved";
}

} // namespace
} // namespace tess::test
