/*
 * Builds the controls of one profile page, loads a database row into them and writes them back to
 * an edition buffer. Fill has to run before Show, because Show selects records by id in lists that
 * must already hold them. The three mode combos decide which value lists are visible, and Save
 * stores a value list's choice when its mode calls for it. While Fill or Show runs, showing_ is
 * true and the handlers still adjust visibility but emit nothing, so loading a row does not count
 * as an edit.
 */
#include "workstation/access/FamilyProfilePage.h"

#include "workstation/access/ComboItems.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

namespace {
// lstTextes 110, 166, 169: the profile checks.
constexpr int kTextBadSchedule = 110;
constexpr int kTextBadReaderGroup = 166;
constexpr int kTextBadLiftGroup = 169;
// Time restriction: 0 none, 1 the reader groups' schedules, 100 + HRU_ID one user schedule.
constexpr int kRestrictionSchedule = 2;
// Show subtracts this offset and Save adds it, so schedule 7 travels as 107 and cannot be confused
// with the modes 0 and 1.
constexpr int kScheduleBase = 100;
// Save writes this value when a lift group is chosen, while Show takes any non-zero value as that
// choice; a row holding 1 therefore comes back as 2.
constexpr int kLiftGroupChoice = 2;

} // namespace

FamilyProfilePage::FamilyProfilePage(bool crisis, QWidget* parent)
    : QWidget(parent), crisis_(crisis) {
    Build();
}

// On the crisis page "FAM_LECTEURS" becomes "FAM_LECTEURS_CRISE"; Show and Save both take their
// column names from here, so they address the same profile.
QString FamilyProfilePage::Column(const char* name) const {
    return QString::fromLatin1(name) + (crisis_ ? QStringLiteral("_CRISE") : QString());
}

