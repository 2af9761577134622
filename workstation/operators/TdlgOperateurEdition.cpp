/*
 * Builds and drives the dialog that adds or edits one operator, with tabs for identity, event
 * filter, custom rights, sectors and journal. The constructor creates the tabs and hides the
 * conditional ones; the operator's data is read at the first show event, when FormShow fills the
 * widgets in a fixed order or, on failure, closes the dialog. The handlers share `modified`, set
 * by the user's changes, `closedByButton`, set when a button ends the dialog, and the `Tag` of
 * each model group, the accepted item to which a refused change returns.
 */
#include "workstation/operators/TdlgOperateurEdition.h"

#include "common/TextHelpers.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/core/OperatorPassword.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/operators/GroupedCheckGrid.h"
#include "workstation/operators/OperatorGroup.h"
#include "workstation/operators/OperatorStore.h"
#include "workstation/operators/RadioGroup.h"
#include "workstation/operators/TRightsType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <map>

namespace tess {

namespace {

// Texts of the message table.
constexpr int TextReadError = 3;        // "Erreur de lecture des données"
constexpr int TextModifyCaption = 46;   // "Modification de l'opérateur"
constexpr int TextAddCaption = 47;      // "Ajouter un opérateur"
constexpr int TextFilterQuestion = 256; // "Êtes-vous sûr(e) de vouloir changer le filtre ?"
constexpr int TextRightsQuestion = 257; // "Êtes-vous sûr(e) de vouloir changer les droits ?"
constexpr int TextRightsChanged = 258;  // "Attention, les droits sont modifiés"
constexpr int InfoRightsReadError = 66; // "Erreur lors de la lecture des droits :"
constexpr int ExploitantItem = 2;       // design-time item and `Tag` of both model groups
// Position of "Administrateur" in ModelItems; FormShow gives it to the event filter group when the
// administrator is edited.
constexpr int AdministrateurFilterItem = 1;

// The order is part of the stored data: the item index is what the operator's group value keeps,
// and RightsModelOfItem relies on the same positions. Moving a caption would change the meaning of
// existing rows.
const QStringList ModelItems{QStringLiteral("Maintenance"), QStringLiteral("Administrateur"),
                             QStringLiteral("Exploitant")};

// Neither widget gets a parent here; the form's addRow gives them to the widget that holds the
// form. `label` is an optional output for a caller that must show or hide the caption along with
// the edit.
QLineEdit* LabelledEdit(QFormLayout* form, const QString& caption, int maxLength,
                        QLabel** label = nullptr) {
    auto* edit = new QLineEdit;
    // The limit also cuts text set from code, not only what the user types.
    edit->setMaxLength(maxLength);
    auto* text = new QLabel(caption);
    text->setBuddy(edit);
    form->addRow(text, edit);
    if (label)
        *label = text;
    return edit;
}

// A password edit: shown as "*", and, in that mode, its text can be neither copied nor dragged
// out.
void MaskPassword(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace

// Two indices have a text, 0 and 38; any other gives the empty text instead of an error.
QString TdlgOperateurEdition::ListBoxOperateurEdition(int index) {
    switch (index) {
    case 0:
        return TextTranslation::Localised(QStringLiteral("Lecture des informations de secteur..."));
    case 38:
        return TextTranslation::Localised(QStringLiteral("Consulter"));
    default:
        return QString();
    }
}

// Prepares the whole window but leaves the operator's row unread until it is shown. The grids
// display the models held by `rights_`, `filter_` and `journal_`, which belong to the dialog and
// not to the views.
TdlgOperateurEdition::TdlgOperateurEdition(QWidget* owner, Session* session, qint32 operatorId,
                                           TdmApplication& application, MessageSink& messages,
                                           SiteConnection siteConnection)
    : QDialog(owner), operatorId(operatorId), session_(session), application_(application),
      messages_(messages), siteConnection_(std::move(siteConnection)),
      row_(application.cnxApplication()), filter_(messages) {
    setObjectName(QStringLiteral("dlgOperateurEdition"));
    setWindowTitle(QString::fromUtf8("Edition de l'opérateur"));
    setFont(QFont(QStringLiteral("Tahoma")));
    // The designed size, which the layout widens to the grids' columns; the operator may
    // enlarge it.
    resize(473, 488);
    setProperty("HelpContext", HelpContext);
    rights_.SetConsultHeader(ListBoxOperateurEdition(38));

    auto* layout = new QVBoxLayout(this);
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    layout->addWidget(pageControl, 1);
    BuildIdentityTab();
    BuildEventTab();
    BuildRightsTab();
    BuildSectorTab();
    BuildJournalTab();
    BuildButtons();
    // BuildButtons creates the panel as the parent of btnValider, so it must run before this line
    // puts that panel below the tabs.
    layout->addWidget(btnValider->parentWidget());

    pageControl->setCurrentIndex(0);
    // These three tabs depend on the operator and start hidden; FormShow reveals those that apply.
    // ShowTab finds a page by its position, so the pages must have been added by now.
    ShowTab(tsPrivileges, false);
    ShowTab(tsSecteurs, false);
    ShowTab(tsJournal, false);
    // An operator without the right to modify operators can open the dialog but gets no save
    // button.
    btnValider->setVisible(CanModifyOperators());

    // A change of the grids by the user counts as a change of the operator; their fills do not.
    connect(&rights_, &CustomRightsGrid::Modified, this, [this] { modified = true; });
    connect(&filter_, &EventFilterGrid::Modified, this, [this] { modified = true; });
}

TdlgOperateurEdition::~TdlgOperateurEdition() = default;

void TdlgOperateurEdition::BuildIdentityTab() {
    // The page has no parent until addTab, at the end of the method, hands it to the tab widget;
    // the other tabs are built the same way.
    tsIdentifiant = new QWidget;
    auto* tab = new QVBoxLayout(tsIdentifiant);

    groupGroupBox = new QGroupBox(QStringLiteral("Types de droits"), tsIdentifiant);
    groupComboBox = new QComboBox(groupGroupBox);
    groupComboBox->setObjectName(QStringLiteral("groupComboBox"));
    (new QVBoxLayout(groupGroupBox))->addWidget(groupComboBox);
    // `activated` comes from the user's choice and not from setCurrentIndex or clear, so filling
    // the combo shows no warning. It also comes when the user picks the current item again.
    connect(groupComboBox, &QComboBox::activated, this, [this] { groupComboBoxChange(); });
    tab->addWidget(groupGroupBox);

    gpIdentification = new QGroupBox(QStringLiteral("Identification logiciel"), tsIdentifiant);
    auto* identity = new QFormLayout(gpIdentification);
    edOperateur = LabelledEdit(identity, QString::fromUtf8("Opérateur"), 40);
    edOperateur->setObjectName(QStringLiteral("edOperateur"));
    edMDP1 = LabelledEdit(identity, QStringLiteral("Mot de passe"), 8);
    edMDP1->setObjectName(QStringLiteral("edMDP1"));
    edMDP2 = LabelledEdit(identity, QStringLiteral("Confirmation du mot de passe"), 8, &lblMDP2);
    edMDP2->setObjectName(QStringLiteral("edMDP2"));
    MaskPassword(edMDP1);
    MaskPassword(edMDP2);
    // The confirmation starts hidden because the password is empty; edMDP1Change shows it once
    // there is a password to confirm.
    edMDP2->hide();
    lblMDP2->hide();
    // textChanged also fires for setText, so the program's own fill runs this handler and sets
    // `modified`. FormShow resets the flag afterwards for that reason.
    connect(edOperateur, &QLineEdit::textChanged, this, [this] { edMDP1Change(); });
    connect(edMDP1, &QLineEdit::textChanged, this, [this] { edMDP1Change(); });
    tab->addWidget(gpIdentification);

    siteGroupBox = new QGroupBox(QString::fromUtf8("Site associé"), tsIdentifiant);
    auto* site = new QHBoxLayout(siteGroupBox);
    linkedSiteCheckBox = new QCheckBox(QStringLiteral("Associer site :"), siteGroupBox);
    linkedSiteCheckBox->setObjectName(QStringLiteral("linkedSiteCheckBox"));
    sitesBox = new QComboBox(siteGroupBox);
    sitesBox->setObjectName(QStringLiteral("sitesBox"));
    sitesBox->hide();
    site->addWidget(linkedSiteCheckBox);
    site->addWidget(sitesBox, 1);
    // `toggled` reports changes from code as well as from the user, so the handler follows both;
    // the `clicked` connection further down marks the operator as modified for the user's clicks
    // alone.
    connect(linkedSiteCheckBox, &QCheckBox::toggled, this, [this] { linkedSiteCheckBoxClick(); });
    tab->addWidget(siteGroupBox);

    centralIdGroupBox = new QGroupBox(QStringLiteral("Identification centrale(s)"), tsIdentifiant);
    auto* central = new QFormLayout(centralIdGroupBox);
    edCode = LabelledEdit(central, QStringLiteral("Code"), 6);
    edCode->setObjectName(QStringLiteral("edCode"));
    // Accepts up to six digits. The empty text matches too, so this validator does not make the
    // code mandatory. The value stays a text, which keeps leading zeros: "0042" remains "0042".
    edCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edCode));
    edLibelle = LabelledEdit(central, QString::fromUtf8("Libellé"), 16);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    tab->addWidget(centralIdGroupBox);
    tab->addStretch();

