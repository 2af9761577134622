/*
 * Creates one new identifier for a given user from a number that is typed, drawn at random or
 * delivered by the enroller. All three sources write to `edBadge`, whose change handler shows or
 * hides the save button by length alone. Saving then runs in a fixed order: fit the number to the
 * wanted length, check it against the known identifiers, insert it, and accept the dialog. The
 * chosen type takes part in the check, the draw and the insert, so changing it empties the number.
 * Type, length and the length box are kept in the enrolment settings between uses.
 */
#include "workstation/users/TdlgBadgeEnroleUtil.h"

#include "workstation/commands/TFrameExploitation.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/CollapsiblePanel.h"
#include "workstation/users/EnrolmentSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tess {

namespace {

// The type that takes a detail text; it shows the `edAutre` field and fills `identifierDetail_`.
constexpr int kTypeOther = 2;
constexpr int kTextWriteError = 5;

} // namespace

TdlgBadgeEnroleUtil::TdlgBadgeEnroleUtil(QWidget* owner, Session* session,
                                         const AccessContext& context, qint32 userNumber,
                                         const Seams& seams)
    : EnrolmentDialogBase(owner, session, context, EnrollerVariant::Single(), seams),
      userNumber_(userNumber) {
    setObjectName(QStringLiteral("dlgBadgeEnroleUtil"));
    setWindowTitle(QString::fromUtf8("Enrôler l'identifiant"));
    setProperty("HelpContext", HelpContext);
    resize(571, 390);

    CheckBox_tsSaisie_lg = new QCheckBox(QString::fromUtf8("Régler la longueur"), this);
    edLongueurBadge = MakeLengthField(this);
    // Starts hidden to match the unticked box; CheckBox_tsSaisie_lgClick keeps the two in step.
    edLongueurBadge->hide();
    btnAjouteAuto = new QPushButton(QString::fromUtf8("Générer un numéro"), this);
    edBadge = MakeDigitsField(this, EnrolmentRules::MaxLength);
    edBadge->setObjectName(QStringLiteral("edBadge"));
    LabelAutre = new QLabel(QString::fromUtf8("Entrez le détail :"), this);
    edAutre = new QLineEdit(this);
    edAutre->setObjectName(QStringLiteral("edAutre"));
    edAutre->setMaxLength(16);
    LabelAutre->hide();
    edAutre->hide();

    btnSupprimer = new QPushButton(QString::fromUtf8("Supprimer l'identifiant"), this);
    btnSupprimer->hide();
    btnValider = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnValider->setDefault(true);
    // An empty field emits no `textChanged` at the start, so this button and `btnSupprimer` have
    // to be hidden by hand until a number of acceptable length arrives.
    btnValider->hide();
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);

    // Left: the two panels; right: the page; below: the enroller's button and indicator, the
    // command frame and the dialog's buttons.
    auto* left = new QVBoxLayout;
    left->addWidget(CategoryPanelSecteurs);
    left->addWidget(CategoryPanelEnroleur);
    left->addStretch(1);
    auto* page = new QVBoxLayout;
    page->addWidget(Enroller().Label_tsEnroleur);
    grpTypeButtons = MakeTypeGroup(this, page);
    auto* length = new QHBoxLayout;
    length->addWidget(CheckBox_tsSaisie_lg);
    length->addWidget(edLongueurBadge);
    page->addLayout(length);
    page->addWidget(btnAjouteAuto);
    page->addWidget(new QLabel(QStringLiteral("Entrer un numéro :"), this));
    page->addWidget(edBadge);
    page->addWidget(LabelAutre);
    page->addWidget(edAutre);
    page->addWidget(btnSupprimer);
    page->addWidget(Enroller().Button_Cmde_Enroleur);
    page->addWidget(Enroller().AdvCircularProgress, 0, Qt::AlignHCenter);
    page->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(page, 1);
    PlaceParts(columns, btnValider, btnAnnuler);

    connect(grpTypeButtons, &QButtonGroup::idClicked, this, [this] { grpTypeClick(); });
    connect(CheckBox_tsSaisie_lg, &QCheckBox::clicked, this,
            &TdlgBadgeEnroleUtil::CheckBox_tsSaisie_lgClick);
    connect(edBadge, &QLineEdit::textChanged, this, &TdlgBadgeEnroleUtil::edBadgeChange);
    // Only empties the field; no identifier is deleted from the site. The change handler then
    // hides both buttons again.
    connect(btnSupprimer, &QPushButton::clicked, edBadge, &QLineEdit::clear);
    connect(btnAjouteAuto, &QPushButton::clicked, this, &TdlgBadgeEnroleUtil::btnAjouteAutoClick);
    connect(btnValider, &QPushButton::clicked, this, &TdlgBadgeEnroleUtil::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgBadgeEnroleUtil::~TdlgBadgeEnroleUtil() = default;

int TdlgBadgeEnroleUtil::ChosenType() const {
    return std::max(0, grpTypeButtons->checkedId());
}

// Gives the spin box's value, while the random draw and the fitting parse the field's text through
// `FieldValue`.
int TdlgBadgeEnroleUtil::DeskLength() const {
    return edLongueurBadge->value();
}

// Restoring the type goes through grpTypeClick, which clears `edBadge`, so a number placed in the
// field before the settings are loaded would be lost.
void TdlgBadgeEnroleUtil::FormShow() {
    OpenIdentifiers(true);
    LoadEnrolmentSettings();
    RestoreSiteReader();
}

// The number is dropped because a number is checked, or was drawn, for one type. The detail text
// stays in its hidden field, and SaveEnrolledIdentifier ignores it for other types.
void TdlgBadgeEnroleUtil::grpTypeClick() {
    const bool other = ChosenType() == kTypeOther;
    LabelAutre->setVisible(other);
    edAutre->setVisible(other);
    edBadge->clear();
}

void TdlgBadgeEnroleUtil::CheckBox_tsSaisie_lgClick() {
    edLongueurBadge->setVisible(CheckBox_tsSaisie_lg->isChecked());
}

// Both limits are inclusive. Whether the number is already taken is not tested here but on saving,
// so a visible save button promises only a plausible length.
void TdlgBadgeEnroleUtil::edBadgeChange() {
    const int length = int(edBadge->text().size());
    const bool savable = length >= EnrolmentRules::MinLength && length <= EnrolmentRules::MaxLength;
    btnValider->setVisible(savable);
    btnSupprimer->setVisible(savable);
}

// Replaces whatever the field held and goes through edBadgeChange like typed text; the operator
// still has to save it.
void TdlgBadgeEnroleUtil::EnrollerNumber(const QString& number) {
    edBadge->setText(number);
}

// Uses the length field even while it is hidden, whatever the box says. A length of 0 draws
// nothing and shows no message, and when no free number is found the field keeps its text. The
// number drawn is not reserved, so saving checks it again like a typed one.
void TdlgBadgeEnroleUtil::btnAjouteAutoClick() {
    const int length = EnrolmentRules::FieldValue(edLongueurBadge->text());
    if (length == 0)
        return;
    const std::optional<QString> number =
        EnrolmentRules::DrawRandomNumber(identifiers_, length, ChosenType(), Random());
    if (number)
        edBadge->setText(*number);
    else
        ShowText(EnrolmentRules::TextNoFreeNumber);
}

// The result can differ from the field, which is not rewritten. Later steps must use the returned
// number, not `edBadge`.
std::optional<QString> TdlgBadgeEnroleUtil::FitIdentifierLength(const QString& number) {
    const std::optional<QString> fitted =
        EnrolmentRules::FitTypedNumber(number, CheckBox_tsSaisie_lg->isChecked(),
                                       EnrolmentRules::FieldValue(edLongueurBadge->text()));
    if (!fitted)
        ShowText(EnrolmentRules::TextBadLength);
    return fitted;
}

// The length is tested again because the fitted number is the one stored, not the text that made
// the save button visible. Existence is asked for the number together with the type.
bool TdlgBadgeEnroleUtil::CheckNewIdentifier(const QString& number) {
    if (number.size() < EnrolmentRules::MinLength || number.size() > EnrolmentRules::MaxLength) {
        ShowText(EnrolmentRules::TextBadLength);
        return false;
    }
    if (identifiers_.IdentifierExists(number, ChosenType())) {
        ShowText(EnrolmentRules::TextExists);
        return false;
    }
    return true;
}

// The number is added to the pending list before the capacity test so that it is counted in it.
bool TdlgBadgeEnroleUtil::SaveEnrolledIdentifier(const QString& number) {
    const int type = ChosenType();
    identifiers_.AddPending(number, type);
    // A refused entry stays pending: trying it again is refused as existing.
    if (!EnrolmentRules::HasCapacity(activeIdentifierCount_, identifiers_.PendingCount())) {
        ShowInformation(EnrolmentRules::TextCapacity);
        return false;
    }
    // Without a sector mask the save stops before any write, and the dialog stays open.
    const std::optional<quint32> mask = SectorMaskOfList();
    if (!mask)
        return false;
    // One statement writes the row already held by the user: nothing half done on a failure.
    if (!Site().InsertUserIdentifier(number, type, 0, qint32(*mask), userNumber_)) {
        // Taken back off the pending list after a failed insert; otherwise CheckNewIdentifier
        // would refuse the same number on the next try.
        identifiers_.RemovePending({{number, type}});
        ShowText(kTextWriteError);
        return false;
    }
    // Set only once the row is written. Other types get an empty detail, even if text remains in
    // the hidden field.
    identifierDetail_ = type == kTypeOther ? edAutre->text() : QString();
    return true;
}

void TdlgBadgeEnroleUtil::btnValiderClick() {
    // The order matters: the check needs the fitted number, and it must precede the save, which
    // makes the number pending and so already existing. `||` stops at the first refusal, so later
    // steps do not run.
    const std::optional<QString> number = FitIdentifierLength(edBadge->text());
    if (!number || !CheckNewIdentifier(*number) || !SaveEnrolledIdentifier(*number))
        return; // the dialog stays open
    accept();
}

// --- settings

void TdlgBadgeEnroleUtil::LoadEnrolmentSettings() {
    // Two keys are used: one for the sector and enroller panels, one for the entry page's own
    // fields.
    const QString& panels = EnrolmentSettings::SinglePanelsKey;
    const QString& pages = EnrolmentSettings::SinglePagesKey;
    LoadSectorPanel(panels);
    LoadEnrollerSettings(panels);
    // A setting that cannot be read leaves the control as built, and a stored type without a
    // button is ignored.
    if (const auto type = EnrolmentSettings::Read(pages, QStringLiteral("Saisie type"))) {
        if (QAbstractButton* button = grpTypeButtons->button(*type)) {
            button->setChecked(true);
            // `setChecked` does not emit the click signal, so the handler is called to show or
            // hide the detail field for the restored type. The length box below needs the same.
            grpTypeClick();
        }
    }
    if (const auto ticked = EnrolmentSettings::Read(pages, QStringLiteral("Saisie valide"))) {
        CheckBox_tsSaisie_lg->setChecked(*ticked != 0);
        CheckBox_tsSaisie_lgClick();
    }
    if (const auto length = EnrolmentSettings::Read(pages, QStringLiteral("Saisie longueur")))
        edLongueurBadge->setValue(*length);
}

// The entry names and keys must stay identical to those in LoadEnrolmentSettings, or the values
// will not be found again. The box is written as 1 or 0 and read back as ticked for any non-zero
// value.
void TdlgBadgeEnroleUtil::SaveEnrolmentSettings() {
    const QString& panels = EnrolmentSettings::SinglePanelsKey;
    const QString& pages = EnrolmentSettings::SinglePagesKey;
    SaveSectorPanel(panels);
    SaveEnrollerSettings(panels);
    EnrolmentSettings::Write(pages, QStringLiteral("Saisie type"), ChosenType());
    EnrolmentSettings::Write(pages, QStringLiteral("Saisie valide"),
                             CheckBox_tsSaisie_lg->isChecked() ? 1 : 0);
    EnrolmentSettings::Write(pages, QStringLiteral("Saisie longueur"),
                             EnrolmentRules::FieldValue(edLongueurBadge->text()));
}

} // namespace tess
