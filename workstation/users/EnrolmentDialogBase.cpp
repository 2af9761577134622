/*
 * Runs the life of an enrolment dialog around its enroller panel. The constructor wires the panel
 * to the site, the operator and the derived dialog through callbacks. The first show calls
 * FormShow, and the first done() closes the enroller before the settings are saved. Numbers read
 * by the enroller come back through the virtual EnrollerNumber. The identifiers and the sector
 * list are filled together by OpenIdentifiers, and the list is later turned into the mask for new
 * identifiers.
 */
#include "workstation/users/EnrolmentDialogBase.h"

#include "common/hid/usb_hid.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/CollapsiblePanel.h"
#include "workstation/users/EnrolmentSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tess {

EnrolmentDialogBase::EnrolmentDialogBase(QWidget* owner, Session* session,
                                         const AccessContext& context,
                                         const EnrollerVariant& variant, const Seams& seams)
    : QDialog(owner), session_(session), context_(context), seams_(seams) {
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The callbacks capture `this` and look up the site and the operator at each call, so they
    // must not be called once the dialog is gone.
    EnrollerLogic::Services services;
    services.messages = context_.messages;
    services.site = [this] { return context_.site->ConnexionSite(); };
    services.sessionOperator = [this] {
        const FicheOperateur& op = AccessContext::OperatorOf(session_);
        return SiteOperator{op.Id, op.SectorMask};
    };
    // An empty seam means the real USB device.
    services.makeDevice = [this] {
        return seams_.makeDevice ? seams_.makeDevice() : std::make_unique<usb_hid>();
    };
    // DeskLength is pure virtual in this class, so this callback must not run while this
    // constructor is still working.
    services.deskLength = [this] { return DeskLength(); };
    enroller_ = new EnrollerPanel(
        variant, std::move(services), [this] { return context_.site->IBDatabase1(); }, this);
    // With `this` as the receiver, Qt drops the connection when the dialog is destroyed.
    connect(&enroller_->Logic(), &EnrollerLogic::NumberRead, this,
            [this](const QString& number) { EnrollerNumber(number); });

    lboxSocietes = new QListWidget(this);
    lboxSocietes->setObjectName(QStringLiteral("lboxSocietes"));
    CategoryPanelSecteurs = new CollapsiblePanel(QStringLiteral("Secteurs"), this);
    CategoryPanelSecteurs->AddWidget(lboxSocietes);
    // The dialog's collapsible panel wraps the enroller panel's group box of the same name; they
    // are two different widgets.
    CategoryPanelEnroleur =
        new CollapsiblePanel(QString::fromUtf8("Sélection d'un enrôleur"), this);
    CategoryPanelEnroleur->AddWidget(enroller_->CategoryPanelEnroleur);
}

EnrolmentDialogBase::~EnrolmentDialogBase() = default;

void EnrolmentDialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a window is restored.
    // They must not run the opening order again, which would reread the lists and lose the ticks.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void EnrolmentDialogBase::done(int result) {
    // A second done() skips the closing order and goes straight to QDialog::done. The order runs
    // here and not in the destructor, where the derived SaveEnrolmentSettings could no longer be
    // reached.
    if (!closing_) {
        closing_ = true;
        // The timer off; a started enroller stopped (the site reader under the waiting
        // message); the site reader remembered; then the settings.
        enroller_->CloseEnroller();
        SaveEnrolmentSettings();
    }
    QDialog::done(result);
}

void EnrolmentDialogBase::OpenIdentifiers(bool tickSectors) {
    TextObjectList known;
    Site().ListIdentifiers(known);
    identifiers_.SetKnown(known);
    qint32 count = 0;
    activeIdentifierCount_ = Site().CountActiveIdentifiers(count) ? count : 0;
    TextObjectList sectors;
    Site().ListSectors(sectors);
    // Emptied first, so that a repeated call does not list the sectors twice.
    lboxSocietes->clear();
    for (const auto& [label, id] : sectors) {
        auto* item = new QListWidgetItem(label, lboxSocietes);
        // SectorMaskOfList reads the sector id back from this role; the label serves for display
        // only.
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(tickSectors ? Qt::Checked : Qt::Unchecked);
    }
    enroller_->Logic().ChooseDesk();
}

// A setting that was never written leaves the panel as it is, not expanded by force.
void EnrolmentDialogBase::LoadSectorPanel(const QString& key) {
    if (const auto collapsed = EnrolmentSettings::Read(key, QStringLiteral("Secteur")))
        CategoryPanelSecteurs->SetCollapsed(*collapsed != 0);
}

void EnrolmentDialogBase::SaveSectorPanel(const QString& key) {
    EnrolmentSettings::Write(key, QStringLiteral("Secteur"),
                             CategoryPanelSecteurs->IsCollapsed() ? 1 : 0);
}

// Each absent setting leaves its control unchanged. The order counts: the site choice is applied
// after the desk choice, so it has the last word if both are stored as non-zero.
void EnrolmentDialogBase::LoadEnrollerSettings(const QString& key) {
    EnrollerLogic& logic = enroller_->Logic();
    const auto read = [&key](const char* name) {
        return EnrolmentSettings::Read(key, QString::fromLatin1(name));
    };
    if (const auto collapsed = read("Enroleur"))
        CategoryPanelEnroleur->SetCollapsed(*collapsed != 0);
    if (const auto desk = read("Enroleur bureau"); desk && *desk != 0)
        logic.ChooseDesk();
    if (const auto internal = read("Enroleur bureau interne")) {
        // The box and the logic are set by separate calls. SaveEnrollerSettings reads the box, so
        // leaving out either call could make the stored value differ from the one in use.
        enroller_->CheckBoxEnroleurInterne->setChecked(*internal != 0);
        logic.SetInternalEnroller(*internal != 0);
    }
    if (const auto format = read("Enroleur bureau format"))
        enroller_->ComboBoxEnroleurInterne->setCurrentIndex(*format);
    if (const auto site = read("Enroleur lecteur"); site && *site != 0)
        logic.ChooseSite();
    if (const auto reader = read("Enroleur numero"))
        logic.SetSiteReaderNumber(*reader);
    if (const auto memorise = read("Enroleur valide"))
        logic.SetMemorise(*memorise != 0);
    // Brings the controls in line with the logic once all the settings are applied.
    enroller_->ApplyView();
}