    // The code, the label, the linked site and the sectors are saved with the rest: a user's
    // change of any of them must not be dropped without the close box's question.
    for (QLineEdit* edit : {edCode, edLibelle})
        connect(edit, &QLineEdit::textEdited, this, [this] { modified = true; });
    connect(linkedSiteCheckBox, &QCheckBox::clicked, this, [this] { modified = true; });
    connect(sitesBox, &QComboBox::activated, this, [this] { modified = true; });

    pageControl->addTab(tsIdentifiant, QStringLiteral("Identifiant"));
}

void TdlgOperateurEdition::BuildEventTab() {
    tsEvenements = new QWidget;
    auto* tab = new QVBoxLayout(tsEvenements);
    grpModele = new RadioGroup(QString::fromUtf8("Modèle de filtre"), ModelItems, 3, tsEvenements);
    grpModele->setObjectName(QStringLiteral("grpModele"));
    // Item and `Tag` are set to the same value, since grpModeleClick compares them to tell a new
    // choice from a click on the accepted item. FormShow later replaces both with the operator's
    // own.
    grpModele->SetItemIndex(ExploitantItem);
    grpModele->Tag = ExploitantItem;
    connect(grpModele, &RadioGroup::Clicked, this, [this] { grpModeleClick(); });
    AdvStringGrid2 = new GroupedCheckGrid(tsEvenements);
    AdvStringGrid2->setObjectName(QStringLiteral("AdvStringGrid2"));
    AdvStringGrid2->setModel(filter_.Model());
    AdvStringGrid2->Regroup(EventFilterGrid::HiddenColumns(), EventFilterGrid::FittedColumns());
    // A click on a cell goes straight to the filter object, which reports a user's change back
    // through `Modified`.
    connect(AdvStringGrid2, &GroupedCheckGrid::CellClicked, &filter_, &EventFilterGrid::ClickCell);
    tab->addWidget(grpModele);
    tab->addWidget(AdvStringGrid2, 1);
    pageControl->addTab(tsEvenements, QString::fromUtf8("Filtre des événements"));
}

void TdlgOperateurEdition::BuildRightsTab() {
    tsPrivileges = new QWidget;
    auto* tab = new QVBoxLayout(tsPrivileges);
    rightsModelGroupBox =
        new RadioGroup(QString::fromUtf8("Modèle de droits"), ModelItems, 3, tsPrivileges);
    rightsModelGroupBox->setObjectName(QStringLiteral("rightsModelGroupBox"));
    rightsModelGroupBox->SetItemIndex(ExploitantItem);
    rightsModelGroupBox->Tag = ExploitantItem;
    connect(rightsModelGroupBox, &RadioGroup::Clicked, this,
            [this] { rightsModelGroupBoxClick(); });
    // The grid is not grouped here: RefreshCustomRights does that once the rights are filled and
    // the columns to hide are known.
    rightsGrid = new GroupedCheckGrid(tsPrivileges);
    rightsGrid->setObjectName(QStringLiteral("rightsGrid"));
    rightsGrid->setModel(rights_.Model());
    tab->addWidget(rightsModelGroupBox);
    tab->addWidget(rightsGrid, 1);
    pageControl->addTab(tsPrivileges, QString::fromUtf8("Droits personnalisés"));
}

void TdlgOperateurEdition::BuildSectorTab() {
    tsSecteurs = new QWidget;
    auto* tab = new QVBoxLayout(tsSecteurs);
    areaGroupBox = new QGroupBox(QString::fromUtf8("Secteurs associés"), tsSecteurs);
    areaListBox = new QListWidget(areaGroupBox);
    areaListBox->setObjectName(QStringLiteral("areaListBox"));
    (new QVBoxLayout(areaGroupBox))->addWidget(areaListBox);
    // itemChanged fires for changes from code too. `loadingSectors_` must therefore be set while
    // the list is being filled, or the fill alone would mark the operator as modified.
    connect(areaListBox, &QListWidget::itemChanged, this, [this] {
        if (!loadingSectors_)
            modified = true;
    });
    tab->addWidget(areaGroupBox);
    pageControl->addTab(tsSecteurs, QStringLiteral("Secteurs"));
}

void TdlgOperateurEdition::BuildJournalTab() {
    tsJournal = new QWidget;
    auto* tab = new QVBoxLayout(tsJournal);
    purgeJournalButton =
        new QPushButton(QStringLiteral("Supprimer l'historique des opérateurs"), tsJournal);
    purgeJournalButton->setObjectName(QStringLiteral("purgeJournalButton"));
    connect(purgeJournalButton, &QPushButton::clicked, this, [this] { purgeJournalButtonClick(); });
    journalGrid = new QTableView(tsJournal);
    journalGrid->setObjectName(QStringLiteral("journalGrid"));
    journalGrid->setModel(&journal_);
    journalGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    journalGrid->verticalHeader()->hide();
    journalGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // One width for each journal column, in pixels. ColumnCount must not exceed the four values
    // given here, or the loop would read past the array; a new column needs a new width.
    const int widths[] = {81, 94, 93, 39};
    for (int column = 0; column < OperatorJournalModel::ColumnCount; ++column)
        journalGrid->setColumnWidth(column, widths[column]);
    tab->addWidget(purgeJournalButton);
    tab->addWidget(journalGrid, 1);
    pageControl->addTab(tsJournal, QStringLiteral("Journal"));
}

void TdlgOperateurEdition::BuildButtons() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    btnValider = new QPushButton(QStringLiteral("Enregistrer"), panel);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), panel);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    // A button in a dialog is auto-default unless told otherwise and takes over Enter when it has
    // the focus. Turning this off leaves btnValider as the default even while Annuler is focused.
    btnAnnuler->setAutoDefault(false);
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { btnAnnulerClick(); });
}

