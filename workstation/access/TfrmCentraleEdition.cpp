/*
 * Loads one CENTRALES row into a row buffer, fills the controls from it and, on closing, copies
 * the controls back and writes the row. The first show runs the load, and only a complete load
 * sets editing_, without which a save is refused. A save puts the edited bound controls into the
 * buffer first, then the other sections in tab order with their checks, and writes to the database
 * only when all have passed. While loading_ is set, filling the controls does not count as a
 * change by the operator. The close ends the connection and notifies the owner after a save or a
 * dropped new row.
 */
#include "workstation/access/TfrmCentraleEdition.h"

#include "common/IpAddressControl.h"
#include "common/TextHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/access/ControllerEditorRules.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/FieldCaption.h"
#include "workstation/access/SaveQuestion.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

namespace tess {

namespace {

// lstTextes 3 read error, 5 write error, 7 empty label, 8 non-ASCII label, 94 the controller
// not deleted.
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
constexpr int kTextLabelEmpty = 7;
constexpr int kTextLabelNotAscii = 8;
constexpr int kTextControllerNotDeleted = 94;
// ListeTextes of the ports.
constexpr int kPortMaster = 1;
constexpr int kPortConnection = 11;
constexpr int kPortServer = 12;

// The letters of the one-letter columns, by item.
const QString FonctLetters = QStringLiteral("IAM");
// A letter's position is its item's index, both when LetterIndex loads it and when IndexLetter
// stores it: "R" here is item 1. The order must match that of the items on the page, or the row
// gets the wrong letter.
const QString ArchitLetters = QStringLiteral("AR");
const QString ConfigLetters = QStringLiteral("ME");
const QString CentModeLetters = QStringLiteral("NM");
const QString ClockLetters = QStringLiteral("NOS");
const QString SummerLetters = QStringLiteral("NMA");

// Set on a bound control when the operator changed it: only those are written back, as the
// data-aware controls wrote only what was edited.
const char* const EditedProperty = "Edited";

// setChecked emits toggled but not clicked, so filling a group this way does not set its Edited
// mark.
void SetRadioGroup(QRadioButton* const* buttons, int count, int index) {
    for (int i = 0; i < count; ++i)
        buttons[i]->setChecked(i == index);
}

// Gives -1 when no button is checked; WriteBoundControls then leaves the stored letter as it is.
int CheckedRadio(QRadioButton* const* buttons, int count) {
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

// A control that never got the property gives an invalid variant, which reads as false: untouched
// means not edited.
bool Edited(const QObject* control) {
    return control->property(EditedProperty).toBool();
}

} // namespace

// The order is fixed by the kPort indexes above, which StorePort uses to pick its message; a text
// inserted in the middle would shift them.
const QStringList TfrmCentraleEdition::ListeTextes{QStringLiteral("Adresse IP centrale invalide"),
                                                   QStringLiteral("Port centrale invalide"),
                                                   QStringLiteral("Adresse IP1 invalide"),
                                                   QStringLiteral("Adresse IP2 invalide"),
                                                   QStringLiteral("Adresse IP3 invalide"),
                                                   QStringLiteral("Adresse IP4 invalide"),
                                                   QStringLiteral("Adresse IP5 invalide"),
                                                   QStringLiteral("Adresse IP invalide"),
                                                   QStringLiteral("Masque IP invalide"),
                                                   QStringLiteral("Adresse IP passerelle invalide"),
                                                   QStringLiteral("Adresse IP DNS invalide"),
                                                   QStringLiteral("Port de connexion invalide"),
                                                   QStringLiteral("Port serveur invalide")};

// The dialog gets no Qt parent; the owner is only remembered, in a guarded pointer, for the
// message sent at the close. Nothing is read here: the connection object is created but first
// opened by FormShow.
TfrmCentraleEdition::TfrmCentraleEdition(QWidget* owner, bool createdHere, qint32 number,
                                         const AccessContext& context)
    : ButtonCloseDialog(nullptr, SaveAnswer::Drop), context_(context), owner_(owner),
      number_(number), createdHere_(createdHere),
      caption_(TextTranslation::Localised(QString::fromUtf8("Paramétrage centrale"))),
      buffer_(QStringLiteral("CENTRALES"), QStringLiteral("CONFIG_NUM")) {
    setObjectName(QStringLiteral("frmCentraleEdition"));
    setWindowTitle(caption_);
    setProperty("HelpContext", 9005);
    TfrmParentChild::SetTagOf(this, TfrmParentChild::EditionWindowTag);
    setProperty(EditionWindowLookup::RecordIdProperty, number_);
    // The component pointers start out null and ConnectChanges dereferences them, so the build has
    // to come first.
    BuildComponents();
    ConnectChanges();
    PageControl1->setCurrentIndex(PageConfiguration);
    // Of fixed size, as designed.
    adjustSize();
    setFixedSize(sizeHint());

    // The row is read on a connection of the window's own, with the open site's parameters.
    connection_ =
        std::make_unique<SiteWindowConnection>(QStringLiteral("ControllerEditor"), context_.site);
}

TfrmCentraleEdition::~TfrmCentraleEdition() = default;

// The choice of signal matters. textEdited and clicked come only from the operator, while
// valueChanged and currentIndexChanged also fire when the program sets a value, so those two
// handlers test loading_ before marking anything.
void TfrmCentraleEdition::ConnectChanges() {
    // Bound controls: a change of the row.
    for (QLineEdit* edit : {ed_COD_DIST, DBEdit_Encrypt, edCentralisation, edCodeSite, DBEdit1,
                            edLibelle, DBEdit3, edDdnsHote, edDdnsUtilisateur, edDdnsMotDePasse})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            edit->setProperty(EditedProperty, true);
            DataSource1DataChange();
        });
    for (QCheckBox* box : {DBCheckBox1, DBCheckBox_Reseau_Entrant_Autorise})
        connect(box, &QCheckBox::clicked, this, [this, box] {
            box->setProperty(EditedProperty, true);
            DataSource1DataChange();
        });
    for (QRadioButton* const* group : {DBRadioGroup2, DBRadioGroup1, DBRadioGroup3})
        for (int i = 0; i < (group == DBRadioGroup2 ? 2 : 3); ++i)
            connect(group[i], &QRadioButton::clicked, this, [this, group] {
                // The mark goes on the first button whichever one was clicked, because
                // WriteBoundControls looks for it there on behalf of the whole group.
                group[0]->setProperty(EditedProperty, true);
                DataSource1DataChange();
            });
    // toggled rather than clicked, so that the SNTP box also follows a button set by the load. It
    // fires for the button going off and for the one going on; running the handler twice gives the
    // same result.
    for (QRadioButton* button : DBRadioGroup1)
        connect(button, &QRadioButton::toggled, this, [this] { DBRadioGroup1Change(); });
    for (QSpinBox* spin : {edEnergie, edDdnsIntervalle})
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            if (loading_)
                return;
            spin->setProperty(EditedProperty, true);
            DataSource1DataChange();
        });
    // Unbound combos and the address controls.
    for (QComboBox* combo : {cbFonctionnement, cbConfiguration, cbArchitecture, cbSortie[0],
                             cbSortie[1], cbSortie[2], cbSortie[3], cbFuseau, cbDdnsServeur})
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            if (loading_)
                return;
            // Among these combos the save reads the mark of cbDdnsServeur only; the others are
            // stored whenever an item is selected.
            combo->setProperty(EditedProperty, true);
            cbChange();
        });
    // The addresses need no Edited mark, since SaveSections stores them at each save; Modified
    // alone records that there is something to save.
    for (QLineEdit* address : {IpFirewall[0], IpFirewall[1], IpFirewall[2], IpFirewall[3],
                               IpFirewall[4], IpAddress, IpMask, IpGateway, IpDns})
        connect(address, &QLineEdit::textEdited, this, [this] { Modified = true; });
    // The DHCP and DNS radios change what is offered, not the row.
    for (QRadioButton* radio : {RadioButton_Dhcp_oui, RadioButton_Dhcp_non})
        connect(radio, &QRadioButton::clicked, this, [this] { RadioButton_Dhcp_Click(); });
    for (QRadioButton* radio : {RadioButton_DhcpDns_oui, RadioButton_DhcpDns_non})
        connect(radio, &QRadioButton::clicked, this, [this] { RadioButton_DhcpDns_Click(); });
}