// The names must match those in LoadEnrollerSettings. The desk and site settings are
// complementary: desk chosen writes 1 and 0, site chosen writes 0 and 1.
void EnrolmentDialogBase::SaveEnrollerSettings(const QString& key) {
    const EnrollerLogic& logic = enroller_->Logic();
    const auto write = [&key](const char* name, int value) {
        EnrolmentSettings::Write(key, QString::fromLatin1(name), value);
    };
    write("Enroleur", CategoryPanelEnroleur->IsCollapsed() ? 1 : 0);
    write("Enroleur bureau", logic.View().deskChosen ? 1 : 0);
    write("Enroleur bureau interne", enroller_->CheckBoxEnroleurInterne->isChecked() ? 1 : 0);
    write("Enroleur bureau format", enroller_->ComboBoxEnroleurInterne->currentIndex());
    write("Enroleur lecteur", logic.View().deskChosen ? 0 : 1);
    write("Enroleur numero", logic.SiteReaderNumber());
    write("Enroleur valide", logic.View().memoriseChecked ? 1 : 0);
}

// Example: an operator with mask 0x0E sees sector 2 ticked and sector 3 unticked. The mask starts
// at 0x0E, bit 0x02 stays set and bit 0x04 is cleared, giving 0x0A; the unlisted sector 4 is kept.
// The caller must stop when no mask comes back, as the error box has already been shown.
std::optional<quint32> EnrolmentDialogBase::SectorMaskOfList() {
    QList<EnrolmentRules::SectorTick> ticks;
    for (int i = 0; i < lboxSocietes->count(); ++i) {
        const QListWidgetItem* item = lboxSocietes->item(i);
        ticks.push_back({item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked});
    }
    // The sectors the list does not show stay set only for operator 1, who has them all; any
    // other operator keeps just his own unlisted bits.
    const FicheOperateur& record = AccessContext::OperatorOf(session_);
    const SiteOperator op{record.Id, record.SectorMask};
    const quint32 unlisted = op.SeesEverySector() ? 0xFFFFFFFFu : quint32(op.sectorMask);
    const std::optional<quint32> mask = EnrolmentRules::SectorMask(ticks, unlisted);
    if (!mask)
        Messages().Error(QString::fromUtf8("Un secteur est hors des secteurs 1 à 32."));
    return mask;
}

// A type outside 0 to 2 gives an empty text, so the array is not read out of bounds.
QString EnrolmentDialogBase::TypeText(int type) {
    static const char* const texts[] = {"Badge", "Code", "Autre"};
    return type >= 0 && type < 3 ? QString::fromLatin1(texts[type]) : QString();
}

// Each button's id in the group is its type, so checkedId() gives the identifier type directly, 0
// for "Badge".
QButtonGroup* EnrolmentDialogBase::MakeTypeGroup(QWidget* page, QVBoxLayout* layout) {
    auto* box = new QGroupBox(QStringLiteral("Type identifiant"), page);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int type = 0; type < 3; ++type) {
        auto* button = new QRadioButton(TypeText(type), box);
        group->addButton(button, type);
        row->addWidget(button);
    }
    group->button(0)->setChecked(true);
    layout->addWidget(box);
    return group;
}

// The range keeps the value within what DrawRandomNumber accepts as a length.
QSpinBox* EnrolmentDialogBase::MakeLengthField(QWidget* page) {
    auto* field = new QSpinBox(page);
    field->setRange(EnrolmentRules::MinLength, EnrolmentRules::MaxLength);
    field->setValue(EnrolmentRules::DefaultLength);
    field->setToolTip(QString::fromUtf8("Longueur (4 à 16 chiffres)"));
    return field;
}

// The pattern also accepts an empty field, which FieldValue reads as 0.
QLineEdit* EnrolmentDialogBase::MakeDigitsField(QWidget* page, int maxLength) {
    auto* field = new QLineEdit(page);
    field->setMaxLength(maxLength);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}

// To be called once, since a widget keeps its first layout. Adding the command frame to the
// dialog's layout makes it a child of the dialog, so hiding the enroller panel at the end does not
// hide the frame.
void EnrolmentDialogBase::PlaceParts(QHBoxLayout* columns, QPushButton* validate,
                                     QPushButton* cancel) {
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(enroller_->FrameExploitation);
    bottom->addStretch(1);
    bottom->addWidget(validate);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    // Its parts sit in the dialog's own places; the panel itself only binds them.
    enroller_->hide();
}

// The seeded generator stays owned by whoever supplied it and must outlive the dialog.
QRandomGenerator& EnrolmentDialogBase::Random() {
    return seams_.random ? *seams_.random : *QRandomGenerator::global();
}

// Takes the text numbers that EnrolmentRules returns, such as TextExists; NoText is to be filtered
// out before the call.
void EnrolmentDialogBase::ShowText(int text) {
    Messages().Error(MessageTable::Textes(text));
}

void EnrolmentDialogBase::ShowInformation(int text) {
    Messages().Information(MessageTable::Textes(text));
}

} // namespace tess