// Signals are connected last: adding items to an empty combo moves its index from -1 to 0, and a
// handler run at that point would use controls that do not exist yet. Visibility is therefore not
// settled here but by the handlers that Show runs. The parent widgets own the controls.
void FamilyProfilePage::Build() {
    const QString twin = crisis_ ? QStringLiteral("Crise") : QString();
    auto name = [&](QWidget* w, const QString& base) { w->setObjectName(base + twin); };
    auto* layout = new QVBoxLayout(this);

    auto* restriction = new QGroupBox(QStringLiteral(" Restriction horaires"), this);
    auto* rLayout = new QHBoxLayout(restriction);
    cbRestriction = new QComboBox(restriction);
    name(cbRestriction, QStringLiteral("cbRestriction"));
    cbRestriction->addItems({QStringLiteral("Aucune"), QStringLiteral("Groupe de lecteurs"),
                             QStringLiteral("Plages horaires")});
    lbPlageHoraire = new QLabel(QStringLiteral("Plages Horaires"), restriction);
    // The two names do not differ by the "Crise" suffix alone, so the name helper cannot produce
    // them; the schedule view button is in the same position.
    lbPlageHoraire->setObjectName(crisis_ ? QStringLiteral("lbPlageHoraireCrise")
                                          : QStringLiteral("lbPlageHoraire1"));
    cbRestrictionHoraire = new QComboBox(restriction);
    name(cbRestrictionHoraire, QStringLiteral("cbRestrictionHoraire"));
    btnVueHoraires = ComboItems::ViewButton(crisis_ ? QStringLiteral("btnVueHoraireCrise")
                                                    : QStringLiteral("btnVueHoraires"),
                                            restriction);
    rLayout->addWidget(cbRestriction);
    rLayout->addWidget(lbPlageHoraire);
    rLayout->addWidget(cbRestrictionHoraire, 1);
    rLayout->addWidget(btnVueHoraires);
    layout->addWidget(restriction);

    auto* readers = new QGroupBox(QString::fromUtf8(" Droits d'accès aux lecteurs"), this);
    auto* lLayout = new QVBoxLayout(readers);
    cbLecteurs = new QComboBox(readers);
    name(cbLecteurs, QStringLiteral("cbLecteurs"));
    cbLecteurs->addItems({QStringLiteral("Tous les lecteurs"),
                          crisis_ ? QStringLiteral("Groupes principal et additionnel")
                                  : QStringLiteral("Groupe principal et additionnel")});
    lLayout->addWidget(cbLecteurs);
    grpLecteurs = new QGroupBox(readers);
    name(grpLecteurs, QStringLiteral("grpLecteurs"));
    auto* gLayout = new QFormLayout(grpLecteurs);
    cbGrpLecteursPrincipal = new QComboBox(grpLecteurs);
    name(cbGrpLecteursPrincipal, QStringLiteral("cbGrpLecteursPrincipal"));
    btnVuePrincipal = ComboItems::ViewButton(QStringLiteral("btnVuePrincipal") + twin, grpLecteurs);
    auto* principal = new QHBoxLayout;
    principal->addWidget(cbGrpLecteursPrincipal, 1);
    principal->addWidget(btnVuePrincipal);
    gLayout->addRow(QStringLiteral("Groupe de lecteurs principal"), principal);
    cbGrpLecteursAdditionnel = new QComboBox(grpLecteurs);
    name(cbGrpLecteursAdditionnel, QStringLiteral("cbGrpLecteursAdditionnel"));
    btnVueAdditionnel =
        ComboItems::ViewButton(QStringLiteral("btnVueAdditionnel") + twin, grpLecteurs);
    auto* additional = new QHBoxLayout;
    additional->addWidget(cbGrpLecteursAdditionnel, 1);
    additional->addWidget(btnVueAdditionnel);
    gLayout->addRow(QStringLiteral("Groupe de lecteurs additionnel"), additional);
    lLayout->addWidget(grpLecteurs);
    layout->addWidget(readers);

    auto* lift = new QGroupBox(QStringLiteral("Ascenseur"), this);
    auto* aLayout = new QHBoxLayout(lift);
    cbModeAscenseur = new QComboBox(lift);
    name(cbModeAscenseur, QStringLiteral("cbModeAscenseur"));
    cbModeAscenseur->addItems({QStringLiteral("Aucun"), QStringLiteral("Groupe d'ascenseur")});
    cbAscenseur = new QComboBox(lift);
    name(cbAscenseur, QStringLiteral("cbAscenseur"));
    btnVueAscenseurs = ComboItems::ViewButton(QStringLiteral("btnVueAscenseurs") + twin, lift);
    aLayout->addWidget(cbModeAscenseur);
    aLayout->addWidget(cbAscenseur, 1);
    aLayout->addWidget(btnVueAscenseurs);
    layout->addWidget(lift);
    layout->addStretch(1);

    using Combo = void (QComboBox::*)(int);
    const Combo changed = &QComboBox::currentIndexChanged;
    // The handlers are also called directly by Show, which is why the showing_ test sits inside
    // them and not in these lambdas.
    connect(cbRestriction, changed, this, [this] { cbRestrictionChange(); });
    connect(cbLecteurs, changed, this, [this] { cbLecteursChange(); });
    connect(cbModeAscenseur, changed, this, [this] { cbModeAscenseurChange(); });
    // A new choice in a value list is only announced; the view buttons keep their state until
    // cbChange or a mode handler runs.
    for (QComboBox* list :
         {cbRestrictionHoraire, cbGrpLecteursPrincipal, cbGrpLecteursAdditionnel, cbAscenseur})
        connect(list, changed, this, [this] {
            if (!showing_)
                emit ListChanged();
        });
    connect(btnVueHoraires, &QPushButton::clicked, this,
            [this] { RequestView(View::Schedule, cbRestrictionHoraire, 0); });
    connect(btnVuePrincipal, &QPushButton::clicked, this,
            [this] { RequestView(View::ReaderGroup, cbGrpLecteursPrincipal, 0); });
    // The additional list has its "none" entry at index 0, so the first entry that can be viewed
    // is index 1; the other lists start at 0.
    connect(btnVueAdditionnel, &QPushButton::clicked, this,
            [this] { RequestView(View::ReaderGroup, cbGrpLecteursAdditionnel, 1); });
    connect(btnVueAscenseurs, &QPushButton::clicked, this,
            [this] { RequestView(View::LiftGroup, cbAscenseur, 0); });
}

