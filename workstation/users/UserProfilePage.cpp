/*
 * Builds one profile page of widgets, loads it from a database row and reads it back as plain
 * values or row columns. The crisis flag given at construction selects the names, captions,
 * columns and optional controls, so both pages share this code. Fill must run before Show, because
 * Show can select only ids already in the lists. List changes pass through handlers that first
 * refresh visibility and then report a change, while a shared flag silences that report as long as
 * the page itself is setting values. Input and WriteChoices read the widgets directly and alter
 * nothing in them.
 */
#include "workstation/users/UserProfilePage.h"

#include "workstation/access/ComboItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

namespace {
// The mode of each list that uses its value lists.
constexpr int kRestrictionSchedule = 3;
constexpr int kReadersGroups = 2;
constexpr int kLiftGroup = 2;

// The entry whose id is `id`; none when it is not listed.
void SelectId(QComboBox* list, const QVariant& id) {
    // Null is tested first because it would convert to 0, which is the id of the "Aucun" entry in
    // the additional list. An id that is not listed makes findData return -1, which clears the
    // selection.
    list->setCurrentIndex(id.isNull() ? -1 : list->findData(id.toInt()));
}

// Entries before `firstIndex` count as no selection. With 1 on the additional list, both index 0
// ("Aucun") and index -1 give nullopt, and index 2 gives the id stored in the third entry.
std::optional<qint32> SelectedId(const QComboBox* list, int firstIndex = 0) {
    if (list->currentIndex() < firstIndex)
        return std::nullopt;
    return list->currentData().toInt();
}
} // namespace

// The order matters: Build reads crisis_ to decide which widgets exist, and Connect dereferences
// the widgets that Build made.
UserProfilePage::UserProfilePage(bool crisis, QWidget* parent) : QWidget(parent), crisis_(crisis) {
    setObjectName(crisis_ ? QStringLiteral("tsProfilCrise") : QStringLiteral("tsProfilStandard"));
    Build();
    Connect();
}

// "UTI_LECTEURS" stays as it is on the standard page and becomes "UTI_LECTEURS_CRISE" on the
// crisis page.
QString UserProfilePage::Column(const char* name) const {
    return QString::fromLatin1(name) + (crisis_ ? QStringLiteral("_CRISE") : QString());
}

// The groups are created first and added to the layout afterwards, since the member pointers are
// null until their Build method has run.
void UserProfilePage::Build() {
    auto* layout = new QVBoxLayout(this);
    // On the standard page DBRadioGroup1 and its two buttons stay null. Later code tests that
    // pointer rather than crisis_ before touching them.
    if (crisis_)
        BuildCrisisStatus(this);
    BuildRestriction(this);
    BuildReaders(this);
    BuildLifts(this);
    if (crisis_)
        layout->addWidget(DBRadioGroup1);
    layout->addWidget(GroupBox7);
    layout->addWidget(GroupBox12);
    layout->addWidget(GroupBox14);
    layout->addStretch(1);
}

void UserProfilePage::BuildCrisisStatus(QWidget* parent) {
    DBRadioGroup1 = new QGroupBox(QStringLiteral(" Statut "), parent);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    auto* layout = new QHBoxLayout(DBRadioGroup1);
    rbCriseAutorise = new QRadioButton(QString::fromUtf8("Autorisé"), DBRadioGroup1);
    rbCriseAutorise->setObjectName(QStringLiteral("rbCriseAutorise"));
    rbCriseInterdit = new QRadioButton(QStringLiteral("Interdit"), DBRadioGroup1);
    rbCriseInterdit->setObjectName(QStringLiteral("rbCriseInterdit"));
    layout->addWidget(rbCriseAutorise);
    layout->addWidget(rbCriseInterdit);
}