void TfrmCentraleEdition::cbChange() {
    Modified = true;
}

void TfrmCentraleEdition::DataSource1DataChange() {
    if (!loading_)
        Modified = true;
}

// -------------------------------------------------------------------------- radios

void TfrmCentraleEdition::RadioButton_Dhcp_Click() {
    // With a fixed address the DNS choice is forced to the given server and both DNS radios are
    // locked. With DHCP it is set to automatic, but the operator may still change it.
    const bool fixed = RadioButton_Dhcp_non->isChecked();
    gpIPCentrale->setEnabled(fixed);
    // A fixed address needs a given DNS server; DHCP brings one.
    (fixed ? RadioButton_DhcpDns_non : RadioButton_DhcpDns_oui)->setChecked(true);
    RadioButton_DhcpDns_oui->setEnabled(!fixed);
    RadioButton_DhcpDns_non->setEnabled(!fixed);
    // setChecked above emits no clicked signal, so the DNS handler is called by hand to bring
    // IpDns in line with the new choice.
    RadioButton_DhcpDns_Click();
}

void TfrmCentraleEdition::RadioButton_DhcpDns_Click() {
    IpDns->setEnabled(RadioButton_DhcpDns_non->isChecked());
}

// Button 2 stands for "S" in ClockLetters, the only mode that opens the SNTP box. SaveSections
// still checks the SNTP port in the other modes.
void TfrmCentraleEdition::DBRadioGroup1Change() {
    gpSNTP->setEnabled(DBRadioGroup1[2]->isChecked());
}