// Hides the page without removing it, so its widgets, their contents and the positions of the
// other tabs are kept.
void TdlgOperateurEdition::ShowTab(QWidget* page, bool shown) {
    pageControl->setTabVisible(pageControl->indexOf(page), shown);
}

bool TdlgOperateurEdition::IsTabShown(QWidget* page) const {
    const int index = pageControl->indexOf(page);
    // indexOf gives -1 for a page that was not added; such a page counts as not shown.
    return index >= 0 && pageControl->isTabVisible(index);
}

// Tests the operator who is logged in, taken from the session, and not the one being edited.
// Without a session the answer is no.
bool TdlgOperateurEdition::CanModifyOperators() const {
    if (!session_)
        return false;
    try {
        return HasRight(application_.cnxApplication(), session_->OperatorRecord(),
                        QStringLiteral("home_operators"), RightModify);
    } catch (const std::exception&) {
        return false; // rights that cannot be read grant nothing
    }
}

bool TdlgOperateurEdition::ShowsJournal() const {
    // Only the administrator sees and purges the journal of every operator: the administrator's
    // row edited by another operator keeps it hidden.
    return operatorId == AdministratorId && session_ &&
           session_->OperatorRecord().Id == AdministratorId;
}

// FormShow calls this from inside the show event, so the close is queued to the event loop and the
// dialog ends after it has finished showing. If the dialog is destroyed first, Qt drops the queued
// call.
void TdlgOperateurEdition::RequestClose() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A load that fails halfway may leave the flag set by the edits it had already filled;
            // it is cleared so that a partly loaded operator does not count as a change.
            modified = false;
            closedByButton = true;
            done(int(ModalResult::Cancel));
        },
        Qt::QueuedConnection);
}

