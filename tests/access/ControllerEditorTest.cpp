// The controller editor: its rules without widgets (ports, addresses, time zone), then the
// window on a real site database: the close protocol of a new and an existing controller,
// what counts as a change, the checks by page, NULL for blanks, the DHCP and DNS rules and the
// masked secrets.
#include "common/ProgramLanguage.h"
#include "common/WindowTextTranslator.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "tests/access/EquipmentFixture.h"
#include "tests/support/TypedDateCases.h"
#include "workstation/access/ControllerEditorRules.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TdlgCentraleChoix.h"
#include "workstation/access/TfrmCentraleEdition.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace tess::test {
namespace {

using Rules = ControllerEditorRules;

// Ports are checked as numbers but stored as text: "01025" keeps its zero, 65535 is the last one
// accepted, and an empty text is accepted as NULL.
TEST(ControllerEditorRules, PortsAddressesAndTimeZones) {
    const struct {
        const char* text;
        bool accepted;
        QVariant stored;
    } ports[] = {{"", true, QVariant()},       {"0", true, "0"},
                 {"65535", true, "65535"},     {"01025", true, "01025"},
                 {"65536", false, QVariant()}, {"99999", false, QVariant()}};
    for (const auto& p : ports) {
        SCOPED_TRACE(p.text);
        // The mark "kept" shows whether the column was written: a refused port must leave it as it
        // was, while an accepted empty one must replace it with a null value.
        QVariant column = "kept";
        EXPECT_EQ(Rules::PortToColumn(p.text, column), p.accepted);
        EXPECT_EQ(column, p.accepted ? p.stored : QVariant("kept"));
    }

    EXPECT_EQ(Rules::AddressToControl("192.168.1.20"), "192.168.1.20");
    // Zero, broadcast, a host name and NULL all appear as a blank field, so the control shows real
    // addresses or nothing.
    EXPECT_EQ(Rules::AddressToControl("0.0.0.0"), "");
    EXPECT_EQ(Rules::AddressToControl("255.255.255.255"), "");
    EXPECT_EQ(Rules::AddressToControl("serveur"), "");
    EXPECT_EQ(Rules::AddressToControl(QVariant()), "");
    EXPECT_EQ(Rules::ControlToAddress("10.1.2.3"), QVariant("10.1.2.3"));
    EXPECT_EQ(Rules::ControlToAddress("10.1"), QVariant("10.1.0.0")) << "blank fields count as 0";
    EXPECT_TRUE(Rules::ControlToAddress("").isNull());
    // A typed zero address is stored as NULL, the same as a blank one, which agrees with how such
    // an address is shown.
    EXPECT_TRUE(Rules::ControlToAddress("0.0.0.0").isNull());

    // The index is the offset plus 12: -12 is item 0, -5 is item 7, 0 is item 12 and +12 is item
    // 24, the last of 25.
    const QStringList zones = Rules::TimeZoneItems();
    ASSERT_EQ(zones.size(), 25);
    EXPECT_EQ(zones[0], "UTC -12:00");
    EXPECT_EQ(zones[7], "UTC -05:00");
    // The zero offset has a second space where the others have their sign.
    EXPECT_EQ(zones[12], "UTC  00:00");
    EXPECT_EQ(zones[13], "UTC +01:00");
    EXPECT_EQ(zones[24], "UTC +12:00");
    EXPECT_EQ(Rules::TimeZoneIndex("+1"), 13);
    EXPECT_EQ(Rules::TimeZoneIndex("-5"), 7);
    EXPECT_EQ(Rules::TimeZoneIndex("GMT"), 13) << "not a number counts as +1";
    // By the same rule +13 would be item 25, past the end, so it gives -1, no selection.
    EXPECT_EQ(Rules::TimeZoneIndex("+13"), -1);
    // The way back subtracts 12 from the index and writes the sign for zero and positive offsets
    // too: 7 gives -5, 12 gives +0.
    EXPECT_EQ(Rules::TimeZoneText(7), "-5");
    EXPECT_EQ(Rules::TimeZoneText(12), "+0");
    EXPECT_EQ(Rules::TimeZoneText(24), "+12");
}

// Works on controller 3, which SetUp adds: Edit opens it by default, and Column and Set have its
// number fixed in their queries.
class ControllerEditorTest : public EquipmentFixture {
protected:
    void SetUp() override {
        EquipmentFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The call must return 0, and the test stops otherwise, since the helpers below would have
        // no row to read or change.
        ASSERT_EQ(Site().AddController(ControllerNumber(3), "6170"), 0);
    }
    // `createdHere` tells the editor that its row was made for this window; false opens the row as
    // an existing controller. The owner records the numbers reported as saved.
    TfrmCentraleEdition* Edit(qint32 number = 3, bool createdHere = false) {
        auto* editor = new TfrmCentraleEdition(&owner_, createdHere, number, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // Closes the MDI subwindow around the editor, as its frame's close box does, so the editor has
    // to apply its close rules and not those of a button.
    static void CloseBox(QWidget* editor) { editor->parentWidget()->close(); }
    // Takes a QPointer because a closed editor may have been deleted; a null pointer and a hidden
    // subwindow both count as closed.
    static bool IsOpen(const QPointer<TfrmCentraleEdition>& editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }
    QVariant Column(const char* column) {
        return Scalar(QStringLiteral("SELECT %1 FROM CENTRALES WHERE CONFIG_NUM = 3")
                          .arg(QLatin1String(column)));
    }
    // Writes the column directly, past the editor's checks, so that a test can store values the
    // editor would refuse. It has to come before Edit for the window to show the value. An invalid
    // QVariant stores NULL.
    void Set(const char* column, const QVariant& value) {
        Exec(QStringLiteral("UPDATE CENTRALES SET %1 = ? WHERE CONFIG_NUM = 3")
                 .arg(QLatin1String(column)),
             {value});
    }
    // In Qt, setText emits textChanged but not textEdited, which is kept for the user's typing.
    // The signal is emitted by hand so that the editor takes the text as an edit and sets
    // Modified.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    RecordingOwner owner_;
};

// The window of a new controller asks at its close box although nothing was edited, because its
// row was already written when it opened.
TEST_F(ControllerEditorTest, ANewControllersWindowAsksAtItsCloseBoxAndNoDropsTheRow) {
    // Without the controller added by SetUp the new one gets number 1 and the tree can end up
    // empty.
    Exec("DELETE FROM CENTRALES");
    TfrmEquipement* window = OpenEquipment();
    // Answers the model dialog in code: the first model is taken and the dialog reports Accepted.
    // The cast to a reference throws if some other dialog comes up, so the test cannot go on with
    // the wrong one.
    answer = [](QDialog& dialog) {
        auto& choice = dynamic_cast<TdlgCentraleChoix&>(dialog);
        choice.show();
        choice.cbModele->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    window->ActionCentraleAjouterExecute();
    QPointer<QWidget> editor = Editor("TfrmCentraleEdition", 1);
    ASSERT_TRUE(editor);
    // The row exists before the editor has saved anything.
    EXPECT_EQ(Count("CENTRALES"), 1);

    // Cancel at the question keeps everything; No drops the row and the tree reads it again.
    sink_.ScriptAnswer(MessageAnswer::Cancel);
    CloseBox(editor);
    EXPECT_FALSE(editor->parentWidget()->isHidden());
    sink_.ScriptAnswer(MessageAnswer::No);
    CloseBox(editor);
    Pump();
    // Text 27 was asked twice: a close refused by Cancel does not settle the next one.
    EXPECT_EQ(sink_.Texts(), (QStringList{MessageTable::Textes(27), MessageTable::Textes(27)}));
    EXPECT_EQ(Count("CENTRALES"), 0);
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 0);
}

// Two rules meet here: these fields do not set Modified, so the close box drops their edits
// without a question, while btnValider writes the controls whether Modified is set or not.
TEST_F(ControllerEditorTest, PortsDatesAndNetworkRadiosAreNoChangeButEnregistrerSavesThem) {
    const std::function<void(TfrmCentraleEdition&)> changes[] = {
        [](TfrmCentraleEdition& e) { e.edPortLAN->setText("2048"); },
        [](TfrmCentraleEdition& e) { e.dateEte->setDate(QDate(2030, 3, 31)); },
        [](TfrmCentraleEdition& e) { e.RadioButton_Dhcp_oui->click(); },
    };
    // One change per window, so that a field which did set Modified would be named by the trace
    // and not be hidden by the others.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QPointer<TfrmCentraleEdition> editor = Edit();
        changes[i](*editor);
        EXPECT_FALSE(editor->Modified);
        CloseBox(editor);
        Pump();
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_TRUE(sink_.Texts().isEmpty()) << "no question";
        EXPECT_TRUE(owner_.saved.isEmpty());
    }
    // The three closes have left the port and the DHCP letter as stored.
    EXPECT_EQ(Column("RES_PORT").toString(), "1025");
    EXPECT_EQ(Column("RES_DHCP").toString(), "N");

    QPointer<TfrmCentraleEdition> editor = Edit();
    // Now all the changes go into one window, which is saved with its button.
    for (const auto& change : changes)
        change(*editor);
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Column("RES_PORT").toString(), "2048");
    EXPECT_EQ(Column("HORL_H_ETE").toDate(), QDate(2030, 3, 31));
    EXPECT_EQ(Column("RES_DHCP").toString(), "O");
    // The save also stamps HORL_DATE_C with the current day, which no control above has set.
    EXPECT_EQ(Column("HORL_DATE_C").toDate(), QDate::currentDate());
    EXPECT_EQ(owner_.saved, QList<qint64>{3});
}

// A summer or winter date typed that does not exist is refused where it is typed, in either
// language: the field keeps its date and the window says why; "Enregistrer" saves the kept date.
TEST_F(ControllerEditorTest, ATypedClockDateThatDoesNotExistIsRefusedAndTheDateShownIsSaved) {
    for (const char* language : {"FR", "ESP"}) {
        SCOPED_TRACE(language);
        ProgramLanguage::Apply(QString::fromLatin1(language));
        QPointer<TfrmCentraleEdition> editor = Edit();
        for (QDateEdit* field : {editor->dateEte, editor->dateHiver}) {
            SCOPED_TRACE(field->objectName().toStdString());
            // Runs the typing cases shared with the other date fields; they may leave any valid
            // date behind, so a known one is set before the save is tested.
            ExpectTypedDates(field, sink_);
        }
        editor->dateEte->setDate(QDate(2027, 3, 28));
        sink_.Clear();
        // 2027 is not a leap year, so 29 February does not exist. The field must go back to 28
        // March 2027 and give exactly one message.
        TypeOverAndLeave(editor->dateEte, "29/02/2027");
        EXPECT_EQ(sink_.Texts().size(), 1);
        sink_.Clear();
        editor->btnValider->click();
        Pump();
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_EQ(Column("HORL_H_ETE").toDate(), QDate(2027, 3, 28));
    }
    // The language is set for the whole program through a static call and would otherwise stay
    // Spanish for the tests that follow.
    ProgramLanguage::Apply(QStringLiteral("FR"));
}

// Takes four ports on four pages through the same steps: refused at 65536, accepted at 65535 in
// the same window, then cleared in a new one.
TEST_F(ControllerEditorTest, PortsAreStoredAsTypedRefusedOutOfRangeAndNullWhenEmpty) {
    const struct {
        // A pointer to member, since a new editor is opened in each pass and the field has to be
        // picked from it.
        QLineEdit* TfrmCentraleEdition::*edit;
        const char* column;
        int page;
        const char* message;
    } ports[] = {
        {&TfrmCentraleEdition::edPortMaitre, "CONFIG_PORT", TfrmCentraleEdition::PageConfiguration,
         "Port centrale invalide"},
        {&TfrmCentraleEdition::edPortLAN, "RES_PORT", TfrmCentraleEdition::PageNetwork,
         "Port de connexion invalide"},
        {&TfrmCentraleEdition::edPortCentralisation, "CENT_PORT_IP",
         TfrmCentraleEdition::PageCentralisation, "Port de connexion invalide"},
        {&TfrmCentraleEdition::edPortSNTP, "HORL_PORT_SNTP", TfrmCentraleEdition::PageClock,
         "Port serveur invalide"},
    };
    for (const auto& p : ports) {
        SCOPED_TRACE(p.column);
        QPointer<TfrmCentraleEdition> editor = Edit();
        (editor->*p.edit)->setText("65536");
        sink_.Clear();
        editor->btnValider->click();
        Pump();
        EXPECT_TRUE(IsOpen(editor));
        EXPECT_EQ(sink_.Texts(), QStringList{p.message});
        // The refusal also turns to the page holding the port, so that the user sees the field the
        // message speaks of.
        EXPECT_EQ(editor->PageControl1->currentIndex(), p.page);

        (editor->*p.edit)->setText("65535");
        editor->btnValider->click();
        Pump();
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_EQ(Column(p.column).toString(), "65535");

        // The save has closed the window, so the blank case starts from a new editor showing
        // 65535.
        editor = Edit();
        (editor->*p.edit)->clear();
        editor->btnValider->click();
        Pump();
        EXPECT_TRUE(Column(p.column).isNull());
    }
}

// Addresses go through the editor in both directions: what is shown blank is written as NULL.
TEST_F(ControllerEditorTest, AddressesBlankZeroAndBroadcastAreNull) {
    Set("SEC_FIRE_1", "0.0.0.0");
    Set("SEC_FIRE_2", "255.255.255.255");
    Set("SEC_FIRE_3", "10.0.0.7");
    Set("RES_ADR_IP", "192.168.1.20");
    QPointer<TfrmCentraleEdition> editor = Edit();
    // The array counts from 0 and the columns from 1: IpFirewall[0] shows SEC_FIRE_1.
    EXPECT_EQ(editor->IpFirewall[0]->text(), "");
    EXPECT_EQ(editor->IpFirewall[1]->text(), "");
    EXPECT_EQ(editor->IpFirewall[2]->text(), "10.0.0.7");
    EXPECT_EQ(editor->IpAddress->text(), "192.168.1.20");
    Type(editor->IpAddress, "");
    EXPECT_TRUE(editor->Modified) << "an address edit is a change";
    editor->btnValider->click();
    Pump();
    // Nobody touched the first two firewall fields. They change from zero and broadcast to NULL
    // because the save writes what the controls show.
    EXPECT_TRUE(Column("SEC_FIRE_1").isNull());
    EXPECT_TRUE(Column("SEC_FIRE_2").isNull());
    EXPECT_EQ(Column("SEC_FIRE_3").toString(), "10.0.0.7");
    EXPECT_TRUE(Column("RES_ADR_IP").isNull());
    EXPECT_EQ(Column("RES_RES_MASQ").toString(), "255.255.255.0");
}

// The address mode governs the DNS choice: a fixed address forces a given DNS server and locks
// both radios, and DHCP unlocks them and returns to automatic DNS.
TEST_F(ControllerEditorTest, AFixedAddressTakesAGivenDnsAndAutomaticDnsClearsTheServer) {
    Set("RES_DHCP", "O");
    Set("RES_DNS_DHCP", "O");
    Set("RES_DNS", "8.8.8.8");
    QPointer<TfrmCentraleEdition> editor = Edit();
    EXPECT_FALSE(editor->gpIPCentrale->isEnabled());
    EXPECT_TRUE(editor->RadioButton_DhcpDns_oui->isChecked());
    // With automatic DNS the stored server is still shown, but in a disabled field.
    EXPECT_FALSE(editor->IpDns->isEnabled());
    EXPECT_EQ(editor->IpDns->text(), "8.8.8.8");

    editor->RadioButton_Dhcp_non->click();
    EXPECT_TRUE(editor->gpIPCentrale->isEnabled());
    EXPECT_TRUE(editor->RadioButton_DhcpDns_non->isChecked());
    // Both radios are locked, the chosen one too, while the server's field opens for typing.
    EXPECT_FALSE(editor->RadioButton_DhcpDns_oui->isEnabled());
    EXPECT_FALSE(editor->RadioButton_DhcpDns_non->isEnabled());
    EXPECT_TRUE(editor->IpDns->isEnabled());
    EXPECT_FALSE(editor->IpDns->isHidden());

    editor->RadioButton_Dhcp_oui->click();
    EXPECT_TRUE(editor->RadioButton_DhcpDns_oui->isChecked());
    EXPECT_TRUE(editor->RadioButton_DhcpDns_oui->isEnabled());
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Column("RES_DNS_DHCP").toString(), "O");
    EXPECT_TRUE(Column("RES_DNS").isNull()) << "whatever the control held";
}

