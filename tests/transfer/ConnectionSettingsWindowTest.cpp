// The connection settings window's own rules: the checks of a validated network, the merge of
// the identification rows with the controllers' identities, their creation on a first opening,
// and the window driven offscreen through its pages on a real site database.
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/IdentificationRows.h"
#include "workstation/link/NetworkValidation.h"
#include "workstation/link/TForm_Connexion.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

using Row = IdentificationRows::Row;

TEST(NetworkValidationTest, AddressesPortsAndMasks) {
    const struct {
        const char* text;
        bool address;
        bool ipv4;
        bool mask;
    } cases[] = {
        {"127.0.0.1", true, true, false},
        {"255.255.255.0", true, true, true},
        {"255.255.128.0", true, true, true},
        {"255.255.255.255", true, true, true},
        {"255.0.255.0", true, true, false},
        {"256.1.1.1", false, false, false},
        {"1.2.3", false, false, false},
        {"1.2.3.4.5", false, false, false},
        {"01.2.3.4", false, false, false},
        {"1..3.4", false, false, false},
        {"-1.2.3.4", false, false, false},
        {"controller.example", true, false, false},
        {"ctl-7", true, false, false},
        {"-ctl", false, false, false},
        {"ctl_7", false, false, false},
        {"ctl 7", false, false, false},
        {"", false, false, false},
        {"a23456789012345678901234567890123", false, false, false}, // 33 characters
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NetworkValidation::IsAddress(text), c.address) << c.text;
        EXPECT_EQ(NetworkValidation::IsIpv4Address(text), c.ipv4) << c.text;
        EXPECT_EQ(NetworkValidation::IsSubnetMask(text), c.mask) << c.text;
    }
    // Both ends of the range are tried with their neighbours: 1 and 65535 pass, 0 and 65536 do
    // not.
    const struct {
        int port;
        bool valid;
    } ports[] = {{0, false},     {1, true},      {1025, true}, {65535, true},
                 {65536, false}, {99999, false}, {-1, false}};
    for (const auto& p : ports)
        EXPECT_EQ(NetworkValidation::IsPort(p.port), p.valid) << p.port;
}

// Validate copies the address and port of the network named by CHOIX_RESEAU into ADRESSE_IP and
// PORT, the pair used for the login, and returns an empty text. When it refuses, it returns the
// message and leaves that pair alone.
TEST(NetworkValidationTest, ValidatingCopiesTheChosenNetworkOrChangesNothing) {
    Row base;
    base.NUM_CENT = 3;
    // The login pair starts with values that no network below has, so an unwanted copy is seen at
    // once.
    base.ADRESSE_IP = "127.0.0.9";
    base.PORT = 9;
    base.ADRESSE_LAN = "127.0.0.1";
    base.PORT_LAN = 1025;
    // The blanks around this address must be gone in the copy.
    base.ADRESSE_WAN = " wan.example ";
    base.PORT_WAN = 2000;
    base.ADRESSE_GPRS = "127.0.0.3";
    base.PORT_GPRS = 70000;
    const struct {
        const char* choice;
        // The number of the expected message, as text: "57" is looked up as Infos(57).
        const char* refused; // empty when accepted
        const char* address;
        int port;
    } cases[] = {
        {"LAN", "", "127.0.0.1", 1025},
        {"WAN", "", "wan.example", 2000},
        {"GPRS", "57", "127.0.0.9", 9}, // a port the socket cannot open
        {"", "", "127.0.0.9", 9},       // no network chosen: only the page changes
    };
    for (const auto& c : cases) {
        // Validate writes into its row, so each case works on a copy of the base.
        Row row = base;
        row.CHOIX_RESEAU = c.choice;
        const QString refused = NetworkValidation::Validate(row);
        EXPECT_EQ(refused, *c.refused ? MessageTable::Infos(QString(c.refused).toInt()) : QString())
            << c.choice;
        EXPECT_EQ(row.ADRESSE_IP, QString(c.address)) << c.choice;
        EXPECT_EQ(row.PORT, c.port) << c.choice;
    }
    // The LAN port is still valid here, so the refusal comes from the empty address alone, with
    // message 56 and not the port's 57.
    Row noAddress = base;
    noAddress.CHOIX_RESEAU = "LAN";
    noAddress.ADRESSE_LAN.clear();
    EXPECT_EQ(NetworkValidation::Validate(noAddress), MessageTable::Infos(56));
    EXPECT_EQ(noAddress.ADRESSE_IP, QString("127.0.0.9"));
}