// -------------------------------------------------------------------------- show

void TfrmCentraleEdition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; loading again would
    // overwrite what the operator has typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmCentraleEdition::FormShow() {
    loading_ = true;
    // Stays false until the whole row is on the controls. After a failed load the window remains
    // open, but SaveRecord then refuses to write half-filled controls over the row.
    editing_ = false;
    try {
        QSqlDatabase db = connection_->Open();
        // A missing site, a closed database and an unreadable row all take the same way out: the
        // exception leads to the one read error message below.
        if (!context_.site || !db.isOpen() || !buffer_.Read(db, number_))
            throw std::runtime_error("CENTRALES");
        const TRecordRow& row = buffer_.Row();
        LoadBoundControls(row);
        if (!LoadUnboundControls(row))
            throw std::runtime_error("CENTRALES");
        setWindowTitle(caption_ + QStringLiteral(" - ") +
                       row.value(QStringLiteral("REGL_LIBELLE")).toString());
        editing_ = true;
    } catch (const std::exception&) {
        Error(MessageTable::Textes(kTextReadFailed));
    }
    // Placed after the catch so that it is reached on success and on failure alike; otherwise
    // later changes by the operator would be ignored.
    loading_ = false;
    // A window opened for a new controller counts as modified.
    Modified = createdHere_;
}