// The network page's labels name their fields' mnemonics ("Adresse &IP :" gives Alt+I to the
// address, never a visible ampersand) and stand clear of their fields.
TEST_F(ControllerEditorTest, TheNetworkPagesLabelsLeadToTheirFieldsAndStandClearOfThem) {
    QPointer<TfrmCentraleEdition> editor = Edit();
    // The page is brought to the front first, because the positions compared below are settled
    // when a page is laid out and shown.
    editor->PageControl1->setCurrentIndex(TfrmCentraleEdition::PageNetwork);
    Pump();
    QList<QLineEdit*> led;
    for (QLabel* label :
         editor->PageControl1->widget(TfrmCentraleEdition::PageNetwork)->findChildren<QLabel*>()) {
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        // In Qt the ampersand of a label becomes a shortcut when the label has a buddy; without
        // one the character is drawn as it is.
        auto* field = qobject_cast<QLineEdit*>(label->buddy());
        ASSERT_NE(field, nullptr) << label->text().toStdString();
        led << field;
        // Uses sizeHint, the room the text needs, so that a label cut short by its field is found
        // too. Both areas are mapped to the editor, since label and field may have different
        // parents.
        const QRect labelArea(label->mapTo(editor, QPoint(0, 0)), label->sizeHint());
        const QRect fieldArea(field->mapTo(editor, QPoint(0, 0)), field->size());
        EXPECT_FALSE(labelArea.intersects(fieldArea)) << label->text().toStdString();
    }
    // Also keeps the loop above from passing without having met the three address labels.
    for (QLineEdit* field : {editor->IpAddress, editor->IpMask, editor->IpDns})
        EXPECT_TRUE(led.contains(field)) << field->objectName().toStdString();
    CloseBox(editor);
}

