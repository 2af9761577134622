/*
 * Runs the dialog that chooses controllers, edits how each one is reached and transfers parameters
 * between them and the PC. Four stacked pages share one state: settings_ holds the network, mode
 * and ticks, id_cent_ the known controllers, and gridRows_ the identification rows while they are
 * edited. ShowSettings writes settings_ into the controls and ReadControls reads them back, so
 * filling code blocks signals to keep the second from running inside the first. The transfer and
 * the connection test are member objects that report through signals. Edited rows reach the
 * database only when the identification page is left or the window closes.
 */
#include "workstation/link/TForm_Connexion.h"

#include "common/WindowTextTranslator.h"
#include "common/link/ControllerIdentityRows.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "common/texts/TextTranslation.h"
#include "workstation/link/NetworkValidation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tess {

// Null until a window is assigned to it, and cleared again by the destructor of the window it
// points at.
TForm_Connexion* Form_Connexion = nullptr;

namespace {

// Shows the transfer functions' names in the program's language; the items keep their French
// names, by which the transfer reads and orders them.
class FunctionNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        if (TextLanguage::Offset() != TextLanguage::SpanishOffset)
            return text;
        const QString spanish = TextTranslation::Spanish(text);
        // A name without a Spanish translation is shown as stored rather than as a blank line.
        return spanish.isEmpty() ? text : spanish;
    }
};

// Offered only when parameters go from the PC to the controllers: OnDirectionChanged takes this
// name out of both lists for reading and puts it back for writing.
const char* const kOperators = "Opérateurs";

// Columns of the identification grid.
enum GridColumn {
    colNum,
    colDistant,
    colUtil,
    colReference,
    colVersion,
    colAddress,
    colPort,
    colEncrypt,
    // Not a column but their number: it sizes the table and the cells array of FillGrid. A new
    // column goes before it, with its header text and its cell added at the same position.
    colCount
};

// What the grid shows of a code or key: its length in bullets, never the text.
QString Masked(const QString& secret) {
    // An empty secret gives an empty cell, so a missing code can be told from one that is set.
    return QString(secret.size(), QChar(0x2022));
}

// Moves the selected entries of one list to the end of the other, from the last to the first,
// then selects the entry at the first moved position in the list they left (the last entry
// past the end, the first when nothing was selected). The moved names come back in the order
// they were taken.
QStringList MoveSelected(QListWidget* from) {
    QList<int> rows;
    for (QListWidgetItem* item : from->selectedItems())
        rows << from->row(item);
    // The order of selectedItems is not that of the rows, and both the loop and the final
    // selection need sorted rows.
    std::sort(rows.begin(), rows.end());
    QStringList moved;
    // Each takeItem moves the later rows up by one. With rows 1 and 3 selected, taking row 1 first
    // would leave the other entry at row 2, and takeItem(3) would remove the wrong one.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        QListWidgetItem* item = from->takeItem(*it);
        moved << item->text();
        // takeItem hands the item over to the caller, so it has to be deleted here once its text
        // is copied.
        delete item;
    }
    from->clearSelection();
    if (from->count() > 0) {
        // rows.first() is the lowest row taken. With rows 3 and 4 taken out of five, three entries
        // remain and min(3, 2) selects row 2, the new last one.
        const int position = rows.isEmpty() ? 0 : std::min(rows.first(), from->count() - 1);
        from->setCurrentRow(position);
        from->item(position)->setSelected(true);
    }
    return moved;
}

} // namespace

// The order of the steps matters: the controls must exist before any of them is filled, and
// id_cent_ must be loaded before FillChoices, which lists the controllers present, and before
// ShowSettings, which selects among them.
TForm_Connexion::TForm_Connexion(MessageSink& sink, QSqlDatabase site, TransferDatabases databases,
                                 const QString& operatorCode, bool spanish, QWidget* owner)
    : QDialog(owner), sink_(sink), site_(site), spanish_(spanish), transfer_(std::move(databases)) {
    setWindowTitle(QStringLiteral("Connexion centrale(s)."));
    BuildControls();
    ShowPage(TabSheet_Reglages);
    LoadIdentities(operatorCode);
    FillChoices();
    bool found = false;
    if (!settings_.Load(site_, found))
        sink_.Error(MessageTable::Infos(9));
    // With no settings found the window starts on USB and parameter setting, the only mode
    // ShowNetworkChoice allows for USB.
    if (!found) {
        settings_.network = ConnectionSettings::Network::Usb;
        settings_.mode = ConnectionSettings::Mode::Parametrage;
    }
    ShowSettings();
    connect(&transfer_, &ParameterTransfer::Finished, this, &TForm_Connexion::OnFinished);
    connect(&transfer_, &ParameterTransfer::ControllerProgress, this,
            [this](int position, int maximum, const QString& label) {
                ProgressBar_Transfert_Centrale->setMaximum(maximum);
                ProgressBar_Transfert_Centrale->setValue(position);
                Label_Progression_Transfert_Cent->setText(label);
            });
    connect(&transfer_, &ParameterTransfer::FunctionProgress, this,
            [this](const QString& label, int position, int maximum) {
                // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator,
                // so the maximum is kept at 1 or more.
                ProgressBar_Transfert_Fonctions->setMaximum(std::max(1, maximum));
                ProgressBar_Transfert_Fonctions->setValue(position);
                Label_Progression_Transfert_Fonct->setText(label);
            });
    // The same button serves to start and to stop; its text changes here and OnFinished puts the
    // first one back.
    connect(&transfer_, &ParameterTransfer::LinkOpened, this,
            [this] { Button_Connexion->setText(MessageTable::Textes(180)); });
    // The text is shown whatever the flag says, and the button is enabled again for another test.
    connect(&test_, &ConnectionTest::Finished, this, [this](const QString& text, bool) {
        Button_Test_Connexion->setEnabled(true);
        sink_.Information(text);
    });
    UpdateReadiness();
}

TForm_Connexion::~TForm_Connexion() {
    // The pointer may have been given to another window in the meantime, so it is cleared only if
    // it still designates this one.
    if (Form_Connexion == this)
        Form_Connexion = nullptr;
}

