// The pages of the controller editor and their controls, in tab order.
#include "workstation/access/TfrmCentraleEdition.h"

#include "common/DateFieldTyping.h"
#include "common/IpAddressControl.h"
#include "common/WindowTextTranslator.h"
#include "workstation/access/ControllerEditorRules.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// Builds a field for a port number: at most five characters, digits only. The field belongs to
// parent, which deletes it, and the object name given here is the only way to look the field up by
// name.
QLineEdit* PortEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(5);
    // The pattern also matches an empty text, so the user can clear the field. It limits which
    // characters are typed and how many, not the value they form. The validator is a child of the
    // field and goes away with it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edit));
    return edit;
}

// The object name is set here, before the field is handed to anyone else, because MaskSecret
// derives the name of its own action from it.
QLineEdit* TextEdit(QWidget* parent, const char* name, int length) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(length);
    return edit;
}

// A secret of the controller link: masked, with a toggle that shows it on demand.
void MaskSecret(QLineEdit* edit) {
    // Password mode changes only what is drawn: text() still returns the real characters, so code
    // that reads the field needs no special case.
    edit->setEchoMode(QLineEdit::Password);
    QAction* reveal = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    // The name comes from the field's, so each masked field has its own: "DBEdit_Encrypt" gives
    // "DBEdit_EncryptReveal". The field must already be named when this runs.
    reveal->setObjectName(edit->objectName() + QStringLiteral("Reveal"));
    reveal->setText(QStringLiteral("Afficher"));
    reveal->setToolTip(QStringLiteral("Afficher"));
    reveal->setCheckable(true);
    // The field is also the context object of the connection, which therefore ends when the field
    // is destroyed; the captured pointer is never used after that.
    QObject::connect(reveal, &QAction::toggled, edit, [edit](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

// Builds a fixed list in which an item's index is its place in items. Reordering a caller's list
// changes what each index means to code that works with currentIndex().
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one by itself. Going back to -1 leaves
    // the box blank until a value is set, so an unset field can't pass for a real choice.
    combo->setCurrentIndex(-1);
    return combo;
}

// Places a label at fixed coordinates inside parent. This suits only a parent without a layout,
// since a layout that managed the label would move it again.
QLabel* LabelAt(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

// A label whose mnemonic gives the focus to its field.
QLabel* BuddyLabel(QWidget* parent, const QString& text, QWidget* field) {
    // The ampersand of the text acts as an Alt shortcut only once a buddy is set; a QLabel without
    // one draws it as an ordinary character.
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

} // namespace

// -------------------------------------------------------------------------- components

void TfrmCentraleEdition::BuildComponents() {
    // Builds every page up front, including the two that are hidden below, so the fields of all
    // pages exist as soon as this returns.
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Every tab shows its whole caption: the window is as wide as its tabs need, rather than
    // hide the last ones behind scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    // Each Build method creates its page as a child of the window and returns it; addTab then
    // takes it over into the tab widget. The order of these calls fixes the index of each tab.
    PageControl1->addTab(BuildConfigurationPage(), QStringLiteral("Configuration"));
    PageControl1->addTab(BuildSecurityPage(), QString::fromUtf8("Sécurité"));
    PageControl1->addTab(BuildOutputsPage(), QStringLiteral("Sorties"));
    PageControl1->addTab(BuildNetworkPage(), QString::fromUtf8("Réseaux IP"));
    PageControl1->addTab(BuildCentralisationPage(), QStringLiteral("Centralisation IP"));
    PageControl1->addTab(BuildSettingsPage(), QString::fromUtf8("Réglages"));
    PageControl1->addTab(BuildClockPage(), QStringLiteral("Horloge"));
    PageControl1->addTab(BuildDdnsPage(), QStringLiteral("DDNS"));
    PageControl1->addTab(BuildInformationPage(), QStringLiteral("Informations"));
    // Visibility is set by index, so both constants must follow the order of the calls above: DDNS
    // is added eighth and has index 7, Informations ninth and has index 8. A page inserted before
    // them shifts both. Hiding a tab keeps its page and fields alive.
    PageControl1->setTabVisible(PageDdns, false);
    PageControl1->setTabVisible(PageInformation, false);
    layout->addWidget(PageControl1);

    // Called after the tab widget has joined the layout, so that whatever it appends comes below
    // the pages.
    AddCloseButtons(layout);
}

// Stacks three blocks from top to bottom: the hardware group, the controller's number and the
// remote access code. The trailing stretch takes the spare height, so the blocks stay together at
// the top.
QWidget* TfrmCentraleEdition::BuildConfigurationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    gpMateriel = new QGroupBox(QString::fromUtf8("Matériel"), page);
    gpMateriel->setObjectName(QStringLiteral("gpMateriel"));
    auto* form = new QFormLayout(gpMateriel);
    DBComboBox1 =
        Combo(gpMateriel, "DBComboBox1", {QStringLiteral("6150"), QStringLiteral("6170")});
    // Disabled boxes still show a value that code sets, but the user can't change it. The same
    // goes for the version and operating mode boxes below; only the architecture is open to the
    // user.
    DBComboBox1->setEnabled(false);
    // The list starts empty, so an index set before items are added selects nothing.
    cbVersion = Combo(gpMateriel, "cbVersion", {});
    cbVersion->setEnabled(false);
    cbFonctionnement = Combo(gpMateriel, "cbFonctionnement",
                             {QStringLiteral("Intrusion"), QString::fromUtf8("Contrôle d'accès"),
                              QStringLiteral("Mixte")});
    cbFonctionnement->setEnabled(false);
    cbArchitecture = Combo(gpMateriel, "cbArchitecture",
                           {QStringLiteral("Autonome"), QStringLiteral("Liaison bus CAN")});
    cbConfiguration = Combo(gpMateriel, "cbConfiguration",
                            {QString::fromUtf8("Maître"), QStringLiteral("Esclave")});
    edPortMaitre = PortEdit(gpMateriel, "edPortMaitre");
    form->addRow(QString::fromUtf8("Référence :"), DBComboBox1);
    form->addRow(QStringLiteral("Version :"), cbVersion);
    form->addRow(QStringLiteral("Fonctionnement :"), cbFonctionnement);
    form->addRow(QStringLiteral("Architecture :"), cbArchitecture);
    // The master controller's items stay hidden.
    auto* configuration = new QLabel(QStringLiteral("Configuration :"), gpMateriel);
    // The two captions are created by hand, not by the addRow overload that takes a string,
    // because the loop below needs pointers to them in order to hide them.
    auto* port = new QLabel(QStringLiteral("Port"), gpMateriel);
    form->addRow(configuration, cbConfiguration);
    form->addRow(port, edPortMaitre);
    // Caption and field are hidden together, because a form row gives up its space only when both
    // are. The list type is written out since its elements, labels, a combo box and a line edit,
    // have no single type to deduce.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{configuration, cbConfiguration, port, edPortMaitre})
        hidden->hide();
    layout->addWidget(gpMateriel);

    auto* numberRow = new QFormLayout;
    // A label and not a field: the number identifies the controller and is shown without being
    // editable.
    txtNumero = new QLabel(page);
    txtNumero->setObjectName(QStringLiteral("txtNumero"));
    numberRow->addRow(QString::fromUtf8("Numéro de la centrale :"), txtNumero);
    layout->addLayout(numberRow);
    auto* code = new QGroupBox(QStringLiteral(" Code"), page);
    auto* codeForm = new QFormLayout(code);
    // The code holds at most six characters, of any kind, as no validator is set. It must be
    // created through TextEdit before it is masked, for the sake of its name.
    ed_COD_DIST = TextEdit(code, "ed_COD_DIST", 6);
    MaskSecret(ed_COD_DIST);
    codeForm->addRow(QStringLiteral("Accès distant"), ed_COD_DIST);
    layout->addWidget(code);
    layout->addStretch();
    return page;
}

// Two check boxes, the group of allowed IP addresses and the pass phrase. The address group is
// laid out by coordinates while the page around it uses a layout.
QWidget* TfrmCentraleEdition::BuildSecurityPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    DBCheckBox1 =
        new QCheckBox(QStringLiteral("Signalisation et transmission défaut TCP/IP"), page);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox_Reseau_Entrant_Autorise =
        new QCheckBox(QStringLiteral("Paramétrage uniquement en maintenance"), page);
    DBCheckBox_Reseau_Entrant_Autorise->setObjectName(
        QStringLiteral("DBCheckBox_Reseau_Entrant_Autorise"));
    layout->addWidget(DBCheckBox1);
    layout->addWidget(DBCheckBox_Reseau_Entrant_Autorise);
    gpSecurite = new QGroupBox(QString::fromUtf8("Sécurité"), page);
    gpSecurite->setObjectName(QStringLiteral("gpSecurite"));
    // The children sit at fixed positions, so the group has no layout to work out its size from
    // and needs this minimum. The last address row starts at 77 + 27 * 4 = 185, which leaves 30
    // pixels below that point; one more row would need a greater height.
    gpSecurite->setMinimumSize(400, 215);
    LabelAt(gpSecurite, QStringLiteral("Autoriser les adresses IP :"), 20, 52);
    for (int i = 0; i < 5; ++i) {
        // Rows are 27 pixels apart: 77, 104, 131, 158 and 185. The caption is set 2 pixels lower
        // than its field.
        const int y = 77 + 27 * i;
        LabelAt(gpSecurite, QStringLiteral("Adresse IP %1").arg(i + 1), 150, y + 2);
        IpFirewall[i] = CreateIpAddressControl(gpSecurite, 255, y);
        // Names and captions count from 1 while the array counts from 0: IpFirewall[0] is named
        // "IpFirewall1".
        IpFirewall[i]->setObjectName(QStringLiteral("IpFirewall%1").arg(i + 1));
    }
    layout->addWidget(gpSecurite);
    auto* phrase = new QFormLayout;
    // Limited to 32 characters and masked like the other secrets; the tooltip gives the user an
    // example of a phrase, not a default value.
    DBEdit_Encrypt = TextEdit(page, "DBEdit_Encrypt", 32);
    MaskSecret(DBEdit_Encrypt);
    DBEdit_Encrypt->setToolTip(QStringLiteral("Exemple : Ma centrale du hall 2024"));
    phrase->addRow(QString::fromUtf8("Créer un mot de passe ou une phrase."), DBEdit_Encrypt);
    layout->addLayout(phrase);
    layout->addStretch();
    return page;
}

// Four identical lists, one for each output. They share the same items, so an index means the same
// use in all four.
QWidget* TfrmCentraleEdition::BuildOutputsPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The position in this list is the index of the use: 0 is the unused output and 5 the low
    // voltage fault. Add a new use at the end to leave the existing indexes as they are.
    const QStringList uses{QString::fromUtf8("Inutilisée"),
                           QStringLiteral("Défaut liaison module"),
                           QString::fromUtf8("Défaut réseau Ethernet"),
                           QStringLiteral("Défaut auto surveillance"),
                           QString::fromUtf8("Défaut énergie"),
                           QStringLiteral("Défaut tension basse")};
    for (int i = 0; i < 4; ++i) {
        // Kept in a variable so that the characters behind constData() live through the call;
        // Combo copies them into a QString. The names run from "cbSortie1" to "cbSortie4".
        const QByteArray name = "cbSortie" + QByteArray::number(i + 1);
        cbSortie[i] = Combo(page, name.constData(), uses);
        form->addRow(QStringLiteral("Sortie %1 :").arg(i + 1), cbSortie[i]);
    }
    return page;
}

