#include "workstation/link/TForm_Connexion.h"

#include "common/link/ControllerIdentityRows.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace tess {

TForm_Connexion* Form_Connexion = nullptr;

namespace {

const char* const kOperators = "Opérateurs";

} // namespace

TForm_Connexion::TForm_Connexion(MessageSink& sink, QSqlDatabase site, TransferDatabases databases,
                                 const QString& operatorCode, bool spanish, QWidget* owner)
    : QDialog(owner), sink_(sink), site_(site), spanish_(spanish), transfer_(std::move(databases)) {
    setWindowTitle(QStringLiteral("Connexion centrale(s)."));
    BuildControls();
    LoadIdentities(operatorCode);
    FillChoices();
    bool found = false;
    if (!settings_.Load(site_, found))
        sink_.Error(MessageTable::Infos(9));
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
                ProgressBar_Transfert_Fonctions->setMaximum(std::max(1, maximum));
                ProgressBar_Transfert_Fonctions->setValue(position);
                Label_Progression_Transfert_Fonct->setText(label);
            });
    connect(&transfer_, &ParameterTransfer::LinkOpened, this,
            [this] { Button_Connexion->setText(MessageTable::Textes(180)); });
    connect(&test_, &ConnectionTest::Finished, this, [this](const QString& text, bool) {
        Button_Test_Connexion->setEnabled(true);
        sink_.Information(text);
    });
    UpdateReadiness();
}

TForm_Connexion::~TForm_Connexion() {
    if (Form_Connexion == this)
        Form_Connexion = nullptr;
}

