/*
 * Runs the dialog that collects new identifiers in a pending list and writes them to the site
 * database together. Four radio buttons choose the page shown, and numbers come from typing, a
 * random draw, a numbered batch or the enroller. Accepted numbers end up in `identifiers_`, and
 * the grid mirrors that list row for row, so code that changes the list must call AppendRows or
 * RebuildGrid afterwards. Saving checks capacity, obtains a sector mask and inserts inside a
 * transaction, and the dialog is accepted only after the commit succeeds. The settings loader and
 * saver must keep using the same key names.
 */
#include "workstation/users/TdlgBadgeEnrolement.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/platform/MessageSink.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/CollapsiblePanel.h"
#include "workstation/users/EnrolmentSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// Handed to ShowText when the insert or its commit fails.
constexpr int kTextWriteError = 5;
// checkedId() is -1 when no button is checked, so max(0, -1) gives type 0 and a negative id never
// reaches the pending list or the stored settings.
int Checked(const QButtonGroup* group) {
    return std::max(0, group->checkedId());
}

// button() returns null for an id outside the group, so an unknown stored type leaves the current
// choice as it is.
void Choose(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

} // namespace

// Builds the whole form before any signal is connected. The order matters: ShowPage needs the
// widgets of all the pages, and ShowListButtons needs both list buttons.
TdlgBadgeEnrolement::TdlgBadgeEnrolement(QWidget* owner, Session* session,
                                         const AccessContext& context, const Seams& seams)
    : EnrolmentDialogBase(owner, session, context, EnrollerVariant::Bulk(), seams) {
    setObjectName(QStringLiteral("dlgBadgeEnrolement"));
    setWindowTitle(QString::fromUtf8("Enrôler les identifiants"));
    setProperty("HelpContext", HelpContext);
    resize(725, 559);

    CategoryPanelMode =
        new CollapsiblePanel(QString::fromUtf8("Mode enrôlement identifiants"), this);
    RadioButton_tsEnroleur = new QRadioButton(QString::fromUtf8("Lecture avec enrôleur"));
    RadioButton_tsSaisie = new QRadioButton(QString::fromUtf8("Saisie du numéro"));
    RadioButton_tsAuto = new QRadioButton(QString::fromUtf8("Générer un numéro"));
    RadioButton_tsLot = new QRadioButton(QString::fromUtf8("Générer un lot"));
    for (QRadioButton* mode :
         {RadioButton_tsEnroleur, RadioButton_tsSaisie, RadioButton_tsAuto, RadioButton_tsLot})
        CategoryPanelMode->AddWidget(mode);
    // Sets the starting mode that holds when no mode was stored. setChecked does not emit clicked,
    // so the matching page has to be shown separately below.
    RadioButton_tsSaisie->setChecked(true);

    PageControl_Identifiant = new QStackedWidget(this);
    tsParBadge = MakeTypedPage();
    tsAuto = MakeRandomPage();
    tsParLot = MakeBatchPage();
    tsEnroleur = MakeEnrollerPage();
    for (QWidget* page : {tsParBadge, tsAuto, tsParLot, tsEnroleur})
        PageControl_Identifiant->addWidget(page);
    // Must follow all four Make calls: ShowPage goes on to ShowLengthFields, which dereferences
    // tick boxes and length fields of the typed, batch and enroller pages.
    ShowPage(tsParBadge);

    AdvStringGrid1 = new QTableWidget(0, 3, this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setHorizontalHeaderLabels({"Identifiant", "Type", "Supprimer"});
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    AdvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnSupprimer =
        new QPushButton(QString::fromUtf8("Supprimer les identifiants sélectionnés"), this);
    btnValider = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // Applies the empty-list state from the start, so neither button shows before there is
    // something to save or delete.
    ShowListButtons();

    auto* left = new QVBoxLayout;
    left->addWidget(CategoryPanelSecteurs);
    left->addWidget(CategoryPanelMode);
    left->addWidget(CategoryPanelEnroleur);
    left->addStretch(1);
    auto* centre = new QVBoxLayout;
    centre->addWidget(PageControl_Identifiant);
    // These enroller controls sit under the stack, not on a page, so changing page does not take
    // them away. A number that is read can also serve other modes, as EnrollerNumber shows.
    centre->addWidget(Enroller().Button_Cmde_Enroleur);
    centre->addWidget(Enroller().AdvCircularProgress, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(AdvStringGrid1, 1);
    right->addWidget(btnSupprimer);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(centre, 1);
    columns->addLayout(right, 1);
    PlaceParts(columns, btnValider, btnAnnuler);

    // The mode buttons are wired to clicked, which fires for the user and for click() but not for
    // setChecked(). Code that changes the mode must therefore use click() or call ShowPage itself.
    connect(RadioButton_tsEnroleur, &QRadioButton::clicked, this, [this] { ShowPage(tsEnroleur); });
    connect(RadioButton_tsSaisie, &QRadioButton::clicked, this, [this] { ShowPage(tsParBadge); });
    connect(RadioButton_tsAuto, &QRadioButton::clicked, this, [this] { ShowPage(tsAuto); });
    connect(RadioButton_tsLot, &QRadioButton::clicked, this, [this] { ShowPage(tsParLot); });
    // As clicked ignores setChecked(), LoadEnrolmentSettings has to call ShowLengthFields itself
    // after restoring the ticks.
    for (QCheckBox* tick : {CheckBox_tsSaisie_lg, CheckBox_tsLot_lg, CheckBox_tsEnroleur_lg})
        connect(tick, &QCheckBox::clicked, this, &TdlgBadgeEnrolement::ShowLengthFields);
    // textChanged also fires for setText() and clear(), so the button follows a number filled in
    // by the enroller and the clearing after an add. Both length limits are inclusive.
    connect(edBadge, &QLineEdit::textChanged, this, [this](const QString& text) {
        btnAjouteBadge->setEnabled(text.size() >= EnrolmentRules::MinLength &&
                                   text.size() <= EnrolmentRules::MaxLength);
    });
    // Only emptiness is tested here. A count of "0" enables the button and is turned away in
    // btnAjouteLotClick.
    for (QLineEdit* field : {edPremier, edNombre})
        connect(field, &QLineEdit::textChanged, this, [this] {
            btnAjouteLot->setEnabled(!edPremier->text().isEmpty() && !edNombre->text().isEmpty());
        });
    connect(btnAjouteBadge, &QPushButton::clicked, this, &TdlgBadgeEnrolement::btnAjouteBadgeClick);
    connect(btnAjouteAuto, &QPushButton::clicked, this, &TdlgBadgeEnrolement::btnAjouteAutoClick);
    connect(btnAjouteLot, &QPushButton::clicked, this, &TdlgBadgeEnrolement::btnAjouteLotClick);
    connect(btnSupprimer, &QPushButton::clicked, this, &TdlgBadgeEnrolement::btnSupprimerClick);
    connect(btnValider, &QPushButton::clicked, this, &TdlgBadgeEnrolement::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // The enroller page's length follows the desk view, as the enroller sets it.
    connect(&Enroller().Logic(), &EnrollerLogic::ViewChanged, this,
            &TdlgBadgeEnrolement::ShowLengthFields);
}

TdlgBadgeEnrolement::~TdlgBadgeEnrolement() = default;

// --- pages

QWidget* TdlgBadgeEnrolement::MakeTypedPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsParBadge"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8("Saisie d'un numéro d'identifiant."), page));
    // This group also gives the type of numbers the enroller adds directly, because AddIdentifier
    // reads it whatever page is showing.
    grpType = MakeTypeGroup(page, layout);
    CheckBox_tsSaisie_lg = new QCheckBox(QString::fromUtf8("Régler la longueur"), page);
    edLongueurBadge_tsSaisie = MakeLengthField(page);
    layout->addWidget(CheckBox_tsSaisie_lg);
    layout->addWidget(edLongueurBadge_tsSaisie);
    layout->addWidget(new QLabel(QString::fromUtf8("Entrer le N° de l'identifiant"), page));
    edBadge = MakeDigitsField(page, EnrolmentRules::MaxLength);
    layout->addWidget(edBadge);
    btnAjouteBadge = new QPushButton(QStringLiteral("Ajouter l'identifiant"), page);
    btnAjouteBadge->setEnabled(false);
    layout->addWidget(btnAjouteBadge);
    layout->addStretch(1);
    return page;
}

QWidget* TdlgBadgeEnrolement::MakeRandomPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsAuto"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8("Générer un numéro automatiquement."), page));
    grpTypeAuto = MakeTypeGroup(page, layout);
    edLongueurBadge = MakeLengthField(page);
    layout->addWidget(edLongueurBadge);
    // Enabled from the start: only the typed entry has a rule for its button.
    btnAjouteAuto = new QPushButton(QStringLiteral("Ajouter l'identifiant"), page);
    layout->addWidget(btnAjouteAuto);
    layout->addStretch(1);
    return page;
}

QWidget* TdlgBadgeEnrolement::MakeBatchPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsParLot"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8("Générer un lot d'identifiant."), page));
    grpTypeLot = MakeTypeGroup(page, layout);
    CheckBox_tsLot_lg = new QCheckBox(QString::fromUtf8("Régler la longueur"), page);
    edLongueurBadge_tsLot = MakeLengthField(page);
    layout->addWidget(CheckBox_tsLot_lg);
    layout->addWidget(edLongueurBadge_tsLot);
    layout->addWidget(new QLabel(QString::fromUtf8("Entrer le N° du 1er identifiant"), page));
    edPremier = MakeDigitsField(page, EnrolmentRules::MaxLength);
    layout->addWidget(edPremier);
    layout->addWidget(new QLabel(QString::fromUtf8("Entrer le nombre d'identifiant"), page));
    edNombre = MakeDigitsField(page, 4);
    layout->addWidget(edNombre);
    btnAjouteLot = new QPushButton(QStringLiteral("Ajouter le lot"), page);
    btnAjouteLot->setEnabled(false);
    layout->addWidget(btnAjouteLot);
    layout->addStretch(1);
    return page;
}