// The two address choices are children of the page and the two DNS choices are children of gpDNS.
// Radio buttons exclude each other among siblings, so these parents are what makes the two pairs
// independent.
QWidget* TfrmCentraleEdition::BuildNetworkPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    RadioButton_Dhcp_oui =
        new QRadioButton(QStringLiteral("O&btenir une adresse IP automatiquement"), page);
    RadioButton_Dhcp_oui->setObjectName(QStringLiteral("RadioButton_Dhcp_oui"));
    RadioButton_Dhcp_non =
        new QRadioButton(QStringLiteral("U&tiliser l'adresse IP suivante"), page);
    RadioButton_Dhcp_non->setObjectName(QStringLiteral("RadioButton_Dhcp_non"));
    layout->addWidget(RadioButton_Dhcp_oui);
    layout->addWidget(RadioButton_Dhcp_non);

    // Each label names its field's mnemonic ("Adresse &IP :" reaches the address with Alt+I),
    // and the grids keep the labels clear of their fields in either language.
    gpIPCentrale = new QGroupBox(page);
    gpIPCentrale->setObjectName(QStringLiteral("gpIPCentrale"));
    auto* addresses = new QGridLayout(gpIPCentrale);
    // Column 2 holds no field of its own. It takes the extra width, which keeps captions and
    // addresses side by side at the left when the window grows.
    addresses->setColumnStretch(2, 1);
    // The last caption is split in two literals on purpose: a hex escape runs on as long as hex
    // digits follow, so "\xA9" directly before "fa" would be read as one longer number.
    const char* labels[] = {"Adresse &IP :", "Masque de &sous-réseau :",
                            "Passerelle par d\xC3\xA9"
                            "faut :"};
    // Addresses of the member pointers, so the loop fills the members themselves. The three arrays
    // are read with the same index and must keep the same order and length.
    QLineEdit** controls[] = {&IpAddress, &IpMask, &IpGateway};
    const char* names[] = {"IpAddress", "IpMask", "IpGateway"};
    for (int i = 0; i < 3; ++i) {
        *controls[i] = CreateIpAddressControl(gpIPCentrale, 0, 0);
        (*controls[i])->setObjectName(QString::fromLatin1(names[i]));
        // The control must exist before its caption, which takes it as buddy. The 0, 0 passed at
        // creation doesn't matter, since the grid decides the position.
        addresses->addWidget(BuddyLabel(gpIPCentrale, QString::fromUtf8(labels[i]), *controls[i]),
                             i, 0);
        addresses->addWidget(*controls[i], i, 1);
    }
    layout->addWidget(gpIPCentrale);

    gpDNS = new QGroupBox(page);
    gpDNS->setObjectName(QStringLiteral("gpDNS"));
    auto* dns = new QGridLayout(gpDNS);
    dns->setColumnStretch(2, 1);
    RadioButton_DhcpDns_oui = new QRadioButton(
        QStringLiteral("O&btenir une adresse du serveur DNS automatiquement"), gpDNS);
    RadioButton_DhcpDns_oui->setObjectName(QStringLiteral("RadioButton_DhcpDns_oui"));
    RadioButton_DhcpDns_non =
        new QRadioButton(QStringLiteral("Uti&liser l'adresse de serveur DNS suivante"), gpDNS);
    RadioButton_DhcpDns_non->setObjectName(QStringLiteral("RadioButton_DhcpDns_non"));
    IpDns = CreateIpAddressControl(gpDNS, 0, 0);
    IpDns->setObjectName(QStringLiteral("IpDns"));
    // Both choices span the three columns, so their long texts don't widen the caption column of
    // the address below.
    dns->addWidget(RadioButton_DhcpDns_oui, 0, 0, 1, 3);
    dns->addWidget(RadioButton_DhcpDns_non, 1, 0, 1, 3);
    dns->addWidget(BuddyLabel(gpDNS, QString::fromUtf8("Serveur DNS pré&féré :"), IpDns), 2, 0);
    dns->addWidget(IpDns, 2, 1);
    layout->addWidget(gpDNS);

    auto* port = new QFormLayout;
    edPortLAN = PortEdit(page, "edPortLAN");
    port->addRow(QStringLiteral("Port de connexion :"), edPortLAN);
    layout->addLayout(port);
    layout->addStretch();
    return page;
}