void FamilyProfilePage::Fill(const TextObjectList& schedules, const TextObjectList& readerGroups,
                             const TextObjectList& liftGroups) {
    // Filling the lists can move their current index, which would otherwise emit ListChanged.
    showing_ = true;
    ComboItems::Fill(cbRestrictionHoraire, schedules);
    ComboItems::Fill(cbGrpLecteursPrincipal, readerGroups);
    // The extra first entry lets the user drop the additional group; Save relies on it being at
    // index 0.
    ComboItems::FillAfterNone(cbGrpLecteursAdditionnel, readerGroups);
    ComboItems::Fill(cbAscenseur, liftGroups);
    showing_ = false;
}

void FamilyProfilePage::SelectId(QComboBox* list, qint32 id) {
    // A record that is not listed leaves the list without a selection.
    list->setCurrentIndex(list->findData(id));
}

// With no selection the data is an invalid variant and the result is 0, which looks like an id, so
// callers test the current index first.
qint32 FamilyProfilePage::SelectedId(const QComboBox* list) {
    return list->currentData().toInt();
}

// Selects the modes and the value lists first, then settles visibility in one pass. The row's ids
// are looked up in the lists as they stand, so new list contents need another Show.
void FamilyProfilePage::Show(const TRecordRow& row) {
    showing_ = true;
    const int restriction = row.value(Column("FAM_REST_HORAIRE")).toInt();
    // A null column reads as 0 and gives "Aucune"; 107 gives index 2, and the schedule with id 7
    // is then looked up.
    cbRestriction->setCurrentIndex(restriction == 0 ? 0 : restriction == 1 ? 1 : 2);
    if (restriction != 0 && restriction != 1)
        SelectId(cbRestrictionHoraire, restriction - kScheduleBase);
    else
        cbRestrictionHoraire->setCurrentIndex(-1);

    // The stored number is itself the list index: 0 for all readers, 1 for the two groups.
    cbLecteurs->setCurrentIndex(row.value(Column("FAM_LECTEURS")).toInt());
    const QVariant principal = row.value(Column("GRL_PRINCIPAL"));
    // The first group is proposed so that switching to group mode starts with a valid choice; it
    // is not stored while the mode stays on all readers.
    if (principal.isNull())
        cbGrpLecteursPrincipal->setCurrentIndex(cbGrpLecteursPrincipal->count() > 0 ? 0 : -1);
    else
        SelectId(cbGrpLecteursPrincipal, principal.toInt());
    const QVariant additional = row.value(Column("GRL_ADDITIONNEL"));
    if (additional.isNull())
        cbGrpLecteursAdditionnel->setCurrentIndex(0);
    else
        SelectId(cbGrpLecteursAdditionnel, additional.toInt());

    cbModeAscenseur->setCurrentIndex(row.value(Column("FAM_ASCENSEURS")).toInt() != 0 ? 1 : 0);
    const QVariant lift = row.value(Column("GRA_ID"));
    // Nothing is proposed here, unlike the main reader group: if the lift mode is on, Save refuses
    // the page until a group is picked.
    if (lift.isNull())
        cbAscenseur->setCurrentIndex(-1);
    else
        SelectId(cbAscenseur, lift.toInt());

    // Explicit calls are needed because setCurrentIndex emits nothing when the index stays the
    // same, and because a handler triggered earlier in this method ran before its value list was
    // selected. They must come before showing_ is cleared, or loading a row would emit Changed.
    cbLecteursChange();
    cbRestrictionChange();
    cbModeAscenseurChange();
    showing_ = false;
}

