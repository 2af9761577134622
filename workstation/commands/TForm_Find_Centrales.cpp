/*
 * Finds controllers by a UDP broadcast, shows their answers in a grid, sends network settings to
 * one of them and hands the rows over for saving. A search resets the window, starts
 * Timer_Rep_Cent and sends the request; the listener fills answers_ while the timer ticks, and the
 * last tick copies them into the grid. A double click loads a row into the configuration group,
 * whose button sends a frame and, after the pause of Timer_Conf_Cent, searches again.
 * chosenAnswer_ is an index into answers_, so the two are reset together. FormClose reads the grid
 * back, not answers_, so the check boxes decide with the texts what the save receives.
 */
#include "workstation/commands/TForm_Find_Centrales.h"

#include "common/IpAddressControl.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/commands/FindCentralesTexts.h"
#include "workstation/commands/PcAddress.h"
#include "workstation/commands/TDiscoveryRequest.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Session.h"
#include "workstation/link/NetworkValidation.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace tess {

namespace {

// One grid row for each slot of the answer table. The same count limits the numbers offered in
// cbAdresse, which run from 1 to kRows.
constexpr int kRows = DiscoveryAnswerTable::Slots;
constexpr int kPortError = 57; // lstInfos "Erreur, port IP"

// Places a label at fixed coordinates, for a parent without a layout; the parent owns it.
QLabel* LabelAt(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

} // namespace

// Builds the controls but opens no socket: that waits for the first show.
TForm_Find_Centrales::TForm_Find_Centrales(QWidget* owner, const DiscoveryContext& context)
    : QDialog(owner), context_(context) {
    setObjectName(QStringLiteral("Form_Find_Centrales"));
    setWindowTitle(QStringLiteral("Recherche automatique des centrales JXR."));
    setProperty("HelpContext", HelpContext);
    BuildControls();
    // A function given in the context takes precedence over the registry settings. The code is
    // read once here and kept for the save.
    siteCode_ =
        context_.siteCode ? context_.siteCode() : SiteSchemaSettings::FromRegistry().siteCode;
    answers_.Clear();
}

TForm_Find_Centrales::~TForm_Find_Centrales() = default;

// The factory's function captures the context by value, so the caller's own object may go away
// after this call. What its pointers refer to must still live as long as windows are opened and
// used.
void TForm_Find_Centrales::Register(HomeWindowFactory& factory, const DiscoveryContext& context) {
    factory.Register(QStringLiteral("connection_search"),
                     [context](QWidget* owner, Session* session, int) {
                         // Each window gets its own copy, because the operator function added
                         // below is bound to the session of that window, while the captured
                         // context is shared by later openings and is const here.
                         DiscoveryContext own = context;
                         if (!own.operatorCode)
                             own.operatorCode = [session] {
                                 // The operator is looked up when the function is called, which
                                 // FormClose does at saving time, so the session must still exist
                                 // then. Without a session the code is empty.
                                 return session ? session->OperatorRecord().Code : QString();
                             };
                         return new TForm_Find_Centrales(owner, own);
                     });
}

// Makes the controls first, then the timers, and connects the signals last, once every widget the
// handlers touch exists. The later methods use these pointers without testing them.
void TForm_Find_Centrales::BuildControls() {
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    Button_Rechercher = new QPushButton(QString::fromUtf8("Détection des centrales JXR"), this);
    Button_Rechercher->setObjectName(QStringLiteral("Button_Rechercher"));
    Label_Patienter = new QLabel(this);
    Label_Patienter->setObjectName(QStringLiteral("Label_Patienter"));
    AdvSmoothProgressBar = new QProgressBar(this);
    AdvSmoothProgressBar->setObjectName(QStringLiteral("AdvSmoothProgressBar"));
    // The bar counts ticks: Timer_Rep_CentTimer adds 1 for each tick that lets the search go on.
    AdvSmoothProgressBar->setRange(0, DiscoveryAnswerTable::Ticks);
    top->addWidget(Button_Rechercher);
    top->addWidget(Label_Patienter, 1);
    top->addWidget(AdvSmoothProgressBar);
    layout->addLayout(top);

    // All the rows exist from the start but hold no items; ListAnswers creates them. That is why
    // Cell and IsRowChecked accept a null item.
    sgGrille = new QTableWidget(kRows, ColumnCount, this);
    sgGrille->setObjectName(QStringLiteral("sgGrille"));
    // The titles follow the order of the Column enumeration, so a column added or moved there has
    // to be changed here and in ListAnswers as well.
    sgGrille->setHorizontalHeaderLabels(
        {QStringLiteral("Adresse MAC"), QString::fromUtf8("Modèle"), QStringLiteral("Version"),
         QString::fromUtf8("N° JXR"), QStringLiteral("DHCP"), QStringLiteral("Port"),
         QStringLiteral("Adresse IP"), QStringLiteral("Masque IP"), QStringLiteral("Passerelle IP"),
         QStringLiteral("Adresse DNS"), QStringLiteral("Valide")});
    sgGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgGrille->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops typing in the cells; the check box of the last column can still be toggled.
    sgGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgGrille->verticalHeader()->setVisible(false);
    layout->addWidget(sgGrille, 1);

    GroupBox_Configuration =
        new QGroupBox(QStringLiteral(" Configuration de la centrale sélectionnée "), this);
    GroupBox_Configuration->setObjectName(QStringLiteral("GroupBox_Configuration"));
    auto* configuration = new QHBoxLayout(GroupBox_Configuration);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Adresse MAC de la centrale :"), this));
    Label_Adresse_Mac = new QLabel(this);
    Label_Adresse_Mac->setObjectName(QStringLiteral("Label_Adresse_Mac"));
    left->addWidget(Label_Adresse_Mac);
    left->addWidget(new QLabel(QString::fromUtf8("Numéro de la centrale :"), this));
    cbAdresse = new QComboBox(this);
    cbAdresse->setObjectName(QStringLiteral("cbAdresse"));
    // Entry 0 stands for number 1, so the code subtracts 1 to select a number and adds 1 to read
    // it back.
    for (int number = 1; number <= kRows; ++number)
        cbAdresse->addItem(TextTranslation::Localised(QStringLiteral("Adresse %1")).arg(number));
    left->addWidget(cbAdresse);
    left->addWidget(new QLabel(QStringLiteral("Port de connexion :"), this));
    edPortLAN = new QLineEdit(this);
    edPortLAN->setObjectName(QStringLiteral("edPortLAN"));
    edPortLAN->setMaxLength(5);
    // The validator only limits the text to five digits at most: an empty field or 99999 can still
    // be entered. The value itself is checked in Button_ConfigurationClick.
    edPortLAN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edPortLAN));
    left->addWidget(edPortLAN);
    left->addStretch();
    configuration->addLayout(left);

    auto* right = new QVBoxLayout;
    RadioButton_Dhcp_oui = new QRadioButton(
        QStringLiteral("&Obtenir une adresse IP du serveur DHCP automatiquement"), this);
    RadioButton_Dhcp_oui->setObjectName(QStringLiteral("RadioButton_Dhcp_oui"));
    RadioButton_Dhcp_non =
        new QRadioButton(QStringLiteral("U&tiliser l'adresse IP suivante"), this);
    RadioButton_Dhcp_non->setObjectName(QStringLiteral("RadioButton_Dhcp_non"));
    right->addWidget(RadioButton_Dhcp_oui);
    right->addWidget(RadioButton_Dhcp_non);
    gpIPCentrale = new QGroupBox(this);
    gpIPCentrale->setObjectName(QStringLiteral("gpIPCentrale"));
    gpIPCentrale->setMinimumSize(370, 146);
    const char* labels[] = {"Adresse &IP :", "Masque de &sous-réseau :", "Passerelle par d&éfaut :",
                            "Serveur DNS pré&féré :"};
    // Pointers to the four members let one loop create the fields. The labels, fields and names
    // must stay in the same order.
    QLineEdit** fields[] = {&IpAddress, &IpMask, &IpGateway, &IpDns};
    const char* names[] = {"IpAddress", "IpMask", "IpGateway", "IpDns"};
    for (int i = 0; i < 4; ++i) {
        // The group has no layout, so the rows are placed by hand, 30 pixels apart: y is 26, 56,
        // 86 and 116, with each label 2 pixels lower than its field.
        const int y = 26 + 30 * i;
        LabelAt(gpIPCentrale, QString::fromUtf8(labels[i]), 20, y + 2);
        *fields[i] = CreateIpAddressControl(gpIPCentrale, 232, y);
        (*fields[i])->setObjectName(QString::fromLatin1(names[i]));
    }
    right->addWidget(gpIPCentrale);
    CheckBox_IpLocal = new QCheckBox(this);
    CheckBox_IpLocal->setObjectName(QStringLiteral("CheckBox_IpLocal"));
    CheckBox_IpLocal->setChecked(true);
    Label_Ip_Pc = new QLabel(QStringLiteral("Centralisation adresse du PC : "), this);
    Label_Ip_Pc->setObjectName(QStringLiteral("Label_Ip_Pc"));
    auto* pc = new QHBoxLayout;
    pc->addWidget(CheckBox_IpLocal);
    pc->addWidget(Label_Ip_Pc, 1);
    right->addLayout(pc);
    Button_Configuration = new QPushButton(QStringLiteral("Configurer la centrale JXR"), this);
    Button_Configuration->setObjectName(QStringLiteral("Button_Configuration"));
    right->addWidget(Button_Configuration);
    configuration->addLayout(right);
    layout->addWidget(GroupBox_Configuration);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    Button_Enregistrer = new QPushButton(QStringLiteral("Enregistrer les modifications"), this);
    Button_Enregistrer->setObjectName(QStringLiteral("Button_Enregistrer"));
    Button_Fermer = new QPushButton(QStringLiteral("Fermer"), this);
    Button_Fermer->setObjectName(QStringLiteral("Button_Fermer"));
    bottom->addWidget(Button_Enregistrer);
    bottom->addWidget(Button_Fermer);
    layout->addLayout(bottom);

    // A hidden copy of the window's texts. Text() reads FindCentralesTexts directly, so changing
    // this list does not change a message.
    ListBoxFindCentrales = new QListWidget(this);
    ListBoxFindCentrales->setObjectName(QStringLiteral("ListBoxFindCentrales"));
    for (int i = 0; i < FindCentralesTextCount; ++i)
        ListBoxFindCentrales->addItem(FindCentralesTexts(i));
    ListBoxFindCentrales->hide();

    // Both timers repeat by default. Their handlers stop them first and start them again only when
    // another tick is wanted.
    Timer_Rep_Cent = new QTimer(this);
    Timer_Rep_Cent->setObjectName(QStringLiteral("Timer_Rep_Cent"));
    Timer_Rep_Cent->setInterval(context_.network.tickMs);
    Timer_Conf_Cent = new QTimer(this);
    Timer_Conf_Cent->setObjectName(QStringLiteral("Timer_Conf_Cent"));
    Timer_Conf_Cent->setInterval(context_.network.configurationPauseMs);

    // The configuration group waits for a double click, the save button for listed answers, and
    // the label and bar for a search.
    GroupBox_Configuration->hide();
    Button_Enregistrer->hide();
    Label_Patienter->hide();
    AdvSmoothProgressBar->hide();
    ClearGrid();

    // Enter in the port or an address field must not press a button that closes the window.
    for (QPushButton* button :
         {Button_Rechercher, Button_Configuration, Button_Enregistrer, Button_Fermer})
        button->setAutoDefault(false);
    connect(Button_Rechercher, &QPushButton::clicked, this, [this] { Button_RechercherClick(); });
    connect(Button_Configuration, &QPushButton::clicked, this,
            [this] { Button_ConfigurationClick(); });
    // Saving, closing and the title bar all end in FormClose; only the result passed differs.
    connect(Button_Enregistrer, &QPushButton::clicked, this, [this] { FormClose(CloseSave); });
    connect(Button_Fermer, &QPushButton::clicked, this, [this] { FormClose(CloseAbort); });
    connect(sgGrille, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { sgGrilleDblClickCell(row); });
    connect(Timer_Rep_Cent, &QTimer::timeout, this, [this] { Timer_Rep_CentTimer(); });
    connect(Timer_Conf_Cent, &QTimer::timeout, this, [this] { Timer_Conf_CentTimer(); });
}

