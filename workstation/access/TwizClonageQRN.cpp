/*
 * Walks the user through controller, bus and address, and keeps the result for the caller to read
 * once the dialog is accepted. Each step fills the combo box of the next: the controller's model
 * decides how many buses are offered, and controller and bus together decide the free addresses.
 * ShowPage switches page, title and buttons together, so lists must be filled before it is called.
 * Nothing is written to the site here; btnTerminerClick only records the choice and closes.
 */
#include "workstation/access/TwizClonageQRN.h"

#include "common/PictureHelpers.h"
#include "common/texts/TextTranslation.h"
#include "workstation/access/EquipmentChanges.h"
#include "workstation/access/EquipmentNodeTag.h"
#include "workstation/access/EquipmentTree.h"
#include "workstation/sitedb/TdmSite.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

namespace {

// Indexed by the Page values, so the order must follow that enum.
const char* const PageTitles[] = {"Sélection de la centrale destination", "Sélection du bus",
                                  "Sélection de l'adresse"};
// Size of the fallback address list; numbering starts at 0, which gives 0 to 7.
constexpr int kReaderModuleAddresses = 8;

// Makes a page holding one combo box and hands the box back through `combo`. The stretch below
// keeps it at the top of the page.
QWidget* NewPage(QWidget* parent, const char* name, QComboBox*& combo, const char* comboName) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    combo = new QComboBox(page);
    combo->setObjectName(QString::fromLatin1(comboName));
    layout->addWidget(combo);
    layout->addStretch();
    return page;
}

} // namespace

TwizClonageQRN::TwizClonageQRN(QWidget* owner, TdmSite* site) : QDialog(owner), site_(site) {
    setObjectName(QStringLiteral("wizClonageQRN"));
    setWindowTitle(QStringLiteral("Assistant de clonage de module QRN"));
    setProperty("HelpContext", 9005);
    // The order matters: the combo boxes must exist before they are filled, and ShowPage comes
    // after the filling because UpdateButtons looks at the selected controller.
    BuildComponents();
    FillControllers();
    ShowPage(PageController);
    adjustSize();
    setFixedSize(sizeHint());
}

void TwizClonageQRN::BuildComponents() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    imgPrecedent = new QToolButton(this);
    imgPrecedent->setObjectName(QStringLiteral("imgPrecedent"));
    imgPrecedent->setAutoRaise(true);
    QList<QPixmap> pictures;
    if (AddResourceBitmapToImageList(QStringLiteral("TreeNode_16x16"), 16, 16, pictures))
        imgPrecedent->setIcon(QIcon(pictures.value(0)));
    imgPrecedent->setArrowType(Qt::LeftArrow);
    lblTitre = new QLabel(this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    top->addWidget(imgPrecedent);
    top->addWidget(lblTitre, 1);
    layout->addLayout(top);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Pages are added in the order of the Page enum, because ShowPage uses its value directly as
    // the stack index.
    PageControl1->addWidget(NewPage(PageControl1, "tsAccueil", cbCentrales, "cbCentrales"));
    PageControl1->addWidget(NewPage(PageControl1, "tsBus", cbBus, "cbBus"));
    PageControl1->addWidget(NewPage(PageControl1, "tsAdresse", cbAdresse, "cbAdresse"));
    layout->addWidget(PageControl1, 1);

    auto* buttons = new QHBoxLayout;
    btnSuivant = new QPushButton(QStringLiteral("Suivant"), this);
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnTerminer = new QPushButton(QString::fromUtf8("Créer"), this);
    btnTerminer->setObjectName(QStringLiteral("btnTerminer"));
    btnTerminer->hide();
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    buttons->addStretch();
    buttons->addWidget(btnSuivant);
    buttons->addWidget(btnTerminer);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons);
    connect(btnSuivant, &QPushButton::clicked, this, [this] { btnSuivantClick(); });
    connect(btnTerminer, &QPushButton::clicked, this, [this] { btnTerminerClick(); });
    // Cancelling goes straight to reject, without Choose, so the destination getters keep their
    // earlier values, 0 at the start.
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(imgPrecedent, &QToolButton::clicked, this, [this] { imgPrecedentClick(); });
}

void TwizClonageQRN::FillControllers() {
    cbCentrales->clear();
    QList<TdmSite::_IDCentrale> controllers;
    // A failed read leaves the first page empty.
    if (!site_ || site_->ListControllers(controllers) != 0)
        return;
    for (const TdmSite::_IDCentrale& controller : controllers)
        cbCentrales->addItem(QString::number(controller.number),
                             EquipmentTree::ControllerModel(controller.reference.trimmed()));
    // Selects the first controller, or none when the list is empty, which keeps "Suivant"
    // disabled.
    cbCentrales->setCurrentIndex(cbCentrales->count() > 0 ? 0 : -1);
}