QWidget* TForm_Connexion::BuildSettingsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    Button_Identification = new QPushButton(QStringLiteral("Identification de connexion"), page);
    layout->addWidget(Button_Identification);
    auto* networks = new QGroupBox(QStringLiteral("Réseaux"), page);
    auto* networkLayout = new QHBoxLayout(networks);
    RadioButton_Usb = new QRadioButton(QStringLiteral("USB"), networks);
    RadioButton_Tcp = new QRadioButton(QStringLiteral("TCP/IP"), networks);
    networkLayout->addWidget(RadioButton_Usb);
    networkLayout->addWidget(RadioButton_Tcp);
    layout->addWidget(networks);
    Button_Parametrage = new QPushButton(QStringLiteral("Paramétrage centrales"), page);
    layout->addWidget(Button_Parametrage);
    CheckBox_Demarrage_Auto =
        new QCheckBox(QStringLiteral("Autoriser la connexion TCP/IP en exploitation"), page);
    layout->addWidget(CheckBox_Demarrage_Auto);
    // The operating mode comes from CONNEXION and goes back there; the window never lets the
    // operator change it.
    RadioGroup_Fonctionnement = new QGroupBox(QStringLiteral("Fonctionnement"), page);
    auto* modeLayout = new QHBoxLayout(RadioGroup_Fonctionnement);
    RadioButton_Parametrage =
        new QRadioButton(QStringLiteral("Paramétrage"), RadioGroup_Fonctionnement);
    RadioButton_Exploitation =
        new QRadioButton(QStringLiteral("Exploitation"), RadioGroup_Fonctionnement);
    modeLayout->addWidget(RadioButton_Parametrage);
    modeLayout->addWidget(RadioButton_Exploitation);
    RadioGroup_Fonctionnement->setEnabled(false);
    layout->addWidget(RadioGroup_Fonctionnement);
    CheckBox_Memorise_Reglages =
        new QCheckBox(QStringLiteral("Mémoriser les réglages de connexion"), page);
    CheckBox_Memorise_Reglages->setChecked(true);
    layout->addWidget(CheckBox_Memorise_Reglages);
    layout->addStretch();
    // Both stay disabled until LoadIdentities finds at least one controller present.
    Button_Identification->setEnabled(false);
    Button_Parametrage->setEnabled(false);
    connect(Button_Identification, &QPushButton::clicked, this,
            &TForm_Connexion::Button_IdentificationClick);
    connect(Button_Parametrage, &QPushButton::clicked, this,
            &TForm_Connexion::Button_ParametrageClick);
    // One connection is enough for the pair: the two radio buttons exclude each other, so choosing
    // USB toggles this one off and runs the same handler. ReadControls goes first because
    // ShowNetworkChoice works from settings_.
    connect(RadioButton_Tcp, &QRadioButton::toggled, this, [this] {
        ReadControls();
        ShowNetworkChoice();
    });
    // The group box is disabled, so this does not come from a click but from code, such as
    // ShowNetworkChoice going back to parameter setting.
    connect(RadioButton_Exploitation, &QRadioButton::toggled, this, [this] {
        ReadControls();
        ShowOperatingMode();
    });
    return page;
}

QWidget* TForm_Connexion::BuildTransferPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* direction = new QGroupBox(QStringLiteral("Transfert paramètres"), page);
    auto* directionLayout = new QHBoxLayout(direction);
    RadioButton_PcToController = new QRadioButton(QStringLiteral("PC -> Centrale"), direction);
    RadioButton_ControllerToPc = new QRadioButton(QStringLiteral("Centrale -> PC"), direction);
    RadioButton_PcToController->setChecked(true);
    directionLayout->addWidget(RadioButton_PcToController);
    directionLayout->addWidget(RadioButton_ControllerToPc);
    layout->addWidget(direction);
    // Choosing the other direction unchecks this button, so both changes arrive here.
    connect(RadioButton_ControllerToPc, &QRadioButton::toggled, this,
            &TForm_Connexion::OnDirectionChanged);

    auto* lists = new QHBoxLayout;
    SrcList = new QListWidget(page);
    DstList = new QListWidget(page);
    for (QListWidget* list : {SrcList, DstList}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        // Drag and drop events of an item view arrive at its viewport, not at the list itself, so
        // the filter has to be installed there for eventFilter to see them.
        list->viewport()->installEventFilter(this);
        // setItemDelegate does not take ownership; the list deletes the delegate because it is its
        // parent.
        list->setItemDelegate(new FunctionNameDelegate(list));
        WindowTextTranslator::KeepStoredTexts(list);
    }
    auto* buttons = new QVBoxLayout;
    IncludeBtn = new QPushButton(QStringLiteral(">"), page);
    IncAllBtn = new QPushButton(QStringLiteral(">>"), page);
    ExcludeBtn = new QPushButton(QStringLiteral("<"), page);
    ExAllBtn = new QPushButton(QStringLiteral("<<"), page);
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        buttons->addWidget(b);
    connect(IncludeBtn, &QPushButton::clicked, this, &TForm_Connexion::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TForm_Connexion::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TForm_Connexion::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TForm_Connexion::ExAllBtnClick);
    lists->addWidget(SrcList);
    lists->addLayout(buttons);
    lists->addWidget(DstList);
    layout->addLayout(lists);
    // Functions are numbered from 1. All of them start in SrcList and DstList starts empty, so the
    // connect button stays hidden until one is moved across.
    for (int f = 1; f <= TransferRecordSteps::FunctionCount; ++f)
        SrcList->addItem(TransferRecordSteps::FunctionName(f));
    UpdateListButtons();

    ComboBox_Centrale_Principale = new QComboBox(page);
    layout->addWidget(ComboBox_Centrale_Principale);
    Button_Connexion = new QPushButton(MessageTable::Textes(181), page);
    layout->addWidget(Button_Connexion);
    connect(Button_Connexion, &QPushButton::clicked, this, &TForm_Connexion::Button_ConnexionClick);
    Label_Progression_Transfert_Cent = new QLabel(page);
    ProgressBar_Transfert_Centrale = new QProgressBar(page);
    ProgressBar_Transfert_Centrale->setMinimum(1);
    Label_Progression_Transfert_Fonct = new QLabel(page);
    ProgressBar_Transfert_Fonctions = new QProgressBar(page);
    // The casts give the braced list a single element type; pointers to different widget classes
    // would not let the compiler deduce one.
    for (QWidget* w : {static_cast<QWidget*>(Label_Progression_Transfert_Cent),
                       static_cast<QWidget*>(ProgressBar_Transfert_Centrale),
                       static_cast<QWidget*>(Label_Progression_Transfert_Fonct),
                       static_cast<QWidget*>(ProgressBar_Transfert_Fonctions)})
        layout->addWidget(w);
    return page;
}