// Fills the controls tied to a column from the row just read. Missing or NULL columns come out as
// empty text, 0 or an unticked box.
void TfrmCentraleEdition::LoadBoundControls(const TRecordRow& row) {
    auto text = [&row](const char* column) { return row.value(QLatin1String(column)).toString(); };
    // A model that is not in the list gives -1 and shows no choice. This does no harm to the row,
    // as the model is never written back.
    DBComboBox1->setCurrentIndex(DBComboBox1->findText(text("CONFIG_REF").trimmed()));
    txtNumero->setText(QString::number(number_));
    ed_COD_DIST->setText(text("CONFIG_COD_DIST"));
    // Only a leading "O" ticks the box; "N", an empty text and NULL all leave it clear.
    DBCheckBox1->setChecked(text("SEC_SIGNAL").startsWith(QLatin1Char('O')));
    DBCheckBox_Reseau_Entrant_Autorise->setChecked(text("SEC_AUTOR").startsWith(QLatin1Char('O')));
    DBEdit_Encrypt->setText(text("SEC_ENCRYPT"));
    edCentralisation->setText(text("CENT_ADR_IP"));
    edCodeSite->setText(text("CENT_COD_SITE"));
    SetRadioGroup(DBRadioGroup2, 2,
                  ControllerEditorRules::LetterIndex(row.value("CENT_MOD_CON"), CentModeLetters));
    DBEdit1->setText(text("CENT_ENCRYPT"));
    edLibelle->setText(text("REGL_LIBELLE"));
    edEnergie->setValue(text("REGL_EDF").toInt());
    // For example "S" in HORL_MIS_HEUR is position 2 of ClockLetters, so the third button is
    // checked and the SNTP box opens.
    SetRadioGroup(DBRadioGroup1, 3,
                  ControllerEditorRules::LetterIndex(row.value("HORL_MIS_HEUR"), ClockLetters));
    // Called directly because toggled is not emitted when the checked button stays the same, and
    // the SNTP box must be right in that case too.
    DBRadioGroup1Change();
    DBEdit3->setText(text("HORL_SERV_SNTP"));
    SetRadioGroup(DBRadioGroup3, 3,
                  ControllerEditorRules::LetterIndex(row.value("HORL_ETE_HIV"), SummerLetters));
    const QString provider = text("DDNS_SERV");
    // A stored provider unknown to the list is added to it, so that it can be shown and selected
    // like the others.
    if (!provider.isEmpty() && cbDdnsServeur->findText(provider) < 0)
        cbDdnsServeur->addItem(provider);
    cbDdnsServeur->setCurrentIndex(provider.isEmpty() ? -1 : cbDdnsServeur->findText(provider));
    edDdnsHote->setText(text("DDNS_NOM_HOTE"));
    edDdnsUtilisateur->setText(text("DDNS_NOM_UTIL"));
    edDdnsMotDePasse->setText(text("DDNS_MDP"));
    edDdnsIntervalle->setValue(text("DDNS_INTERV").toInt());
}

// Fills the controls that SaveSections later writes. A false result makes FormShow report a read
// error and leaves the window unable to save.
bool TfrmCentraleEdition::LoadUnboundControls(const TRecordRow& row) {
    cbVersion->clear();
    cbVersion->addItem(row.value(QStringLiteral("CONFIG_VERSION")).toString());
    cbVersion->setCurrentIndex(0);
    // The three letters of the hardware must be there: an empty one is a read error.
    const struct {
        QComboBox* combo;
        const char* column;
        const QString& letters;
    } letters[] = {{cbFonctionnement, "CONFIG_FONCT", FonctLetters},
                   {cbArchitecture, "CONFIG_ARCHIT", ArchitLetters},
                   {cbConfiguration, "CONFIG_CONFIG", ConfigLetters}};
    for (const auto& l : letters) {
        const QVariant value = row.value(QLatin1String(l.column));
        if (value.toString().trimmed().isEmpty())
            return false;
        // Should the index be below 0, the combo shows no choice and SaveSections keeps the stored
        // letter.
        l.combo->setCurrentIndex(ControllerEditorRules::LetterIndex(value, l.letters));
    }
    edPortMaitre->setText(row.value(QStringLiteral("CONFIG_PORT")).toString());
    for (int i = 0; i < 5; ++i)
        LoadIpAddress(IpFirewall[i], QStringLiteral("SEC_FIRE_%1").arg(i + 1));
    for (int i = 0; i < 4; ++i) {
        const int use = row.value(QStringLiteral("SORT_%1").arg(i + 1)).toInt();
        // A use outside the list clears the combo, and the save then leaves the column alone
        // instead of replacing it. NULL reads as 0 and selects the first item.
        cbSortie[i]->setCurrentIndex(use >= 0 && use < cbSortie[i]->count() ? use : -1);
    }
    // Only a leading "N" means a fixed address; anything else, an empty column included, is shown
    // as DHCP and stored as "O" by the next save.
    if (row.value(QStringLiteral("RES_DHCP")).toString().startsWith(QLatin1Char('N'))) {
        RadioButton_Dhcp_non->setChecked(true);
        RadioButton_Dhcp_Click();
    } else {
        RadioButton_Dhcp_oui->setChecked(true);
    }
    // Needed for the DHCP branch, which sets its radio without running the click handler.
    gpIPCentrale->setEnabled(RadioButton_Dhcp_non->isChecked());
    LoadIpAddress(IpAddress, QStringLiteral("RES_ADR_IP"));
    LoadIpAddress(IpMask, QStringLiteral("RES_RES_MASQ"));
    LoadIpAddress(IpGateway, QStringLiteral("RES_PASSEREL"));
    LoadIpAddress(IpDns, QStringLiteral("RES_DNS"));
    if (row.value(QStringLiteral("RES_DNS_DHCP")).toString().startsWith(QLatin1Char('N')))
        RadioButton_DhcpDns_non->setChecked(true);
    else
        RadioButton_DhcpDns_oui->setChecked(true);
    IpDns->show();
    // The radios were set by program, which emits no clicked signal, so the state of IpDns is
    // worked out here.
    IpDns->setEnabled(RadioButton_DhcpDns_non->isChecked());
    edPortLAN->setText(row.value(QStringLiteral("RES_PORT")).toString());
    edPortCentralisation->setText(row.value(QStringLiteral("CENT_PORT_IP")).toString());
    edPortSNTP->setText(row.value(QStringLiteral("HORL_PORT_SNTP")).toString());
    cbFuseau->setCurrentIndex(
        ControllerEditorRules::TimeZoneIndex(row.value(QStringLiteral("HORL_FAIS_UTC"))));
    dateEte->setDate(row.value(QStringLiteral("HORL_H_ETE")).toDate());
    dateHiver->setDate(row.value(QStringLiteral("HORL_H_HIV")).toDate());
    return true;
}