void UserProfilePage::BuildRestriction(QWidget* parent) {
    GroupBox7 = new QGroupBox(QStringLiteral(" Restriction horaires "), parent);
    GroupBox7->setObjectName(crisis_ ? QStringLiteral("GroupBox7")
                                     : QStringLiteral("grpRestriction"));
    auto* layout = new QHBoxLayout(GroupBox7);
    cbRestriction = new QComboBox(GroupBox7);
    cbRestriction->setObjectName(crisis_ ? QStringLiteral("cbRestrictionCrise")
                                         : QStringLiteral("cbRestriction"));
    // The position of an entry is its meaning: Show, Input and kRestrictionSchedule work with the
    // index, so entries must not be reordered or inserted in the middle. Index 3 is the one that
    // uses the schedule list.
    cbRestriction->addItems(
        {QStringLiteral("Aucune"), QStringLiteral("Famille de l'utilisateur"),
         crisis_ ? QStringLiteral("Groupe de lecteurs") : QStringLiteral("Groupes de lecteurs"),
         crisis_ ? QStringLiteral("Plages horaires") : QStringLiteral("Plage horaire")});
    lbPlageHoraire = new QLabel(QStringLiteral("Plages Horaires"), GroupBox7);
    lbPlageHoraire->setObjectName(crisis_ ? QStringLiteral("lbPlageHoraireCrise")
                                          : QStringLiteral("lbPlageHoraire1"));
    cbRestrictionHoraire = new QComboBox(GroupBox7);
    cbRestrictionHoraire->setObjectName(crisis_ ? QStringLiteral("cbRestrictionHoraireCrise")
                                                : QStringLiteral("cbRestrictionHoraire"));
    btnVueHoraires = ComboItems::ViewButton(crisis_ ? QStringLiteral("btnVueHoraireCrise")
                                                    : QStringLiteral("btnVueHoraires"),
                                            GroupBox7);
    layout->addWidget(cbRestriction);
    layout->addWidget(lbPlageHoraire);
    layout->addWidget(cbRestrictionHoraire, 1);
    layout->addWidget(btnVueHoraires);
}

void UserProfilePage::BuildReaders(QWidget* parent) {
    const QString twin = crisis_ ? QStringLiteral("Crise") : QString();
    GroupBox12 = new QGroupBox(QString::fromUtf8(" Droits d'accès aux lecteurs "), parent);
    GroupBox12->setObjectName(crisis_ ? QStringLiteral("GroupBox12")
                                      : QStringLiteral("grpDroitsLecteurs"));
    auto* layout = new QVBoxLayout(GroupBox12);
    cbLecteurs = new QComboBox(GroupBox12);
    cbLecteurs->setObjectName(QStringLiteral("cbLecteurs") + twin);
    // The index is the stored reader code, taken unchanged from UTI_LECTEURS in Show; index 2 must
    // remain the entry that opens the group lists.
    cbLecteurs->addItems({QStringLiteral("Tous les lecteurs"),
                          QStringLiteral("Famille de l'utilisateur"),
                          crisis_ ? QStringLiteral("Groupes principal et additionnel")
                                  : QStringLiteral("Groupe principal et additionnel")});
    layout->addWidget(cbLecteurs);
    // DBCheckBox1 stays null on the crisis page, so each use of it is guarded.
    if (!crisis_) {
        DBCheckBox1 = new QCheckBox(QStringLiteral("Antipassback"), GroupBox12);
        DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
        layout->addWidget(DBCheckBox1);
    }
    grpLecteurs = new QGroupBox(GroupBox12);
    grpLecteurs->setObjectName(QStringLiteral("grpLecteurs") + twin);
    auto* groups = new QFormLayout(grpLecteurs);
    cbGrpLecteursPrincipal = new QComboBox(grpLecteurs);
    cbGrpLecteursPrincipal->setObjectName(crisis_ ? QStringLiteral("cbLecteursPrincipalCrise")
                                                  : QStringLiteral("cbGrpLecteursPrincipal"));
    btnVuePrincipal = ComboItems::ViewButton(QStringLiteral("btnVuePrincipal") + twin, grpLecteurs);
    auto* principal = new QHBoxLayout;
    principal->addWidget(cbGrpLecteursPrincipal, 1);
    principal->addWidget(btnVuePrincipal);
    groups->addRow(QStringLiteral("Groupe de lecteurs principal"), principal);
    cbGrpLecteursAdditionnel = new QComboBox(grpLecteurs);
    cbGrpLecteursAdditionnel->setObjectName(crisis_ ? QStringLiteral("cbLecteursAdditionnelCrise")
                                                    : QStringLiteral("cbGrpLecteursAdditionnel"));
    btnVueAdditionnel =
        ComboItems::ViewButton(QStringLiteral("btnVueAdditionnel") + twin, grpLecteurs);
    auto* additional = new QHBoxLayout;
    additional->addWidget(cbGrpLecteursAdditionnel, 1);
    additional->addWidget(btnVueAdditionnel);
    groups->addRow(QStringLiteral("Groupe de lecteurs additionnel"), additional);
    layout->addWidget(grpLecteurs);
}