// The remote host, its port and the site code come first, then the connection mode, then an
// encryption group that starts hidden.
QWidget* TfrmCentraleEdition::BuildCentralisationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edCentralisation = TextEdit(page, "edCentralisation", 32);
    edPortCentralisation = PortEdit(page, "edPortCentralisation");
    edCodeSite = TextEdit(page, "edCodeSite", 8);
    form->addRow(QStringLiteral("Adresse IP  ou nom de domaine"), edCentralisation);
    form->addRow(QStringLiteral("Port de connexion :"), edPortCentralisation);
    form->addRow(QStringLiteral("Code site :"), edCodeSite);
    layout->addLayout(form);
    auto* mode = new QGroupBox(QStringLiteral("Mode de connexion"), page);
    auto* modeLayout = new QVBoxLayout(mode);
    const char* modes[] = {"Non utilisé", "Centralisé"};
    // The two buttons are the only radio buttons in their group box and exclude each other as
    // siblings, so no QButtonGroup is needed. Index 0 is unused and index 1 centralised.
    for (int i = 0; i < 2; ++i) {
        DBRadioGroup2[i] = new QRadioButton(QString::fromUtf8(modes[i]), mode);
        modeLayout->addWidget(DBRadioGroup2[i]);
    }
    layout->addWidget(mode);
    gpEncryptage = new QGroupBox(QStringLiteral(" Encryptage événements en LAN/WAN "), page);
    auto* encryption = new QVBoxLayout(gpEncryptage);
    DBEdit1 = TextEdit(gpEncryptage, "DBEdit1", 32);
    MaskSecret(DBEdit1);
    encryption->addWidget(DBEdit1);
    // An explicit hide() holds when the page itself is shown, so the group stays out of sight
    // until code shows it. DBEdit1 exists all the same and can be read or filled.
    gpEncryptage->hide();
    layout->addWidget(gpEncryptage);
    layout->addStretch();
    return page;
}