// Checks and writes alternate, so after a false return the columns set before the failed check
// remain in the buffer. `text` is assigned on failure only.
bool FamilyProfilePage::Save(EditionRowBuffer& buffer, int& text) const {
    switch (cbRestriction->currentIndex()) {
    case 0:
        buffer.SetValue(Column("FAM_REST_HORAIRE"), 0);
        break;
    case 1:
        buffer.SetValue(Column("FAM_REST_HORAIRE"), 1);
        break;
    default:
        // The schedule mode needs a selected schedule; without this test SelectedId would give 0
        // and the column would get 100.
        if (cbRestrictionHoraire->currentIndex() < 0) {
            text = kTextBadSchedule;
            return false;
        }
        buffer.SetValue(Column("FAM_REST_HORAIRE"),
                        kScheduleBase + SelectedId(cbRestrictionHoraire));
    }

    // A null that still carries the integer type, used to empty the id columns.
    const QVariant null(QMetaType::fromType<qint32>());
    const int readers = cbLecteurs->currentIndex();
    buffer.SetValue(Column("FAM_LECTEURS"), readers);
    // The group lists may still hold a selection from earlier, but it has no meaning in this mode,
    // so both columns are emptied.
    if (readers <= 0) {
        buffer.SetValue(Column("GRL_PRINCIPAL"), null);
        buffer.SetValue(Column("GRL_ADDITIONNEL"), null);
    } else {
        if (cbGrpLecteursPrincipal->currentIndex() < 0) {
            text = kTextBadReaderGroup;
            return false;
        }
        buffer.SetValue(Column("GRL_PRINCIPAL"), SelectedId(cbGrpLecteursPrincipal));
        // The "none" entry is stored as null, not as its id 0, which matches Show turning null
        // back into index 0.
        buffer.SetValue(Column("GRL_ADDITIONNEL"),
                        cbGrpLecteursAdditionnel->currentIndex() > 0
                            ? QVariant(SelectedId(cbGrpLecteursAdditionnel))
                            : null);
    }

    // The list index and the stored value differ: index 1 is saved as 2.
    const bool lift = cbModeAscenseur->currentIndex() == 1;
    buffer.SetValue(Column("FAM_ASCENSEURS"), lift ? kLiftGroupChoice : 0);
    if (lift) {
        if (cbAscenseur->currentIndex() < 0) {
            text = kTextBadLiftGroup;
            return false;
        }
        buffer.SetValue(Column("GRA_ID"), SelectedId(cbAscenseur));
    } else {
        buffer.SetValue(Column("GRA_ID"), null);
    }
    return true;
}

// The view button needs both the schedule mode and a selected schedule, since it has nothing to
// open otherwise.
void FamilyProfilePage::UpdateRestrictionControls() {
    const bool schedule = cbRestriction->currentIndex() == kRestrictionSchedule;
    lbPlageHoraire->setVisible(schedule);
    cbRestrictionHoraire->setVisible(schedule);
    btnVueHoraires->setVisible(schedule && cbRestrictionHoraire->currentIndex() >= 0);
}

void FamilyProfilePage::cbRestrictionChange() {
    UpdateRestrictionControls();
    if (!showing_)
        emit Changed();
}

// The two view buttons are children of grpLecteurs and disappear with it, so their own tests look
// at the lists and not at the mode.
void FamilyProfilePage::cbLecteursChange() {
    grpLecteurs->setVisible(cbLecteurs->currentIndex() == 1);
    btnVuePrincipal->setVisible(cbGrpLecteursPrincipal->currentIndex() >= 0);
    btnVueAdditionnel->setVisible(cbGrpLecteursAdditionnel->currentIndex() > 0);
    if (!showing_)
        emit Changed();
}

// The lift list and its button sit directly in a group box that stays visible, so each has to test
// the mode itself.
void FamilyProfilePage::cbModeAscenseurChange() {
    const bool lift = cbModeAscenseur->currentIndex() == 1;
    cbAscenseur->setVisible(lift);
    btnVueAscenseurs->setVisible(lift && cbAscenseur->currentIndex() >= 0);
    if (!showing_)
        emit Changed();
}

void FamilyProfilePage::cbChange() {
    // From the lists alone, whatever their modes show.
    btnVueHoraires->setVisible(cbRestrictionHoraire->currentIndex() >= 0);
    btnVuePrincipal->setVisible(cbGrpLecteursPrincipal->currentIndex() >= 0);
    btnVueAdditionnel->setVisible(cbGrpLecteursAdditionnel->currentIndex() > 0);
    btnVueAscenseurs->setVisible(cbAscenseur->currentIndex() >= 0);
}

// `firstIndex` is the lowest index that stands for a record. With 1, both an empty selection (-1)
// and the "none" entry (0) are ignored.
void FamilyProfilePage::RequestView(View view, QComboBox* list, int firstIndex) {
    if (list->currentIndex() < firstIndex)
        return;
    emit ViewRequested(view, SelectedId(list));
}

} // namespace tess