QWidget* TForm_Connexion::BuildIdentificationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    DBGrid_Identification = new QTableWidget(0, colCount, page);
    DBGrid_Identification->setHorizontalHeaderLabels(
        {QStringLiteral("N°Cent."), QStringLiteral("Distant"), QStringLiteral("Opérateur"),
         QStringLiteral("Référence"), QStringLiteral("Version"), QStringLiteral("Adresse IP"),
         QStringLiteral("Port"), QStringLiteral("Encryptage")});
    // The cells are not edited in place, as secrets appear there only as bullets. Changes are made
    // in the form below, and ReadCurrentRow carries them into gridRows_ and back into the cells.
    DBGrid_Identification->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid_Identification->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Identification->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid_Identification->verticalHeader()->hide();
    layout->addWidget(DBGrid_Identification);
    connect(DBGrid_Identification, &QTableWidget::currentCellChanged, this,
            [this](int row) { ShowGridRow(row); });
    // The row is shown before the test on the column because DBEdit_Adr_IPClick works on
    // currentRow_, which must already be the row clicked.
    connect(DBGrid_Identification, &QTableWidget::cellClicked, this, [this](int row, int column) {
        ShowGridRow(row);
        if (column == colAddress || column == colPort)
            DBEdit_Adr_IPClick();
    });

    // The current row is edited here: codes and key never shown in clear.
    auto* form = new QFormLayout;
    SpinBox_Num_Cent = new QSpinBox(page);
    SpinBox_Num_Cent->setRange(1, MaxControllers);
    SpinBox_Num_Cent->setReadOnly(true);
    Edit_Cod_Distant = new QLineEdit(page);
    Edit_Cod_Util = new QLineEdit(page);
    Edit_Encrypt = new QLineEdit(page);
    for (QLineEdit* secret : {Edit_Cod_Distant, Edit_Cod_Util, Edit_Encrypt})
        secret->setEchoMode(QLineEdit::Password);
    Edit_Cod_Distant->setMaxLength(6);
    Edit_Cod_Util->setMaxLength(6);
    Edit_Encrypt->setMaxLength(32);
    ComboBox_Reference = new QComboBox(page);
    ComboBox_Reference->addItems({QStringLiteral("6150"), QStringLiteral("6170")});
    ComboBox_Version = new QComboBox(page);
    ComboBox_Version->addItems({QStringLiteral("100.000"), QStringLiteral("100.001"),
                                QStringLiteral("100.100"), QStringLiteral("100.102"),
                                QStringLiteral("100.103"), QStringLiteral("100.104")});
    form->addRow(QStringLiteral("N°Cent."), SpinBox_Num_Cent);
    form->addRow(QStringLiteral("Distant"), Edit_Cod_Distant);
    form->addRow(QStringLiteral("Opérateur"), Edit_Cod_Util);
    // Their texts are the REFERENCE and VERSION_ values stored.
    WindowTextTranslator::KeepStoredTexts(ComboBox_Reference);
    WindowTextTranslator::KeepStoredTexts(ComboBox_Version);
    form->addRow(QStringLiteral("Référence"), ComboBox_Reference);
    form->addRow(QStringLiteral("Version"), ComboBox_Version);
    form->addRow(QStringLiteral("Encryptage"), Edit_Encrypt);
    layout->addLayout(form);
    // textEdited is emitted for the operator's edits but not for setText, so filling the form does
    // not write back. currentIndexChanged makes no such difference, which is why ReadCurrentRow
    // also tests showingRow_.
    for (QLineEdit* edit : {Edit_Cod_Distant, Edit_Cod_Util, Edit_Encrypt})
        connect(edit, &QLineEdit::textEdited, this, [this] { ReadCurrentRow(); });
    for (QComboBox* combo : {ComboBox_Reference, ComboBox_Version})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ReadCurrentRow(); });
    Button_Test_Connexion = new QPushButton(QStringLiteral("Test connexion IP"), page);
    layout->addWidget(Button_Test_Connexion);
    connect(Button_Test_Connexion, &QPushButton::clicked, this,
            &TForm_Connexion::Button_Test_ConnexionClick);
    return page;
}

QWidget* TForm_Connexion::BuildNetworkPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    Label_Reseaux_Centrale = new QLabel(page);
    layout->addWidget(Label_Reseaux_Centrale);
    // Builds one network box and hands its two fields back through the reference parameters, so
    // each call below sets the pair of members it names.
    const auto network = [&](const QString& title, QLineEdit*& address, QSpinBox*& port) {
        auto* box = new QGroupBox(title, page);
        auto* form = new QFormLayout(box);
        address = new QLineEdit(box);
        address->setMaxLength(32);
        port = new QSpinBox(box);
        port->setRange(0, 99999);
        form->addRow(QStringLiteral("Adresse IP ou Domaine"), address);
        form->addRow(QStringLiteral("Port"), port);
        layout->addWidget(box);
    };
    network(QStringLiteral("Réseau local LAN"), Edit_Adresse_Lan, SpinBox_Port_Lan);
    network(QStringLiteral("Réseau public WAN"), Edit_Adresse_Wan, SpinBox_Port_Wan);
    network(QStringLiteral("Réseau public GPRS"), Edit_Adresse_Gprs, SpinBox_Port_Gprs);
    auto* choice = new QGroupBox(QStringLiteral("Choix d'un réseau pour le paramétrage"), page);
    auto* choiceLayout = new QHBoxLayout(choice);
    DBRadioGroup_Choix_Reseaux = new QButtonGroup(choice);
    const NetworkValidation::Network networks[] = {NetworkValidation::Network::Lan,
                                                   NetworkValidation::Network::Wan,
                                                   NetworkValidation::Network::Gprs};
    for (NetworkValidation::Network n : networks) {
        auto* button = new QRadioButton(NetworkValidation::ChoiceText(n), choice);
        choiceLayout->addWidget(button);
        // The button's id is the enum value itself: ShowNetworks compares against it and
        // ReadNetworks casts checkedId back to a Network.
        DBRadioGroup_Choix_Reseaux->addButton(button, static_cast<int>(n));
    }
    layout->addWidget(choice);
    Button_Reseaux_Ident = new QPushButton(QStringLiteral("Validation du réseau"), page);
    layout->addWidget(Button_Reseaux_Ident);
    connect(Button_Reseaux_Ident, &QPushButton::clicked, this,
            &TForm_Connexion::Button_Reseaux_IdentClick);
    return page;
}