// Reads from the buffer and not from a row passed in, so buffer_.Read must have succeeded before.
void TfrmCentraleEdition::LoadIpAddress(QLineEdit* control, const QString& column) {
    control->setText(ControllerEditorRules::AddressToControl(buffer_.Value(column)));
}

// -------------------------------------------------------------------------- save

bool TfrmCentraleEdition::StoreIpAddress(const QString& column, QLineEdit* control) {
    buffer_.SetValue(column, ControllerEditorRules::ControlToAddress(control->text()));
    return true;
}

// Marking a blank edit as edited makes WriteBoundControls store it even if the operator never
// touched it, which turns a stored empty text into NULL.
void TfrmCentraleEdition::ClearEmptyField(QLineEdit* edit) {
    if (edit->text().isEmpty())
        edit->setProperty(EditedProperty, true);
}

// These eight edits must stay the same as the `clearing` list in WriteBoundControls. An edit found
// only here would store an empty text instead of NULL; one found only there would be skipped while
// blank and untouched.
void TfrmCentraleEdition::DataSource1UpdateData() {
    for (QLineEdit* edit : {ed_COD_DIST, DBEdit_Encrypt, DBEdit1, edLibelle, DBEdit3, edDdnsHote,
                            edDdnsUtilisateur, edDdnsMotDePasse})
        ClearEmptyField(edit);
}