void TwizClonageQRN::FillBuses() {
    cbBus->clear();
    // Only the 6170 model gets four buses; a model that is not recognised falls under the two-bus
    // case.
    const int buses = cbCentrales->currentData().toInt() == EquipmentModel::Controller6170 ? 4 : 2;
    for (int bus = 1; bus <= buses; ++bus)
        cbBus->addItem(QStringLiteral("Bus %1").arg(bus));
    // Refilling returns the choice to bus 1, even if another bus was picked before going back to
    // the controller page.
    cbBus->setCurrentIndex(0);
}

void TwizClonageQRN::FillAddresses() {
    cbAdresse->clear();
    QList<qint32> free;
    // Rebuilds the list for the chosen controller and bus. Bus numbers start at 1 and combo
    // indexes at 0, so index 1 asks for bus 2.
    const qint32 controller = cbCentrales->currentText().toInt();
    if (!site_ ||
        !EquipmentChanges::FreeModuleAddresses(*site_, controller, cbBus->currentIndex() + 1,
                                               EquipmentChanges::ModelQrn4330, free)) {
        // An unread bus offers every address; the table refuses a number in use.
        free.clear();
        // The list was emptied just above, so entries left by a failed read cannot appear twice.
        for (qint32 a = 0; a < kReaderModuleAddresses; ++a)
            free.append(a);
    }
    for (const qint32 address : free)
        cbAdresse->addItem(QString::number(address));
    // A successful read with no free address is not a failure: the box stays empty and disabled,
    // and index -1 makes UpdateButtons disable "Créer".
    cbAdresse->setCurrentIndex(cbAdresse->count() > 0 ? 0 : -1);
    cbAdresse->setEnabled(cbAdresse->count() > 0);
}

void TwizClonageQRN::ShowPage(int page) {
    PageControl1->setCurrentIndex(page);
    // Changed while the wizard shows: in the program's language here.
    lblTitre->setText(TextTranslation::Localised(QString::fromUtf8(PageTitles[page])));
    // Comes after the page change, since the buttons are set from the stack's current index.
    UpdateButtons();
}

// Fills the next page before showing it, because UpdateButtons judges "Créer" by the address list.
// The address page has no successor, so a call there does nothing.
void TwizClonageQRN::btnSuivantClick() {
    const int page = PageControl1->currentIndex();
    if (page == PageController) {
        if (cbCentrales->currentIndex() < 0)
            return;
        FillBuses();
    } else if (page == PageBus) {
        FillAddresses();
    } else {
        return;
    }
    ShowPage(page + 1);
}

void TwizClonageQRN::imgPrecedentClick() {
    const int page = PageControl1->currentIndex();
    // On the first page it stays put. Going back refills nothing; the lists are rebuilt on the way
    // forward, which is when an earlier choice may have changed.
    ShowPage(page > PageController ? page - 1 : page);
}

void TwizClonageQRN::UpdateButtons() {
    const bool last = PageControl1->currentIndex() == PageAddress;
    btnSuivant->setVisible(!last);
    btnTerminer->setVisible(last);
    // Nothing to create on a bus whose every address is taken.
    btnTerminer->setEnabled(last && cbAdresse->currentIndex() >= 0);
    // Only the controller page can block "Suivant": FillBuses adds at least two buses and selects
    // the first, so the bus page has a choice.
    btnSuivant->setEnabled(PageControl1->currentIndex() != PageController ||
                           cbCentrales->currentIndex() >= 0);
}

void TwizClonageQRN::btnTerminerClick() {
    // Repeats the conditions of UpdateButtons, because this public handler can also be called
    // without the button.
    if (PageControl1->currentIndex() != PageAddress || cbAdresse->currentIndex() < 0)
        return;
    // The choice is stored before accept, so it is in place when the caller sees the OK result.
    // With "Bus 2" at index 1 and the address text "5", it records bus 2, address 5.
    Choose(cbCentrales->currentText().toInt(), cbBus->currentIndex() + 1,
           cbAdresse->currentText().toInt());
    accept();
}

void TwizClonageQRN::Choose(qint32 controller, qint32 bus, qint32 address) {
    controller_ = controller;
    bus_ = bus;
    address_ = address;
}

} // namespace tess