QWidget* TdlgBadgeEnrolement::MakeEnrollerPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsEnroleur"));
    auto* layout = new QVBoxLayout(page);
    // The label belongs to the enroller part and is only placed here. The page has no type group
    // or add button of its own, since numbers read arrive through EnrollerNumber.
    layout->addWidget(Enroller().Label_tsEnroleur);
    CheckBox_tsEnroleur_lg = new QCheckBox(QString::fromUtf8("Régler la longueur"), page);
    edLongueurBadge_tsEnroleur = MakeLengthField(page);
    layout->addWidget(CheckBox_tsEnroleur_lg);
    layout->addWidget(edLongueurBadge_tsEnroleur);
    layout->addStretch(1);
    return page;
}

// Changes the page without touching the radio buttons. CurrentMode reads those buttons, so a
// caller must keep the two in step.
void TdlgBadgeEnrolement::ShowPage(QWidget* page) {
    PageControl_Identifiant->setCurrentWidget(page);
    ShowLengthFields();
}

// Recomputes every visibility from the current ticks and enroller view, so it can be called at any
// time and any number of times. The random page is absent because its length field has no tick
// box.
void TdlgBadgeEnrolement::ShowLengthFields() {
    edLongueurBadge_tsSaisie->setVisible(CheckBox_tsSaisie_lg->isChecked());
    edLongueurBadge_tsLot->setVisible(CheckBox_tsLot_lg->isChecked());
    // Shown in the desk view only; its field when ticked.
    const bool desk = Enroller().Logic().View().deskLengthVisible;
    CheckBox_tsEnroleur_lg->setVisible(desk);
    // Both conditions are needed: with the box ticked but the desk view off, the field stays
    // hidden, while the tick itself is kept for when the desk view returns.
    edLongueurBadge_tsEnroleur->setVisible(desk && CheckBox_tsEnroleur_lg->isChecked());
}