void TfrmCentraleEdition::WriteBoundControls() {
    // Has to run before the loop below, which tests the marks it sets.
    DataSource1UpdateData();
    // The blank edits that `ClearEmptyField` covers store NULL; the others store what shows.
    const QList<QLineEdit*> clearing{ed_COD_DIST,       DBEdit_Encrypt,  DBEdit1,
                                     edLibelle,         DBEdit3,         edDdnsHote,
                                     edDdnsUtilisateur, edDdnsMotDePasse};
    const std::pair<QLineEdit*, const char*> edits[] = {{ed_COD_DIST, "CONFIG_COD_DIST"},
                                                        {DBEdit_Encrypt, "SEC_ENCRYPT"},
                                                        {edCentralisation, "CENT_ADR_IP"},
                                                        {edCodeSite, "CENT_COD_SITE"},
                                                        {DBEdit1, "CENT_ENCRYPT"},
                                                        {edLibelle, "REGL_LIBELLE"},
                                                        {DBEdit3, "HORL_SERV_SNTP"},
                                                        {edDdnsHote, "DDNS_NOM_HOTE"},
                                                        {edDdnsUtilisateur, "DDNS_NOM_UTIL"},
                                                        {edDdnsMotDePasse, "DDNS_MDP"}};
    // The marks are not cleared after a refused save, so the next attempt puts the same edits into
    // the buffer again.
    for (const auto& [edit, column] : edits) {
        // A text its column cannot hold is refused under the caption the page shows.
        buffer_.SetCaption(QLatin1String(column), FieldCaption(edit));
        // Comes after the caption, which is therefore set for each of these columns, edited or
        // not.
        if (!Edited(edit))
            continue;
        const QString text = edit->text();
        // A blanked DBEdit3 stores NULL, whereas a blanked edCodeSite, absent from `clearing`,
        // stores an empty text.
        buffer_.SetValue(QLatin1String(column),
                         text.isEmpty() && clearing.contains(edit) ? QVariant() : QVariant(text));
    }
    if (Edited(DBCheckBox1))
        buffer_.SetValue(QStringLiteral("SEC_SIGNAL"), DBCheckBox1->isChecked() ? "O" : "N");
    if (Edited(DBCheckBox_Reseau_Entrant_Autorise))
        buffer_.SetValue(QStringLiteral("SEC_AUTOR"),
                         DBCheckBox_Reseau_Entrant_Autorise->isChecked() ? "O" : "N");
    const struct {
        QRadioButton* const* group;
        int count;
        const char* column;
        const QString& letters;
    } groups[] = {{DBRadioGroup2, 2, "CENT_MOD_CON", CentModeLetters},
                  {DBRadioGroup1, 3, "HORL_MIS_HEUR", ClockLetters},
                  {DBRadioGroup3, 3, "HORL_ETE_HIV", SummerLetters}};
    // An edited group with its second button checked gives index 1: for DBRadioGroup2 that is "M"
    // of "NM", stored in CENT_MOD_CON.
    for (const auto& g : groups)
        if (Edited(g.group[0]) && CheckedRadio(g.group, g.count) >= 0)
            buffer_.SetValue(
                QLatin1String(g.column),
                ControllerEditorRules::IndexLetter(CheckedRadio(g.group, g.count), g.letters));
    // The column holds text padded with zeros to four digits: 75 is stored as "0075". The load
    // turns it back into a number with toInt.
    if (Edited(edEnergie))
        buffer_.SetValue(QStringLiteral("REGL_EDF"),
                         QStringLiteral("%1").arg(edEnergie->value(), 4, 10, QLatin1Char('0')));
    if (Edited(edDdnsIntervalle))
        buffer_.SetValue(QStringLiteral("DDNS_INTERV"), edDdnsIntervalle->value());
    if (Edited(cbDdnsServeur) && cbDdnsServeur->currentIndex() >= 0)
        buffer_.SetValue(QStringLiteral("DDNS_SERV"), cbDdnsServeur->currentText());
}

// Converts the text of a port edit and puts it into the buffer. On a refusal the buffer keeps its
// former value and `error` gets the entry of ListeTextes at index `text`; on success `error` is
// left alone.
bool TfrmCentraleEdition::StorePort(const QString& column, QLineEdit* edit, int text,
                                    QString& error) {
    QVariant value;
    if (!ControllerEditorRules::PortToColumn(edit->text(), value)) {
        error = ListeTextes.value(text);
        return false;
    }
    buffer_.SetValue(column, value);
    return true;
}

