// What a transfer left aside reaches the operator at its end: the lines of the list name the
// record and the reason in the process language, and the connection window shows them in one
// window, headed by "terminé avec des erreurs" rather than the plain success text.
#include "workstation/link/TransferFailureList.h"
#include "common/platform/MessageSink.h"
#include "common/records/TRecordReport.h"
#include "common/texts/MessageTable.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/TForm_Connexion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

using Kind = TRecordSubject::Kind;

class LanguageGuard {
public:
    explicit LanguageGuard(int offset) : saved_(MessageTable::LanguageOffset()) {
        MessageTable::SetLanguageOffset(offset);
    }
    ~LanguageGuard() { MessageTable::SetLanguageOffset(saved_); }

private:
    int saved_;
};

TEST(TransferFailureListTest, EachLineNamesTheRecordAndTheReasonInTheProcessLanguage) {
    const struct {
        TRecordReport::Note note;
        const char* french;
        const char* spanish;
    } cases[] = {
        {{47, "details", {Kind::User, 12}},
         "Utilisateur n° 12 : BD erreur ajout infos utilisateurs",
         "Usuario n° 12: BD error alta de datos de usuarios"},
        {{46, "insert", {Kind::Identifier, 7, 0, "00012345"}},
         "Identifiant 00012345 de l'utilisateur n° 7 : BD erreur ajout badges",
         "Identificador 00012345 del usuario n° 7: BD error alta de tarjetas"},
        {{42, "member", {Kind::Group, 3, 18}},
         "Groupe n° 3, membre 18 : BD erreur groupe de lecteurs",
         "Grupo n° 3, miembro 18: BD error grupo de lectores"},
        {{39, "periods", {Kind::HolidayGroup, 2}}, "Groupe de jours fériés n° 2 : ", ""},
        {{29, "reader", {Kind::Reader, 40, 9}}, "Lecteur n° 40, bus 9 : ", ""},
        {{30, "module", {Kind::ModuleAt, 9, 3}}, "Module, bus 9, adresse 3 : ", ""},
        // A note that names no record gives its reason alone.
        {{47, "no subject", {}}, "BD erreur ajout infos utilisateurs", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.french);
        {
            LanguageGuard french(0);
            const QString line = TransferFailureList::Line(c.note);
            // A prefix with an empty reason part: the reason is the table's own text.
            if (QString::fromUtf8(c.french).endsWith(QStringLiteral(" : ")))
                EXPECT_EQ(line,
                          QString::fromUtf8(c.french) + MessageTable::Infos(c.note.infoIndex));
            else
                EXPECT_EQ(line, QString::fromUtf8(c.french));
        }
        if (*c.spanish) {
            LanguageGuard spanish(1000);
            EXPECT_EQ(TransferFailureList::Line(c.note), QString::fromUtf8(c.spanish));
        }
    }
}

TEST(TransferFailureListTest, TheHeadingIsTheEndTextOfAFailureAndNeverThePlainSuccess) {
    LanguageGuard french(0);
    const QString success = MessageTable::Textes(187);
    EXPECT_EQ(TransferFailureList::Heading(success, true),
              QStringLiteral("Transfert paramétrage terminé avec des erreurs"));
    EXPECT_EQ(TransferFailureList::Heading(MessageTable::Infos(12), false),
              MessageTable::Infos(12));
    LanguageGuard spanish(1000);
    EXPECT_EQ(TransferFailureList::Heading(success, true),
              QStringLiteral("Transferencia de configuración terminada con errores"));
}

// The window on a site, reaching controller 1 at the simulator over TCP/IP, on its transfer
// page with "Utilisateurs" to transfer.
std::unique_ptr<TForm_Connexion> OpenTransferWindow(QSqlDatabase& db, TransferDatabases databases,
                                                    const ControllerSimulator& controller,
                                                    RecordingMessageSink& sink) {
    EXPECT_TRUE(TransferSites::Exec(db, "DELETE FROM IDENTIFICATION"));
    EXPECT_TRUE(TransferSites::Exec(
        db,
        "INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, "
        "ENCRYPT, ADRESSE_IP, PORT, ADRESSE_LAN, PORT_LAN) VALUES (1, '596302', '803417', "
        "'6150', '100.000', 'clef', ?, ?, ?, ?)",
        {controller.Host(), controller.Port(), controller.Host(), controller.Port()}));
    EXPECT_TRUE(TransferSites::Exec(db, "DELETE FROM CONNEXION"));
    EXPECT_TRUE(TransferSites::Exec(
        db, "INSERT INTO CONNEXION (RESEAU, FONCTIONNEMENT, DEMARRAGE, MEM_REGLAGES, "
            "CENT_TCP_IP, CENT_USB) VALUES ('T', 'P', 'N', 'N', 'ONNNNNNNNN', -1)"));
    auto form = std::make_unique<TForm_Connexion>(sink, db, std::move(databases), "803417", false);
    form->Button_ParametrageClick();
    form->SrcList->findItems("Utilisateurs", Qt::MatchExactly).first()->setSelected(true);
    form->IncludeBtnClick();
    return form;
}

