// The pages of the reader editor and their controls, in tab order.
#include "workstation/access/TfrmLecteurEdition.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// Returns the control with its own type, so that creating, naming and assigning fit in one
// expression.
template <typename Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The items are in the order of the stored indexes. Adding to an empty combo box selects the first
// one, so the selection is cleared: an entry shows only once the row has supplied it, and
// `SaveSteps` skips most lists left at -1.
QComboBox* List(QWidget* parent, const char* name, const QStringList& items = {}) {
    auto* combo = Named(new QComboBox(parent), name);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

// The range also applies to values set by code: one outside it is shown as the nearest limit. The
// badge length box is made here too, although it does not hold seconds.
QSpinBox* Seconds(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    return spin;
}

} // namespace

// Creates every control the other methods use, so it must run before anything connects, hides or
// fills them. Qt's parent-child ownership frees them with the window.
void TfrmLecteurEdition::BuildComponents() {
    auto* layout = new QVBoxLayout(this);
    lblModule = Named(new QLabel(this), "lblModule");
    layout->addWidget(lblModule);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    // The tabs must be added in the order of the `Page` enum: its values serve as tab indexes when
    // a page is hidden, brought forward after a failed save or recognised on a tab change.
    PageControl1->addTab(BuildDefinitionPage(), QString::fromUtf8("Définition"));
    PageControl1->addTab(BuildConfigurationPage(), QStringLiteral("Configuration"));
    PageControl1->addTab(BuildSettingsPage(), QString::fromUtf8("Réglages"));
    PageControl1->addTab(BuildMoreSettingsPage(), QString::fromUtf8("Suite réglages"));
    layout->addWidget(PageControl1);

    // Comes after the tab widget so that the buttons stand below the pages. `closeEvent` relies on
    // `btnValider`.
    AddCloseButtons(layout);
}

QWidget* TfrmLecteurEdition::BuildDefinitionPage() {
    // The window is only the first parent; adding the page to the tab widget hands it over.
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edLibelle = Named(new QLineEdit(page), "edLibelle");
    // Text set by code is cut to this length as well, but a longer stored label stays in the row
    // until the operator edits it.
    edLibelle->setMaxLength(16);
    form->addRow(QString::fromUtf8("Libellé"), edLibelle);
    layout->addLayout(form);

    grpValidation = Named(new QGroupBox(QStringLiteral("Validation"), page), "grpValidation");
    auto* validation = new QHBoxLayout(grpValidation);
    // The two buttons exclude each other because they share the group box as parent; no button
    // group is needed.
    rbtnOui = Named(new QRadioButton(QStringLiteral("Oui"), grpValidation), "rbtnOui");
    rbtnNon = Named(new QRadioButton(QStringLiteral("Non"), grpValidation), "rbtnNon");
    chkExclu = Named(new QCheckBox(QStringLiteral("Exclu"), grpValidation), "chkExclu");
    validation->addWidget(rbtnOui);
    validation->addWidget(rbtnNon);
    validation->addWidget(chkExclu);
    layout->addWidget(grpValidation);

    // Kept in no member: once built, the group can be reached only through its object name.
    auto* sectors = Named(new QGroupBox(QStringLiteral("Secteurs"), page), "grpSecteurs");
    auto* sectorLayout = new QVBoxLayout(sectors);
    lboxSocietes = Named(new QListWidget(sectors), "lboxSocietes");
    sectorLayout->addWidget(lboxSocietes);
    // The stretch gives the spare height of the page to the sector list.
    layout->addWidget(sectors, 1);
    return page;
}