bool TfrmCentraleEdition::SaveSections(QString& error, int& page) {
    // `page` is moved on before each section's checks, so at any early return it already names the
    // tab to show. The first fault in tab order wins, and values buffered before it stay in the
    // buffer without reaching the database.
    page = PageConfiguration;
    const std::pair<QComboBox*, std::pair<const char*, const QString*>> letters[] = {
        {cbFonctionnement, {"CONFIG_FONCT", &FonctLetters}},
        {cbArchitecture, {"CONFIG_ARCHIT", &ArchitLetters}},
        {cbConfiguration, {"CONFIG_CONFIG", &ConfigLetters}}};
    // Item 2 of cbFonctionnement, for example, stores "M" of "IAM"; a combo without a choice
    // leaves its column untouched.
    for (const auto& [combo, column] : letters)
        if (combo->currentIndex() >= 0)
            buffer_.SetValue(
                QLatin1String(column.first),
                ControllerEditorRules::IndexLetter(combo->currentIndex(), *column.second));
    // The master controller's address has no control: its stored value stays.
    if (!StorePort(QStringLiteral("CONFIG_PORT"), edPortMaitre, kPortMaster, error))
        return false;

    page = PageSecurity;
    for (int i = 0; i < 5; ++i)
        StoreIpAddress(QStringLiteral("SEC_FIRE_%1").arg(i + 1), IpFirewall[i]);

    page = PageOutputs;
    for (int i = 0; i < 4; ++i)
        if (cbSortie[i]->currentIndex() >= 0)
            buffer_.SetValue(QStringLiteral("SORT_%1").arg(i + 1), cbSortie[i]->currentIndex());

    page = PageNetwork;
    buffer_.SetValue(QStringLiteral("RES_DHCP"), RadioButton_Dhcp_oui->isChecked() ? "O" : "N");
    // The three addresses are stored under DHCP too, even though their box is disabled, so they
    // are still there when the operator returns to a fixed address.
    StoreIpAddress(QStringLiteral("RES_ADR_IP"), IpAddress);
    StoreIpAddress(QStringLiteral("RES_RES_MASQ"), IpMask);
    StoreIpAddress(QStringLiteral("RES_PASSEREL"), IpGateway);
    const bool automaticDns = RadioButton_DhcpDns_oui->isChecked();
    buffer_.SetValue(QStringLiteral("RES_DNS_DHCP"), automaticDns ? "O" : "N");
    // Automatic DNS clears the stored server; whatever text remains in the disabled IpDns is not
    // kept.
    if (automaticDns)
        buffer_.SetValue(QStringLiteral("RES_DNS"), QVariant());
    else
        StoreIpAddress(QStringLiteral("RES_DNS"), IpDns);
    if (!StorePort(QStringLiteral("RES_PORT"), edPortLAN, kPortConnection, error))
        return false;

    page = PageCentralisation;
    // Uses the same message as the network page's port; the tab brought forward tells the operator
    // which of the two is meant.
    if (!StorePort(QStringLiteral("CENT_PORT_IP"), edPortCentralisation, kPortConnection, error))
        return false;

    page = PageSettings;
    // The label is taken from the buffer and not from the edit, so WriteBoundControls must have
    // run first. A blanked label is NULL there and reads as empty, hence the refusal.
    const QString label = buffer_.Value(QStringLiteral("REGL_LIBELLE")).toString();
    if (label.isEmpty()) {
        error = MessageTable::Textes(kTextLabelEmpty);
        return false;
    }
    if (!IsAsciiText(label)) {
        error = MessageTable::Textes(kTextLabelNotAscii);
        return false;
    }

    page = PageClock;
    if (!StorePort(QStringLiteral("HORL_PORT_SNTP"), edPortSNTP, kPortServer, error))
        return false;
    // Without a time zone chosen (a stored offset outside -12 to +12) the stored text stays.
    if (cbFuseau->currentIndex() >= 0)
        buffer_.SetValue(QStringLiteral("HORL_FAIS_UTC"),
                         ControllerEditorRules::TimeZoneText(cbFuseau->currentIndex()));
    buffer_.SetValue(QStringLiteral("HORL_H_ETE"), dateEte->date());
    buffer_.SetValue(QStringLiteral("HORL_H_HIV"), dateHiver->date());
    // Taken once, so that the date and the time belong to the same instant even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    buffer_.SetValue(QStringLiteral("HORL_DATE_C"), now.date());
    buffer_.SetValue(QStringLiteral("HORL_HEUR_C"), now.time());
    return true;
}