// Keeps the address for GetPcAddressBytes and for the save, besides showing it. A function in the
// context replaces the reading of the machine's address.
void TForm_Find_Centrales::ReadPcAddress() {
    pcAddress_ = context_.pcAddress ? context_.pcAddress() : PcAddress::Read();
    Label_Ip_Pc->setText(Text(txtPcAddress) + QLatin1Char(' ') + pcAddress_);
}

// Called once, from the first show, and before the first request, so that the listener is already
// bound when the answers come in. The window owns both sockets.
void TForm_Find_Centrales::OpenSockets() {
    const DiscoverySettings& network = context_.network;
    // Sharing lets another socket use the same port, such as that of a second window of this kind.
    const auto sharing = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    IdUDPClient1 = new QUdpSocket(this);
    IdUDPClient1->setObjectName(QStringLiteral("IdUDPClient1"));
    // Qt allows broadcasts on its UDP sockets; the sender only sends (the controllers answer
    // to the listener's port), so it is never read.
    IdUDPClient1->bind(network.bindAddress, network.senderPort, sharing);
    UDPServer = new QUdpSocket(this);
    UDPServer->setObjectName(QStringLiteral("UDPServer"));
    UDPServer->bind(network.bindAddress, network.listenPort, sharing);
    connect(UDPServer, &QUdpSocket::readyRead, this, [this] { UDPServerUDPRead(); });
}