TEST_F(ControllerEditorTest, TimeZonesByOffset) {
    QPointer<TfrmCentraleEdition> editor = Edit();
    // The server group, time zone included, only with the SNTP server chosen.
    EXPECT_TRUE(editor->DBRadioGroup1[1]->isChecked());
    EXPECT_FALSE(editor->gpSNTP->isEnabled());
    // Item 2 is the SNTP choice, stored as S below; choosing it opens the server group and counts
    // as a change.
    editor->DBRadioGroup1[2]->click();
    EXPECT_TRUE(editor->gpSNTP->isEnabled());
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->cbFuseau->currentText(), "UTC +01:00");
    const struct {
        const char* item;
        const char* stored;
    } zones[] = {{"UTC -05:00", "-5"}, {"UTC  00:00", "+0"}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.item);
        // The first pass uses the window already open, where SNTP was just chosen; the second
        // opens a new one, which reads S from the row.
        if (!IsOpen(editor))
            editor = Edit();
        editor->cbFuseau->setCurrentIndex(editor->cbFuseau->findText(z.item));
        EXPECT_TRUE(editor->Modified);
        editor->btnValider->click();
        Pump();
        EXPECT_EQ(Column("HORL_FAIS_UTC").toString(), z.stored);
        EXPECT_EQ(Column("HORL_MIS_HEUR").toString(), "S");
    }
    // An offset the list does not hold selects nothing and stays as stored.
    Set("HORL_FAIS_UTC", "+13");
    editor = Edit();
    // +13 is outside the 25 items. With nothing selected the save must leave the column alone
    // instead of writing a blank or a default.
    EXPECT_EQ(editor->cbFuseau->currentIndex(), -1);
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Column("HORL_FAIS_UTC").toString(), "+13");
}