void TForm_Connexion::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    PageControl = new QStackedWidget(this);
    TabSheet_Reglages = BuildSettingsPage();
    TabSheet_Parametrage = BuildTransferPage();
    TabSheet_Identification = BuildIdentificationPage();
    TabSheet_Reseaux_IP = BuildNetworkPage();
    for (QWidget* page :
         {TabSheet_Reglages, TabSheet_Parametrage, TabSheet_Identification, TabSheet_Reseaux_IP})
        PageControl->addWidget(page);
    layout->addWidget(PageControl);

    // This box sits beside the stack, not in it, so the choice of controllers stays in view
    // whichever page is shown.
    GroupBox_Selection_Centrales = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox_Selection_Centrales);
    for (int n = 0; n < MaxControllers; ++n) {
        CheckBox_Selection_Centrale[n] = new QCheckBox(GroupBox_Selection_Centrales);
        // Fills five rows, one column after the other: n = 7 goes to row 2 of column 1.
        grid->addWidget(CheckBox_Selection_Centrale[n], n % 5, n / 5);
        // ReadControls must run first, since RefillMainController takes the ticks from settings_
        // and not from the check boxes.
        connect(CheckBox_Selection_Centrale[n], &QCheckBox::toggled, this, [this] {
            ReadControls();
            RefillMainController();
        });
    }
    ComboBox_Choix_Centrale_USB = new QComboBox(GroupBox_Selection_Centrales);
    // Row 5 lies just below the rows of check boxes. ShowNetworkChoice shows either the boxes or
    // this list, never both.
    grid->addWidget(ComboBox_Choix_Centrale_USB, 5, 0, 1, 2);
    layout->addWidget(GroupBox_Selection_Centrales);
    connect(ComboBox_Choix_Centrale_USB, &QComboBox::currentIndexChanged, this,
            [this] { ReadControls(); });

    auto* buttons = new QHBoxLayout;
    Button_Reglages = new QPushButton(QStringLiteral("<< Retour réglages"), this);
    auto* close = new QPushButton(QStringLiteral("Fermer"), this);
    buttons->addWidget(Button_Reglages);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(Button_Reglages, &QPushButton::clicked, this, &TForm_Connexion::Button_ReglagesClick);
    // close() goes through closeEvent, which may refuse and which saves the settings; accept()
    // would skip both.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// The return button appears only on the two pages opened from the settings page. The network page
// leads back to the identification page through its own validation button.
void TForm_Connexion::ShowPage(QWidget* page) {
    PageControl->setCurrentWidget(page);
    Button_Reglages->setVisible(page == TabSheet_Parametrage || page == TabSheet_Identification);
}

// Fills id_cent_ for the operator given, then has the identification rows synchronised with it.
// Either failure is reported and the window still opens, with whatever id_cent_ holds by then.
void TForm_Connexion::LoadIdentities(const QString& operatorCode) {
    if (!ControllerIdentityRows::LoadFromCentrales(site_, operatorCode, id_cent_))
        sink_.Error(QStringLiteral("Erreur BD centrale"));
    // Without a controller present there is nothing to identify or to transfer, so neither page
    // can be opened.
    const bool any = std::any_of(id_cent_.begin(), id_cent_.end(),
                                 [](const TControllerIdentity& id) { return id.present; });
    Button_Identification->setEnabled(any);
    Button_Parametrage->setEnabled(any);
    if (!IdentificationRows::Synchronise(site_, id_cent_))
        sink_.Error(MessageTable::Infos(10));
}

void TForm_Connexion::FillChoices() {
    // clear and the first addItem change the current index. Their signal would run ReadControls
    // and overwrite settings_ from controls that are not filled yet.
    ComboBox_Choix_Centrale_USB->blockSignals(true);
    ComboBox_Choix_Centrale_USB->clear();
    for (int n = 1; n <= MaxControllers; ++n) {
        const TControllerIdentity& id = id_cent_[n - 1];
        CheckBox_Selection_Centrale[n - 1]->setText(
            ConnectionSettings::ChoiceText(n, id.REGL_LIBELLE));
        CheckBox_Selection_Centrale[n - 1]->setEnabled(id.present);
        // Absent controllers are skipped, so an index in this list is not a controller number; the
        // number travels as the item's data. With only 2 and 5 present, index 1 is controller 5.
        if (id.present)
            ComboBox_Choix_Centrale_USB->addItem(ConnectionSettings::ChoiceText(n, id.REGL_LIBELLE),
                                                 n);
    }
    // Adding the first item to an empty combo box makes it current; going back to -1 keeps a
    // controller from being chosen by accident.
    ComboBox_Choix_Centrale_USB->setCurrentIndex(-1);
    ComboBox_Choix_Centrale_USB->blockSignals(false);
}

void TForm_Connexion::ShowSettings() {
    const bool tcp = settings_.network == ConnectionSettings::Network::Tcp;
    // Without this, the first setChecked would run ReadControls, and settings_ would be
    // overwritten from the controls that still show their former state before they could be set.
    for (QWidget* w :
         {static_cast<QWidget*>(RadioButton_Tcp), static_cast<QWidget*>(RadioButton_Exploitation),
          static_cast<QWidget*>(CheckBox_Demarrage_Auto),
          static_cast<QWidget*>(CheckBox_Memorise_Reglages)})
        w->blockSignals(true);
    // Both buttons of a pair are set because an exclusive button that is checked ignores
    // setChecked(false); it goes off only when its partner is checked.
    RadioButton_Tcp->setChecked(tcp);
    RadioButton_Usb->setChecked(!tcp);
    const bool operation = settings_.mode == ConnectionSettings::Mode::Exploitation;
    RadioButton_Exploitation->setChecked(operation);
    RadioButton_Parametrage->setChecked(!operation);
    CheckBox_Demarrage_Auto->setChecked(settings_.autoStart);
    CheckBox_Memorise_Reglages->setChecked(settings_.remember);
    for (QWidget* w :
         {static_cast<QWidget*>(RadioButton_Tcp), static_cast<QWidget*>(RadioButton_Exploitation),
          static_cast<QWidget*>(CheckBox_Demarrage_Auto),
          static_cast<QWidget*>(CheckBox_Memorise_Reglages)})
        w->blockSignals(false);
    for (int n = 0; n < MaxControllers; ++n) {
        CheckBox_Selection_Centrale[n]->blockSignals(true);
        CheckBox_Selection_Centrale[n]->setChecked(settings_.ticked[n]);
        CheckBox_Selection_Centrale[n]->blockSignals(false);
    }
    ComboBox_Choix_Centrale_USB->blockSignals(true);
    // findData gives -1 for a controller that is not listed, which leaves the box without a
    // choice. ReadControls turns that into 0.
    ComboBox_Choix_Centrale_USB->setCurrentIndex(
        ComboBox_Choix_Centrale_USB->findData(settings_.usbController));
    ComboBox_Choix_Centrale_USB->blockSignals(false);
    // The handlers that normally follow a change were silenced above, so their work is done here
    // once, when all the controls agree with settings_.
    ShowNetworkChoice();
    RefillMainController();
}