void UserProfilePage::BuildLifts(QWidget* parent) {
    const QString twin = crisis_ ? QStringLiteral("Crise") : QString();
    GroupBox14 = new QGroupBox(QStringLiteral(" Ascenseurs "), parent);
    GroupBox14->setObjectName(crisis_ ? QStringLiteral("GroupBox14")
                                      : QStringLiteral("grpAscenseurs"));
    auto* layout = new QHBoxLayout(GroupBox14);
    cbModeAscenseur = new QComboBox(GroupBox14);
    cbModeAscenseur->setObjectName(QStringLiteral("cbModeAscenseur") + twin);
    // As with the readers, the index is the code of UTI_ASCENSEURS, and index 2 is the entry that
    // needs a lift group.
    cbModeAscenseur->addItems({QStringLiteral("Aucun"), QStringLiteral("Famille de l'utilisateur"),
                               QStringLiteral("Groupe d'ascenseurs")});
    cbAscenseur = new QComboBox(GroupBox14);
    cbAscenseur->setObjectName(QStringLiteral("cbAscenseur") + twin);
    btnVueAscenseurs =
        ComboItems::ViewButton(QStringLiteral("btnVueAscenseurs") + twin, GroupBox14);
    layout->addWidget(cbModeAscenseur);
    layout->addWidget(cbAscenseur, 1);
    layout->addWidget(btnVueAscenseurs);
}

void UserProfilePage::Connect() {
    using Combo = void (QComboBox::*)(int);
    // The typed pointer picks the int overload where Qt also declares currentIndexChanged with a
    // QString.
    const Combo changed = &QComboBox::currentIndexChanged;
    // UpdateRestrictionControls only sets visibility, so Change is called here as well. The reader
    // and lift handlers below call Change themselves.
    for (QComboBox* list : {cbRestriction, cbRestrictionHoraire})
        connect(list, changed, this, [this] {
            UpdateRestrictionControls();
            Change();
        });
    for (QComboBox* list : {cbLecteurs, cbGrpLecteursPrincipal, cbGrpLecteursAdditionnel})
        connect(list, changed, this, [this] { cbLecteursChange(); });
    for (QComboBox* list : {cbModeAscenseur, cbAscenseur})
        connect(list, changed, this, [this] { cbModeAscenseurChange(); });
    // `clicked` comes from the operator's action and not from setChecked, so loading a row does
    // not trigger it.
    if (DBCheckBox1)
        connect(DBCheckBox1, &QCheckBox::clicked, this, [this] { Change(); });
    if (DBRadioGroup1)
        for (QRadioButton* button : {rbCriseAutorise, rbCriseInterdit})
            connect(button, &QRadioButton::clicked, this, [this] {
                UpdateCrisisStatusControls();
                Change();
            });
    connect(btnVueHoraires, &QPushButton::clicked, this,
            [this] { RequestView(View::Schedule, cbRestrictionHoraire, 0); });
    connect(btnVuePrincipal, &QPushButton::clicked, this,
            [this] { RequestView(View::ReaderGroup, cbGrpLecteursPrincipal, 0); });
    // The first index is 1 here because entry 0 is "Aucun", which has no group to open.
    connect(btnVueAdditionnel, &QPushButton::clicked, this,
            [this] { RequestView(View::ReaderGroup, cbGrpLecteursAdditionnel, 1); });
    connect(btnVueAscenseurs, &QPushButton::clicked, this,
            [this] { RequestView(View::LiftGroup, cbAscenseur, 0); });
}