// The label is limited to characters the banner can take: the accent of "Entrée" is refused with
// text 8 and an empty label with text 7. Either way the window stays and the row keeps "Hall".
TEST_F(ControllerEditorTest, TheBannerLabelIsCheckedOnItsPageAndShownInTheCaption) {
    Set("REGL_LIBELLE", "Hall");
    QPointer<TfrmCentraleEdition> editor = Edit();
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Paramétrage centrale - Hall"));
    Type(editor->edLibelle, QString::fromUtf8("Entrée"));
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(8)});
    // The check opens the settings page, where the label is edited.
    EXPECT_EQ(editor->PageControl1->currentIndex(), TfrmCentraleEdition::PageSettings);
    EXPECT_EQ(Column("REGL_LIBELLE").toString(), "Hall");

    sink_.Clear();
    Type(editor->edLibelle, "");
    editor->btnValider->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(7)});
}

// An emptied field is stored as NULL and not as an empty string; the site code is typed in the
// same window to show that filled fields are written as they are.
TEST_F(ControllerEditorTest, BlankEditsAreStoredAsNull) {
    Set("HORL_SERV_SNTP", "pool.ntp.org");
    QPointer<TfrmCentraleEdition> editor = Edit();
    Type(editor->DBEdit_Encrypt, "");
    Type(editor->ed_COD_DIST, "");
    Type(editor->DBEdit3, "");
    Type(editor->edCodeSite, "SITE01");
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(Column("SEC_ENCRYPT").isNull());
    EXPECT_TRUE(Column("CONFIG_COD_DIST").isNull());
    EXPECT_TRUE(Column("HORL_SERV_SNTP").isNull());
    EXPECT_EQ(Column("CENT_COD_SITE").toString(), "SITE01");
    // Untouched columns keep their values, the master controller's address among them.
    EXPECT_EQ(Column("REGL_LIBELLE").toString(), "Tessaline");
    EXPECT_TRUE(Column("CENT_ADR_IP").isNull());
}