// Adapts the window to settings_.network: check boxes for several controllers over TCP/IP, a list
// for a single one over USB. It then passes on to the mode and the readiness, which both depend on
// the network.
void TForm_Connexion::ShowNetworkChoice() {
    const bool tcp = settings_.network == ConnectionSettings::Network::Tcp;
    for (QCheckBox* box : CheckBox_Selection_Centrale)
        box->setVisible(tcp);
    ComboBox_Choix_Centrale_USB->setVisible(!tcp);
    GroupBox_Selection_Centrales->setTitle(MessageTable::Textes(tcp ? 179 : 178));
    if (!tcp) {
        // USB is for parameter setting only.
        settings_.mode = ConnectionSettings::Mode::Parametrage;
        // If operation was checked, this unchecks it and its handler runs ReadControls and
        // ShowOperatingMode. When nothing toggles no handler runs, hence the call below in either
        // case.
        RadioButton_Parametrage->setChecked(true);
    }
    ShowOperatingMode();
    UpdateReadiness();
}

void TForm_Connexion::ShowOperatingMode() {
    const bool tcp = settings_.network == ConnectionSettings::Network::Tcp;
    const bool operation = settings_.mode == ConnectionSettings::Mode::Exploitation;
    // Disabling the box does not untick it, so its value survives a passage through USB or
    // parameter setting and is still read by ReadControls.
    CheckBox_Demarrage_Auto->setEnabled(tcp && operation);
    // LoadIdentities enables the identification button only when a controller is present, so its
    // state stands for that condition. Without it the transfer button must stay disabled whatever
    // the mode.
    if (Button_Identification->isEnabled())
        Button_Parametrage->setEnabled(!operation);
}

// Reads all the controls at once, whichever one changed, so settings_ always matches the window as
// a whole. For that reason it must not run while the controls are only partly filled.
void TForm_Connexion::ReadControls() {
    settings_.network = RadioButton_Tcp->isChecked() ? ConnectionSettings::Network::Tcp
                                                     : ConnectionSettings::Network::Usb;
    settings_.mode = RadioButton_Exploitation->isChecked() ? ConnectionSettings::Mode::Exploitation
                                                           : ConnectionSettings::Mode::Parametrage;
    settings_.autoStart = CheckBox_Demarrage_Auto->isChecked();
    settings_.remember = CheckBox_Memorise_Reglages->isChecked();
    for (int n = 0; n < MaxControllers; ++n)
        settings_.ticked[n] = CheckBox_Selection_Centrale[n]->isChecked();
    // 0 means that no controller is chosen; without a current item there is no data to convert.
    settings_.usbController = ComboBox_Choix_Centrale_USB->currentIndex() >= 0
                                  ? ComboBox_Choix_Centrale_USB->currentData().toInt()
                                  : 0;
    UpdateReadiness();
}

// The list depends on both the ticks and id_cent_, so it is refilled when a box is toggled and
// again when the identities are reloaded. Each refill goes back to the first ticked controller.
void TForm_Connexion::RefillMainController() {
    ComboBox_Centrale_Principale->clear();
    mainControllers_ = settings_.TickedControllers(id_cent_);
    for (int n : mainControllers_)
        ComboBox_Centrale_Principale->addItem(ConnectionSettings::MainControllerText(n, spanish_),
                                              n);
    if (!mainControllers_.isEmpty())
        ComboBox_Centrale_Principale->setCurrentIndex(0);
}

void TForm_Connexion::Button_ParametrageClick() {
    ShowPage(TabSheet_Parametrage);
}

void TForm_Connexion::Button_IdentificationClick() {
    if (!IdentificationRows::LoadShown(site_, gridRows_)) {
        // Rows left by a failed read are dropped, so the page opens on an empty grid and leaving
        // it finds no partial rows to save.
        gridRows_.clear();
        sink_.Error(MessageTable::Infos(10));
    }
    FillGrid();
    ShowPage(TabSheet_Identification);
}

// Going back is what saves the identification page; it has no save button of its own. From the
// transfer page the click only changes the page.
void TForm_Connexion::Button_ReglagesClick() {
    if (PageControl->currentWidget() == TabSheet_Identification)
        ApplyIdentification();
    ShowPage(TabSheet_Reglages);
}

// Ends the editing of the identification page: the rows are saved, then the identities are read
// back so that the next transfer uses the codes and keys just entered. The list of main
// controllers and the connect button follow, as both depend on id_cent_.
void TForm_Connexion::ApplyIdentification() {
    bool ok = IdentificationRows::SaveRows(site_, gridRows_);
    // With no rows left, FillGrid empties the table and ShowCurrentRow the form, so the codes and
    // keys do not stay in the controls after the page is left.
    gridRows_.clear();
    FillGrid();
    // The load stands to the left of && so that it runs even after a failed save; with ok first it
    // would be skipped and id_cent_ would not be refreshed. One message covers both failures.
    ok = IdentificationRows::LoadIdentities(site_, id_cent_) && ok;
    if (!ok)
        sink_.Error(MessageTable::Infos(10));
    RefillMainController();
    UpdateReadiness();
}