// Runs the transfer in the direction given, the confirmation answered Yes; its end text.
QString RunFromWindow(TForm_Connexion& form, RecordingMessageSink& sink, bool pcToController) {
    (pcToController ? form.RadioButton_PcToController : form.RadioButton_ControllerToPc)
        ->setChecked(true);
    form.UpdateReadiness();
    QString end = QStringLiteral("no end");
    QEventLoop loop;
    QObject::connect(&form.Transfer(), &ParameterTransfer::Finished, &loop,
                     [&](const QString& text, bool) {
                         end = text;
                         loop.quit();
                     });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    sink.ScriptAnswer(MessageAnswer::Yes);
    form.Button_ConnexionClick();
    if (!form.Transfer().IsIdle())
        loop.exec();
    return end;
}

// Users 1 and 3 of three read back from the controller, whose details rows the site refuses:
// the read goes on to its end, and the window lists both users with the reason, in one window
// kept open, without the plain success box.
TEST(TransferFailureWindowTest, AReadWhereTwoUsersFailListsBothAndNotTheSuccessText) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
    ASSERT_TRUE(sites.Fill({1, 3, false})) << sites.Error().toStdString();
    ControllerSimulator controller;
    controller.SetKeyText("clef");
    ASSERT_TRUE(controller.Listen());
    RecordingMessageSink sink;

    // The controller gets the source's users.
    auto writer = OpenTransferWindow(sites.Source(), sites.SourceDatabases(), controller, sink);
    ASSERT_EQ(RunFromWindow(*writer, sink, true), MessageTable::Textes(187))
        << sink.Texts().join('\n').toStdString();
    EXPECT_EQ(writer->FailureWindow(), nullptr);
    writer.reset();

    QSqlDatabase& target = sites.Target();
    ASSERT_TRUE(sites.ClearTarget(1));
    ASSERT_TRUE(TransferSites::Exec(target, "CREATE EXCEPTION E_TEST_REFUSED 'refused'"));
    ASSERT_TRUE(TransferSites::Exec(
        target, "CREATE TRIGGER TEST_REFUSE_DETAILS FOR T_INFOS_UTILISATEURS_IFU BEFORE INSERT "
                "AS BEGIN IF (NEW.UTI_ID IN (1, 3)) THEN EXCEPTION E_TEST_REFUSED; END"));
    auto reader = OpenTransferWindow(target, sites.TargetDatabases(), controller, sink);
    sink.Clear();
    reader->show();
    const QString end = RunFromWindow(*reader, sink, false);
    EXPECT_EQ(end, MessageTable::Textes(187)) << "the read goes on past the refused users";

    EXPECT_FALSE(sink.Texts().contains(MessageTable::Textes(187)))
        << sink.Texts().join('\n').toStdString();
    TransferFailureWindow* failures = reader->FailureWindow();
    ASSERT_NE(failures, nullptr) << "no list at the end of the read";
    EXPECT_TRUE(failures->isVisible());
    EXPECT_EQ(failures->Label_Fin->text(),
              QStringLiteral("Transfert paramétrage terminé avec des erreurs"));
    QStringList lines;
    for (int i = 0; i < failures->ListBox_Echecs->count(); ++i)
        lines << failures->ListBox_Echecs->item(i)->text();
    const QString reason = MessageTable::Infos(47);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Utilisateur n° 1 : ") + reason,
                                  QStringLiteral("Utilisateur n° 3 : ") + reason}));

    // Kept until the operator closes it; the window itself is ready for another transfer.
    QCoreApplication::processEvents();
    EXPECT_TRUE(failures->isVisible());
    EXPECT_TRUE(reader->Transfer().IsIdle());
    failures->Button_Fermer->click();
    EXPECT_FALSE(failures->isVisible());

    reader.reset();
    ASSERT_TRUE(TransferSites::Exec(target, "DROP TRIGGER TEST_REFUSE_DETAILS"));
    ASSERT_TRUE(TransferSites::Exec(target, "DROP EXCEPTION E_TEST_REFUSED"));
}

} // namespace
} // namespace tess::test
