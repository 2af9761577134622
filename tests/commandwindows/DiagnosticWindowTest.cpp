// The equipment diagnostic against simulated 6130, 6150 and 6170 controllers: the module
// positions each answer length counts, the comparison with LECTEURS and T_VXM and its mark
// codes, the tree's colours, labels, pictures and hints, the synchronisation into T_MODULES_SUP
// and the right the reader window asks.
#include "common/commands/TCommandFrame.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/commands/TForm_Diagnostic_Equipements.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace tess;
using tess::test::CommandWindowFixture;
using Diagnostic = tess::TForm_Diagnostic_Equipements;
using Model = tess::EquipmentDiagnostic;

namespace {

class DiagnosticWindowTest : public CommandWindowFixture {
protected:
    void SetUp() override {
        CommandWindowFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec("DELETE FROM T_VXM");
        context_.hasRight = [this](const Session*, const QString& key, qint32 mask) {
            asked_ << key;
            return readerRight_ && mask == 1;
        };
    }

    // An answer of `size` bytes in all: the query's head (6 bytes), then `bytes` from byte 6,
    // the rest filled with `fill`.
    static QByteArray Answer(int size, const std::map<int, quint8>& bytes, char fill) {
        QByteArray states(size - 6, fill);
        for (const auto& [offset, value] : bytes)
            states[offset - 6] = static_cast<char>(value);
        return states;
    }
    // Simulator `i` answers the three queries: the types at byte 6 + position, the states at
    // byte 7 + position after the controller's state byte (every module normal unless given).
    void Answers(int i, int size, const std::map<int, quint8>& types, quint8 controllerState,
                 const std::map<int, quint8>& states = {}) {
        std::map<int, quint8> typeBytes;
        for (const auto& [position, type] : types)
            typeBytes[6 + position] = type;
        std::map<int, quint8> stateBytes{{6, controllerState}};
        for (const auto& [position, state] : states)
            stateBytes[7 + position] = state;
        controllers_.answers[i].SetStates(ocDiagnostic, 1, Answer(size, typeBytes, 'N'));
        controllers_.answers[i].SetStates(ocDiagnostic, 2, Answer(size, typeBytes, 'N'));
        controllers_.answers[i].SetStates(ocDiagnostic, 3, Answer(size, stateBytes, 0x51));
    }
    void AddModelController(int number, const QString& model, int simulator) {
        AddController(number, QStringLiteral("C%1").arg(number), simulator);
        Exec("UPDATE CENTRALES SET CONFIG_REF = ? WHERE CONFIG_NUM = ?", {model, number});
    }
    void AddTypedReader(int numLect, const QString& ref) {
        AddReader(numLect, QStringLiteral("L%1").arg(numLect));
        Exec("UPDATE LECTEURS SET REF = ? WHERE NUM_LECT = ?", {ref, numLect});
    }

    std::unique_ptr<Diagnostic> Run() {
        auto window = Open<Diagnostic>();
        window->Button_DiagnosticClick();
        for (int step = 1; step <= 3; ++step)
            EXPECT_TRUE(WaitForEnd()) << step;
        EXPECT_EQ(window->Step(), 0);
        return window;
    }