// Rebuilds the table from gridRows_ and makes the first row current, or blanks the form when there
// is none. Every row gets an item in every column, on which the later calls to item() rely.
void TForm_Connexion::FillGrid() {
    // Changing the row count can move the current cell, and its signal would call ShowGridRow
    // before the cells are filled.
    DBGrid_Identification->blockSignals(true);
    DBGrid_Identification->setRowCount(static_cast<int>(gridRows_.size()));
    for (int r = 0; r < gridRows_.size(); ++r) {
        const IdentificationRows::Row& row = gridRows_.at(r);
        // The cells must stand in the order of GridColumn, because the loop below uses the index
        // as the column number.
        const QString cells[colCount] = {QString::number(row.NUM_CENT),
                                         Masked(row.COD_DISTANT),
                                         Masked(row.COD_UTIL),
                                         row.REFERENCE,
                                         row.VERSION_,
                                         NetworkValidation::ShownAddress(row),
                                         QString::number(row.PORT),
                                         Masked(row.ENCRYPT)};
        for (int c = 0; c < colCount; ++c)
            DBGrid_Identification->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    DBGrid_Identification->blockSignals(false);
    // The former index may lie past the end of the new rows, so it is dropped before anything can
    // use it.
    currentRow_ = -1;
    if (!gridRows_.isEmpty()) {
        DBGrid_Identification->setCurrentCell(0, 0);
        // setCurrentCell emits nothing if that cell was already current, so the row is also shown
        // directly. Showing it twice does no harm.
        ShowGridRow(0);
    } else {
        ShowCurrentRow();
    }
}

void TForm_Connexion::SelectGridRow(int index) {
    DBGrid_Identification->setCurrentCell(index, 0);
    ShowGridRow(index);
}

void TForm_Connexion::ShowGridRow(int index) {
    // -1 is the mark for no current row. The table itself passes -1 when it loses its current
    // cell, and an index past the rows becomes -1 too: with three rows, 3 gives -1.
    currentRow_ = index >= 0 && index < gridRows_.size() ? index : -1;
    ShowCurrentRow();
}

void TForm_Connexion::ShowCurrentRow() {
    // Setting the combo boxes emits currentIndexChanged, which calls ReadCurrentRow. Without the
    // flag, changing the reference could write the version of the row shown before, still in its
    // box, into the new row.
    showingRow_ = true;
    const bool has = currentRow_ >= 0;
    // A default row stands in when there is none, so the same lines below also serve to clear the
    // form.
    const IdentificationRows::Row row = has ? gridRows_.at(currentRow_) : IdentificationRows::Row{};
    SpinBox_Num_Cent->setValue(std::max(1, row.NUM_CENT));
    Edit_Cod_Distant->setText(row.COD_DISTANT);
    Edit_Cod_Util->setText(row.COD_UTIL);
    Edit_Encrypt->setText(row.ENCRYPT);
    // findText gives -1 for a value that is not in the list, so the box shows nothing.
    // ReadCurrentRow then leaves the stored value alone.
    ComboBox_Reference->setCurrentIndex(ComboBox_Reference->findText(row.REFERENCE));
    ComboBox_Version->setCurrentIndex(ComboBox_Version->findText(row.VERSION_));
    // Selecting another row must not enable the test button while a test is still running; the end
    // of the test enables it.
    for (QWidget* w :
         {static_cast<QWidget*>(Edit_Cod_Distant), static_cast<QWidget*>(Edit_Cod_Util),
          static_cast<QWidget*>(Edit_Encrypt), static_cast<QWidget*>(ComboBox_Reference),
          static_cast<QWidget*>(ComboBox_Version), static_cast<QWidget*>(Button_Test_Connexion)})
        w->setEnabled(has && (w != Button_Test_Connexion || !test_.IsRunning()));
    showingRow_ = false;
}

// Copies the form into the current row and its cells after each edit, so gridRows_ is up to date
// whenever the page is saved or a test is started.
void TForm_Connexion::ReadCurrentRow() {
    if (showingRow_ || currentRow_ < 0)
        return;
    IdentificationRows::Row& row = gridRows_[currentRow_];
    row.COD_DISTANT = Edit_Cod_Distant->text();
    row.COD_UTIL = Edit_Cod_Util->text();
    row.ENCRYPT = Edit_Encrypt->text();
    // Without a current item the text is empty, and copying it would erase a stored reference that
    // the list does not know. The version below is guarded in the same way.
    if (ComboBox_Reference->currentIndex() >= 0)
        row.REFERENCE = ComboBox_Reference->currentText();
    if (ComboBox_Version->currentIndex() >= 0)
        row.VERSION_ = ComboBox_Version->currentText();
    DBGrid_Identification->item(currentRow_, colDistant)->setText(Masked(row.COD_DISTANT));
    DBGrid_Identification->item(currentRow_, colUtil)->setText(Masked(row.COD_UTIL));
    DBGrid_Identification->item(currentRow_, colReference)->setText(row.REFERENCE);
    DBGrid_Identification->item(currentRow_, colVersion)->setText(row.VERSION_);
    DBGrid_Identification->item(currentRow_, colEncrypt)->setText(Masked(row.ENCRYPT));
}

void TForm_Connexion::DBEdit_Adr_IPClick() {
    // ShowNetworks uses currentRow_ as an index without testing it, so a missing row has to be
    // stopped here.
    if (currentRow_ < 0)
        return;
    ShowNetworks();
    ShowPage(TabSheet_Reseaux_IP);
}

void TForm_Connexion::ShowNetworks() {
    const IdentificationRows::Row& row = gridRows_.at(currentRow_);
    Label_Reseaux_Centrale->setText(
        TextTranslation::Localised(QStringLiteral("Réseaux centrale n° ")) +
        QString::number(row.NUM_CENT));
    Edit_Adresse_Lan->setText(row.ADRESSE_LAN);
    SpinBox_Port_Lan->setValue(row.PORT_LAN);
    Edit_Adresse_Wan->setText(row.ADRESSE_WAN);
    SpinBox_Port_Wan->setValue(row.PORT_WAN);
    Edit_Adresse_Gprs->setText(row.ADRESSE_GPRS);
    SpinBox_Port_Gprs->setValue(row.PORT_GPRS);
    const auto network = NetworkValidation::FromChoice(row.CHOIX_RESEAU);
    // An exclusive group does not let its checked button be unchecked. Left exclusive, it would
    // keep the choice of the row shown before when the new row's choice matches no button.
    DBRadioGroup_Choix_Reseaux->setExclusive(false);
    for (QAbstractButton* button : DBRadioGroup_Choix_Reseaux->buttons())
        button->setChecked(DBRadioGroup_Choix_Reseaux->id(button) == static_cast<int>(network));
    DBRadioGroup_Choix_Reseaux->setExclusive(true);
}

// Needs a current row, which the caller has checked. It writes straight into that row, so a caller
// that may refuse the values must keep a copy first.
void TForm_Connexion::ReadNetworks() {
    IdentificationRows::Row& row = gridRows_[currentRow_];
    row.ADRESSE_LAN = Edit_Adresse_Lan->text().trimmed();
    row.PORT_LAN = SpinBox_Port_Lan->value();
    row.ADRESSE_WAN = Edit_Adresse_Wan->text().trimmed();
    row.PORT_WAN = SpinBox_Port_Wan->value();
    row.ADRESSE_GPRS = Edit_Adresse_Gprs->text().trimmed();
    row.PORT_GPRS = SpinBox_Port_Gprs->value();
    const int chosen = DBRadioGroup_Choix_Reseaux->checkedId();
    // checkedId gives -1 when no button is checked; the row then keeps the choice it had.
    if (chosen >= 0)
        row.CHOIX_RESEAU =
            NetworkValidation::ChoiceText(static_cast<NetworkValidation::Network>(chosen));
}

void TForm_Connexion::Button_Reseaux_IdentClick() {
    if (currentRow_ < 0) {
        ShowPage(TabSheet_Identification);
        return;
    }
    // Checked on a copy: a refused network leaves the row as it was and the page open.
    IdentificationRows::Row& row = gridRows_[currentRow_];
    // The whole row is copied because ReadNetworks overwrites the fields of all three networks at
    // once.
    const IdentificationRows::Row before = row;
    ReadNetworks();
    const QString refused = NetworkValidation::Validate(row);
    if (!refused.isEmpty()) {
        row = before;
        sink_.Error(refused);
        return;
    }
    // These are the two cells that show the network; they are rewritten only after the row has
    // been accepted.
    DBGrid_Identification->item(currentRow_, colAddress)
        ->setText(NetworkValidation::ShownAddress(row));
    DBGrid_Identification->item(currentRow_, colPort)->setText(QString::number(row.PORT));
    ShowPage(TabSheet_Identification);
}

bool TForm_Connexion::IsSelectionValid() const {
    return settings_.IsSelectionValid(id_cent_);
}

void TForm_Connexion::UpdateReadiness() {
    // While a transfer is under way Button_ConnexionClick alone shows and hides the button, and a
    // change elsewhere in the window must not interfere.
    if (!transfer_.IsIdle())
        return;
    // Both conditions are needed: at least one function to transfer and a selection of controllers
    // that settings_ accepts. Any handler that changes one of them therefore ends with a call to
    // this method.
    Button_Connexion->setVisible(DstList->count() > 0 && IsSelectionValid());
    // The main controller matters only when reading over TCP/IP, where several controllers can be
    // ticked at once.
    const bool mainChoice = settings_.network == ConnectionSettings::Network::Tcp &&
                            RadioButton_ControllerToPc->isChecked();
    ComboBox_Centrale_Principale->setVisible(mainChoice);
}

void TForm_Connexion::OnDirectionChanged() {
    const bool read = RadioButton_ControllerToPc->isChecked();
    if (read) {
        for (QListWidget* list : {SrcList, DstList}) {
            // findItems returns a list of its own, so deleting while looping over it is sound.
            // Deleting an item also removes it from its widget.
            for (QListWidgetItem* item :
                 list->findItems(QString::fromUtf8(kOperators), Qt::MatchExactly))
                delete item;
        }
    } else if (SrcList->findItems(QString::fromUtf8(kOperators), Qt::MatchExactly).isEmpty() &&
               DstList->findItems(QString::fromUtf8(kOperators), Qt::MatchExactly).isEmpty()) {
        // Added only if neither list holds it, so it cannot appear twice. It comes back among the
        // functions not chosen, even if it was chosen before the direction changed.
        SrcList->addItem(QString::fromUtf8(kOperators));
    }
    UpdateListButtons();
    UpdateReadiness();
}

void TForm_Connexion::UpdateListButtons() {
    const bool source = SrcList->count() > 0;
    const bool destination = DstList->count() > 0;
    IncludeBtn->setEnabled(source);
    IncAllBtn->setEnabled(source);
    ExcludeBtn->setEnabled(destination);
    ExAllBtn->setEnabled(destination);
}

// The whole destination list is rebuilt in function order at each move, because
// Button_ConnexionClick builds the request by reading it from top to bottom.
void TForm_Connexion::IncludeBtnClick() {
    const QStringList moved = MoveSelected(SrcList);
    QStringList names;
    for (int i = 0; i < DstList->count(); ++i)
        names << DstList->item(i)->text();
    DstList->clear();
    DstList->addItems(ConnectionSettings::InFunctionOrder(names + moved));
    // MoveSelected has already selected the next entry there, so repeated clicks move the
    // functions across one after the other.
    SrcList->setFocus();
    UpdateListButtons();
    UpdateReadiness();
}

void TForm_Connexion::IncAllBtnClick() {
    for (int i = 0; i < SrcList->count(); ++i)
        DstList->addItem(SrcList->item(i)->text());
    SrcList->clear();
    QStringList names;
    for (int i = 0; i < DstList->count(); ++i)
        names << DstList->item(i)->text();
    DstList->clear();
    DstList->addItems(ConnectionSettings::InFunctionOrder(names));
    UpdateListButtons();
    UpdateReadiness();
}

void TForm_Connexion::ExcludeBtnClick() {
    // Not sorted: the order of SrcList does not matter, since InFunctionOrder sorts the names when
    // they are included again. Taking A and B back adds them as B, A, because MoveSelected starts
    // from the last.
    SrcList->addItems(MoveSelected(DstList));
    UpdateListButtons();
    UpdateReadiness();
}

void TForm_Connexion::ExAllBtnClick() {
    for (int i = 0; i < DstList->count(); ++i)
        SrcList->addItem(DstList->item(i)->text());
    DstList->clear();
    UpdateListButtons();
    UpdateReadiness();
}

// A drop on the source list takes functions back, so it makes sense only if the other list has
// some. DstListDragOver is the mirror case.
bool TForm_Connexion::SrcListDragOver() const {
    return DstList->count() > 0;
}

bool TForm_Connexion::DstListDragOver() const {
    return SrcList->count() > 0;
}

// The data carried by the drag is not read: a drop does what the matching button does with the
// entries selected in the other list.
void TForm_Connexion::SrcListDragDrop() {
    if (SrcListDragOver())
        ExcludeBtnClick();
}

void TForm_Connexion::DstListDragDrop() {
    if (DstListDragOver())
        IncludeBtnClick();
}

bool TForm_Connexion::eventFilter(QObject* watched, QEvent* event) {
    const bool onSource = watched == SrcList->viewport();
    const bool onDestination = watched == DstList->viewport();
    if (!onSource && !onDestination)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool accepted = onSource ? SrcListDragOver() : DstListDragOver();
        // Only a drag that started in the other list is accepted. One from the same list or from
        // elsewhere is refused, as its data could not be used here.
        drag->setAccepted(accepted && drag->source() == (onSource ? DstList : SrcList));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == (onSource ? DstList : SrcList)) {
            if (onSource)
                SrcListDragDrop();
            else
                DstListDragDrop();
        }
        // The lists are rebuilt above: the view that started the drag must remove nothing.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Returning true stops the event here; the view's own drop handling would insert the
        // dragged entries a second time.
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Locks the controls a request is built from: they are disabled just before the transfer starts
// and enabled again by OnFinished, or at once if the start fails.
void TForm_Connexion::SetSelectionEnabled(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(RadioButton_Usb), static_cast<QWidget*>(RadioButton_Tcp),
          static_cast<QWidget*>(RadioButton_PcToController),
          static_cast<QWidget*>(RadioButton_ControllerToPc), static_cast<QWidget*>(SrcList),
          static_cast<QWidget*>(DstList), static_cast<QWidget*>(ComboBox_Centrale_Principale),
          static_cast<QWidget*>(ComboBox_Choix_Centrale_USB)})
        w->setEnabled(enabled);
}

