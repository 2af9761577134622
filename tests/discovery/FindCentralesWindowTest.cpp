// The controller search window against controllers simulated on 127.0.0.1: the request, the
// listing at the eleventh tick, choosing and configuring a controller in its factory
// configuration, and the closing rules that write the site database.
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/simulators/DiscoveryControllerSimulator.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/commands/FindCentralesTexts.h"
#include "workstation/commands/TForm_Find_Centrales.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

namespace tess::test {
namespace {

// Shows the real window and lets it exchange datagrams with a controller simulator on the loopback
// address, then reads the grid, the recorded messages and the site database. Open shows the
// window, which sends the request; WaitForAnswers runs the event loop until the replies are in;
// EndSearch gives the eleven ticks that end in the listing. That order matters, since answers not
// yet received when the ticks run out would be missing from the grid. Questions go to a recording
// sink, so no dialog blocks a test, and their answers must be scripted before the click that
// raises them.
constexpr int WaitMs = 5000;
// Ticks the tests give by hand: the window's own clocks never tick during a test.
constexpr int ManualTickMs = 3600 * 1000;

// Holds the simulator, the message sink and the context the window is built from. SetUp only fills
// the context, so a test can still change it before it calls Open.
class FindCentralesWindowTest : public OpenSiteFixture {
protected:
    void SetUp() override {
        // Several tests close the only window; Qt would otherwise ask the application to quit at
        // that point.
        QApplication::setQuitOnLastWindowClosed(false);
        OpenSiteFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Must come before the context is filled, which needs the port the simulator listens on.
        ASSERT_TRUE(simulator_.Listen());
        context_.messages = &sink_;
        context_.site = &Site();
        context_.languageOffset = [] { return 0; };
        context_.operatorCode = [] { return QStringLiteral("803417"); };
        // The address controllers are pointed at; the configuration test expects it in the frame
        // as C0A80114.
        context_.pcAddress = [] { return QStringLiteral("192.168.1.20"); };
        context_.siteCode = [] { return QStringLiteral("7777"); };
        context_.network.destination = QHostAddress::LocalHost;
        context_.network.destinationPort = simulator_.Port();
        context_.network.bindAddress = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free one, so test runs side by side do not fight over a
        // fixed port. The chosen listening port is read back in Open.
        context_.network.senderPort = 0;
        context_.network.listenPort = 0;
        context_.network.tickMs = ManualTickMs;
        context_.network.configurationPauseMs = ManualTickMs;
    }

    // Shows the window (its search starts) and lets the controllers answer it.
    void Open() {
        window_ = std::make_unique<TForm_Find_Centrales>(nullptr, context_);
        window_->show();
        // 0 would mean that the window is not listening and no answer could arrive.
        ASSERT_NE(window_->ListenPort(), 0);
        // The listening port exists only once the window is open, so the simulator cannot be told
        // earlier where to reply.
        simulator_.SetReplyPort(window_->ListenPort());
    }
    void WaitForAnswers(int count) {
        // Waits for at least `count` answers and returns as soon as they are there, so a test
        // about surplus answers has to wait longer by itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->Answers().Count() >= count; }, WaitMs))
            << window_->Answers().Count() << " answers";
    }
    // The ten ticks of the search and the eleventh that lists.
    void EndSearch() {
        // Calls the timer's handler directly, as the timer itself is set to an hour.
        for (int tick = 0; tick < 11; ++tick)
            window_->Timer_Rep_CentTimer();
    }
    void Search(int answers) {
        Open();
        // An ASSERT that fails inside a helper only leaves that helper; without this check the
        // search would go on with no window.
        ASSERT_FALSE(HasFatalFailure());
        WaitForAnswers(answers);
        ASSERT_FALSE(HasFatalFailure());
        EndSearch();
    }
    // The texts of one column from top to bottom. Empty cells are left out, so the list may be
    // shorter than the grid and its positions are not always row numbers.
    QStringList Column(int column) const {
        QStringList cells;
        for (int row = 0; row < window_->sgGrille->rowCount(); ++row)
            if (!window_->Cell(row, column).isEmpty())
                cells << window_->Cell(row, column);
        return cells;
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Goes straight to the handler of the grid's double click; rows count from 0.
    void DoubleClick(int row) { window_->sgGrilleDblClickCell(row); }

    DiscoveryControllerSimulator simulator_;
    RecordingMessageSink sink_;
    DiscoveryContext context_;
    // Declared last and therefore destroyed first, while the sink and the simulator it works with
    // still exist.
    std::unique_ptr<TForm_Find_Centrales> window_;
};

TEST_F(FindCentralesWindowTest, ShowingSendsTheRequestAndTheEleventhTickListsByNumber) {
    // Two controllers share number 3, and number 1 is added between them, so the listing has to
    // sort and still keep the order of arrival.
    simulator_.Add(SimulatedDiscoveryController::Factory(3, 0x01));
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x02));
    simulator_.Add(SimulatedDiscoveryController::Factory(3, 0x03));
    Open();
    // Waits for the request to reach the simulator before its bytes are read.
    ASSERT_TRUE(simulator_.WaitForReceived(1, WaitMs));
    EXPECT_EQ(simulator_.Received().first(), QByteArray("Tessaline centrale ?"));
    EXPECT_FALSE(window_->Button_Rechercher->isEnabled());
    EXPECT_TRUE(window_->Label_Patienter->isVisible());
    EXPECT_EQ(window_->Label_Patienter->text(), FindCentralesTexts(txtSearching));
    WaitForAnswers(3);