// Works from the radio buttons rather than the visible page. Typed is the fallback, so a state
// with none of the other three checked still yields a valid mode.
EnrolmentRules::Mode TdlgBadgeEnrolement::CurrentMode() const {
    if (RadioButton_tsEnroleur->isChecked())
        return EnrolmentRules::Mode::Enroller;
    if (RadioButton_tsAuto->isChecked())
        return EnrolmentRules::Mode::Random;
    if (RadioButton_tsLot->isChecked())
        return EnrolmentRules::Mode::Batch;
    return EnrolmentRules::Mode::Typed;
}

int TdlgBadgeEnrolement::DeskLength() const {
    return edLongueurBadge_tsEnroleur->value();
}

// --- opening

void TdlgBadgeEnrolement::FormShow() {
    OpenIdentifiers(false);
    // Runs when the form is shown, replacing the constructor's defaults with the stored values.
    // Names that were never stored keep those defaults.
    LoadEnrolmentSettings();
    RestoreSiteReader();
}

// --- adding

bool TdlgBadgeEnrolement::AddIdentifier(const QString& number) {
    // Taken before the add so that only the new row is drawn. With 3 entries pending, first is 3;
    // after the add the list holds 4 and AppendRows fills row 3 alone.
    const int first = identifiers_.PendingCount();
    const int text = EnrolmentRules::AddIdentifier(identifiers_, number, Checked(grpType));
    // A refusal leaves both the grid and the typed text untouched, so the user can correct the
    // number.
    if (text != EnrolmentRules::NoText) {
        ShowText(text);
        return false;
    }
    AppendRows(first);
    // Reached for enroller numbers too, so a successful direct add also empties whatever was in
    // the typed field.
    edBadge->clear();
    return true;
}