void TForm_Connexion::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* networks = new QGroupBox(QStringLiteral("Réseaux"), this);
    auto* networkLayout = new QHBoxLayout(networks);
    RadioButton_Usb = new QRadioButton(QStringLiteral("USB"), networks);
    RadioButton_Tcp = new QRadioButton(QStringLiteral("TCP/IP"), networks);
    networkLayout->addWidget(RadioButton_Usb);
    networkLayout->addWidget(RadioButton_Tcp);
    layout->addWidget(networks);

    auto* selection = new QGroupBox(this);
    auto* grid = new QGridLayout(selection);
    for (int n = 0; n < MaxControllers; ++n) {
        CheckBox_Selection_Centrale[n] = new QCheckBox(selection);
        grid->addWidget(CheckBox_Selection_Centrale[n], n % 5, n / 5);
        connect(CheckBox_Selection_Centrale[n], &QCheckBox::toggled, this, [this] {
            ReadControls();
            RefillMainController();
        });
    }
    ComboBox_Choix_Centrale_USB = new QComboBox(selection);
    grid->addWidget(ComboBox_Choix_Centrale_USB, 5, 0, 1, 2);
    layout->addWidget(selection);

    auto* direction = new QGroupBox(QStringLiteral("Transfert paramètres"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    RadioButton_PcToController = new QRadioButton(QStringLiteral("PC -> Centrale"), direction);
    RadioButton_ControllerToPc = new QRadioButton(QStringLiteral("Centrale -> PC"), direction);
    RadioButton_PcToController->setChecked(true);
    directionLayout->addWidget(RadioButton_PcToController);
    directionLayout->addWidget(RadioButton_ControllerToPc);
    layout->addWidget(direction);
    connect(RadioButton_ControllerToPc, &QRadioButton::toggled, this,
            &TForm_Connexion::OnDirectionChanged);

    auto* lists = new QHBoxLayout;
    SrcList = new QListWidget(this);
    DstList = new QListWidget(this);
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QVBoxLayout;
    auto* include = new QPushButton(QStringLiteral(">"), this);
    auto* includeAll = new QPushButton(QStringLiteral(">>"), this);
    auto* exclude = new QPushButton(QStringLiteral("<"), this);
    auto* excludeAll = new QPushButton(QStringLiteral("<<"), this);
    for (QPushButton* b : {include, includeAll, exclude, excludeAll})
        buttons->addWidget(b);
    connect(include, &QPushButton::clicked, this, &TForm_Connexion::IncludeBtnClick);
    connect(includeAll, &QPushButton::clicked, this, &TForm_Connexion::IncAllBtnClick);
    connect(exclude, &QPushButton::clicked, this, &TForm_Connexion::ExcludeBtnClick);
    connect(excludeAll, &QPushButton::clicked, this, &TForm_Connexion::ExAllBtnClick);
    lists->addWidget(SrcList);
    lists->addLayout(buttons);
    lists->addWidget(DstList);
    layout->addLayout(lists);
    for (int f = 1; f <= TransferRecordSteps::FunctionCount; ++f)
        SrcList->addItem(TransferRecordSteps::FunctionName(f));

    ComboBox_Centrale_Principale = new QComboBox(this);
    layout->addWidget(ComboBox_Centrale_Principale);
    Button_Connexion = new QPushButton(MessageTable::Textes(181), this);
    layout->addWidget(Button_Connexion);
    connect(Button_Connexion, &QPushButton::clicked, this, &TForm_Connexion::Button_ConnexionClick);
    Label_Progression_Transfert_Cent = new QLabel(this);
    ProgressBar_Transfert_Centrale = new QProgressBar(this);
    ProgressBar_Transfert_Centrale->setMinimum(1);
    Label_Progression_Transfert_Fonct = new QLabel(this);
    ProgressBar_Transfert_Fonctions = new QProgressBar(this);
    for (QWidget* w : {static_cast<QWidget*>(Label_Progression_Transfert_Cent),
                       static_cast<QWidget*>(ProgressBar_Transfert_Centrale),
                       static_cast<QWidget*>(Label_Progression_Transfert_Fonct),
                       static_cast<QWidget*>(ProgressBar_Transfert_Fonctions)})
        layout->addWidget(w);

    // The login test of one identification row; codes and key never shown in clear.
    auto* testBox = new QGroupBox(QStringLiteral("Identification de connexion"), this);
    auto* form = new QFormLayout(testBox);
    SpinBox_Num_Cent = new QSpinBox(testBox);
    SpinBox_Num_Cent->setRange(1, MaxControllers);
    Edit_Cod_Distant = new QLineEdit(testBox);
    Edit_Cod_Util = new QLineEdit(testBox);
    Edit_Reference = new QLineEdit(testBox);
    Edit_Version = new QLineEdit(testBox);
    Edit_Encrypt = new QLineEdit(testBox);
    Edit_Adresse_Lan = new QLineEdit(testBox);
    SpinBox_Port_Lan = new QSpinBox(testBox);
    SpinBox_Port_Lan->setRange(0, 99999);
    for (QLineEdit* secret : {Edit_Cod_Distant, Edit_Cod_Util, Edit_Encrypt})
        secret->setEchoMode(QLineEdit::Password);
    Edit_Cod_Distant->setMaxLength(6);
    Edit_Cod_Util->setMaxLength(6);
    Edit_Encrypt->setMaxLength(32);
    form->addRow(QStringLiteral("N°Cent."), SpinBox_Num_Cent);
    form->addRow(QStringLiteral("Distant"), Edit_Cod_Distant);
    form->addRow(QStringLiteral("Opérateur"), Edit_Cod_Util);
    form->addRow(QStringLiteral("Référence"), Edit_Reference);
    form->addRow(QStringLiteral("Version"), Edit_Version);
    form->addRow(QStringLiteral("Encryptage"), Edit_Encrypt);
    form->addRow(QStringLiteral("Adresse IP ou Domaine"), Edit_Adresse_Lan);
    form->addRow(QStringLiteral("Port"), SpinBox_Port_Lan);
    Button_Test_Connexion = new QPushButton(QStringLiteral("Test connexion IP"), testBox);
    form->addRow(Button_Test_Connexion);
    connect(Button_Test_Connexion, &QPushButton::clicked, this,
            &TForm_Connexion::Button_Test_ConnexionClick);
    layout->addWidget(testBox);

    auto* close = new QPushButton(QStringLiteral("Fermer"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close);
    connect(RadioButton_Tcp, &QRadioButton::toggled, this, [this] {
        ReadControls();
        ShowSettings();
    });
    connect(ComboBox_Choix_Centrale_USB, &QComboBox::currentIndexChanged, this,
            [this] { ReadControls(); });
}

void TForm_Connexion::LoadIdentities(const QString& operatorCode) {
    if (!ControllerIdentityRows::LoadFromCentrales(site_, operatorCode, id_cent_))
        sink_.Error(QStringLiteral("Erreur BD centrale"));
    // The login values of the identification rows, as the identification page leaves them.
    QSqlQuery query(site_);
    if (!query.exec(QStringLiteral("SELECT NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_,"
                                   " ADRESSE_IP, PORT, ENCRYPT FROM IDENTIFICATION"))) {
        sink_.Error(MessageTable::Infos(10));
        return;
    }
    while (query.next()) {
        const int n = query.value(0).toInt();
        if (n < 1 || n > MaxControllers || !id_cent_[n - 1].present)
            continue;
        TControllerIdentity& id = id_cent_[n - 1];
        id.COD_DISTANT = query.value(1).toString().trimmed();
        id.COD_UTIL = query.value(2).toString().trimmed();
        id.REFERENCE = query.value(3).toString().trimmed();
        id.VERSION_ = query.value(4).toString().trimmed();
        id.ADRESSE_IP = query.value(5).toString().trimmed();
        id.PORT = std::max(0, query.value(6).toInt());
        id.ENCRYPT = query.value(7).toString();
    }
}

void TForm_Connexion::FillChoices() {
    ComboBox_Choix_Centrale_USB->blockSignals(true);
    ComboBox_Choix_Centrale_USB->clear();
    for (int n = 1; n <= MaxControllers; ++n) {
        const TControllerIdentity& id = id_cent_[n - 1];
        CheckBox_Selection_Centrale[n - 1]->setText(
            ConnectionSettings::ChoiceText(n, id.REGL_LIBELLE));
        CheckBox_Selection_Centrale[n - 1]->setEnabled(id.present);
        if (id.present)
            ComboBox_Choix_Centrale_USB->addItem(ConnectionSettings::ChoiceText(n, id.REGL_LIBELLE),
                                                 n);
    }
    ComboBox_Choix_Centrale_USB->setCurrentIndex(-1);
    ComboBox_Choix_Centrale_USB->blockSignals(false);
}

void TForm_Connexion::ShowSettings() {
    const bool tcp = settings_.network == ConnectionSettings::Network::Tcp;
    RadioButton_Tcp->blockSignals(true);
    RadioButton_Tcp->setChecked(tcp);
    RadioButton_Usb->setChecked(!tcp);
    RadioButton_Tcp->blockSignals(false);
    for (int n = 0; n < MaxControllers; ++n) {
        CheckBox_Selection_Centrale[n]->blockSignals(true);
        CheckBox_Selection_Centrale[n]->setChecked(settings_.ticked[n]);
        CheckBox_Selection_Centrale[n]->setVisible(tcp);
        CheckBox_Selection_Centrale[n]->blockSignals(false);
    }
    ComboBox_Choix_Centrale_USB->setVisible(!tcp);
    ComboBox_Choix_Centrale_USB->blockSignals(true);
    ComboBox_Choix_Centrale_USB->setCurrentIndex(
        ComboBox_Choix_Centrale_USB->findData(settings_.usbController));
    ComboBox_Choix_Centrale_USB->blockSignals(false);
    if (!tcp)
        settings_.mode = ConnectionSettings::Mode::Parametrage;
    RefillMainController();
}

void TForm_Connexion::ReadControls() {
    settings_.network = RadioButton_Tcp->isChecked() ? ConnectionSettings::Network::Tcp
                                                     : ConnectionSettings::Network::Usb;
    for (int n = 0; n < MaxControllers; ++n)
        settings_.ticked[n] = CheckBox_Selection_Centrale[n]->isChecked();
    settings_.usbController = ComboBox_Choix_Centrale_USB->currentIndex() >= 0
                                  ? ComboBox_Choix_Centrale_USB->currentData().toInt()
                                  : 0;
    UpdateReadiness();
}

void TForm_Connexion::RefillMainController() {
    ComboBox_Centrale_Principale->clear();
    mainControllers_ = settings_.TickedControllers(id_cent_);
    for (int n : mainControllers_)
        ComboBox_Centrale_Principale->addItem(ConnectionSettings::MainControllerText(n, spanish_),
                                              n);
    if (!mainControllers_.isEmpty())
        ComboBox_Centrale_Principale->setCurrentIndex(0);
}

bool TForm_Connexion::IsSelectionValid() const {
    return settings_.IsSelectionValid(id_cent_);
}

void TForm_Connexion::UpdateReadiness() {
    if (!transfer_.IsIdle())
        return;
    Button_Connexion->setVisible(DstList->count() > 0 && IsSelectionValid());
    const bool mainChoice = settings_.network == ConnectionSettings::Network::Tcp &&
                            RadioButton_ControllerToPc->isChecked();
    ComboBox_Centrale_Principale->setVisible(mainChoice);
}

void TForm_Connexion::OnDirectionChanged() {
    const bool read = RadioButton_ControllerToPc->isChecked();
    if (read) {
        for (QListWidget* list : {SrcList, DstList}) {
            for (QListWidgetItem* item :
                 list->findItems(QString::fromUtf8(kOperators), Qt::MatchExactly))
                delete item;
        }
    } else if (SrcList->findItems(QString::fromUtf8(kOperators), Qt::MatchExactly).isEmpty() &&
               DstList->findItems(QString::fromUtf8(kOperators), Qt::MatchExactly).isEmpty()) {
        SrcList->addItem(QString::fromUtf8(kOperators));
    }
    UpdateReadiness();
}

void TForm_Connexion::IncludeBtnClick() {
    QStringList names;
    for (int i = 0; i < DstList->count(); ++i)
        names << DstList->item(i)->text();
    const QList<QListWidgetItem*> selected = SrcList->selectedItems();
    for (QListWidgetItem* item : selected) {
        names << item->text();
        delete item;
    }
    DstList->clear();
    DstList->addItems(ConnectionSettings::InFunctionOrder(names));
    UpdateReadiness();
}

void TForm_Connexion::IncAllBtnClick() {
    SrcList->selectAll();
    IncludeBtnClick();
}

void TForm_Connexion::ExcludeBtnClick() {
    const QList<QListWidgetItem*> selected = DstList->selectedItems();
    for (QListWidgetItem* item : selected) {
        SrcList->addItem(item->text());
        delete item;
    }
    UpdateReadiness();
}

void TForm_Connexion::ExAllBtnClick() {
    DstList->selectAll();
    ExcludeBtnClick();
}

void TForm_Connexion::SetSelectionEnabled(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(RadioButton_Usb), static_cast<QWidget*>(RadioButton_Tcp),
          static_cast<QWidget*>(RadioButton_PcToController),
          static_cast<QWidget*>(RadioButton_ControllerToPc), static_cast<QWidget*>(SrcList),
          static_cast<QWidget*>(DstList), static_cast<QWidget*>(ComboBox_Centrale_Principale),
          static_cast<QWidget*>(ComboBox_Choix_Centrale_USB)})
        w->setEnabled(enabled);
}