    // One tick short of the end: the bar is full at 10, but the grid is still empty and the timer
    // runs on.
    for (int tick = 0; tick < 10; ++tick)
        window_->Timer_Rep_CentTimer();
    EXPECT_EQ(window_->AdvSmoothProgressBar->value(), 10);
    EXPECT_TRUE(Column(TForm_Find_Centrales::colMac).isEmpty()) << "nothing listed yet";
    EXPECT_TRUE(window_->Timer_Rep_Cent->isActive());

    window_->Timer_Rep_CentTimer();
    EXPECT_FALSE(window_->Timer_Rep_Cent->isActive());
    EXPECT_FALSE(window_->Label_Patienter->isVisible());
    EXPECT_FALSE(window_->AdvSmoothProgressBar->isVisible());
    EXPECT_TRUE(window_->Button_Rechercher->isEnabled());
    EXPECT_EQ(Column(TForm_Find_Centrales::colNumber), (QStringList{"1", "3", "3"}));
    // The MAC ends tell the two number 3 controllers apart: 01 came before 03 and stays ahead of
    // it.
    EXPECT_EQ(Column(TForm_Find_Centrales::colMac),
              (QStringList{"A1:B2:02", "A1:B2:01", "A1:B2:03"}));
    EXPECT_EQ(Column(TForm_Find_Centrales::colVersion), (QStringList{"1.002", "1.002", "1.002"}));
    EXPECT_EQ(Column(TForm_Find_Centrales::colDhcp), (QStringList{"NON", "NON", "NON"}));
    EXPECT_EQ(Column(TForm_Find_Centrales::colIp),
              (QStringList{"10.0.178.2", "10.0.178.1", "10.0.178.3"}));
    // Row 2 is the last controller and is checked on arrival, duplicate or not. Row 3 is the first
    // empty row and has no check.
    EXPECT_TRUE(window_->IsRowChecked(2));
    EXPECT_FALSE(window_->IsRowChecked(3));
    EXPECT_TRUE(window_->Button_Enregistrer->isVisible());
    EXPECT_EQ(window_->sgGrille->toolTip(), "Faire un double clic pour modifier une centrale");
}

TEST_F(FindCentralesWindowTest, DuplicateNumbersHoldTheSaveBackUntilOneIsUnchecked) {
    simulator_.Add(SimulatedDiscoveryController::Factory(3, 0x01));
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x02));
    simulator_.Add(SimulatedDiscoveryController::Factory(3, 0x03));
    Search(3);

    // Ok sends the operator back to the window to choose; the next test covers the other answer.
    sink_.ScriptAnswer(MessageAnswer::Ok);
    Click(window_->Button_Enregistrer);
    EXPECT_EQ(sink_.Texts(), QStringList{FindCentralesTexts(txtDuplicateNumber)});
    EXPECT_TRUE(window_->isVisible()) << "the window stays for the operator to choose";
    EXPECT_EQ(Count("CENTRALES"), 0);

    sink_.Clear();
    window_->SetRowChecked(2, false);
    sink_.ScriptAnswer(MessageAnswer::No); // text 3
    Click(window_->Button_Enregistrer);
    EXPECT_EQ(sink_.Texts(), QStringList{FindCentralesTexts(txtEnableCentralisation)});
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), TForm_Find_Centrales::CloseSave);
    // The inner SELECT sorts the numbers, so the joined text does not depend on the order of the
    // rows in the table.
    EXPECT_EQ(Scalar("SELECT LIST(CONFIG_NUM) FROM (SELECT CONFIG_NUM FROM CENTRALES "
                     "ORDER BY CONFIG_NUM)")
                  .toString(),
              "1,3");
    EXPECT_EQ(Scalar("SELECT RES_ADR_IP FROM CENTRALES WHERE CONFIG_NUM = 3").toString(),
              "10.0.178.1");
}