void TdlgBadgeEnrolement::btnAjouteBadgeClick() {
    // The number may be changed to fit the chosen length, so the fitted result is what gets added,
    // not the text of the field. No result means the length cannot be met, and the field keeps its
    // text.
    const std::optional<QString> number = EnrolmentRules::FitTypedNumber(
        edBadge->text(), CheckBox_tsSaisie_lg->isChecked(),
        EnrolmentRules::FieldValue(edLongueurBadge_tsSaisie->text()));
    if (!number) {
        ShowText(EnrolmentRules::TextBadLength);
        return;
    }
    AddIdentifier(*number);
}

void TdlgBadgeEnrolement::btnAjouteAutoClick() {
    const int length = EnrolmentRules::FieldValue(edLongueurBadge->text());
    // A length field that reads as 0 ends the click without a message, before any draw is tried.
    if (length == 0)
        return;
    const int type = Checked(grpTypeAuto);
    // The draw receives the pending list and the type, and an empty result is reported as no free
    // number left.
    const std::optional<QString> number =
        EnrolmentRules::DrawRandomNumber(identifiers_, length, type, Random());
    if (!number) {
        ShowText(EnrolmentRules::TextNoFreeNumber);
        return;
    }
    const int first = identifiers_.PendingCount();
    // Added straight to the list rather than through this dialog's AddIdentifier, which would take
    // the typed page's type instead of this page's and clear the typed field.
    identifiers_.AddPending(*number, type);
    AppendRows(first);
}

void TdlgBadgeEnrolement::btnAjouteLotClick() {
    const int count = EnrolmentRules::FieldValue(edNombre->text());
    if (count == 0)
        return;
    // The button is held off and grid painting suspended while the batch is built, so many new
    // rows cause one repaint. No return may be placed between here and the lines that restore
    // both.
    btnAjouteLot->setEnabled(false);
    AdvStringGrid1->setUpdatesEnabled(false);
    const int first = identifiers_.PendingCount();
    const EnrolmentRules::BatchResult result = EnrolmentRules::AddBatch(
        identifiers_, edPremier->text(), count, CheckBox_tsLot_lg->isChecked(),
        EnrolmentRules::FieldValue(edLongueurBadge_tsLot->text()), Checked(grpTypeLot));
    // Drawn before the result is examined, so entries the batch did add appear even when it ends
    // with a message. If nothing was added, first equals the list size and no row is written.
    AppendRows(first);
    AdvStringGrid1->setUpdatesEnabled(true);
    btnAjouteLot->setEnabled(true);
    // A bad length and an incomplete batch go to different kinds of box. Any other result is shown
    // only by the rows.
    if (result.text == EnrolmentRules::TextBadLength)
        ShowText(result.text);
    else if (result.text == EnrolmentRules::TextBatchIncomplete)
        ShowInformation(result.text);
}

// Receives each number from the enroller and lets the current mode decide its use. Filling a field
// still leaves the user to press the add button, whereas AddIdentifier puts the number in the list
// at once.
void TdlgBadgeEnrolement::EnrollerNumber(const QString& number) {
    switch (EnrolmentRules::UseOfEnrollerNumber(CurrentMode())) {
    case EnrolmentRules::EnrollerNumberUse::FillNumberField:
        edBadge->setText(number);
        break;
    case EnrolmentRules::EnrollerNumberUse::FillFirstNumber:
        edPremier->setText(number);
        break;
    case EnrolmentRules::EnrollerNumberUse::AddIdentifier:
        AddIdentifier(number);
        break;
    case EnrolmentRules::EnrollerNumberUse::Drop:
        break;
    }
}

