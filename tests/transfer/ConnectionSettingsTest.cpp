// The connection settings and the login test: CENT_USB read back as the controller it was
// saved for, the choice texts, the function order, the selection rules, the masked secrets of
// the window, and a login test that ends on its own when the controller never answers.
#include "workstation/link/ConnectionSettings.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/simulators/ControllerSimulator.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/ConnectionTest.h"
#include "workstation/link/TForm_Connexion.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Saves and reloads through the same CONNEXION row, so a list position written in place of a
// controller number would come back as another controller.
TEST(ConnectionSettingsTest, UsbChoiceIsSavedAsTheControllerItIsReadAs) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready());
    QSqlDatabase& db = sites.Source();
    ASSERT_TRUE(TransferSites::Exec(db, "DELETE FROM CONNEXION"));
    // Controllers 2 and 5 only: the position of 5 in the USB list (1) is not its number.
    for (int usb : {5, 2, 0}) {
        // A new object on each pass keeps a value of the previous choice from hiding one that Save
        // or Load missed.
        ConnectionSettings saved;
        saved.network = ConnectionSettings::Network::Usb;
        // The value is a controller number counted from 1, and 0 must also come back as 0.
        saved.usbController = usb;
        // The ticks are indexed from 0: entries 1 and 4 stand for controllers 2 and 5.
        saved.ticked[1] = true;
        saved.ticked[4] = true;
        ASSERT_TRUE(saved.Save(db));
        ConnectionSettings loaded;
        bool found = false;
        ASSERT_TRUE(loaded.Load(db, found));
        EXPECT_TRUE(found);
        EXPECT_EQ(loaded.usbController, usb);
        EXPECT_EQ(loaded.network, ConnectionSettings::Network::Usb);
        EXPECT_TRUE(loaded.ticked[1] && loaded.ticked[4] && !loaded.ticked[0]);
    }
    // Without "remember" only MEM_REGLAGES changes.
    ConnectionSettings forget;
    forget.remember = false;
    // TCP is set only to prove that it is not written: the row must still say USB, as the last
    // pass of the loop left it.
    forget.network = ConnectionSettings::Network::Tcp;
    ASSERT_TRUE(forget.Save(db));
    ConnectionSettings loaded;
    bool found = false;
    ASSERT_TRUE(loaded.Load(db, found));
    EXPECT_FALSE(loaded.remember);
    EXPECT_EQ(loaded.network, ConnectionSettings::Network::Usb);
    // A CENT_TCP_IP shorter than ten letters is a failed read.
    ASSERT_TRUE(TransferSites::Exec(db, "UPDATE CONNEXION SET CENT_TCP_IP = 'OO'"));
    EXPECT_FALSE(loaded.Load(db, found));
}

// The command key of a site's first CONNEXION row: 16 digits drawn for that site, never the
// schema's default that every installation knows; a later save keeps it.
TEST(ConnectionSettingsTest, ASitesFirstRowGetsACommandKeyOfItsOwn) {
    // Two separate site databases are needed, since one key alone could not show that keys differ
    // from site to site.
    TransferSites sites;
    ASSERT_TRUE(sites.Ready());
    const auto key = [](QSqlDatabase& db) {
        QSqlQuery query(db);
        return query.exec("SELECT CLE_QUORVANE FROM CONNEXION") && query.next()
                   ? query.value(0).toString()
                   : QStringLiteral("<none>");
    };
    QStringList keys;
    for (QSqlDatabase* db : {&sites.Source(), &sites.Target()}) {
        // With the row gone, the next Save has to create it, and that is when the key is drawn.
        ASSERT_TRUE(TransferSites::Exec(*db, "DELETE FROM CONNEXION"));
        ConnectionSettings settings;
        ASSERT_TRUE(settings.Save(*db));
        keys << key(*db);
        EXPECT_TRUE(QRegularExpression("^[0-9]{16}$").match(keys.last()).hasMatch())
            << keys.last().toStdString();
        // The excluded value has sixteen digits too, so the pattern alone would let it through.
        EXPECT_NE(keys.last(), "4827316590482731");
        // The row exists by now, so this save takes the update path and must leave the key alone.
        ASSERT_TRUE(settings.Save(*db));
        EXPECT_EQ(key(*db), keys.last()) << "a saved row keeps its key";
    }
    EXPECT_NE(keys[0], keys[1]);
}