TEST_F(FindCentralesWindowTest, CancellingTheDuplicateQuestionClosesWithoutWriting) {
    simulator_.Add(SimulatedDiscoveryController::Factory(4, 0x01));
    simulator_.Add(SimulatedDiscoveryController::Factory(4, 0x02));
    Search(2);
    window_->close(); // the title bar
    // No answer is scripted, which here counts as cancelling. The question about duplicates is the
    // only one: nothing will be written, so the title bar question does not follow.
    EXPECT_EQ(sink_.Texts(), QStringList{FindCentralesTexts(txtDuplicateNumber)});
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::OkCancel);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(Count("CENTRALES"), 0);
}

TEST_F(FindCentralesWindowTest, OnlyTenAnswersOfSixtyFourBytesAreKeptAndNoRequestOrFrame) {
    // No controller is added to the simulator, so what the table receives is exactly what is sent
    // by hand below.
    Open();
    // Requests and configuration frames on the port, from this window or another station.
    simulator_.SendRaw(QByteArray("Tessaline centrale ?"));
    // Right in length and opening text, so it can only be refused for its kind, the W where an
    // answer has its R.
    QByteArray frame(52, '\0');
    frame.replace(0, 21, "Tessaline centrale W ");
    simulator_.SendRaw(frame);
    for (int i = 1; i <= 11; ++i) {
        SimulatedDiscoveryController c =
            SimulatedDiscoveryController::Factory(i <= 10 ? i : 1, quint8(i));
        // The second answer is six bytes too long and must be cut to 64, not dropped.
        c.answerSize = i == 2 ? 70 : 64;
        simulator_.SendRaw(DiscoveryControllerSimulator::Answer(c));
    }
    WaitForAnswers(10);
    // The wait above ends at ten answers. This pause lets the eleventh arrive, so that the count
    // proves it was refused and not merely late.
    QTest::qWait(50);
    EXPECT_EQ(window_->Answers().Count(), 10);
    EXPECT_EQ(window_->Answers().Answer(0).Number(), 1) << "the first answer, not the request";
    EXPECT_EQ(window_->Answers().Answer(1).Bytes().size(), 64);
    EndSearch();
    EXPECT_EQ(Column(TForm_Find_Centrales::colNumber),
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}))
        << "the eleventh answer (a second number 1) was dropped";
}

TEST_F(FindCentralesWindowTest, OnlyAControllerInItsFactoryConfigurationCanBeChosen) {
    SimulatedDiscoveryController configured = SimulatedDiscoveryController::Factory(2, 0x10);
    configured.ip = {192, 168, 0, 7};
    simulator_.Add(configured);
    SimulatedDiscoveryController factory = SimulatedDiscoveryController::Factory(5, 0x20);
    factory.dhcp = 'O';
    factory.port = 4001;
    factory.gateway = {10, 0, 0, 1};
    simulator_.Add(factory);
    Search(2);

    // The rows go by number, so row 0 is the configured controller 2 and row 1 the factory
    // controller 5.
    DoubleClick(0);
    EXPECT_EQ(
        sink_.Texts(),
        QStringList{"Modification impossible,\\nla centrale n'est pas en configuration usine"});
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Information);
    EXPECT_FALSE(window_->GroupBox_Configuration->isVisible());
    EXPECT_EQ(window_->ChosenAnswer(), -1);

    DoubleClick(5); // an empty row
    // Still the one message from before: an empty row is ignored without a word.
    EXPECT_EQ(sink_.Messages().size(), 1u);

    DoubleClick(1);
    EXPECT_TRUE(window_->GroupBox_Configuration->isVisible());
    // Saving is out of reach while a controller is being configured.
    EXPECT_FALSE(window_->Button_Enregistrer->isVisible());
    EXPECT_TRUE(window_->Button_Configuration->isEnabled());
    EXPECT_EQ(window_->Label_Adresse_Mac->text(), "A1:B2:20");
    EXPECT_EQ(window_->cbAdresse->currentText(), "Adresse 5");
    EXPECT_EQ(window_->edPortLAN->text(), "4001");
    EXPECT_TRUE(window_->RadioButton_Dhcp_oui->isChecked());
    // The tail 0x20 is 32 in decimal; the other fields show the values the controller sent, and
    // its missing DNS stays empty.
    EXPECT_EQ(window_->IpAddress->text(), "10.0.178.32");
    EXPECT_EQ(window_->IpMask->text(), "255.255.255.0");
    EXPECT_EQ(window_->IpGateway->text(), "10.0.0.1");
    EXPECT_EQ(window_->IpDns->text(), "");
}