QWidget* TfrmLecteurEdition::BuildConfigurationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // The index is the stored `MODELE` value, 0 to 3, so a new entry belongs at the end. Index 2
    // is also what `TabSheet_SuiteShow` tests to show the associated equipment.
    cbModele = List(page, "cbModele",
                    {QStringLiteral("Lecteur de badge"), QStringLiteral("Clavier"),
                     QStringLiteral("Lecteur double identification"), QStringLiteral("Autre")});
    form->addRow(QString::fromUtf8("Modèle"), cbModele);
    edLongueurBadge = Seconds(page, "edLongueurBadge", 4, 16);
    form->addRow(QStringLiteral("Longueur badge"), edLongueurBadge);
    layout->addLayout(form);

    gpAccesLibre = Named(new QGroupBox(QString::fromUtf8("Accès libre"), page), "gpAccesLibre");
    auto* free = new QHBoxLayout(gpAccesLibre);
    // Left empty here: the schedules come from the site, in `FillLists`.
    cbAutomatisme = List(gpAccesLibre, "cbAutomatisme");
    btnVueHorairesAuto =
        Named(new QPushButton(QStringLiteral("Visu"), gpAccesLibre), "btnVueHorairesAuto");
    free->addWidget(cbAutomatisme, 1);
    free->addWidget(btnVueHorairesAuto);
    layout->addWidget(gpAccesLibre);

    chkPresence =
        Named(new QCheckBox(QString::fromUtf8("Présence personnel"), page), "chkPresence");
    // Disabled and hidden: `LoadBoundControls` still fills it from `PRESENCE`, but the column is
    // not among those written.
    chkPresence->setEnabled(false);
    chkPresence->hide();
    layout->addWidget(chkPresence);

    auto* apb = Named(new QGroupBox(QStringLiteral("Anti-passback"), page), "gpAPB");
    auto* apbLayout = new QFormLayout(apb);
    // Both lists are created and `ApplyModel` shows them by model. They differ in their entries,
    // so the rules that turn a stored letter into an index, and back, are told which list is
    // meant.
    cbModeAPB4330 =
        List(apb, "cbModeAPB4330", {QString::fromUtf8("Désactivé"), QString::fromUtf8("Activé")});
    cbModeAPB4350 = List(
        apb, "cbModeAPB4350",
        {QString::fromUtf8("Désactivé"), QString::fromUtf8("Entrée"), QStringLiteral("Sortie")});
    // The two lists share one form row, so the "Mode" label stays in place whichever is shown.
    auto* modes = new QHBoxLayout;
    modes->addWidget(cbModeAPB4330);
    modes->addWidget(cbModeAPB4350);
    apbLayout->addRow(QStringLiteral("Mode"), modes);
    // Kept as a member because `UpdateDependents` hides it together with its list.
    lblZoneAPB = Named(new QLabel(QString::fromUtf8("Zone géographique"), apb), "lblZoneAPB");
    cbZoneAPB = List(apb, "cbZoneAPB");
    apbLayout->addRow(lblZoneAPB, cbZoneAPB);
    layout->addWidget(apb);

    gpCrise = Named(new QGroupBox(QStringLiteral("Gestion de crise"), page), "gpCrise");
    auto* crisis = new QHBoxLayout(gpCrise);
    // The index is stored as it is: "Accès bloqué" is 2.
    cbCrise = List(gpCrise, "cbCrise",
                   {QString::fromUtf8("Accès contrôlé"), QString::fromUtf8("Accès libre"),
                    QString::fromUtf8("Accès bloqué")});
    crisis->addWidget(cbCrise);
    layout->addWidget(gpCrise);

    chkSAS = Named(new QCheckBox(QStringLiteral("&SAS"), page), "chkSAS");
    layout->addWidget(chkSAS);
    // Takes up the space left by hidden groups, so that the others stay at the top.
    layout->addStretch();
    return page;
}