void TdlgOperateurEdition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window gets a show event each time it is shown again. Loading on the first one only keeps
    // a later hide and show from overwriting what the user has typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Loads an existing operator, or prepares a new one when the id is 0, then fills the lists and
// grids. An exception that reaches the end is shown with its whole chain and closes the dialog, so
// a half-filled form is not left open.
void TdlgOperateurEdition::FormShow() {
    try {
        if (operatorId != 0) {
            setWindowTitle(MessageTable::Textes(TextModifyCaption));
            if (!row_.Load(operatorId))
                throw TessalineError(QStringLiteral("T_OPERATEURS_OPR: OPR_ID=%1").arg(operatorId));
            const OperatorRow& row = row_.Row();
            edOperateur->setText(row.Name);
            edCode->setText(row.Code);
            edLibelle->setText(row.Label);
            // An empty stored password is not passed to the decoder; both edits then stay empty
            // and the confirmation stays hidden.
            if (!row.Password.isEmpty()) {
                const QString password = OperatorPassword::Read(application_, row.Password);
                // The order matters: filling edMDP1 shows the confirmation and clears it through
                // edMDP1Change, so edMDP2 must be filled second or it would end up empty.
                edMDP1->setText(password);
                edMDP2->setText(password);
            }
            if (operatorId == AdministratorId) {
                grpModele->Tag = AdministrateurFilterItem;
                ShowTab(tsJournal, ShowsJournal());
                // The administrator's rights type cannot be changed, and the group value is not
                // unpacked for him: the filter takes item 1, while the rights model keeps the item
                // set when its tab was built.
                groupComboBox->setEnabled(false);
            } else {
                const OperatorGroup group = OperatorGroup::Unpack(row.Group);
                rightsModelGroupBox->Tag = group.RightsModelItem;
                grpModele->Tag = group.FilterModelItem;
            }
            // The items follow the tags just chosen. SetItemIndex is silent, so no confirmation
            // question appears during the load.
            rightsModelGroupBox->SetItemIndex(rightsModelGroupBox->Tag);
            grpModele->SetItemIndex(grpModele->Tag);
        } else {
            isNewOperator = true;
            setWindowTitle(MessageTable::Textes(TextAddCaption));
            // NextOperatorId returns the largest id in use, so one is added here: if the largest
            // is 7, the new row gets 8 and its name and label start as "Operateur 8".
            const qint32 n = NextOperatorId(application_.cnxApplication()) + 1;
            row_.Append(n);
            // "Operateur <n>", in the workstation's language.
            const QString word = QStringLiteral("Operateur");
            const QString name = (application_.LanguageCode() == QLatin1String("ESP")
                                      ? TextTranslation::Spanish(word)
                                      : word) +
                                 QLatin1Char(' ') + QString::number(n);
            edOperateur->setText(name);
            edLibelle->setText(name);
            for (RadioGroup* group : {grpModele, rightsModelGroupBox}) {
                group->Tag = ExploitantItem;
                group->SetItemIndex(ExploitantItem);
            }
            if (edOperateur->isVisible())
                edOperateur->setFocus();
        }
        ShowTab(tsSecteurs, operatorId != AdministratorId && linkedSiteCheckBox->isChecked());
        // The program's own filling of the edits fired their change handlers.
        modified = isNewOperator;

        LoadSiteList();
        // RefreshCustomRights reads the type from this combo and the model from the radio group,
        // so both must be set before it runs. The event filter depends on its own group in the
        // same way.
        FillRightsTypes();
        RefreshCustomRights(true);
        FillEventFilterGrid(operatorId);
        LoadSectorList();
        LoadOperatorJournal();
    } catch (const std::exception& e) {
        messages_.Error(MessageTable::Textes(TextReadError) + QStringLiteral(":\n") +
                        ExceptionMessages(e));
        RequestClose();
    }
}