// One button has two uses, told apart by the transfer's state: while it runs a click asks to stop
// it, and when it is idle a click asks for confirmation, builds the request and starts it.
void TForm_Connexion::Button_ConnexionClick() {
    if (transfer_.State() == tsRunning) {
        Button_Connexion->hide();
        transfer_.AskStop();
        // The box lets the event loop run: polls go out and answers are ignored meanwhile.
        const bool stop =
            sink_.Question(MessageTable::Textes(185), MessageButtons::YesNo) == MessageAnswer::Yes;
        transfer_.AnswerStop(stop);
        // The transfer may have ended while the question was open, so its state is read again; the
        // button comes back only if there is still something to stop.
        if (!stop && transfer_.State() == tsRunning)
            Button_Connexion->show();
        return;
    }
    // Neither running nor idle: there is nothing to stop and nothing may be started yet.
    if (!transfer_.IsIdle()) {
        Button_Connexion->hide();
        return;
    }
    const bool write = RadioButton_PcToController->isChecked();
    Button_Connexion->hide();
    if (sink_.Question(MessageTable::Textes(write ? 183 : 182), MessageButtons::YesNo) !=
        MessageAnswer::Yes) {
        Button_Connexion->show();
        return;
    }
    ParameterTransfer::Request request;
    request.direction = write ? ParameterTransfer::Direction::PcToController
                              : ParameterTransfer::Direction::ControllerToPc;
    const bool tcp = settings_.network == ConnectionSettings::Network::Tcp;
    request.network = tcp ? ParameterTransfer::Network::Tcp : ParameterTransfer::Network::Usb;
    // Over USB the request holds the one controller of the list, over TCP/IP all those that are
    // ticked.
    request.controllers =
        tcp ? settings_.TickedControllers(id_cent_) : QList<int>{settings_.usbController};
    // The texts are the stored French names, even when the delegate paints them in Spanish, so
    // FunctionNumber can look them up.
    for (int i = 0; i < DstList->count(); ++i)
        request.functions << TransferRecordSteps::FunctionNumber(DstList->item(i)->text());
    // The item's data is the controller number; an empty list gives an invalid QVariant, which
    // converts to 0.
    request.mainController = ComboBox_Centrale_Principale->currentData().toInt();
    SrcList->clearSelection();
    DstList->clearSelection();
    SetSelectionEnabled(false);
    // If the transfer does not start, the controls are released here and the button is offered
    // again.
    if (!transfer_.Start(id_cent_, request)) {
        SetSelectionEnabled(true);
        Button_Connexion->show();
        return;
    }
    // Shown again while the transfer runs, since a click now asks to stop it.
    Button_Connexion->show();
}