// A banner text and a delay. Both fields enforce the limit that their tooltip or caption
// announces: 16 characters and 1 to 3600 seconds.
QWidget* TfrmCentraleEdition::BuildSettingsPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    edLibelle = TextEdit(page, "edLibelle", 16);
    edLibelle->setToolTip(QStringLiteral("16 caractères ASCII (0-9,A-z)"));
    edEnergie = new QSpinBox(page);
    edEnergie->setObjectName(QStringLiteral("edEnergie"));
    // A spin box brings any value into its range: setValue(0) gives 1 and setValue(5000) gives
    // 3600. Keep the caption below in step with these bounds.
    edEnergie->setRange(1, 3600);
    form->addRow(QString::fromUtf8("Libellé bannière"), edLibelle);
    form->addRow(QString::fromUtf8("Temporisation défaut énergie (1 à 3600 s): "), edEnergie);
    return page;
}

// Three blocks: how the clock is set, the time server, and the summer and winter changes with
// their two dates. All are built visible and enabled here, whatever choice is made.
QWidget* TfrmCentraleEdition::BuildClockPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* setting = new QGroupBox(QString::fromUtf8("Mise à l'heure centrale"), page);
    auto* settingLayout = new QHBoxLayout(setting);
    const char* settings[] = {"Manuelle", "Synchronisation PC", "Serveur SNTP"};
    for (int i = 0; i < 3; ++i) {
        DBRadioGroup1[i] = new QRadioButton(QString::fromUtf8(settings[i]), setting);
        settingLayout->addWidget(DBRadioGroup1[i]);
    }
    layout->addWidget(setting);

    gpSNTP = new QGroupBox(QStringLiteral("SNTP Serveur de temps Internet"), page);
    gpSNTP->setObjectName(QStringLiteral("gpSNTP"));
    auto* sntp = new QFormLayout(gpSNTP);
    DBEdit3 = TextEdit(gpSNTP, "DBEdit3", 32);
    edPortSNTP = PortEdit(gpSNTP, "edPortSNTP");
    // The items come from ControllerEditorRules, so the order of the time zones, and with it their
    // indexes, is decided there.
    cbFuseau = Combo(gpSNTP, "cbFuseau", ControllerEditorRules::TimeZoneItems());
    sntp->addRow(QStringLiteral("Nom de domaine du serveur"), DBEdit3);
    sntp->addRow(QStringLiteral("Port du serveur"), edPortSNTP);
    sntp->addRow(QStringLiteral("Changer de fuseau horaire"), cbFuseau);
    layout->addWidget(gpSNTP);

    auto* summer = new QGroupBox(QString::fromUtf8("Changement heures été/hiver "), page);
    auto* summerLayout = new QFormLayout(summer);
    auto* summerChoice = new QHBoxLayout;
    const char* changes[] = {"Pas de changement", "Manuel", "Automatique"};
    for (int i = 0; i < 3; ++i) {
        DBRadioGroup3[i] = new QRadioButton(QString::fromUtf8(changes[i]), summer);
        summerChoice->addWidget(DBRadioGroup3[i]);
    }
    // A row added as a bare layout spans the caption and field columns, which gives the three
    // choices the full width.
    summerLayout->addRow(summerChoice);
    dateEte = new QDateEdit(summer);
    dateEte->setObjectName(QStringLiteral("dateEte"));
    dateHiver = new QDateEdit(summer);
    dateHiver->setObjectName(QStringLiteral("dateHiver"));
    // Both dates go through the same steps, so they look and take typing alike. The long format
    // spells out day and month names, and the calendar popup offers a way to choose without
    // typing.
    for (QDateEdit* date : {dateEte, dateHiver}) {
        date->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
        date->setCalendarPopup(true);
        DateFieldTyping::Install(date, context_.messages);
    }
    summerLayout->addRow(QString::fromUtf8("Date heure d'été :"), dateEte);
    summerLayout->addRow(QString::fromUtf8("Date heure d'hiver :"), dateHiver);
    layout->addWidget(summer);
    layout->addStretch();
    // One button group a radio group, so that the three groups choose apart.
    for (QRadioButton* const* group : {DBRadioGroup1, DBRadioGroup3}) {
        // The ids 0, 1 and 2 are the array indexes, so checkedId() gives the position of the
        // choice, or -1 while none is checked. The group belongs to the page and lives as long as
        // it does.
        auto* buttons = new QButtonGroup(page);
        for (int i = 0; i < 3; ++i)
            buttons->addButton(group[i], i);
    }
    return page;
}