// Works in two stages: everything goes into the buffer and is checked, then WriteRow sends the
// row. A refusal in either stage shows a message and returns false.
bool TfrmCentraleEdition::SaveRecord() {
    // The general write error is the default, kept when an exception is thrown or the row was
    // never loaded; a failed check replaces it with its own text.
    QString error = MessageTable::Textes(kTextWriteFailed);
    // Remains -1 when the failure comes before SaveSections, so that no tab is brought forward for
    // an error that belongs to none.
    int page = -1;
    bool passed = false;
    try {
        if (editing_) {
            WriteBoundControls();
            passed = SaveSections(error, page);
        }
    } catch (const std::exception&) {
        passed = false;
    }
    if (!passed) {
        if (page >= 0)
            PageControl1->setCurrentIndex(page);
        Error(error);
        return false;
    }
    if (!WriteRow()) {
        // The buffer's own reason for refusing a value comes first; the general text serves when
        // it gives none, as when the database did not open.
        Error(buffer_.Refusal().isEmpty() ? MessageTable::Textes(kTextWriteFailed)
                                          : buffer_.Refusal());
        return false;
    }
    return true;
}

// Writes the listed columns of the buffer to the row of number_. A column added to the load and
// the save must also be listed here to be passed to the write.
bool TfrmCentraleEdition::WriteRow() {
    // Every column the window shows, but the number, the model, the version and the master
    // controller's address, which it never changes.
    static const QStringList columns{
        "CONFIG_FONCT", "CONFIG_ARCHIT", "CONFIG_CONFIG",  "CONFIG_PORT",    "CONFIG_COD_DIST",
        "SORT_1",       "SORT_2",        "SORT_3",         "SORT_4",         "RES_DHCP",
        "RES_ADR_IP",   "RES_RES_MASQ",  "RES_PASSEREL",   "RES_DNS_DHCP",   "RES_DNS",
        "RES_PORT",     "SEC_SIGNAL",    "SEC_FIRE_1",     "SEC_FIRE_2",     "SEC_FIRE_3",
        "SEC_FIRE_4",   "SEC_FIRE_5",    "SEC_AUTOR",      "SEC_ENCRYPT",    "REGL_LIBELLE",
        "REGL_EDF",     "HORL_MIS_HEUR", "HORL_SERV_SNTP", "HORL_PORT_SNTP", "HORL_FAIS_UTC",
        "HORL_ETE_HIV", "HORL_H_ETE",    "HORL_H_HIV",     "HORL_DATE_C",    "HORL_HEUR_C",
        "CENT_MOD_CON", "CENT_ADR_IP",   "CENT_PORT_IP",   "CENT_COD_SITE",  "CENT_ENCRYPT",
        "DDNS_SERV",    "DDNS_NOM_HOTE", "DDNS_NOM_UTIL",  "DDNS_MDP",       "DDNS_INTERV"};
    QSqlDatabase db = connection_->Open();
    // With the database closed, Write is not attempted and the result is false, which SaveRecord
    // reports.
    return db.isOpen() && buffer_.Write(db, number_, columns);
}

// Without a message sink the text is dropped, and the caller's result is the only sign of the
// failure.
void TfrmCentraleEdition::Error(const QString& text) const {
    if (context_.messages)
        context_.messages->Error(text);
}

// -------------------------------------------------------------------------- close

void TfrmCentraleEdition::closeEvent(QCloseEvent* event) {
    // Moving the focus makes the field being typed in finish its editing before SaveRecord reads
    // it.
    btnValider->setFocus();
    const SaveAnswer outcome = CloseDecision(context_.messages, [this] { return SaveRecord(); });
    // Nothing has been released yet, so the connection, the buffer and the marks are all there for
    // another attempt.
    if (outcome == SaveAnswer::StayOpen) {
        event->ignore();
        return;
    }
    if (outcome == SaveAnswer::Save) {
        saved_ = true;
    } else if (createdHere_) {
        // The row the equipment window appended for this window goes with it; the tree is
        // read again either way.
        if (!context_.site || context_.site->DeleteController(ControllerNumber(number_)) != 0)
            Error(MessageTable::Textes(kTextControllerNotDeleted));
        // Set even when the deletion failed, because this flag alone decides below whether the
        // owner is told to read again.
        saved_ = true;
    }
    editing_ = false;
    // Must follow the save, since WriteRow uses this connection.
    connection_->Close();
    // Dropping the edits of an existing controller leaves saved_ false and posts nothing. owner_
    // turns null if the owner was destroyed first, and the message is then skipped.
    if (saved_ && owner_)
        PostWindowMessage(owner_, WM_RECORD_SAVED, number_);
    event->accept();
}

} // namespace tess