// Common exit of the change handlers. While Fill or Show is setting widgets the handlers still run
// and refresh visibility, but no Changed signal leaves the page.
void UserProfilePage::Change() {
    if (!showing_)
        emit Changed();
}

// Refilling a list can move its current index and so fire the connected handlers; showing_ keeps
// that from looking like an edit. The flag is a plain bool that ends as false, so Fill must not be
// called from inside Show.
void UserProfilePage::Fill(const TextObjectList& schedules, const TextObjectList& readerGroups,
                           const TextObjectList& liftGroups) {
    showing_ = true;
    ComboItems::Fill(cbRestrictionHoraire, schedules);
    ComboItems::Fill(cbGrpLecteursPrincipal, readerGroups);
    ComboItems::FillAfterNone(cbGrpLecteursAdditionnel, readerGroups);
    ComboItems::Fill(cbAscenseur, liftGroups);
    showing_ = false;
}

// Loads everything under showing_, then refreshes the dependent controls before the flag is
// cleared, so that their calls to Change stay silent too.
void UserProfilePage::Show(const TRecordRow& row) {
    showing_ = true;
    // A null code converts to 0 and shows as "Aucune".
    const int restriction = row.value(Column("UTI_REST_HORAIRE")).toInt();
    // One column holds two kinds of value. Codes 0 to 2 are the list index itself; other codes
    // stand for a user schedule, stored as its id plus ScheduleBase. A code of ScheduleBase + 7
    // therefore selects mode 3 and the schedule with id 7.
    if (restriction >= 0 && restriction <= 2) {
        cbRestriction->setCurrentIndex(restriction);
        // Clears the schedule left by the row shown before, which Input would otherwise still
        // return.
        cbRestrictionHoraire->setCurrentIndex(-1);
    } else {
        cbRestriction->setCurrentIndex(kRestrictionSchedule);
        SelectId(cbRestrictionHoraire, restriction - UserRowRules::ScheduleBase);
    }

    cbLecteurs->setCurrentIndex(row.value(Column("UTI_LECTEURS")).toInt());
    const QVariant principal = row.value(Column("GRL_PRINCIPAL"));
    // Without a main group the first one is preselected, or nothing when the list is empty. Input
    // then returns that first group's id although the row holds null.
    if (principal.isNull())
        cbGrpLecteursPrincipal->setCurrentIndex(cbGrpLecteursPrincipal->count() > 0 ? 0 : -1);
    else
        SelectId(cbGrpLecteursPrincipal, principal);
    const QVariant additional = row.value(Column("GRL_ADDITIONNEL"));
    // Null maps to the "Aucun" entry at index 0, which Input turns back into nullopt.
    if (additional.isNull())
        cbGrpLecteursAdditionnel->setCurrentIndex(0);
    else
        SelectId(cbGrpLecteursAdditionnel, additional);

    cbModeAscenseur->setCurrentIndex(row.value(Column("UTI_ASCENSEURS")).toInt());
    SelectId(cbAscenseur,
             row.value(crisis_ ? QStringLiteral("GRA_ID_CRISE") : QStringLiteral("GRA_ID")));

    // Only the first character counts, so a value padded with blanks such as "O  " still ticks the
    // box. Null or any other text clears it.
    if (DBCheckBox1)
        DBCheckBox1->setChecked(
            row.value(QStringLiteral("ANTIPASB")).toString().startsWith(QLatin1Char('O')));
    if (DBRadioGroup1) {
        // Only the value 1 means allowed; null converts to 0 and selects "Interdit".
        const bool allowed = row.value(QStringLiteral("UTI_STATUT_CRISE")).toInt() == 1;
        rbCriseAutorise->setChecked(allowed);
        // Both calls are needed: Qt ignores unchecking the checked button of an exclusive pair, so
        // going from allowed to forbidden happens when this button is checked.
        rbCriseInterdit->setChecked(!allowed);
    }

    // Called explicitly because currentIndexChanged is not emitted when an index keeps its value,
    // for example when two rows in a row have the same mode.
    UpdateRestrictionControls();
    cbLecteursChange();
    cbModeAscenseurChange();
    UpdateCrisisStatusControls();
    showing_ = false;
}