void TForm_Connexion::Button_ConnexionClick() {
    if (transfer_.State() == tsRunning) {
        Button_Connexion->hide();
        transfer_.AskStop();
        // The box lets the event loop run: polls go out and answers are ignored meanwhile.
        const bool stop =
            sink_.Question(MessageTable::Textes(185), MessageButtons::YesNo) == MessageAnswer::Yes;
        transfer_.AnswerStop(stop);
        if (!stop && transfer_.State() == tsRunning)
            Button_Connexion->show();
        return;
    }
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
    request.controllers =
        tcp ? settings_.TickedControllers(id_cent_) : QList<int>{settings_.usbController};
    for (int i = 0; i < DstList->count(); ++i)
        request.functions << TransferRecordSteps::FunctionNumber(DstList->item(i)->text());
    request.mainController = ComboBox_Centrale_Principale->currentData().toInt();
    SrcList->clearSelection();
    DstList->clearSelection();
    SetSelectionEnabled(false);
    if (!transfer_.Start(id_cent_, request)) {
        SetSelectionEnabled(true);
        Button_Connexion->show();
        return;
    }
    Button_Connexion->show();
}

void TForm_Connexion::OnFinished(const QString& text, bool) {
    if (!text.isEmpty())
        sink_.Information(text);
    Button_Connexion->setText(MessageTable::Textes(181));
    SetSelectionEnabled(true);
    UpdateReadiness();
}

void TForm_Connexion::Button_Test_ConnexionClick() {
    ConnectionTest::Row row;
    row.NUM_CENT = SpinBox_Num_Cent->value();
    row.COD_DISTANT = Edit_Cod_Distant->text();
    row.COD_UTIL = Edit_Cod_Util->text();
    row.REFERENCE = Edit_Reference->text();
    row.VERSION_ = Edit_Version->text();
    row.ENCRYPT = Edit_Encrypt->text();
    row.ADRESSE_LAN = Edit_Adresse_Lan->text();
    row.PORT_LAN = SpinBox_Port_Lan->value();
    const QString refused = ConnectionTest::CheckRow(row);
    if (!refused.isEmpty()) {
        sink_.Error(refused);
        return;
    }
    Button_Test_Connexion->setEnabled(false);
    if (!test_.Start(row))
        Button_Test_Connexion->setEnabled(true);
}

void TForm_Connexion::closeEvent(QCloseEvent* event) {
    if (transfer_.HasLink() || test_.HasLink() || !transfer_.IsIdle()) {
        event->ignore();
        return;
    }
    ReadControls();
    if (!settings_.Save(site_))
        sink_.Error(MessageTable::Infos(9));
    QDialog::closeEvent(event);
}

} // namespace tess