// Catches its own errors: a failure here is reported, but FormShow goes on with the remaining
// steps.
void TdlgOperateurEdition::FillRightsTypes() {
    try {
        // The rights type sits in the four low bits, with other choices packed above it: a group
        // value of 36 gives 36 & 15 = 4, the custom type.
        const qint32 t = row_.Row().Group & 15;
        groupComboBox->clear();
        // The combo lists its captions sorted, each with its type.
        std::map<QString, qint32, bool (*)(const QString&, const QString&)> types(
            [](const QString& a, const QString& b) {
                return QString::localeAwareCompare(a, b) < 0;
            });
        // The caption is the map's key, so two types whose captions compare as equal would leave
        // only the first in the list.
        for (TRightsType type : RightsTypes())
            types.emplace(RightsTypeCaption(type), type);
        int selected = -1;
        for (const auto& [caption, type] : types) {
            // The count before the item is added is the position it will take. With the French
            // captions, type 4 "Personnalisé" sorts before type 3 "Standard", so type 4 is
            // selected at index 2.
            if (type == t)
                selected = groupComboBox->count();
            groupComboBox->addItem(caption, type);
        }
        // When the row holds no known type, `selected` is still -1 and the combo shows no choice.
        groupComboBox->setCurrentIndex(selected);
    } catch (const std::exception& e) {
        messages_.Error(MessageTable::Infos(InfoRightsReadError) +
                        FormatExceptionMessages(e, QString()));
    }
}