    static QTreeWidgetItem* Find(const Diagnostic& window, const QString& label) {
        const auto found = window.HTMLTreeList_Equipements->findItems(
            label, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static int Hint(const QTreeWidgetItem* item) {
        return item->data(0, Diagnostic::DataRole).toInt();
    }
    static QColor Colour(const QTreeWidgetItem* item) { return item->foreground(0).color(); }
    static QList<int> Pictures(const QTreeWidgetItem* item) {
        QList<int> pictures;
        for (int column = 1; column < 6; ++column) {
            const QVariant picture = item->data(column, Diagnostic::DataRole);
            if (picture.isValid())
                pictures << picture.toInt();
        }
        return pictures;
    }

    QStringList asked_;
    bool readerRight_ = true;
};

// A 6150 whose answers are 80 bytes (stored 81): 72 positions; a reader of bus 2 that the
// controller lacks, a VXM module the database lacks, and a silent controller that is not
// selected.
TEST_F(DiagnosticWindowTest, ASixOneFiftyWithAMissingReaderAndAnUnknownModule) {
    AddModelController(1, "6150", 0);
    AddModelController(2, "6130", 1);
    LinkOn("ONNNNNNNNN");
    AddTypedReader(0, "1");
    AddTypedReader(1, "1");
    AddTypedReader(20, "1"); // bus 2, module 2: position 36 + 24 + 2
    // Position 72 lies in the answer's bytes but past the 72 positions a 6150 counts.
    Answers(0, 80, {{11, '1'}, {24, '1'}, {72, '1'}}, 0x00, {{24, 0x59}});
    auto window = Run();

    EXPECT_EQ(
        controllers_.answers[0].Heads(),
        (QList<QByteArray>{TCommandFrame::DiagnosticQuery(1), TCommandFrame::DiagnosticQuery(2),
                           TCommandFrame::DiagnosticQuery(3)}));
    EXPECT_EQ(window->Model().Type(1, 72), 0);
    EXPECT_EQ(window->Model().State(1, 62), Model::codeReaderNotTransferred);
    EXPECT_EQ(window->Model().State(1, 11), Model::codeVxmNotInDatabase);

    QTreeWidgetItem* controller = Find(*window, QString::fromUtf8("Centrale JXR 6150 n° : 1"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Colour(controller), Diagnostic::Red);
    EXPECT_EQ(Hint(controller), Model::hintModuleFault);
    EXPECT_EQ(Pictures(controller), (QList<int>{-1, 0, 0, 0}));
    ASSERT_EQ(controller->childCount(), 2);
    QTreeWidgetItem* bus2 = controller->child(1);
    EXPECT_EQ(bus2->text(0), "Bus : 2");
    EXPECT_EQ(Colour(bus2), Diagnostic::Red);
    EXPECT_EQ(Hint(bus2), Model::hintBusNotRecognised);
    ASSERT_EQ(bus2->childCount(), 1);
    QTreeWidgetItem* missing = bus2->child(0);
    EXPECT_EQ(missing->text(0), QString::fromUtf8("QRN 4330 n° : 2"));
    EXPECT_EQ(Colour(missing), Diagnostic::Grey);
    EXPECT_EQ(Pictures(missing), QList<int>{3});
    EXPECT_EQ(Hint(missing), 11);
    EXPECT_EQ(missing->toolTip(0), QString::fromUtf8("Attention, le lecteur n'est pas transféré"));

    QTreeWidgetItem* bus1 = controller->child(0);
    EXPECT_EQ(Hint(bus1), Model::hintBusNotRecognised);
    ASSERT_EQ(bus1->childCount(), 2);
    QTreeWidgetItem* vxm = bus1->child(0);
    EXPECT_EQ(vxm->text(0), QString::fromUtf8("VXM 4310 n° : 3"));
    EXPECT_EQ(Colour(vxm), Diagnostic::Grey);
    EXPECT_EQ(Pictures(vxm), QList<int>{3});
    EXPECT_EQ(vxm->toolTip(0),
              QString::fromUtf8("Attention, le module VXM n'existe pas dans la base de données"));
    // 0x59 differs from 0x51 by bit 3 alone: normal.
    QTreeWidgetItem* reader = bus1->child(1);
    EXPECT_EQ(reader->text(0), QString::fromUtf8("QRN 4330 n° : 0"));
    EXPECT_EQ(Colour(reader), Diagnostic::Green);
    EXPECT_EQ(Hint(reader), Model::hintReaderOk);
    EXPECT_EQ(Pictures(reader), (QList<int>{0, 0, 0, 0}));

    QTreeWidgetItem* silent = Find(*window, QString::fromUtf8("Centrale JXR 6130 n° : 2"));
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(Colour(silent), Diagnostic::Grey);
    EXPECT_EQ(Hint(silent), Model::hintNotSelected);
    EXPECT_TRUE(Pictures(silent).isEmpty());
    EXPECT_EQ(silent->toolTip(0), QString::fromUtf8("Centrale non sélectionnée dans la liste"));
    EXPECT_EQ(window->FrameExploitation->Edit_Attente_Trans->text(),
              QString::fromUtf8("commande exécutée"));
    EXPECT_TRUE(window->Button_Diagnostic->isEnabled());
}

// The positions follow each answer's length, and only what the answer holds is read: a 6130
// answering 48 bytes has one bus, a 6170 answering 160 bytes four; a faulty controller state
// and module states give their pictures.
TEST_F(DiagnosticWindowTest, TheAnswerLengthGivesTheModelAndThePositions) {
    AddModelController(1, "6130", 0);
    AddModelController(2, "6170", 1);
    AddModelController(3, "6150", 2);
    LinkOn();
    AddTypedReader(0, "2");
    AddTypedReader(64 + 3 * 16, "1"); // controller 2, bus 4, module 0: position 132
    Exec("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR, VXM_REF) VALUES (?, ?, ?, ?)",
         {2, 1, 5, "2"});
    // Types of positions 36 and 37 lie inside the 48 bytes but past the 6130's one bus.
    Answers(0, 48, {{24, '2'}, {36, '1'}, {37, '1'}}, 0x04);
    Answers(1, 160, {{13, '2'}, {132, '1'}}, 0x51, {{13, 0x56}});
    controllers_.answers[2].SetAnswer(ocDiagnostic, "ACK");
    auto window = Run();

    EXPECT_EQ(window->Model().Type(1, 36), 0);
    QTreeWidgetItem* small = Find(*window, QString::fromUtf8("Centrale JXR 6130 n° : 1"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Colour(small), Diagnostic::Green); // bit 2 alone is no fault
    EXPECT_EQ(Hint(small), Model::hintControllerOk);
    EXPECT_EQ(small->childCount(), 1);
    EXPECT_EQ(small->child(0)->child(0)->text(0), QString::fromUtf8("QRN 4350 n° : 0"));

    QTreeWidgetItem* large = Find(*window, QString::fromUtf8("Centrale JXR 6170 n° : 2"));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(Hint(large), Model::hintControllerFault);
    EXPECT_EQ(Pictures(large), (QList<int>{-1, 1, 1, 1}));
    ASSERT_EQ(large->childCount(), 2);
    QTreeWidgetItem* vxm = large->child(0)->child(0);
    EXPECT_EQ(vxm->text(0), QString::fromUtf8("VXM 4390 n° : 5"));
    EXPECT_EQ(Colour(vxm), Diagnostic::Red);
    EXPECT_EQ(Hint(vxm), Model::hintVxmFault);
    // 0x56: communication fault, tamper 10, mains 01, low voltage 01.
    EXPECT_EQ(Pictures(vxm), (QList<int>{1, 1, 0, 0}));
    EXPECT_EQ(large->child(1)->text(0), "Bus : 4");
    EXPECT_EQ(Hint(large->child(1)), Model::hintBusOk);

    // An answer that is no query answer gives no row.
    EXPECT_EQ(Find(*window, QString::fromUtf8("Centrale JXR 6150 n° : 3")), nullptr);
}

// Reader module 3 of bus 2 of controller 4 is row 214 of type 3; a failing update is shown and
// the others are still written.
TEST_F(DiagnosticWindowTest, TheSynchronisationWritesTheSupervisionRows) {
    AddModelController(4, "6150", 0);
    LinkOn();
    AddTypedReader(192, "1"); // bus 1, module 0: its row refuses the update
    AddTypedReader(214, "1");
    AddTypedReader(215, "1");
    Answers(0, 80, {{24, '1'}, {36 + 27, '1'}}, 0x11, {{36 + 27, 0x55}});
    Exec("CREATE EXCEPTION E_REFUSED 'refused'");
    Exec("CREATE TRIGGER T_MODULES_SUP_REFUSE FOR T_MODULES_SUP BEFORE UPDATE AS BEGIN"
         " IF (NEW.TYPE_MOD = 3 AND NEW.MOD_ID = 192) THEN EXCEPTION E_REFUSED; END");
    auto window = Run();
    window->SpeedButton_Superviseur->click();
    EXPECT_EQ(sink_.Texts(), QStringList{"BD erreur MAJ table modules superviseur."});
    const auto column = [this](const char* name, int type, int id) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_MODULES_SUP WHERE TYPE_MOD = ? AND "
                                     "MOD_ID = ?")
                          .arg(QLatin1String(name)),
                      {type, id})
            .toInt();
    };
    // The controller: tamper and mains failure.
    EXPECT_EQ(column("TAMPER", 0, 4), 305);
    EXPECT_EQ(column("T_BASSE", 0, 4), 326);
    EXPECT_EQ(column("D_SECTEUR", 0, 4), 327);
    // Reader module 3 of bus 2, after the refused row of module 0.
    EXPECT_EQ(column("COM", 3, 214), 313);
    EXPECT_EQ(column("TAMPER", 3, 214), 308);
    EXPECT_EQ(column("T_BASSE", 3, 214), 310);
    EXPECT_EQ(column("D_SECTEUR", 3, 214), 312);
    EXPECT_NE(column("COM", 3, 192), 314);
    EXPECT_NE(column("COM", 3, 215), 313);
    EXPECT_TRUE(window->SpeedButton_Superviseur->isEnabled());

    const QList<Model::Update> updates = window->Model().SupervisionUpdates();
    ASSERT_EQ(updates.size(), 3);
    EXPECT_EQ(updates[0].values, (QVariantList{305, 326, 327, 0, 4}));
    EXPECT_EQ(updates[1].values, (QVariantList{314, 308, 310, 312, 3, 192}));
    EXPECT_EQ(updates[2].values, (QVariantList{313, 308, 310, 312, 3, 214}));
}

TEST_F(DiagnosticWindowTest, TheReaderWindowNeedsItsTilesRight) {
    AddModelController(1, "6130", 0);
    LinkOn();
    Answers(0, 48, {}, 0x00);
    int opened = 0;
    readerRight_ = false;
    auto refused = Run();
    refused->SetReaderWindowOpener([&](QWidget*) { ++opened; });
    EXPECT_FALSE(refused->SpeedButtonVisuLecteurs->isEnabled());
    refused->SpeedButtonVisuLecteursClick();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(asked_.contains("command_accessPoint"));

    readerRight_ = true;
    auto allowed = Run();
    allowed->SetReaderWindowOpener([&](QWidget*) { ++opened; });
    EXPECT_TRUE(allowed->SpeedButtonVisuLecteurs->isEnabled());
    allowed->SpeedButtonVisuLecteurs->click();
    EXPECT_EQ(opened, 1);
}

// Rows outside the buses or the addresses are skipped.
TEST(EquipmentDiagnosticPositions, ReadersAndModulesOutsideThePositionsAreNone) {
    EXPECT_EQ(Model::ReaderPosition(20, 2), 62);
    EXPECT_EQ(Model::ReaderPosition(130, 1), 25);
    EXPECT_EQ(Model::ReaderPosition(20, 0), -1);
    EXPECT_EQ(Model::ReaderPosition(20, 5), -1);
    EXPECT_EQ(Model::VxmPosition(1, 3), 11);
    EXPECT_EQ(Model::VxmPosition(4, 15), 131);
    EXPECT_EQ(Model::VxmPosition(4, 16), -1);
    EXPECT_EQ(Model::VxmPosition(0, 3), -1);
    EXPECT_EQ(Model::PositionCount(49), 36);
    EXPECT_EQ(Model::PositionCount(81), 72);
    EXPECT_EQ(Model::PositionCount(161), 144);
}

} // namespace