// The number is padded to two places, "n° 3" beside "n°10", and ChoiceNumber must read it back
// from both forms. The function order is fixed, whatever the order of the list passed in.
TEST(ConnectionSettingsTest, ChoiceTextsOrderAndSelection) {
    EXPECT_EQ(ConnectionSettings::ChoiceText(3, "Hall"), QStringLiteral("n° 3 : Hall"));
    EXPECT_EQ(ConnectionSettings::ChoiceText(10, "Quai"), QStringLiteral("n°10 : Quai"));
    EXPECT_EQ(ConnectionSettings::ChoiceNumber(ConnectionSettings::ChoiceText(3, "x")), 3);
    EXPECT_EQ(ConnectionSettings::ChoiceNumber(ConnectionSettings::ChoiceText(10, "x")), 10);
    EXPECT_EQ(ConnectionSettings::InFunctionOrder({"Familles", "Centrales", "Utilisateurs"}),
              QStringList({"Centrales", "Utilisateurs", "Familles"}));

    TControllerIdentities ids;
    // Identities are indexed from 0 while the lists hold controller numbers, so entries 1 and 4
    // come out below as 2 and 5.
    ids[1].present = ids[4].present = true;
    for (int n : {1, 4}) {
        ids[n].COD_DISTANT = "1";
        ids[n].COD_UTIL = "2";
        ids[n].REFERENCE = "6150";
        ids[n].VERSION_ = "100.000";
    }
    ConnectionSettings settings;
    settings.network = ConnectionSettings::Network::Tcp;
    settings.ticked[4] = settings.ticked[1] = true;
    EXPECT_EQ(settings.TickedControllers(ids), QList<int>({2, 5}));
    EXPECT_FALSE(settings.IsSelectionValid(ids)) << "no address yet";
    // Over TCP each ticked controller needs an address and a port; both get them here, which turns
    // the refused selection into a valid one.
    ids[1].ADRESSE_IP = ids[4].ADRESSE_IP = "127.0.0.1";
    ids[1].PORT = ids[4].PORT = 1025;
    EXPECT_TRUE(settings.IsSelectionValid(ids));
    // Over USB the selection rests on usbController, not on the ticks: the two ticked controllers
    // are complete, yet the selection is refused until a USB controller is chosen.
    settings.network = ConnectionSettings::Network::Usb;
    EXPECT_FALSE(settings.IsSelectionValid(ids));
    settings.usbController = 5;
    EXPECT_TRUE(settings.IsSelectionValid(ids));
}

// Turns the asynchronous test into a call that returns its final text. "no end" survives only when
// Finished never came, so a hang shows up as a failed comparison.
QString RunTest(ConnectionTest& test, const ConnectionTest::Row& row) {
    QString text = QStringLiteral("no end");
    QEventLoop loop;
    // The loop is the context object, so the connection goes with it on return; otherwise a later
    // run on the same test object would call a lambda whose captured locals are gone.
    QObject::connect(&test, &ConnectionTest::Finished, &loop, [&](const QString& end, bool) {
        text = end;
        loop.quit();
    });
    // A guard of ten seconds, far above the 300 ms time-out the caller sets, so it ends the wait
    // only when the test's own time-out fails.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Start refuses a row that fails its checks and no Finished is awaited then; CheckRow gives
    // the reason as text instead.
    if (!test.Start(row))
        return ConnectionTest::CheckRow(row);
    // Finished has to arrive from the event loop: a quit() made before exec() has no effect, and
    // the wait would last until the guard.
    loop.exec();
    return text;
}

TEST(ConnectionTestTest, AnswersChecksAndTimeOut) {
    ControllerSimulator simulator;
    simulator.SetKeyText("clef");
    ASSERT_TRUE(simulator.Listen());
    // The row carries the same key text as the simulator, and the host and port on which it really
    // listens.
    ConnectionTest::Row row{4,         "596302", "803417",         "6150",
                            "100.000", "clef",   simulator.Host(), simulator.Port()};
    ConnectionTest test;
    // Short, because the silent case below waits for the whole of it.
    test.SetTimeout(300);
    EXPECT_EQ(RunTest(test, row), MessageTable::Textes(45));
    EXPECT_FALSE(test.HasLink());
    // The same login is now answered as busy, which must give a text of its own and not the
    // time-out's.
    simulator.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Busy());
    EXPECT_EQ(RunTest(test, row), MessageTable::Infos(50));
    // A controller that never answers: the test ends by itself and closes its socket.
    simulator.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Silent());
    EXPECT_EQ(RunTest(test, row), MessageTable::Infos(52));
    EXPECT_FALSE(test.HasLink());
    ConnectionTest::Row noPort = row;
    // Port 0 lies outside 1 to 65535, so the row is refused before a socket is opened.
    noPort.PORT_LAN = 0;
    EXPECT_EQ(RunTest(test, noPort), MessageTable::Infos(57));
    const int connections = simulator.ConnectionCount();
    // One connection each for the answered, the busy and the silent login, and none for the row
    // without a port.
    EXPECT_EQ(connections, 3) << "nothing sent for a row that fails its checks";
}

TEST(TForm_ConnexionTest, SecretsAreMaskedAndOperatorsOnlyGoToControllers) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready());
    ASSERT_TRUE(sites.Fill({2, 1, false}));
    RecordingMessageSink sink;
    TForm_Connexion form(sink, sites.Source(), sites.SourceDatabases(), "803417", false);
    for (QLineEdit* secret : {form.Edit_Cod_Distant, form.Edit_Cod_Util, form.Edit_Encrypt})
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    form.IncAllBtnClick();
    EXPECT_EQ(form.DstList->count(), TransferRecordSteps::FunctionCount);
    // Reading from a controller takes the operators out of the choice. The entry must leave the
    // list of chosen functions, hence one fewer, and must not drop back into the source list
    // either.
    form.RadioButton_ControllerToPc->setChecked(true);
    EXPECT_EQ(form.DstList->count(), TransferRecordSteps::FunctionCount - 1);
    EXPECT_TRUE(form.SrcList->findItems("Opérateurs", Qt::MatchExactly).isEmpty());
    // The boxes are indexed from 0: controller 2 can be ticked, controller 3 cannot.
    EXPECT_TRUE(form.CheckBox_Selection_Centrale[1]->isEnabled());
    EXPECT_FALSE(form.CheckBox_Selection_Centrale[2]->isEnabled());
}

} // namespace
} // namespace tess::test