qint32 TdlgOperateurEdition::SelectedRightsType() const {
    // The type comes from the item's data, because the sorted position says nothing about the type
    // number. 0 stands for no selection.
    return groupComboBox->currentIndex() < 0 ? 0 : groupComboBox->currentData().toInt();
}

// Returns the largest existing id, not a free one: the caller must add one.
qint32 TdlgOperateurEdition::NextOperatorId(const QSqlDatabase& cnxApplication) {
    return OperatorStore(cnxApplication).LargestOperatorId();
}

// Refills the rights for the chosen type and model. With `applyStoredRights` the operator's stored
// rights are applied; without it only the model's defaults are.
void TdlgOperateurEdition::RefreshCustomRights(bool applyStoredRights) {
    const std::optional<bool> shown =
        rights_.RefreshCustomRights(SelectedRightsType(), rightsModelGroupBox->ItemIndex(),
                                    applyStoredRights, application_, operatorId);
    // No value means there is nothing to update: the tab and the grouping stay as they were.
    // Otherwise the value decides whether the rights tab is visible.
    if (!shown)
        return;
    ShowTab(tsPrivileges, *shown);
    rightsGrid->Regroup(rights_.HiddenColumns(), rights_.FittedColumns());
}

void TdlgOperateurEdition::FillEventFilterGrid(qint32 id) {
    filter_.FillEventFilterGrid(application_, grpModele->ItemIndex(), id);
    AdvStringGrid2->Regroup(EventFilterGrid::HiddenColumns(), EventFilterGrid::FittedColumns());
}