// The grid's "Adresse IP": the validated address, else the chosen network's address marked as
// waiting for its validation, else nothing.
TEST(NetworkValidationTest, TheShownAddressIsTheValidatedOneElseTheChosenNetworksToValidate) {
    // The LAN address has blanks around it to show that it is trimmed before the mark is added.
    Row base;
    base.ADRESSE_LAN = " 127.0.0.1 ";
    base.PORT_LAN = 1025;
    base.ADRESSE_WAN = "wan.example";
    base.CHOIX_RESEAU = "LAN";
    const struct {
        const char* validated;
        const char* choice;
        const char* shown;
    } cases[] = {
        {"127.0.0.9", "LAN", "127.0.0.9"},
        {"", "LAN", "127.0.0.1 (à valider)"},
        {"", "WAN", "wan.example (à valider)"},
        {"", "GPRS", ""}, // no address for that network
        {"", "", ""},     // no network chosen
    };
    for (const auto& c : cases) {
        Row row = base;
        row.ADRESSE_IP = c.validated;
        row.CHOIX_RESEAU = c.choice;
        EXPECT_EQ(NetworkValidation::ShownAddress(row), QString::fromUtf8(c.shown)) << c.choice;
    }
}

// An identity of a present controller, filled with the same codes, model, version and key each
// time; only address and port vary. A default-constructed identity serves as the absent
// controller.
TControllerIdentity Present(const QString& address, int port) {
    TControllerIdentity id;
    id.present = true;
    id.COD_DISTANT = "596302";
    id.COD_UTIL = "803417"; // the session operator's code
    id.REFERENCE = "6150";
    id.VERSION_ = "100.000";
    id.ADRESSE_IP = address;
    id.PORT = port;
    id.ENCRYPT = "clef";
    return id;
}

