/*
 * Builds the enroller's controls and ties them to the EnrollerLogic created here. The operator's
 * actions go to the logic, whose ViewChanged signal comes back to ApplyView, which rewrites the
 * controls from View(). The command frame's end message arrives at the dialog, so an event filter
 * installed there passes it on to CommandAnswered. Closing goes through CloseEnroller, which may
 * run a nested event loop while a site reader is being stopped.
 */
#include "workstation/users/EnrollerPanel.h"

#include "common/WindowTextTranslator.h"
#include "common/platform/WindowMessages.h"
#include "workstation/commands/TFrameExploitation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tess {

namespace {

constexpr int kProgressSize = 64;

// The formats of "Enrôleur interne", in the order of their index for `MaskBadgeNumber`.
const char* const kInternalFormats[] = {"Data/Clock 13", "Wiegand 26", "Wiegand 30",
                                        "Wiegand 32",    "Wiegand 34", "Wiegand 37",
                                        "Wiegand 40/44", "Wiegand 50"};

} // namespace

EnrollerPanel::EnrollerPanel(const EnrollerVariant& variant, EnrollerLogic::Services services,
                             std::function<QSqlDatabase()> frameDatabase, QWidget* dialog)
    : QWidget(dialog), variant_(variant), dialog_(dialog) {
    setObjectName(QStringLiteral("EnrollerPanel"));
    // Read before services is moved from; the pointer must not be null, as it is dereferenced for
    // the command frame below.
    MessageSink* messages = services.messages;
    logic_ = new EnrollerLogic(variant, std::move(services), this);

    CategoryPanelEnroleur = new QGroupBox(QString::fromUtf8("Sélection d'un enrôleur"), this);
    CategoryPanelEnroleur->setObjectName(QStringLiteral("CategoryPanelEnroleur"));
    RadioButton_Enrol_Bureau = new QRadioButton(QStringLiteral("Lecteur de bureau"));
    RadioButton_Enrol_Bureau->setObjectName(QStringLiteral("RadioButton_Enrol_Bureau"));
    RadioButton_Enrol_Bureau->setChecked(true);
    CheckBoxEnroleurInterne = new QCheckBox(QString::fromUtf8("Enrôleur interne"));
    CheckBoxEnroleurInterne->setObjectName(QStringLiteral("CheckBoxEnroleurInterne"));
    ComboBoxEnroleurInterne = new QComboBox;
    ComboBoxEnroleurInterne->setObjectName(QStringLiteral("ComboBoxEnroleurInterne"));
    for (const char* format : kInternalFormats)
        ComboBoxEnroleurInterne->addItem(QString::fromUtf8(format));
    ComboBoxEnroleurInterne->setCurrentIndex(0);
    RadioButton_Enrol_Lect = new QRadioButton(QStringLiteral("Lecteur sur le site"));
    RadioButton_Enrol_Lect->setObjectName(QStringLiteral("RadioButton_Enrol_Lect"));
    Label_Choix_Lect = new QLabel(QStringLiteral("Choisir un lecteur du site"));
    Label_Choix_Lect->setObjectName(QStringLiteral("Label_Choix_Lect"));

    // A drop-down grid of the readers, "Numéro" and "Libellé", showing the label; no typing.
    AdvDBLookupComboBox_Lect_Site = new QComboBox;
    AdvDBLookupComboBox_Lect_Site->setObjectName(QStringLiteral("AdvDBLookupComboBox_Lect_Site"));
    AdvDBLookupComboBox_Lect_Site->setEditable(false);
    // Column 0 holds the number and column 1 the label: setModelColumn(1) puts the label in the
    // closed box, while the drop-down grid shows both.
    readerModel_ = new QStandardItemModel(0, 2, this);
    readerModel_->setHorizontalHeaderLabels(
        {QString::fromUtf8("Numéro"), QString::fromUtf8("Libellé")});
    auto* grid = new QTableView;
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AdvDBLookupComboBox_Lect_Site->setModel(readerModel_);
    AdvDBLookupComboBox_Lect_Site->setView(grid);
    AdvDBLookupComboBox_Lect_Site->setModelColumn(1);

    CheckBox_Mem_tsEnroleur = new QCheckBox(QString::fromUtf8("Mémoriser commande de l'enrôleur"));
    CheckBox_Mem_tsEnroleur->setObjectName(QStringLiteral("CheckBox_Mem_tsEnroleur"));

    auto* selection = new QVBoxLayout(CategoryPanelEnroleur);
    selection->addWidget(RadioButton_Enrol_Bureau);
    selection->addWidget(CheckBoxEnroleurInterne);
    selection->addWidget(ComboBoxEnroleurInterne);
    selection->addWidget(RadioButton_Enrol_Lect);
    selection->addWidget(Label_Choix_Lect);
    selection->addWidget(AdvDBLookupComboBox_Lect_Site);
    selection->addWidget(CheckBox_Mem_tsEnroleur);

    Button_Cmde_Enroleur = new QCommandLinkButton(this);
    Button_Cmde_Enroleur->setObjectName(QStringLiteral("Button_Cmde_Enroleur"));
    Label_tsEnroleur = new QLabel(this);
    Label_tsEnroleur->setObjectName(QStringLiteral("Label_tsEnroleur"));
    // Any busy animation will do for the circular indicator.
    AdvCircularProgress = new QProgressBar(this);
    AdvCircularProgress->setObjectName(QStringLiteral("AdvCircularProgress"));
    AdvCircularProgress->setFixedSize(kProgressSize, kProgressSize);
    // Equal bounds make Qt draw a busy bar instead of a percentage.
    AdvCircularProgress->setRange(0, 0);
    AdvCircularProgress->setTextVisible(false);

    FrameExploitation = new TFrameExploitation(*messages, std::move(frameDatabase), dialog);
    // The logic keeps a plain pointer to the engine, so the frame must outlive any command the
    // logic sends.
    logic_->SetCommandEngine(&FrameExploitation->Engine());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(CategoryPanelEnroleur);
    column->addWidget(Button_Cmde_Enroleur);
    column->addWidget(Label_tsEnroleur);
    column->addWidget(AdvCircularProgress, 0, Qt::AlignHCenter);
    column->addWidget(FrameExploitation);

    // clicked comes from the user or from click(), not from setChecked, so ApplyView can set the
    // radio buttons without calling the logic back. For the same reason, code that ticks the
    // internal enroller box must also call SetInternalEnroller.
    connect(RadioButton_Enrol_Bureau, &QRadioButton::clicked, logic_, &EnrollerLogic::ChooseDesk);
    connect(RadioButton_Enrol_Lect, &QRadioButton::clicked, logic_, &EnrollerLogic::ChooseSite);
    connect(CheckBoxEnroleurInterne, &QCheckBox::clicked, logic_,
            &EnrollerLogic::SetInternalEnroller);
    connect(ComboBoxEnroleurInterne, &QComboBox::currentIndexChanged, logic_,
            &EnrollerLogic::SetInternalFormat);
    // activated is emitted for the user's choice, even of the row already shown, and not for the
    // setCurrentIndex calls of FillReaderBox.
    connect(AdvDBLookupComboBox_Lect_Site, &QComboBox::activated, this, &EnrollerPanel::PickReader);
    // toggled is emitted on setChecked too: a tick made from code reaches the logic, and ApplyView
    // has to block the signal.
    connect(CheckBox_Mem_tsEnroleur, &QCheckBox::toggled, logic_, &EnrollerLogic::SetMemorise);
    connect(Button_Cmde_Enroleur, &QPushButton::clicked, logic_, &EnrollerLogic::StartOrStop);
    connect(logic_, &EnrollerLogic::ViewChanged, this, &EnrollerPanel::ApplyView);

    if (dialog_)
        dialog_->installEventFilter(this);
    // The logic emits nothing while it is constructed, so the first state is copied here by a
    // direct call.
    ApplyView();
}