// --- the pending grid

void TdlgBadgeEnrolement::AppendRows(int first) {
    const auto& pending = identifiers_.Pending();
    // Rows before `first` must already match the list. Growing the row count keeps them, together
    // with any "Supprimer" ticks the user has set.
    AdvStringGrid1->setRowCount(int(pending.size()));
    for (int row = first; row < pending.size(); ++row) {
        const auto& [number, type] = pending[row];
        AdvStringGrid1->setItem(row, colNumber, new QTableWidgetItem(number));
        auto* typeItem = new QTableWidgetItem(TypeText(type));
        // Keeps the numeric type next to its display text, because btnSupprimerClick needs the
        // number to rebuild the entry.
        typeItem->setData(Qt::UserRole, type);
        AdvStringGrid1->setItem(row, colType, typeItem);
        // Only the "Supprimer" box can be changed.
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The explicit state is what makes the box appear: an item without a check state is drawn
        // without one.
        tick->setCheckState(Qt::Unchecked);
        AdvStringGrid1->setItem(row, colDelete, tick);
    }
    ShowListButtons();
}

void TdlgBadgeEnrolement::RebuildGrid() {
    // After a removal, later entries move up and row numbers no longer match, so every row is
    // dropped and redrawn. Remaining ticks are lost with them.
    AdvStringGrid1->setRowCount(0);
    AppendRows(0);
}

// Hiding both buttons on an empty list keeps the user from saving or deleting nothing. AppendRows
// ends with this call, so changes drawn through it need no separate update.
void TdlgBadgeEnrolement::ShowListButtons() {
    const bool any = identifiers_.PendingCount() > 0;
    btnValider->setVisible(any);
    btnSupprimer->setVisible(any);
}

void TdlgBadgeEnrolement::btnSupprimerClick() {
    // Gathers entries by number and type instead of by row, so removing one cannot shift the
    // position of another. The items are dereferenced unchecked, which relies on AppendRows having
    // filled all three columns of each row.
    QSet<EnrolmentIdentifiers::Entry> ticked;
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row)
        if (AdvStringGrid1->item(row, colDelete)->checkState() == Qt::Checked)
            ticked.insert({AdvStringGrid1->item(row, colNumber)->text(),
                           AdvStringGrid1->item(row, colType)->data(Qt::UserRole).toInt()});
    identifiers_.RemovePending(ticked);
    RebuildGrid();
}

// --- saving

void TdlgBadgeEnrolement::btnValiderClick() {
    // Capacity is judged on the active identifiers plus the whole pending list, before the mask is
    // asked for or the database touched.
    if (!EnrolmentRules::HasCapacity(activeIdentifierCount_, identifiers_.PendingCount())) {
        ShowInformation(EnrolmentRules::TextCapacity);
        return;
    }
    // Without a mask nothing is written and the dialog stays open with its list.
    const std::optional<quint32> mask = SectorMaskOfList();
    if (!mask)
        return;
    // Every entry or none: a failure leaves the list in the dialog to be saved again.
    QSqlDatabase db = Site().ConnexionSite();
    // The && chain stops at the first failure: no insert without an open transaction, no commit
    // after a failed insert. A failed commit counts as a failure too. The cast passes the mask's
    // bits as a signed value, so 0xFFFFFFFF goes in as -1.
    const bool inserted = db.transaction() &&
                          Site().InsertIdentifierList(identifiers_.Pending(), qint32(*mask)) &&
                          JoiningTransaction::CommitConnection(db);
    if (!inserted) {
        db.rollback();
        ShowText(kTextWriteError);
        return;
    }
    // Reached only once the commit has succeeded, so an accepted dialog means the entries are
    // stored.
    accept();
}

// --- settings