// Asks the socket and not the settings: with a configured port of 0 the system chooses the port at
// binding.
quint16 TForm_Find_Centrales::ListenPort() const {
    return UDPServer ? UDPServer->localPort() : 0;
}

quint16 TForm_Find_Centrales::SenderPort() const {
    return IdUDPClient1 ? IdUDPClient1->localPort() : 0;
}

QString TForm_Find_Centrales::Text(int index) const {
    return FindCentralesTexts(index);
}

// ------------------------------------------------------------------ search

void TForm_Find_Centrales::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Going on would start a new search and wipe the grid and any settings being typed.
    if (event->spontaneous())
        return;
    // The network is reached once the window is shown, never by a window only made (the site
    // wizard makes it pages before it shows it); from then on both sockets stay open.
    if (!IdUDPClient1) {
        // IdUDPClient1 doubles as the mark that this has been done, so a later show keeps the
        // sockets and the address read the first time.
        ReadPcAddress();
        OpenSockets();
    }
    Button_RechercherClick();
}

// Sends one datagram and does not repeat it. Before the first show there is no sender and nothing
// happens.
void TForm_Find_Centrales::SendRequest() {
    if (IdUDPClient1)
        IdUDPClient1->writeDatagram(TDiscoveryRequest::Bytes(), context_.network.destination,
                                    context_.network.destinationPort);
}