void TdlgOperateurEdition::edMDP1Change() {
    // isHidden reads the edit's own flag. isVisible would also be false while the dialog or its
    // tab is not on screen, so it would make a shown confirmation look hidden.
    const bool wasVisible = !edMDP2->isHidden();
    const bool visible = !edMDP1->text().isEmpty();
    edMDP2->setVisible(visible);
    lblMDP2->setVisible(visible);
    // Only the passage from hidden to shown empties the confirmation: the first character typed
    // clears it, the second leaves it alone.
    if (!wasVisible && visible)
        edMDP2->clear();
    modified = true;
}

// Leaves `modified` as it is, whereas btnAnnulerClick clears it before closing to give up the
// changes.
void TdlgOperateurEdition::btnValiderClick() {
    closedByButton = true;
    done(int(ModalResult::Ok));
}

void TdlgOperateurEdition::btnAnnulerClick() {
    modified = false;
    closedByButton = true;
    done(int(ModalResult::Cancel));
}

void TdlgOperateurEdition::groupComboBoxChange() {
    // The box offers Yes alone: the change stands whatever the answer.
    messages_.Information(MessageTable::Textes(TextRightsChanged));
    // Type 4 reveals the custom rights tab and any other type hides it. The grid is not refilled,
    // so its checks survive a switch away and back.
    ShowTab(tsPrivileges, SelectedRightsType() == RightsTypePersonnalise);
    modified = true;
}

void TdlgOperateurEdition::grpModeleClick() {
    // A click on the item already accepted changes nothing, so no question is asked and the user's
    // own checks in the grid are kept.
    if (grpModele->ItemIndex() == grpModele->Tag)
        return;
    if (messages_.Question(MessageTable::Textes(TextFilterQuestion), MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
        modified = true;
        // The new model's presets, without the operator's stored rows.
        FillEventFilterGrid(0);
    } else {
        grpModele->SetItemIndex(grpModele->Tag);
    }
    // Both answers leave `Tag` equal to the item shown. From item 2, a click on 0 gives 0 after
    // Yes; after No the group returns to 2 and `Tag` stays 2.
    grpModele->Tag = grpModele->ItemIndex();
}

// Works like grpModeleClick, for the rights model: a confirmed choice replaces the grid's contents
// with the model's defaults, and a refused one restores the previous item.
void TdlgOperateurEdition::rightsModelGroupBoxClick() {
    if (rightsModelGroupBox->ItemIndex() == rightsModelGroupBox->Tag)
        return;
    if (messages_.Question(MessageTable::Textes(TextRightsQuestion), MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
        modified = true;
        try {
            // The new model's defaults, without the operator's stored rights.
            RefreshCustomRights(false);
        } catch (const std::exception& e) {
            // A failed refill is reported but not undone: the new item stays selected, becomes the
            // accepted one below, and `modified` stays set.
            messages_.Error(MessageTable::Textes(TextReadError) + QStringLiteral(":\n") +
                            ExceptionMessages(e));
        }
    } else {
        rightsModelGroupBox->SetItemIndex(rightsModelGroupBox->Tag);
    }
    rightsModelGroupBox->Tag = rightsModelGroupBox->ItemIndex();
}

} // namespace tess