void TForm_Connexion::OnFinished(const QString& text, bool success) {
    // Records left aside are listed in one window, below the end's text (a success reads
    // "terminé avec des erreurs" instead), in place of the end's box.
    if (!transfer_.NoteRecords().isEmpty()) {
        // Created at the first need and reused afterwards; the dialog is its parent.
        if (!failures_)
            failures_ = new TransferFailureWindow(this);
        failures_->Show(text, success, transfer_.NoteRecords());
    } else if (!text.isEmpty()) {
        sink_.Information(text);
    }
    Button_Connexion->setText(MessageTable::Textes(181));
    SetSelectionEnabled(true);
    // Shows or hides the connect button for the present selection, provided the transfer is idle
    // again by now.
    UpdateReadiness();
}

void TForm_Connexion::Button_Test_ConnexionClick() {
    if (currentRow_ < 0)
        return;
    const IdentificationRows::Row& current = gridRows_.at(currentRow_);
    // The test gets a copy of the row as edited, so new codes can be tried before they are saved.
    ConnectionTest::Row row;
    row.NUM_CENT = current.NUM_CENT;
    row.COD_DISTANT = current.COD_DISTANT;
    row.COD_UTIL = current.COD_UTIL;
    row.REFERENCE = current.REFERENCE;
    row.VERSION_ = current.VERSION_;
    row.ENCRYPT = current.ENCRYPT;
    // The test always goes to the LAN network, whatever network is chosen.
    row.ADRESSE_LAN = current.ADRESSE_LAN;
    row.PORT_LAN = current.PORT_LAN;
    const QString refused = ConnectionTest::CheckRow(row);
    if (!refused.isEmpty()) {
        sink_.Error(refused);
        return;
    }
    Button_Test_Connexion->setEnabled(false);
    // If no test was started, the button is released here instead of at the end of the test.
    if (!test_.Start(row))
        Button_Test_Connexion->setEnabled(true);
}

void TForm_Connexion::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open while a transfer is under way or either object
    // still holds a link. Nothing is saved in that case, as the operator is still at work.
    if (transfer_.HasLink() || test_.HasLink() || !transfer_.IsIdle()) {
        event->ignore();
        return;
    }
    // Closing from the identification page saves its rows just as the return button does.
    if (PageControl->currentWidget() == TabSheet_Identification)
        ApplyIdentification();
    ReadControls();
    if (!settings_.Save(site_))
        sink_.Error(MessageTable::Infos(9));
    // QDialog::closeEvent calls reject() on a visible dialog. The flag tells reject() that the
    // checks and the saving are done, otherwise it would call close() again instead of hiding the
    // window.
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}

// Escape passes here twice: first with closing_ false, which goes to close() and so to closeEvent,
// then from QDialog::closeEvent with closing_ true, which hides the dialog. If closeEvent refuses,
// the second pass does not happen and the window stays.
void TForm_Connexion::reject() {
    // A dialog's reject hides it without a close event: Escape would leave a transfer or a
    // login test running and drop the identification page and the settings unsaved.
    if (closing_)
        QDialog::reject();
    else
        close();
}

} // namespace tess