// MergeRow works in both directions: the row takes what it lacks from the identity, and the
// identity takes the row's user code and login address. The cases therefore state what both hold
// afterwards.
TEST(IdentificationRowsTest, MergeOfOneRow) {
    // The rows are filled by position: number, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, PORT,
    // ADRESSE_IP, with PORT_LAN tenth and ADRESSE_LAN eleventh. A field inserted into Row would
    // shift these values.
    const struct {
        const char* name;
        bool present;
        Row row;
        // Expected row and identity afterwards.
        const char* rowUtil;
        const char* rowReference;
        const char* rowLan;
        int rowPortLan;
        const char* idAddress;
        int idPort;
        const char* idUtil;
    } cases[] = {
        {"empty codes take the identity's, the network moves to LAN", true, Row{2}, "803417",
         "6150", "127.0.0.1", 1025, "", 0, "803417"},
        {"the row's own user code is kept", true, Row{2, "", "111111"}, "111111", "6150",
         "127.0.0.1", 1025, "", 0, "111111"},
        {"a row with an address and a port keeps them and LAN untouched", true,
         Row{2, "", "", "6170", "", 4000, "127.0.0.5"}, "803417", "6170", "", 0, "127.0.0.5", 4000,
         "803417"},
        {"a LAN already set is left; the identity keeps the controller's address", true,
         Row{2, "", "", "", "", 0, "", "", "LAN", 1030, "127.0.0.7"}, "803417", "6150", "127.0.0.7",
         1030, "127.0.0.1", 1025, "803417"},
        {"an absent controller's row loses its codes and model", false,
         Row{2, "1", "2", "6150", "100.000", 0, "", "k"}, "", "", "", 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        TControllerIdentities ids;
        // Row number 2 belongs to identity 1, as identities are indexed from 0.
        if (c.present)
            ids[1] = Present("127.0.0.1", 1025);
        // Row and identities are both changed by the merge, so each case gets a new pair.
        Row row = c.row;
        ASSERT_TRUE(IdentificationRows::MergeRow(row, ids)) << c.name;
        EXPECT_EQ(row.COD_UTIL, QString(c.rowUtil)) << c.name;
        EXPECT_EQ(row.REFERENCE, QString(c.rowReference)) << c.name;
        EXPECT_EQ(row.ADRESSE_LAN, QString(c.rowLan)) << c.name;
        EXPECT_EQ(row.PORT_LAN, c.rowPortLan) << c.name;
        EXPECT_EQ(ids[1].ADRESSE_IP, QString(c.idAddress)) << c.name;
        EXPECT_EQ(ids[1].PORT, c.idPort) << c.name;
        EXPECT_EQ(ids[1].COD_UTIL, QString(c.idUtil)) << c.name;
        // Whichever side supplied the user code, both must end with the same one.
        EXPECT_EQ(row.COD_UTIL, ids[1].COD_UTIL) << c.name;
    }
    TControllerIdentities ids;
    // Controller numbers run from 1 to 10; 0 and 11 are the nearest outside. They must be refused
    // before the number is used as an index, and the row must stay as it was.
    for (int outside : {0, 11}) {
        Row row{outside, "1"};
        EXPECT_FALSE(IdentificationRows::MergeRow(row, ids));
        EXPECT_EQ(row.COD_DISTANT, QString("1"));
    }
}

// Synchronise runs three times on one database: it creates the rows, then merges with them, then
// fails on a write. Each step starts from what the one before left in IDENTIFICATION.
TEST(IdentificationRowsTest, FirstOpeningCreatesTenRowsAndNoControllerIsReachableYet) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready());
    ASSERT_TRUE(sites.Fill({2, 1, false}));
    QSqlDatabase& db = sites.Source();
    TControllerIdentities ids;
    ids[0] = Present("127.0.0.1", 1025);
    ids[1] = Present("127.0.0.2", 1026);
    // A row is created for each of the ten controller numbers, although only two controllers are
    // present.
    ASSERT_TRUE(IdentificationRows::Synchronise(db, ids));
    QSqlQuery count(db);
    ASSERT_TRUE(count.exec("SELECT COUNT(*), MIN(NUM_CENT), MAX(NUM_CENT) FROM IDENTIFICATION"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 10);
    EXPECT_EQ(count.value(1).toInt(), 1);
    EXPECT_EQ(count.value(2).toInt(), 10);
    // The addresses passed in have moved to the rows' LAN fields, so neither identity has a login
    // address left.
    for (int n : {0, 1})
        EXPECT_FALSE(ids[n].IsCompleteForTcp()) << "until a network is validated";
    // LoadShown leaves out the eight rows of absent controllers, so shown[0] and shown[1] are
    // controllers 1 and 2.
    QList<Row> shown;
    ASSERT_TRUE(IdentificationRows::LoadShown(db, shown));
    ASSERT_EQ(shown.size(), 2) << "rows without a model are not shown";
    EXPECT_EQ(shown[1].ADRESSE_LAN, QString("127.0.0.2"));
    EXPECT_EQ(shown[1].PORT_LAN, 1026);
    EXPECT_EQ(shown[1].CHOIX_RESEAU, QString("LAN"));

    // A second opening merges: the rows keep their LAN network, an emptied user code comes back
    // as the operator's, and a validated login address reaches the identity.
    ASSERT_TRUE(TransferSites::Exec(
        db, "UPDATE IDENTIFICATION SET COD_UTIL = '', ADRESSE_IP = ?, PORT = ? WHERE NUM_CENT = 2",
        {"127.0.0.2", 1026}));
    // New identities are needed: the first call emptied the addresses of the earlier ones, and a
    // real opening starts from filled ones.
    TControllerIdentities again;
    again[0] = Present("127.0.0.1", 1025);
    again[1] = Present("127.0.0.2", 1026);
    ASSERT_TRUE(IdentificationRows::Synchronise(db, again));
    EXPECT_TRUE(again[1].IsCompleteForTcp());
    // Controller 1's row names a LAN network already: its identity keeps the controller's own
    // address, with the row's default login port.
    EXPECT_EQ(again[0].ADRESSE_IP, QString("127.0.0.1"));
    EXPECT_EQ(again[0].PORT, 1025);
    ASSERT_TRUE(IdentificationRows::LoadShown(db, shown));
    EXPECT_EQ(shown[1].COD_UTIL, QString("803417"));
    EXPECT_EQ(shown[0].ADRESSE_LAN, QString("127.0.0.1"));

    // A failed write leaves the table and the identities as they were.
    ASSERT_TRUE(TransferSites::Exec(db, "UPDATE IDENTIFICATION SET COD_UTIL = ''"));
    TControllerIdentities broken;
    broken[0] = Present("127.0.0.1", 1025);
    broken[0].COD_UTIL = "12345678"; // longer than the column
    // Synchronise changes the identities it is given, so the comparison needs a copy taken before
    // the call.
    const TControllerIdentities before = broken;
    EXPECT_FALSE(IdentificationRows::Synchronise(db, broken));
    // The merge must not reach the caller's identities when the rows could not be written, or
    // memory and table would disagree.
    EXPECT_EQ(broken[0].COD_UTIL, before[0].COD_UTIL);
    EXPECT_EQ(broken[0].ADRESSE_IP, before[0].ADRESSE_IP);
    QSqlQuery util(db);
    // Every user code was emptied just before, so a single filled one would reveal a partial
    // write.
    ASSERT_TRUE(util.exec("SELECT COUNT(*) FROM IDENTIFICATION WHERE COD_UTIL <> ''"));
    ASSERT_TRUE(util.next());
    EXPECT_EQ(util.value(0).toInt(), 0);
}