EnrollerPanel::~EnrollerPanel() {
    if (dialog_)
        dialog_->removeEventFilter(this);
}

// Consumes the end message once the logic has handled it; other events go on to the dialog.
bool EnrollerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_ && WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
        logic_->CommandAnswered();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Sets the box as well, so that a direct call has the effect of a click. The logic's ViewChanged
// then makes FillReaderBox align the box with the row the logic accepted.
void EnrollerPanel::PickReader(int row) {
    AdvDBLookupComboBox_Lect_Site->setCurrentIndex(row);
    logic_->PickReader(row);
}

void EnrollerPanel::FillReaderBox() {
    QVector<qint32> numbers;
    for (const EnrollerReader& reader : logic_->Readers())
        numbers << reader.numLect;
    // ApplyView runs at every view change, so the rows are rebuilt only when the reader numbers
    // differ: {1, 2} after {1, 2} keeps them, {2} after {1, 2} rebuilds.
    if (numbers != shownReaders_) {
        shownReaders_ = numbers;
        readerModel_->removeRows(0, readerModel_->rowCount());
        for (const EnrollerReader& reader : logic_->Readers())
            readerModel_->appendRow({new QStandardItem(QString::number(reader.numLect)),
                                     new QStandardItem(reader.label)});
    }
    // Qt selects the first row when an empty box receives rows. While no reader is picked the
    // logic holds -1, and this clears that selection.
    if (AdvDBLookupComboBox_Lect_Site->currentIndex() != logic_->CurrentReader())
        AdvDBLookupComboBox_Lect_Site->setCurrentIndex(logic_->CurrentReader());
}