// Modes are returned as list indexes, -1 when nothing is selected. Hidden lists are read as well,
// so mainGroup can hold an id while readers is 0; the mode decides whether the id matters.
UserProfileInput UserProfilePage::Input() const {
    UserProfileInput input;
    input.restriction = cbRestriction->currentIndex();
    input.schedule = SelectedId(cbRestrictionHoraire);
    input.readers = cbLecteurs->currentIndex();
    input.mainGroup = SelectedId(cbGrpLecteursPrincipal);
    // Starting at 1 makes "Aucun" read as no group instead of as id 0.
    input.additionalGroup = SelectedId(cbGrpLecteursAdditionnel, 1);
    input.lifts = cbModeAscenseur->currentIndex();
    input.liftGroup = SelectedId(cbAscenseur);
    return input;
}

// Each page writes just its own column, so both pages can write into the same row without
// overwriting each other. ChoiceColumns must name the same column as is written here.
void UserProfilePage::WriteChoices(TRecordRow& row) const {
    if (DBCheckBox1)
        row[QStringLiteral("ANTIPASB")] =
            DBCheckBox1->isChecked() ? QStringLiteral("O") : QStringLiteral("N");
    if (DBRadioGroup1)
        row[QStringLiteral("UTI_STATUT_CRISE")] = rbCriseAutorise->isChecked() ? 1 : 0;
}

QStringList UserProfilePage::ChoiceColumns() const {
    return crisis_ ? QStringList{QStringLiteral("UTI_STATUT_CRISE")}
                   : QStringList{QStringLiteral("ANTIPASB")};
}

// The label and list follow the mode; the view button also needs a selected schedule, since it
// opens that entry.
void UserProfilePage::UpdateRestrictionControls() {
    const bool schedule = cbRestriction->currentIndex() == kRestrictionSchedule;
    lbPlageHoraire->setVisible(schedule);
    cbRestrictionHoraire->setVisible(schedule);
    btnVueHoraires->setVisible(schedule && cbRestrictionHoraire->currentIndex() >= 0);
}

// Serves all three reader lists, because a change in either group list affects its own view
// button. Hiding grpLecteurs keeps the selections, so switching the mode away and back restores
// them.
void UserProfilePage::cbLecteursChange() {
    const bool groups = cbLecteurs->currentIndex() == kReadersGroups;
    grpLecteurs->setVisible(groups);
    btnVuePrincipal->setVisible(groups && cbGrpLecteursPrincipal->currentIndex() >= 0);
    // Index 0 is "Aucun", so the button appears from index 1 on.
    btnVueAdditionnel->setVisible(groups && cbGrpLecteursAdditionnel->currentIndex() >= 1);
    Change();
}

// Serves both the mode list and the group list: mode 2 shows the groups, and the button appears
// once a group is selected.
void UserProfilePage::cbModeAscenseurChange() {
    const bool group = cbModeAscenseur->currentIndex() == kLiftGroup;
    cbAscenseur->setVisible(group);
    btnVueAscenseurs->setVisible(group && cbAscenseur->currentIndex() >= 0);
    Change();
}

void UserProfilePage::UpdateCrisisStatusControls() {
    // Show calls this on both pages; the standard page has no status group and its three groups
    // stay visible.
    if (!DBRadioGroup1)
        return;
    // A user forbidden during a crisis has no crisis profile to show.
    const bool allowed = rbCriseAutorise->isChecked();
    GroupBox7->setVisible(allowed);
    GroupBox12->setVisible(allowed);
    GroupBox14->setVisible(allowed);
}

// Emits nothing when the list has no usable entry, so a receiver always gets the id of a selected
// item.
void UserProfilePage::RequestView(View view, const QComboBox* list, int firstIndex) {
    if (const auto id = SelectedId(list, firstIndex))
        emit ViewRequested(view, *id);
}

} // namespace tess
