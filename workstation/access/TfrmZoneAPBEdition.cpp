/*
 * Edits one anti-passback zone on a page of radio groups and spin boxes added to the base window.
 * Values travel from the row to the controls in LoadControls, and from the controls to the buffer
 * in CheckFields; WrittenColumns names the columns concerned. Radio choices are stored as single
 * letters, which LetterGroup attaches to the buttons and which LetterOf and ShowLetter read back.
 * BuildRecord turns the buffered row into the frame for the controllers.
 */
#include "workstation/access/TfrmZoneAPBEdition.h"

#include "common/records/TApbZoneRecord.h"
#include "common/records/TRecordFrame.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tess {

namespace {
const QString kBehaviour = QStringLiteral("APB_COMPORTEMENT");
const QString kDelay = QStringLiteral("APB_TEMPO");
const QString kPassage = QStringLiteral("APB_ENREGISTREMENT");
const QString kCounting = QStringLiteral("APB_COMPTAGE");
const QString kThreshold = QStringLiteral("APB_SEUIL");
// Dynamic property that holds a button's stored letter, so the caption can be reworded without
// touching the data. LetterGroup writes it; LetterOf and ShowLetter read it.
constexpr const char* kLetterProperty = "letter";
} // namespace

TfrmZoneAPBEdition::TfrmZoneAPBEdition(QWidget* owner, Session* session, qint32 recordId,
                                       const AccessContext& context)
    : EditionWindowBase(owner, session, recordId, context, ZoneParameters()) {
    // Must run before LoadControls, which uses the groups and spin boxes made here without testing
    // them for null. It also needs PageControl1, which the base provides.
    BuildPage();
    // Fixed size: its designed size is also its minimum.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Static for use in the constructor's initialiser list, where the base is not yet built.
EditionWindowParameters TfrmZoneAPBEdition::ZoneParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmZoneAPBEdition");
    p.caption = QString::fromUtf8("Paramétrage zone anti-passback");
    p.helpContext = 7008;
    p.table = QStringLiteral("T_ANTIPASSBACK_APB");
    p.idColumn = QStringLiteral("APB_ID");
    p.labelColumn = QStringLiteral("APB_LIBELLE");
    p.validityColumn = QStringLiteral("APB_VALIDE");
    p.excludedCaption = QStringLiteral("Exclu");
    p.newRecordId = 0;
    p.fullText = 4; // "Erreur pendant la création", also when zones 1 to 16 exist
    p.rightsKey = QStringLiteral("settings_APBAreas");
    p.saveGate = EditionWindowParameters::SaveGate::Hide;
    p.labelErrorsAtOnce = true;
    p.writeErrorWithMessage = true;
    return p;
}

void TfrmZoneAPBEdition::BuildPage() {
    tsDefinition = new QWidget(PageControl1);
    tsDefinition->setObjectName(QStringLiteral("tsDefinition"));
    auto* page = new QVBoxLayout(tsDefinition);

    GroupBox2 = new QGroupBox(QStringLiteral("Mode de fonctionnement"), tsDefinition);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* mode = new QVBoxLayout(GroupBox2);
    grpMode = LetterGroup(QStringLiteral("Comportement"),
                          {{QStringLiteral("Souple"), QStringLiteral("S")},
                           {QStringLiteral("Rigide"), QStringLiteral("R")}},
                          grpModeButtons, GroupBox2);
    grpMode->setObjectName(QStringLiteral("grpMode"));
    mode->addWidget(grpMode);
    auto* delay = new QFormLayout;
    // The range also applies to loaded values: a stored delay of 5000 is shown as 3600, and
    // CheckFields then puts 3600 in the buffer.
    DBAdvSpinEdit1 = SpinEdit(3600, GroupBox2);
    DBAdvSpinEdit1->setObjectName(QStringLiteral("DBAdvSpinEdit1"));
    delay->addRow(QString::fromUtf8("Tempo accès interdit (0 à 3600 s)"), DBAdvSpinEdit1);
    mode->addLayout(delay);
    page->addWidget(GroupBox2);

    grpEnregistrement =
        LetterGroup(QStringLiteral("Anti-passback actif sur"),
                    {{QStringLiteral("Badgeage seul"), QStringLiteral("B")},
                     {QStringLiteral("Badgeage et porte ouverte"), QStringLiteral("P")}},
                    grpEnregistrementButtons, tsDefinition);
    grpEnregistrement->setObjectName(QStringLiteral("grpEnregistrement"));
    page->addWidget(grpEnregistrement);

    // Counting is not offered: the group stays hidden and its columns keep their values.
    GroupBox1 = new QGroupBox(QStringLiteral("Comptage"), tsDefinition);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* counting = new QVBoxLayout(GroupBox1);
    // These controls are created although their group is hidden, because LoadControls fills them
    // like the others.
    grpComptage = LetterGroup(QStringLiteral("Validation"),
                              {{QStringLiteral("Oui"), QStringLiteral("O")},
                               {QStringLiteral("Non"), QStringLiteral("N")}},
                              grpComptageButtons, GroupBox1);
    grpComptage->setObjectName(QStringLiteral("grpComptage"));
    counting->addWidget(grpComptage);
    auto* threshold = new QFormLayout;
    DBAdvSpinEdit2 = SpinEdit(65535, GroupBox1);
    DBAdvSpinEdit2->setObjectName(QStringLiteral("DBAdvSpinEdit2"));
    threshold->addRow(QStringLiteral("Seuil alerte"), DBAdvSpinEdit2);
    counting->addLayout(threshold);
    GroupBox1->hide();
    page->addWidget(GroupBox1);

    PageControl1->addTab(tsDefinition, QStringLiteral("Zone APB"));
    // With a single page the tab bar disappears, so the page looks like a plain window.
    PageControl1->setTabBarAutoHide(true);
    PageControl1->setCurrentWidget(tsDefinition);
    PageControl1->show();
}