// The controller's text columns hold ASCII: an accented host or server name is refused before
// the row is written, naming the field as its page shows it and the character.
TEST_F(ControllerEditorTest, ATextItsColumnCannotHoldIsRefusedUnderItsCaption) {
    Set("HORL_SERV_SNTP", "pool.ntp.org");
    QPointer<TfrmCentraleEdition> editor = Edit();
    const struct {
        QLineEdit* edit;
        const char* text;
        const char* expected;
    } cases[] = {
        {editor->DBEdit3, "ntp.société.fr",
         "« é » ne peut pas être enregistré dans Nom de domaine du serveur"},
        {editor->edDdnsHote, "hôte", "« ô » ne peut pas être enregistré dans Nom d'hôte"},
    };
    // The cases share one window, which must survive each refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        sink_.Clear();
        Type(c.edit, QString::fromUtf8(c.text));
        editor->btnValider->click();
        Pump();
        EXPECT_TRUE(IsOpen(editor));
        EXPECT_EQ(sink_.Texts(), QStringList{QString::fromUtf8(c.expected)});
        // In the second pass the server field already holds "plain", yet the column still has the
        // old name: one refused field keeps the whole row from being written.
        EXPECT_EQ(Column("HORL_SERV_SNTP").toString(), "pool.ntp.org");
        // The refused text is replaced by an ASCII one; otherwise the next pass would stop at this
        // field again and name the wrong caption.
        Type(c.edit, "plain");
    }
    sink_.Clear();
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Column("HORL_SERV_SNTP").toString(), "plain");
}