QString Scalar(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

// Follows controller 2 from an unvalidated address to a valid selection, then closes and reopens
// the window to see what was kept. The steps depend on each other, so their order matters.
TEST(TForm_ConnexionTest, IdentificationPagesNetworkValidationAndRememberedSettings) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready());
    ASSERT_TRUE(sites.Fill({2, 1, false}));
    QSqlDatabase& db = sites.Source();
    ASSERT_TRUE(TransferSites::Exec(db, "UPDATE CENTRALES SET CONFIG_VERSION = '100.000'"));
    RecordingMessageSink sink;
    {
        // The window lives in a block of its own, so it is closed and destroyed before the saved
        // row is read and the next window opens.
        TForm_Connexion form(sink, db, sites.SourceDatabases(), "803417", false);
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Reglages);
        EXPECT_TRUE(form.Button_Identification->isEnabled());
        EXPECT_FALSE(form.RadioGroup_Fonctionnement->isEnabled());
        EXPECT_TRUE(form.CheckBox_Memorise_Reglages->isChecked());
        // Opening the window is enough to create the ten identification rows; no button has been
        // pressed yet.
        EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM IDENTIFICATION"), QString("10"));

        form.RadioButton_Tcp->setChecked(true);
        // Box 1 is controller 2. It stays ticked to the end of the block, so the later change to a
        // valid selection comes from the address alone.
        form.CheckBox_Selection_Centrale[1]->setChecked(true);
        EXPECT_FALSE(form.IsSelectionValid()) << "the controller's address waits for validation";

        form.Button_IdentificationClick();
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Identification);
        // The test never shows the form, so isVisible() would be false for all its children;
        // isVisibleTo tells whether the button would appear with the form.
        EXPECT_TRUE(form.Button_Reglages->isVisibleTo(&form));
        ASSERT_EQ(form.DBGrid_Identification->rowCount(), 2);
        // The controller's own address waits for its validation, and says so.
        ASSERT_FALSE(form.GridRows()[0].ADRESSE_LAN.isEmpty());
        EXPECT_EQ(form.DBGrid_Identification->item(0, 5)->text(),
                  form.GridRows()[0].ADRESSE_LAN + QString::fromUtf8(" (à valider)"));
        // These columns may show mask characters only: a single letter or digit would mean that a
        // stored code is readable in the grid.
        for (int column : {1, 2, 7}) {
            const QString shown = form.DBGrid_Identification->item(0, column)->text();
            EXPECT_FALSE(shown.contains(QRegularExpression("[0-9A-Za-z]"))) << column;
        }
        for (QLineEdit* secret : {form.Edit_Cod_Distant, form.Edit_Cod_Util, form.Edit_Encrypt})
            EXPECT_EQ(secret->echoMode(), QLineEdit::Password);

        form.SelectGridRow(1);
        // Calling the signal runs the connected slot as a real click would. Column 5 holds the
        // address, and clicking it opens the network page for the selected row.
        form.DBGrid_Identification->cellClicked(1, 5);
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Reseaux_IP);
        EXPECT_FALSE(form.Button_Reglages->isVisibleTo(&form));
        form.Edit_Adresse_Wan->setText("256.0.0.1");
        form.SpinBox_Port_Wan->setValue(4001);
        // The buttons of the group are found by the enum's value, so their ids must stay equal to
        // NetworkValidation::Network.
        form.DBRadioGroup_Choix_Reseaux->button(static_cast<int>(NetworkValidation::Network::Wan))
            ->setChecked(true);
        // 256 is no valid byte, so the validation is refused: the page stays open, message 56 is
        // given and the row receives no login address.
        form.Button_Reseaux_IdentClick();
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Reseaux_IP);
        EXPECT_EQ(sink.Texts().last(), MessageTable::Infos(56));
        EXPECT_TRUE(form.GridRows()[1].ADRESSE_IP.isEmpty());
        form.Edit_Adresse_Wan->setText("127.0.0.1");
        // Only the address was corrected; port 4001 from the refused attempt must still be there.
        form.Button_Reseaux_IdentClick();
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Identification);
        EXPECT_EQ(form.GridRows()[1].ADRESSE_IP, QString("127.0.0.1"));
        EXPECT_EQ(form.GridRows()[1].PORT, 4001);
        // The address now stands without its "to validate" mark, because it comes from the
        // validated pair.
        EXPECT_EQ(form.DBGrid_Identification->item(1, 5)->text(), QString("127.0.0.1"));
        EXPECT_EQ(form.DBGrid_Identification->item(1, 6)->text(), QString("4001"));

        form.Button_ReglagesClick();
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheet_Reglages);
        // Going back to the settings writes the rows to the table. The query joins the WAN address
        // with the login port, so it covers both the network entered and the pair validated from
        // it.
        EXPECT_EQ(Scalar(db, "SELECT ADRESSE_WAN || ':' || PORT FROM IDENTIFICATION"
                             " WHERE NUM_CENT = 2"),
                  QString("127.0.0.1:4001"));
        // The identities must have been brought up to date as well: the tick refused at the start
        // is now accepted.
        EXPECT_TRUE(form.IsSelectionValid());

        // Function lists: the order of the function list whatever the order of inclusion.
        form.Button_ParametrageClick();
        // Included in the opposite order to the expected one, so plain appending would fail.
        for (const char* name : {"Familles", "Centrales"}) {
            // Inclusion works on the selected items, so an earlier selection must be cleared or it
            // could be moved along.
            form.SrcList->clearSelection();
            form.SrcList->findItems(name, Qt::MatchExactly).first()->setSelected(true);
            form.IncludeBtnClick();
        }
        ASSERT_EQ(form.DstList->count(), 2);
        EXPECT_EQ(form.DstList->item(0)->text(), QString("Centrales"));
        EXPECT_EQ(form.DstList->item(1)->text(), QString("Familles"));
        EXPECT_TRUE(form.ExcludeBtn->isEnabled());
        EXPECT_TRUE(form.SrcListDragOver());
        form.ExAllBtnClick();
        EXPECT_FALSE(form.ExcludeBtn->isEnabled());
        // With nothing left in the chosen list there is nothing to drag back, so the source list
        // refuses the drag.
        EXPECT_FALSE(form.SrcListDragOver());
        // Selecting all of an empty list and dropping it must change nothing: the source list
        // keeps each function once.
        form.DstList->selectAll();
        form.SrcListDragDrop();
        EXPECT_EQ(form.SrcList->count(), TransferRecordSteps::FunctionCount);

        EXPECT_TRUE(form.close());
    }
    // One letter for the network, one for the memory flag, then ten for the controllers: T, O and
    // NONNNNNNNN, whose second letter is controller 2.
    EXPECT_EQ(Scalar(db, "SELECT RESEAU || MEM_REGLAGES || CENT_TCP_IP FROM CONNEXION"),
              QString("TONONNNNNNNN"));
    {
        // Unticked: the settings stay as saved, only the memory flag changes.
        TForm_Connexion form(sink, db, sites.SourceDatabases(), "803417", false);
        EXPECT_TRUE(form.CheckBox_Selection_Centrale[1]->isChecked());
        EXPECT_TRUE(form.IsSelectionValid()) << "identities come back from the rows";
        form.CheckBox_Memorise_Reglages->setChecked(false);
        // USB is chosen only to show that it is not saved while the memory box is unticked.
        form.RadioButton_Usb->setChecked(true);
        EXPECT_TRUE(form.close());
    }
    // Compared with the first closing only the second letter has changed, from O to N; the T and
    // the controllers' letters stay.
    EXPECT_EQ(Scalar(db, "SELECT RESEAU || MEM_REGLAGES || CENT_TCP_IP FROM CONNEXION"),
              QString("TNNONNNNNNNN"));
    // The saved settings are still loaded when the memory flag is off: TCP comes back, not the USB
    // choice made before closing.
    TForm_Connexion reopened(sink, db, sites.SourceDatabases(), "803417", false);
    EXPECT_FALSE(reopened.CheckBox_Memorise_Reglages->isChecked());
    EXPECT_TRUE(reopened.RadioButton_Tcp->isChecked());
}

} // namespace
} // namespace tess::test