void EnrollerPanel::ApplyView() {
    const EnrollerView& view = logic_->View();
    const QSignalBlocker deskBlocker(RadioButton_Enrol_Bureau);
    const QSignalBlocker siteBlocker(RadioButton_Enrol_Lect);
    // Without this blocker, setChecked would send toggled back into the logic while its view is
    // being copied.
    const QSignalBlocker memoriseBlocker(CheckBox_Mem_tsEnroleur);
    // Qt refuses to uncheck the selected button of an exclusive group, so it is the
    // setChecked(true) of the other button that moves the choice, in either direction.
    RadioButton_Enrol_Bureau->setChecked(view.deskChosen);
    RadioButton_Enrol_Lect->setChecked(!view.deskChosen);
    CategoryPanelEnroleur->setEnabled(view.selectionEnabled);
    Button_Cmde_Enroleur->setText(view.buttonCaption);
    Button_Cmde_Enroleur->setVisible(view.buttonVisible);
    FrameExploitation->setVisible(view.frameVisible);
    CheckBox_Mem_tsEnroleur->setEnabled(view.memoriseEnabled);
    CheckBox_Mem_tsEnroleur->setChecked(view.memoriseChecked);
    Label_Choix_Lect->setVisible(view.readerBoxVisible);
    AdvDBLookupComboBox_Lect_Site->setVisible(view.readerBoxVisible);
    FillReaderBox();
    CheckBoxEnroleurInterne->setVisible(view.internalVisible);
    ComboBoxEnroleurInterne->setVisible(view.formatListVisible);
    AdvCircularProgress->setVisible(view.progressVisible);
    AdvCircularProgress->setEnabled(view.progressVisible);
    Label_tsEnroleur->setText(view.label);
    // The state's words are written after the window was shown: in the program's language.
    WindowTextTranslator::TranslateWidget(Button_Cmde_Enroleur);
    WindowTextTranslator::TranslateWidget(Label_tsEnroleur);
    // An invalid colour means that the label is not coloured; its palette is then left alone.
    if (view.labelColour.isValid()) {
        QPalette palette = Label_tsEnroleur->palette();
        palette.setColor(QPalette::WindowText, view.labelColour);
        Label_tsEnroleur->setPalette(palette);
    }
}

// The waiting message comes first, because its event loop lets the answer to 'F' reach
// CommandAnswered. RememberSiteReader then empties the reader list without emitting ViewChanged,
// so ApplyView is called here to clear the box.
void EnrollerPanel::CloseEnroller() {
    if (logic_->CloseEnroller())
        ShowWaitingMessage();
    logic_->RememberSiteReader();
    ApplyView();
}

// "Arrêt de l'enrôleur en cours...": the event loop keeps running while it is shown, so that
// the frame delivers the end command; it closes by itself.
void EnrollerPanel::ShowWaitingMessage() {
    // exec() keeps this local dialog alive through the nested loop. Both timers have it as their
    // context, so closing it early by the button cancels the pending one when the dialog is
    // destroyed.
    QDialog message(dialog_);
    message.setObjectName(QStringLiteral("AdvSmoothMessageDialog"));
    message.setWindowTitle(QString::fromUtf8("Arrêt de l'enrôleur en cours..."));
    auto* layout = new QVBoxLayout(&message);
    auto* text = new QLabel(QStringLiteral("Veuillez patienter SVP."), &message);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    if (variant_.waitingMessageButton) {
        auto* buttons = new QDialogButtonBox(&message);
        buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, &message, &QDialog::accept);
        layout->addWidget(buttons);
    }
    QTimer::singleShot(waitingMessageMs_, &message, &QDialog::accept);
    // The zero delay runs once exec() has entered its loop, so receivers get a dialog that is
    // already shown.
    QTimer::singleShot(0, &message, [this, &message] { emit WaitingMessageShown(&message); });
    message.exec();
}

} // namespace tess