// Annuler drops the edits without a question, although the label edit has set Modified, and the
// row stays because the window did not create it.
TEST_F(ControllerEditorTest, AnnulerLeavesAnExistingRowAndPostsNothing) {
    // An address no visible step edits; the second half checks that a plain save does not clear
    // it.
    Set("CONFIG_ADR_IP", "10.9.9.9");
    QPointer<TfrmCentraleEdition> editor = Edit();
    Type(editor->edLibelle, "Autre");
    editor->edPortLAN->setText("9");
    editor->btnAnnuler->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Column("REGL_LIBELLE").toString(), "Tessaline");
    EXPECT_EQ(Column("RES_PORT").toString(), "1025");
    EXPECT_EQ(Count("CENTRALES"), 1);
    EXPECT_TRUE(owner_.saved.isEmpty());

    // A save keeps the master controller's address as stored.
    editor = Edit();
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Column("CONFIG_ADR_IP").toString(), "10.9.9.9");
    // A save reports controller 3 to the owner even when nothing was changed.
    EXPECT_EQ(owner_.saved, QList<qint64>{3});
}

TEST_F(ControllerEditorTest, ThePassPhraseAndTheRemoteCodeAreShownOnlyWhenRevealed) {
    Set("SEC_ENCRYPT", "phrase secrete");
    Set("CENT_ENCRYPT", "cle evenements");
    Set("DDNS_MDP", "mot de passe");
    QPointer<TfrmCentraleEdition> editor = Edit();
    for (QLineEdit* secret :
         {editor->DBEdit_Encrypt, editor->ed_COD_DIST, editor->DBEdit1, editor->edDdnsMotDePasse}) {
        SCOPED_TRACE(secret->objectName().toStdString());
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
        // Two empty texts would be equal and fail here, so each of the four fields needs a stored
        // value; three are set above and ed_COD_DIST has its own from the row.
        EXPECT_NE(secret->displayText(), secret->text());
        // The action is a child of the field and is named after it with "Reveal" added, so
        // renaming a field must keep the pair together.
        auto* reveal = secret->findChild<QAction*>(secret->objectName() + "Reveal");
        ASSERT_NE(reveal, nullptr);
        reveal->setChecked(true);
        EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
        // Unchecking masks the text again; revealing it is not a one-way step.
        reveal->setChecked(false);
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(editor->DBEdit_Encrypt->text(), "phrase secrete") << "the stored text itself";
    // The hidden pages and items stay hidden.
    EXPECT_FALSE(editor->PageControl1->isTabVisible(TfrmCentraleEdition::PageDdns));
    EXPECT_FALSE(editor->PageControl1->isTabVisible(TfrmCentraleEdition::PageInformation));
    EXPECT_TRUE(editor->cbConfiguration->isHidden());
    EXPECT_TRUE(editor->edPortMaitre->isHidden());
}

// A controller without its hardware letter can be opened, with text 3 as a warning, but not saved:
// the save shows text 5 and leaves the window open, and Annuler remains the way out.
TEST_F(ControllerEditorTest, AnEmptyHardwareLetterIsAReadErrorAndTheSaveThenFails) {
    Set("CONFIG_ARCHIT", QVariant());
    QPointer<TfrmCentraleEdition> editor = Edit();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    sink_.Clear();
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    editor->btnAnnuler->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
}

// A Spanish workstation: the window translator leaves the DDNS provider list as it is, so that
// the row's "Aucun" is chosen (not added a second time beside a translated item) and choosing
// it stores "Aucun", the value the controllers are sent.
TEST_F(ControllerEditorTest, ASpanishEditorShowsAndStoresTheDdnsProviderAsStored) {
    TextLanguage::SetCode("ESP");
    // The destructor brings French back on whatever path the test ends, a failed ASSERT or an
    // exception included.
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetCode("FR"); }
    } backToFrench;
    // Created once Spanish is set and destroyed before the language goes back, since locals are
    // destroyed in reverse order.
    WindowTextTranslator translator;
    for (const QVariant& stored : {QVariant(QStringLiteral("Aucun")), QVariant()}) {
        SCOPED_TRACE(stored.isNull() ? "no provider stored" : "Aucun stored");
        Set("DDNS_SERV", stored);
        QPointer<TfrmCentraleEdition> editor = Edit();
        QComboBox* providers = editor->cbDdnsServeur;
        // A third item would mean that the stored "Aucun" had not been found in the list and was
        // added to it.
        EXPECT_EQ(providers->count(), 2);
        EXPECT_EQ(providers->itemText(0), "Aucun");
        // For NULL the expected text is empty: nothing is chosen until the user picks a provider.
        EXPECT_EQ(providers->currentText(), stored.toString());
        // Goes to the other item first, because setting an index that is already current causes no
        // change signal, and "Aucun" may be the current one.
        providers->setCurrentIndex(1);
        providers->setCurrentIndex(0);
        editor->btnValider->click();
        Pump();
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_EQ(Column("DDNS_SERV").toString(), "Aucun");
    }
}

} // namespace
} // namespace tess::test