QWidget* TfrmLecteurEdition::BuildSettingsPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    cbContactPorte =
        List(page, "cbContactPorte",
             {QString::fromUtf8("Contrôle accès"), QStringLiteral("C.A et Intrusion")});
    // For display only. Its column counts from 1, so a stored 1 shows the first entry and the save
    // writes 1 back.
    cbContactPorte->setEnabled(false);
    form->addRow(QStringLiteral("Contact porte"), cbContactPorte);
    edPassage = Seconds(page, "edPassage", 0, 240);
    form->addRow(QStringLiteral("Autorisation de passage (s)"), edPassage);
    edPorteOuverte = Seconds(page, "edPorteOuverte", 0, 180);
    form->addRow(QStringLiteral("Alarme porte ouverte (s)"), edPorteOuverte);
    chkForce = Named(new QCheckBox(QString::fromUtf8("&Porte forcée"), page), "chkForce");
    form->addRow(chkForce);
    chkBuzzer = Named(new QCheckBox(QStringLiteral("&Buzzer porte ouverte"), page), "chkBuzzer");
    form->addRow(chkBuzzer);
    chkRelais = Named(new QCheckBox(QStringLiteral("Relais ouverture asservi"), page), "chkRelais");
    form->addRow(chkRelais);
    edTempoRelais = Seconds(page, "edTempoRelais", 0, 180);
    form->addRow(QStringLiteral("Tempo relais (s)"), edTempoRelais);
    // The index is the stored `DEGRADE` value, 0 to 3, so the order of the entries must not
    // change.
    cbDegrade =
        List(page, "cbDegrade",
             {QStringLiteral("Badge compatible"), QString::fromUtf8("Accès en mode libre"),
              QString::fromUtf8("Accès en mode bloqué"), QString::fromUtf8("Badge mémorisé")});
    form->addRow(QString::fromUtf8("Mode dégradé"), cbDegrade);
    // Handled as text, so leading zeros are kept. When it is empty, the save stores NULL.
    DBEdit_Badge = Named(new QLineEdit(page), "DBEdit_Badge");
    DBEdit_Badge->setMaxLength(16);
    form->addRow(QString::fromUtf8("Badge mémorisé"), DBEdit_Badge);
    // Stored as a letter and not as an index: the order must agree with `PushButtonIndex` and
    // `PushButtonLetter` in `ReaderEditorRules`.
    cbPoussoir = List(page, "cbPoussoir",
                      {QString::fromUtf8("Non utilisé"), QStringLiteral("24H/24H"),
                       QStringLiteral("Mode libre")});
    form->addRow(QString::fromUtf8("Poussoir entrée"), cbPoussoir);
    return page;
}

// Everything but the first field is for a double identification reader: `TabSheet_SuiteShow` hides
// the outer group for the other models.
QWidget* TfrmLecteurEdition::BuildMoreSettingsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edAccompagne = Seconds(page, "edAccompagne", 0, 240);
    form->addRow(QString::fromUtf8("Passage accompagné (s)"), edAccompagne);
    layout->addLayout(form);

    gpEquipement = Named(
        new QGroupBox(QString::fromUtf8("Equipement associé à la double identification "), page),
        "gpEquipement");
    auto* equipment = new QVBoxLayout(gpEquipement);
    // The inner group keeps the two buttons exclusive between themselves. Their position in
    // `rgEquipement` is the value stored in `CLAVIER`: 0 for "Aucun", 1 for the access reader.
    auto* radios = Named(new QGroupBox(QStringLiteral("Equipement"), gpEquipement), "rgEquipement");
    auto* radioLayout = new QVBoxLayout(radios);
    rgEquipement[0] = Named(new QRadioButton(QStringLiteral("Aucun"), radios), "rgEquipement0");
    rgEquipement[1] = Named(new QRadioButton(QString::fromUtf8("Lecteur contrôle d'accès"), radios),
                            "rgEquipement1");
    radioLayout->addWidget(rgEquipement[0]);
    radioLayout->addWidget(rgEquipement[1]);
    equipment->addWidget(radios);

    // Being a child of `gpEquipement`, it disappears with it, whatever its own radio button says.
    gpRaccordement =
        Named(new QGroupBox(QStringLiteral("Raccordement sur la centrale"), gpEquipement),
              "gpRaccordement");
    auto* connection = new QFormLayout(gpRaccordement);
    // Two buses are the minimum; `FillLists` appends more when the controller's reference allows
    // them. The column counts from 1, so "Bus 2" at index 1 is stored as 2.
    cbClavierBus =
        List(gpRaccordement, "cbClavierBus", {QStringLiteral("Bus 1"), QStringLiteral("Bus 2")});
    connection->addRow(QStringLiteral("Bus"), cbClavierBus);
    QStringList addresses;
    // The addresses run from 0 to 7, so the index is the address itself and is stored without an
    // offset.
    for (int a = 0; a < 8; ++a)
        addresses << QString::number(a);
    cbClavierAdr = List(gpRaccordement, "cbClavierAdr", addresses);
    connection->addRow(QStringLiteral("Adresse"), cbClavierAdr);
    // Stored from 1, as the labels are numbered: index 0 is saved as 1.
    cbClavierNum = List(gpRaccordement, "cbClavierNum",
                        {QStringLiteral("Lecteur 1"), QStringLiteral("Lecteur 2")});
    connection->addRow(QStringLiteral("Lecteur"), cbClavierNum);
    equipment->addWidget(gpRaccordement);
    layout->addWidget(gpEquipement);
    layout->addStretch();
    return page;
}

} // namespace tess