// Builds a titled box with one radio button per caption and letter pair. The button group comes
// back through `buttons` and is a child of the box, so it is destroyed with it.
QGroupBox* TfrmZoneAPBEdition::LetterGroup(const QString& title,
                                           const QList<QPair<QString, QString>>& items,
                                           QButtonGroup*& buttons, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    buttons = new QButtonGroup(box);
    for (const auto& [caption, letter] : items) {
        auto* button = new QRadioButton(caption, box);
        button->setProperty(kLetterProperty, letter);
        buttons->addButton(button);
        row->addWidget(button);
    }
    // buttonClicked answers to user clicks only, so the setChecked calls in ShowLetter do not mark
    // the record as modified.
    connect(buttons, &QButtonGroup::buttonClicked, this, [this] { DataSource1DataChange(); });
    return box;
}

QSpinBox* TfrmZoneAPBEdition::SpinEdit(int maximum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, maximum);
    // Unlike buttonClicked, valueChanged also fires when code calls setValue with a different
    // number, so filling the spin boxes in LoadControls can set Modified.
    connect(spin, &QSpinBox::valueChanged, this, [this] { DataSource1DataChange(); });
    return spin;
}

QString TfrmZoneAPBEdition::LetterOf(const QButtonGroup* group) {
    const QAbstractButton* checked = group->checkedButton();
    // The empty string stands for no choice; CheckFields relies on it to tell an untouched group
    // from a chosen letter.
    return checked ? checked->property(kLetterProperty).toString() : QString();
}

void TfrmZoneAPBEdition::ShowLetter(QButtonGroup* group, const QString& letter) {
    // An exclusive group cannot clear its last button by itself.
    group->setExclusive(false);
    // With exclusivity off, buttons can be cleared one by one. For "R" the button carrying R is
    // checked and the S button cleared; an empty or unknown letter matches none, so the group ends
    // with no choice.
    for (QAbstractButton* button : group->buttons())
        button->setChecked(button->property(kLetterProperty).toString() == letter);
    group->setExclusive(true);
}

// Only raises the flag. The new value stays in the control until CheckFields copies it to the
// buffer.
void TfrmZoneAPBEdition::DataSource1DataChange() {
    Modified = true;
}

// -------------------------------------------------------------------------- rows

int TfrmZoneAPBEdition::CreateRow(qint32& id) {
    // The record count is passed along with the id, so the bound on zone numbers comes from the
    // record type and is not repeated here. Without a site the result is -1.
    return Context().site ? Context().site->CreateApbZone(id, TApbZoneRecord::Count) : -1;
}

bool TfrmZoneAPBEdition::DeleteRow(qint32 id) {
    return Context().site && Context().site->DeleteApbZone(id);
}

void TfrmZoneAPBEdition::LoadControls(const TRecordRow& row) {
    // CHAR(1) letters come back padded from the driver.
    ShowLetter(grpModeButtons, SiteOperationSupport::TrimmedChar(row.value(kBehaviour)));
    ShowLetter(grpEnregistrementButtons, SiteOperationSupport::TrimmedChar(row.value(kPassage)));
    ShowLetter(grpComptageButtons, SiteOperationSupport::TrimmedChar(row.value(kCounting)));
    // toInt gives 0 for a null or non-numeric value, so an unset delay shows as 0.
    DBAdvSpinEdit1->setValue(row.value(kDelay).toInt());
    DBAdvSpinEdit2->setValue(row.value(kThreshold).toInt());
}

// Moves the page's choices into the buffer. It has nothing to reject, because the spin box range
// and the fixed letters already limit the input, so it returns true and leaves both arguments
// alone.
bool TfrmZoneAPBEdition::CheckFields(QString&, int&) {
    // A group without a checked button keeps the stored letter.
    const QString behaviour = LetterOf(grpModeButtons);
    if (!behaviour.isEmpty())
        MutableBuffer().SetValue(kBehaviour, behaviour);
    const QString passage = LetterOf(grpEnregistrementButtons);
    if (!passage.isEmpty())
        MutableBuffer().SetValue(kPassage, passage);
    // Written unconditionally, since a spin box has a value at all times, while a radio group may
    // have none.
    MutableBuffer().SetValue(kDelay, DBAdvSpinEdit1->value());
    return true;
}

// Lists the same three columns that CheckFields fills. Keep the two in step when a control is
// added; the counting columns appear in neither.
QStringList TfrmZoneAPBEdition::WrittenColumns() const {
    return {kBehaviour, kDelay, kPassage};
}

QByteArray TfrmZoneAPBEdition::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    const TRecordRow& row = Buffer().Row();
    const TApbZoneRecord::Kind& kind = TApbZoneRecord::ZoneKind();
    // The number in the frame is the zone's distance from firstNumber: were that 1, zone 16 would
    // be sent as 15. The body is built from the whole buffered row, not just from the columns
    // edited here.
    const QByteArray frame = TRecordFrame::Build(kind.code, RecordId() - kind.firstNumber,
                                                 TApbZoneRecord::BodyFromRow(row));
    live.RecordLabel = row.value(QStringLiteral("APB_LIBELLE")).toString();
    return frame;
}

} // namespace tess