void TdlgBadgeEnrolement::LoadEnrolmentSettings() {
    // Panel states and the mode go under one key, page fields under the other. Names must match
    // those in SaveEnrolmentSettings exactly, or a value is written and never restored.
    const QString& panels = EnrolmentSettings::BulkPanelsKey;
    const QString& pages = EnrolmentSettings::BulkPagesKey;
    const auto read = [](const QString& key, const char* name) {
        return EnrolmentSettings::Read(key, QString::fromLatin1(name));
    };
    LoadSectorPanel(panels);
    if (const auto collapsed = read(panels, "Mode"))
        CategoryPanelMode->SetCollapsed(*collapsed != 0);
    const std::pair<const char*, QRadioButton*> modes[] = {
        {"Mode enroleur", RadioButton_tsEnroleur},
        {"Mode saisie", RadioButton_tsSaisie},
        {"Mode auto", RadioButton_tsAuto},
        {"Mode lot", RadioButton_tsLot}};
    // click() is used so that the clicked handler also shows the page. If several modes were
    // stored as non-zero, the last in the table wins; if none was, the typed mode stays.
    for (const auto& [name, button] : modes)
        if (const auto chosen = read(panels, name); chosen && *chosen != 0)
            button->click();
    LoadEnrollerSettings(panels);

    const auto type = [&](const char* name, QButtonGroup* group) {
        if (const auto value = read(pages, name))
            Choose(group, *value);
    };
    const auto tick = [&](const char* name, QCheckBox* box) {
        if (const auto value = read(pages, name))
            box->setChecked(*value != 0);
    };
    // setValue() limits the stored number to the range of the field, so an out-of-range value
    // becomes the nearest bound.
    const auto length = [&](const char* name, QSpinBox* field) {
        if (const auto value = read(pages, name))
            field->setValue(*value);
    };
    type("Saisie type", grpType);
    tick("Saisie valide", CheckBox_tsSaisie_lg);
    length("Saisie longueur", edLongueurBadge_tsSaisie);
    type("Automatique type", grpTypeAuto);
    length("Automatique longueur", edLongueurBadge);
    type("Lot type", grpTypeLot);
    tick("Lot valide", CheckBox_tsLot_lg);
    length("Lot longueur", edLongueurBadge_tsLot);
    tick("Enroleur bureau valide", CheckBox_tsEnroleur_lg);
    length("Enroleur bureau longueur", edLongueurBadge_tsEnroleur);
    // The ticks were restored with setChecked(), which does not trigger the clicked handlers, so
    // the length fields are brought into line here.
    ShowLengthFields();
}

void TdlgBadgeEnrolement::SaveEnrolmentSettings() {
    const QString& panels = EnrolmentSettings::BulkPanelsKey;
    const QString& pages = EnrolmentSettings::BulkPagesKey;
    const auto write = [](const QString& key, const char* name, int value) {
        EnrolmentSettings::Write(key, QString::fromLatin1(name), value);
    };
    SaveSectorPanel(panels);
    write(panels, "Mode", CategoryPanelMode->IsCollapsed() ? 1 : 0);
    // The mode is stored as four separate 0 or 1 values. In batch mode "Mode lot" is 1 and the
    // others 0, which lets the loader click the single non-zero one.
    write(panels, "Mode enroleur", RadioButton_tsEnroleur->isChecked() ? 1 : 0);
    write(panels, "Mode saisie", RadioButton_tsSaisie->isChecked() ? 1 : 0);
    write(panels, "Mode auto", RadioButton_tsAuto->isChecked() ? 1 : 0);
    write(panels, "Mode lot", RadioButton_tsLot->isChecked() ? 1 : 0);
    SaveEnrollerSettings(panels);

    const auto value = [](const QSpinBox* field) {
        return EnrolmentRules::FieldValue(field->text());
    };
    // Goes through Checked, so a page where no type was picked is stored as 0 and comes back with
    // type 0 selected, if the group has that button.
    write(pages, "Saisie type", Checked(grpType));
    write(pages, "Saisie valide", CheckBox_tsSaisie_lg->isChecked() ? 1 : 0);
    write(pages, "Saisie longueur", value(edLongueurBadge_tsSaisie));
    write(pages, "Automatique type", Checked(grpTypeAuto));
    write(pages, "Automatique longueur", value(edLongueurBadge));
    write(pages, "Lot type", Checked(grpTypeLot));
    write(pages, "Lot valide", CheckBox_tsLot_lg->isChecked() ? 1 : 0);
    write(pages, "Lot longueur", value(edLongueurBadge_tsLot));
    write(pages, "Enroleur bureau valide", CheckBox_tsEnroleur_lg->isChecked() ? 1 : 0);
    write(pages, "Enroleur bureau longueur", value(edLongueurBadge_tsEnroleur));
}

} // namespace tess