// The window is reset before the request leaves, so the new answers go into an empty table.
void TForm_Find_Centrales::Button_RechercherClick() {
    Label_Patienter->setText(Text(txtSearching));
    ResetWindow();
    Timer_Rep_Cent->start();
    SendRequest();
}

void TForm_Find_Centrales::ClearAnswers() {
    answers_.Clear();
}

void TForm_Find_Centrales::ClearGrid() {
    sgGrille->clearContents();
    sgGrille->setToolTip(QString());
}

// Puts the window in its searching state, for a new search as well as after a configuration. It
// disables the search button, which only the end of Timer_Rep_CentTimer enables again, so a caller
// must start one of the two timers afterwards. It shows Label_Patienter without setting its text,
// which is the caller's part.
void TForm_Find_Centrales::ResetWindow() {
    Label_Adresse_Mac->clear();
    // The index would point into a table that is emptied a few lines below.
    chosenAnswer_ = -1;
    cbAdresse->setCurrentIndex(0);
    edPortLAN->clear();
    RadioButton_Dhcp_non->setChecked(true);
    for (QLineEdit* field : {IpAddress, IpMask, IpGateway, IpDns})
        ClearIP(field);
    ClearAnswers();
    AdvSmoothProgressBar->setValue(0);
    Button_Rechercher->setEnabled(false);
    Button_Configuration->setEnabled(false);
    ClearGrid();
    GroupBox_Configuration->hide();
    Button_Enregistrer->hide();
    Label_Patienter->show();
    AdvSmoothProgressBar->show();
}