// `ipLocal` is the state of the check box, and `pcBytes` the four bytes the frame must then carry
// as the PC address.
struct ConfigurationCase {
    const char* name;
    bool ipLocal;
    QByteArray pcBytes;
};

class FindCentralesConfigurationTest : public FindCentralesWindowTest,
                                       public ::testing::WithParamInterface<ConfigurationCase> {};

TEST_P(FindCentralesConfigurationTest, TheFrameConfiguresTheControllerWhichIsSearchedAgain) {
    const ConfigurationCase& c = GetParam();
    // A controller of the site already stored with its centralisation settings.
    ASSERT_EQ(Site().AddController(ControllerNumber(6), "6150"), 0);
    Exec("UPDATE CENTRALES SET CENT_MOD_CON = 'N', CENT_ADR_IP = '10.9.8.7', "
         "CENT_COD_SITE = '1111' WHERE CONFIG_NUM = 6");
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x31));
    Search(1);
    DoubleClick(0);
    // The list starts at address 1, so index 5 is address 6, the 06 that opens the expected bytes.
    window_->cbAdresse->setCurrentIndex(5);
    // 2000 is 07D0 in the frame, high byte first.
    window_->edPortLAN->setText("2000");
    window_->RadioButton_Dhcp_non->setChecked(true);
    window_->IpAddress->setText("192.168.1.60");
    window_->IpMask->setText("255.255.255.0");
    window_->IpGateway->setText("192.168.1.1");
    window_->IpDns->clear();
    window_->CheckBox_IpLocal->setChecked(c.ipLocal);
    // The request of the first search is already counted, so the frame is the next datagram after
    // this number.
    const int before = simulator_.Received().size();
    Click(window_->Button_Configuration);

    ASSERT_TRUE(simulator_.WaitForReceived(before + 1, WaitMs));
    const QByteArray sent = simulator_.Received().last();
    ASSERT_EQ(sent.size(), 52);
    EXPECT_EQ(sent.left(21), QByteArray("Tessaline centrale W "));
    // In order: number, MAC, N for no DHCP, port, address, mask, gateway, the cleared DNS as four
    // zeros, then the PC address and the closing zero.
    EXPECT_EQ(sent.mid(21), QByteArray::fromHex("06"
                                                "0050C2A1B231"
                                                "4E"
                                                "07D0"
                                                "C0A8013C"
                                                "FFFFFF00"
                                                "C0A80101"
                                                "00000000") +
                                c.pcBytes + QByteArray(1, '\0'));
    EXPECT_EQ(window_->Label_Patienter->text(), FindCentralesTexts(txtConfiguring));
    EXPECT_FALSE(window_->GroupBox_Configuration->isVisible());
    EXPECT_TRUE(window_->Timer_Conf_Cent->isActive());
    EXPECT_EQ(simulator_.Controller(0).configurations, 1);

    // The pause over: the controller answers with what it took.
    window_->Timer_Conf_CentTimer();
    EXPECT_FALSE(window_->Timer_Conf_Cent->isActive());
    EXPECT_EQ(window_->Label_Patienter->text(), FindCentralesTexts(txtSearching));
    WaitForAnswers(1);
    EndSearch();
    // Number 6 alone: the new search has emptied the table, or the old answer with number 1 would
    // be listed as well.
    EXPECT_EQ(Column(TForm_Find_Centrales::colNumber), QStringList{"6"});
    EXPECT_EQ(Column(TForm_Find_Centrales::colPort), QStringList{"2000"});
    EXPECT_EQ(Column(TForm_Find_Centrales::colIp), QStringList{"192.168.1.60"});
    // One request when the window was shown and one after the configuration.
    EXPECT_EQ(simulator_.Requests(), 2);

    // The site has no CONNEXION row yet, so this save asks about monitoring.
    sink_.ScriptAnswer(MessageAnswer::No);
    Click(window_->Button_Enregistrer);
    const QString centralisation =
        Scalar("SELECT CENT_MOD_CON || '|' || CENT_ADR_IP || '|' || CENT_COD_SITE FROM "
               "CENTRALES WHERE CONFIG_NUM = 6")
            .toString();
    // With the box checked the three columns take the context's values; without it the stored ones
    // remain, while the port is updated in both cases.
    EXPECT_EQ(centralisation, c.ipLocal ? "M|192.168.1.20|7777" : "N|10.9.8.7|1111");
    EXPECT_EQ(Scalar("SELECT RES_PORT FROM CENTRALES WHERE CONFIG_NUM = 6").toString(), "2000");
}