// Built like any other page although BuildComponents hides its tab, so its fields can be filled
// and read without being seen.
QWidget* TfrmCentraleEdition::BuildDdnsPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    cbDdnsServeur =
        Combo(page, "cbDdnsServeur", {QStringLiteral("Aucun"), QStringLiteral("dyndns.org")});
    // The provider's text is what DDNS_SERV stores and the controller is sent: "Aucun" in
    // every language.
    WindowTextTranslator::KeepStoredTexts(cbDdnsServeur);
    edDdnsHote = TextEdit(page, "edDdnsHote", 32);
    edDdnsUtilisateur = TextEdit(page, "edDdnsUtilisateur", 32);
    edDdnsMotDePasse = TextEdit(page, "edDdnsMotDePasse", 32);
    MaskSecret(edDdnsMotDePasse);
    edDdnsIntervalle = new QSpinBox(page);
    edDdnsIntervalle->setObjectName(QStringLiteral("edDdnsIntervalle"));
    // The bounds are those of the caption, in minutes. As a spin box clamps, a value of 0 set by
    // code becomes 1 and 300 becomes 240.
    edDdnsIntervalle->setRange(1, 240);
    form->addRow(QStringLiteral("Serveur"), cbDdnsServeur);
    form->addRow(QStringLiteral("Nom d'hôte"), edDdnsHote);
    form->addRow(QStringLiteral("Utilisateur"), edDdnsUtilisateur);
    form->addRow(QStringLiteral("Mot de passe"), edDdnsMotDePasse);
    form->addRow(QString::fromUtf8("1 à 240 minutes"), edDdnsIntervalle);
    return page;
}

QWidget* TfrmCentraleEdition::BuildInformationPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    edNom = TextEdit(page, "edNom", 50);
    // A single-line field despite its name. The limit of 32767 is the one a QLineEdit has by
    // default, so it adds no restriction of its own.
    memoCommentaire = TextEdit(page, "memoCommentaire", 32767);
    form->addRow(QStringLiteral("Nom"), edNom);
    form->addRow(QStringLiteral("Commentaire"), memoCommentaire);
    return page;
}

} // namespace tess