void TForm_Find_Centrales::UDPServerUDPRead() {
    // Every datagram is read, so the socket never holds one back; only answers are kept, the
    // window's own request and configuration datagrams among those ignored.
    while (UDPServer->hasPendingDatagrams())
        answers_.Add(UDPServer->receiveDatagram().data());
}

// Tick() tells whether the search goes on. While it does, the bar advances and the timer is
// started again; otherwise the waiting controls are hidden and the answers listed. With no answer
// the grid stays empty and the save button hidden.
void TForm_Find_Centrales::Timer_Rep_CentTimer() {
    Timer_Rep_Cent->stop();
    if (answers_.Tick()) {
        AdvSmoothProgressBar->setValue(AdvSmoothProgressBar->value() + 1);
        Timer_Rep_Cent->start();
        return;
    }
    Label_Patienter->hide();
    AdvSmoothProgressBar->hide();
    if (answers_.Count() > 0)
        ListAnswers();
    Button_Rechercher->setEnabled(true);
}

// Each entry of ListRows is the index of the answer shown in that grid row: with entries 2 and 0,
// row 0 shows answer 2 and row 1 answer 0. A double click needs the way back and takes it from
// AnswerOfRow.
void TForm_Find_Centrales::ListAnswers() {
    const QList<int>& rows = answers_.ListRows();
    for (int row = 0; row < rows.size() && row < kRows; ++row) {
        const TDiscoveryAnswer& answer = answers_.Answer(rows[row]);
        // colValid comes right after the ten text columns, so it serves as their count. The cells
        // must follow the order of the enumeration.
        const QString cells[colValid] = {
            answer.MacCell(),
            answer.ModelCell(),
            answer.VersionCell(),
            answer.NumberCell(),
            answer.DhcpCell(Text(txtYes), Text(txtNo)),
            answer.PortCell(),
            answer.AddressCell(TDiscoveryAnswer::IpAddress),
            answer.AddressCell(TDiscoveryAnswer::SubnetMask),
            answer.AddressCell(TDiscoveryAnswer::Gateway),
            answer.AddressCell(TDiscoveryAnswer::Dns),
        };
        for (int column = 0; column < colValid; ++column)
            sgGrille->setItem(row, column, new QTableWidgetItem(cells[column]));
        auto* valid = new QTableWidgetItem;
        // The user can tick or untick this cell but not edit it. Each controller found starts
        // ticked, and its state goes to the save with the row.
        valid->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        valid->setCheckState(Qt::Checked);
        sgGrille->setItem(row, colValid, valid);
    }
    if (!rows.isEmpty()) {
        sgGrille->setToolTip(
            context_.Spanish() ? QStringLiteral("Haga doble clic para editar un central")
                               : QStringLiteral("Faire un double clic pour modifier une centrale"));
        Button_Enregistrer->show();
    }
}

// ------------------------------------------------------------------ grid

QString TForm_Find_Centrales::Cell(int row, int column) const {
    // A row that was never filled reads as empty texts, which is how sgGrilleDblClickCell
    // recognises it by its MAC cell.
    const QTableWidgetItem* item = sgGrille->item(row, column);
    return item ? item->text() : QString();
}