INSTANTIATE_TEST_SUITE_P(
    Discovery, FindCentralesConfigurationTest,
    ::testing::Values(ConfigurationCase{"PcAddress", true, QByteArray::fromHex("C0A80114")},
                      ConfigurationCase{"NoPcAddress", false, QByteArray(4, '\0')}),
    [](const auto& info) { return info.param.name; });

TEST_F(FindCentralesWindowTest, APortTheControllerCannotTakeIsRefusedAndNothingSent) {
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x31));
    Search(1);
    DoubleClick(0);
    const int before = simulator_.Received().size();
    // One value above 65535, one below 1 and no text at all. The panel stays open after each
    // refusal, so the next port can be typed without choosing the controller again.
    for (const char* port : {"70000", "0", ""}) {
        sink_.Clear();
        window_->edPortLAN->setText(port);
        Click(window_->Button_Configuration);
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(57)}) << port;
        EXPECT_TRUE(window_->GroupBox_Configuration->isVisible());
    }
    // A datagram sent in spite of the refusal would need a moment to arrive, so the count is
    // compared only after a short wait.
    QTest::qWait(50);
    EXPECT_EQ(simulator_.Received().size(), before);
    EXPECT_EQ(simulator_.Controller(0).configurations, 0);
}

TEST_F(FindCentralesWindowTest, FermerWritesNothing) {
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x31));
    Search(1);
    // Raises no question at all, unlike the title bar, and the result tells the caller that
    // nothing was saved.
    Click(window_->Button_Fermer);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), TForm_Find_Centrales::CloseAbort);
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Count("CENTRALES"), 0);
}

TEST_F(FindCentralesWindowTest, TheTitleBarAsksBeforeWritingAndEnregistrerDoesNot) {
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x31));
    Search(1);
    // No answer is scripted, so the question counts as answered No; the window closes all the
    // same.
    window_->close();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), TForm_Find_Centrales::CloseTitleBar);
    EXPECT_EQ(Count("CENTRALES"), 0) << "answered No";

    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes); // write
    sink_.ScriptAnswer(MessageAnswer::Yes); // monitor the new site
    // Showing the same window again starts a new search.
    window_->show();
    WaitForAnswers(1);
    EndSearch();
    window_->close();
    EXPECT_EQ(sink_.Texts(),
              (QStringList{MessageTable::Textes(27), FindCentralesTexts(txtEnableCentralisation)}));
    EXPECT_EQ(Count("CENTRALES"), 1);
    EXPECT_EQ(Scalar("SELECT MONIT_SERV FROM CONNEXION").toString().trimmed(), "O");

    // "Enregistrer" after a change: no question, and the existing row is left unmonitored.
    sink_.Clear();
    // The version becomes 1.003. Without a difference from the stored row the save would write
    // nothing, and CONNEXION would keep its O.
    simulator_.Controller(0).minor = 3;
    window_->show();
    WaitForAnswers(1);
    EndSearch();
    Click(window_->Button_Enregistrer);
    // Enregistrer does not ask before writing, and the question about monitoring belongs to a new
    // CONNEXION row, which this one no longer is.
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Scalar("SELECT CONFIG_VERSION FROM CENTRALES").toString(), "1.003");
    EXPECT_EQ(Scalar("SELECT MONIT_SERV FROM CONNEXION").toString().trimmed(), "N");
}

TEST_F(FindCentralesWindowTest, TheWindowsOwnClocksSearchListAndSearchAgain) {
    // Both clocks are set before Open, which builds the window from this context. Eleven ticks of
    // 5 ms leave the answer about 55 ms to arrive.
    context_.network.tickMs = 5;
    context_.network.configurationPauseMs = 5;
    simulator_.Add(SimulatedDiscoveryController::Factory(1, 0x31));
    Open();
    // The save button appears with the listing, so it serves as the sign that the search is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->Button_Enregistrer->isVisible(); }, WaitMs));
    EXPECT_EQ(Column(TForm_Find_Centrales::colNumber), QStringList{"1"});

    DoubleClick(0);
    // Index 8 is address 9; the other fields keep what the controller sent.
    window_->cbAdresse->setCurrentIndex(8);
    Click(window_->Button_Configuration);
    // Covers the whole chain without a handler called by hand: the frame, the pause, the second
    // search and its listing. The old row with number 1 has to be gone as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Column(TForm_Find_Centrales::colNumber) == QStringList{"9"}; }, WaitMs));
    EXPECT_EQ(simulator_.Requests(), 2);
    EXPECT_TRUE(window_->Button_Rechercher->isEnabled());
}

} // namespace
} // namespace tess::test