bool TForm_Find_Centrales::IsRowChecked(int row) const {
    const QTableWidgetItem* item = sgGrille->item(row, colValid);
    return item && item->checkState() == Qt::Checked;
}

void TForm_Find_Centrales::SetRowChecked(int row, bool checked) {
    if (QTableWidgetItem* item = sgGrille->item(row, colValid))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Returns kRows entries whatever was found, so an index in the list is also a grid row. Unfilled
// rows come as empty texts, unchecked.
QList<DiscoveryRow> TForm_Find_Centrales::Rows() const {
    QList<DiscoveryRow> rows;
    for (int row = 0; row < kRows; ++row)
        rows.append({Cell(row, colModel), Cell(row, colVersion), Cell(row, colNumber),
                     Cell(row, colDhcp), Cell(row, colPort), Cell(row, colIp), Cell(row, colMask),
                     Cell(row, colGateway), Cell(row, colDns), IsRowChecked(row)});
    return rows;
}

// ------------------------------------------------------------------ configuration

bool TForm_Find_Centrales::IsFactoryConfiguration(int answer) const {
    // The range is tested first, so -1 or an index beyond the stored answers gives false and never
    // reaches Answer().
    return answer >= 0 && answer < answers_.Count() &&
           answers_.Answer(answer).IsFactoryConfiguration();
}

void TForm_Find_Centrales::InitIP(QLineEdit* field, const QString& text) {
    if (IsIpv4Address(text) && text != QLatin1String("0.0.0.0"))
        field->setText(text);
    else
        ClearIP(field);
}

void TForm_Find_Centrales::ClearIP(QLineEdit* field) {
    field->clear();
}

TDiscoveryConfigFrame::Address TForm_Find_Centrales::GetIP(const QLineEdit* field) const {
    // As the address control gives it: four fields, a blank one read as 0.
    TDiscoveryConfigFrame::Address address{};
    const QStringList parts = field->text().split(QLatin1Char('.'));
    // Missing, blank or non-numeric parts give 0 and larger numbers are cut to 255: "10..300.5"
    // becomes 10, 0, 255, 5.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        address[i] = quint8(qBound(0, parts[i].toInt(), 255));
    return address;
}

// Gives four zeros when the box is unticked or the PC has no usable address. Past that test the
// text is a valid IPv4 address, so its parts need no limits, unlike in GetIP.
TDiscoveryConfigFrame::Address TForm_Find_Centrales::GetPcAddressBytes() const {
    if (!CheckBox_IpLocal->isChecked() || !IsIpv4Address(pcAddress_) ||
        pcAddress_ == QLatin1String("0.0.0.0"))
        return {};
    TDiscoveryConfigFrame::Address address{};
    const QStringList parts = pcAddress_.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        address[i] = quint8(parts[i].toInt());
    return address;
}

void TForm_Find_Centrales::sgGrilleDblClickCell(int row) {
    if (Cell(row, colMac).isEmpty())
        return;
    const int answer = answers_.AnswerOfRow(row);
    // Only a controller still in its factory configuration can be set from here; for another one
    // the message is shown and the window stays as it was.
    if (!IsFactoryConfiguration(answer)) {
        context_.messages->Information(Text(txtNotFactoryConfiguration));
        return;
    }
    Label_Adresse_Mac->setText(Cell(row, colMac));
    chosenAnswer_ = answer;
    // Number 3 selects entry 2. An empty cell reads as 0 and gives -1, which leaves the box
    // without a selection.
    cbAdresse->setCurrentIndex(Cell(row, colNumber).toInt() - 1);
    edPortLAN->setText(Cell(row, colPort));
    // The cell holds the window's own "yes" text when the controller uses DHCP.
    if (Cell(row, colDhcp) == Text(txtYes))
        RadioButton_Dhcp_oui->setChecked(true);
    else
        RadioButton_Dhcp_non->setChecked(true);
    InitIP(IpAddress, Cell(row, colIp));
    InitIP(IpMask, Cell(row, colMask));
    InitIP(IpGateway, Cell(row, colGateway));
    InitIP(IpDns, Cell(row, colDns));
    Button_Configuration->setEnabled(true);
    GroupBox_Configuration->show();
    // Saving is put aside during a configuration; ListAnswers shows the button again after the
    // search that follows.
    Button_Enregistrer->hide();
}

// Builds the frame from the fields and the chosen answer, sends it, then clears the window and
// waits before searching again. The frame must be complete before ResetWindow, which empties both
// the fields and answers_.
void TForm_Find_Centrales::Button_ConfigurationClick() {
    if (chosenAnswer_ < 0)
        return;
    // A port the controller could not take is refused here: nothing is sent.
    int port = 0;
    if (!NetworkValidation::IsPortText(edPortLAN->text(), port)) {
        context_.messages->Error(MessageTable::Infos(kPortError));
        return;
    }
    TDiscoveryConfigFrame frame;
    frame.number = quint8(cbAdresse->currentIndex() + 1);
    // The frame goes to the same destination as a search request, so the MAC address it carries is
    // what names the controller concerned.
    frame.mac = answers_.Answer(chosenAnswer_).Mac();
    frame.dhcp = RadioButton_Dhcp_oui->isChecked();
    frame.port = quint16(port);
    frame.ip = GetIP(IpAddress);
    frame.mask = GetIP(IpMask);
    frame.gateway = GetIP(IpGateway);
    frame.dns = GetIP(IpDns);
    frame.pcAddress = GetPcAddressBytes();
    if (IdUDPClient1)
        IdUDPClient1->writeDatagram(frame.Bytes(), context_.network.destination,
                                    context_.network.destinationPort);
    Label_Patienter->setText(Text(txtConfiguring));
    ResetWindow();
    Timer_Conf_Cent->start();
}

void TForm_Find_Centrales::Timer_Conf_CentTimer() {
    // The controller is searched anew, with the settings it has taken.
    Timer_Conf_Cent->stop();
    // ResetWindow has already run in Button_ConfigurationClick, so only the text changes before
    // the search starts.
    Label_Patienter->setText(Text(txtSearching));
    Timer_Rep_Cent->start();
    SendRequest();
}

// ------------------------------------------------------------------ closing

void TForm_Find_Centrales::reject() {
    // QDialog::reject is not called: FormClose ends the dialog itself through done(), or returns
    // without it to keep the window open.
    FormClose(CloseTitleBar);
}

// An abort closes at once, without reading the grid or saving. The two other results go through
// the check for duplicate numbers and then the save.
void TForm_Find_Centrales::FormClose(CloseResult result) {
    if (result == CloseAbort) {
        done(result);
        return;
    }
    // Stopped before the rows are read, so that no tick carries a search on while the window is
    // closing.
    Timer_Rep_Cent->stop();
    Timer_Conf_Cent->stop();
    const QList<DiscoveryRow> rows = Rows();
    if (!DiscoverySave::CheckUniqueNumbers(rows)) {
        // Ok goes back to the grid to uncheck a duplicate; Cancel leaves without saving.
        if (context_.messages->Question(Text(txtDuplicateNumber), MessageButtons::OkCancel) !=
            MessageAnswer::Cancel)
            return;
        done(result);
        return;
    }
    DiscoverySave::Options options;
    // The save button and the title bar both reach this point; the flag lets the save tell them
    // apart.
    options.titleBarClose = result == CloseTitleBar;
    options.ipLocal = CheckBox_IpLocal->isChecked();
    options.pcAddress = pcAddress_;
    options.siteCode = siteCode_;
    options.operatorCode = context_.operatorCode ? context_.operatorCode() : QString();
    // The site and the message sink are dereferenced here, so the context must have both set by
    // the time of a save.
    DiscoverySave(*context_.site, *context_.messages).SaveFoundControllers(rows, options);
    done(result);
}

} // namespace tess
