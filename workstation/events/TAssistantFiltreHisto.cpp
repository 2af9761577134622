/*
 * Leads an operator through the steps that describe one history filter and turns the state of the
 * pages into `filter_`. Next and Back move `currentStep_`, and `ShowPage` swaps the stacked page
 * while running the leave and enter hooks that set the buttons and load data. `pageHistory_`
 * remembers which page stood at which step, so that Back, the summary and the final build agree on
 * the path taken. In management mode the wizard starts with the saved filters and stores its
 * result through `store_`; the one-off mode starts at step 2 and just leaves the result in
 * `filter_`. The lists must be loaded before a saved filter is applied, since applying it selects
 * rows in them.
 */
#include "workstation/events/TAssistantFiltreHisto.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/events/HistoryFilterChoicePage.h"
#include "workstation/events/HistoryFilterEventsPage.h"
#include "workstation/events/HistoryFilterGrid.h"
#include "workstation/events/HistoryFilterNamePage.h"
#include "workstation/events/HistoryFilterStepBar.h"
#include "workstation/events/HistoryFilterSteps.h"
#include "workstation/events/HistoryFilterTexts.h"
#include "workstation/sitedb/SiteTextCheck.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

using Steps = HistoryFilterSteps;
using Texts = HistoryFilterTexts;

constexpr int kInfoDeleteFailed = 72; // lstInfos "BD erreur filtres historique"
constexpr int kInfoLoadFailed = 73;   // lstInfos "BD erreur modification filtres historique"

// The kind is kept with the item because it differs from the row: the categories are 0, 2 and 3,
// so row 1 holds kind 2.
constexpr int KindRole = Qt::UserRole;

// Gives -1 when the list has no current item; callers that need a valid kind must handle that, as
// `BuildFilter` does by raising it to 0.
int KindOf(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(KindRole).toInt() : -1;
}

// When no item has this kind the current row stays as it was and the answer is false, which
// `FillConditions` uses to fall back to the first row.
bool SelectKind(QListWidget* list, int kind) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(KindRole).toInt() == kind) {
            list->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

void AddKind(QListWidget* list, int kind) {
    // Constructing the item with the list as its parent appends it and gives the list its
    // ownership.
    auto* item = new QListWidgetItem(Texts::KindName(kind), list);
    item->setData(KindRole, kind);
}

QLabel* PageTitle(const QString& text, QWidget* page) {
    auto* title = new QLabel(text, page);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

} // namespace

// `store_` takes `site` from the member because the parameter has already been moved from;
// `services_` therefore has to stay declared before `store_` in the class.
TAssistantFiltreHisto::TAssistantFiltreHisto(QWidget* owner, bool management,
                                             HistoryFilterWizardServices services)
    : QDialog(owner), management_(management), services_(std::move(services)),
      store_(services_.site) {
    // -1 marks a step that has not been reached. Back refuses to go to such a step, and
    // `RecordedChoicePage` finds no page for it.
    pageHistory_.fill(-1);
    setWindowTitle(QStringLiteral("Assistant filtres historique"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", HelpContext);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    AdvSmoothStepControl1 = new HistoryFilterStepBar(this);
    // Disabled, the bar shows progress but takes no clicks, so the step changes through the two
    // navigation buttons.
    AdvSmoothStepControl1->setEnabled(false);
    layout->addWidget(AdvSmoothStepControl1);
    auto* body = new QHBoxLayout;
    PageControl1 = new QStackedWidget(this);
    btnPrecedent = new QPushButton(QStringLiteral("<< Précédent"), this);
    btnSuivant = new QPushButton(QStringLiteral("Suivant >>"), this);
    btnTerminer = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnSuivant->setDefault(true);

    tsNomFiltre = new HistoryFilterNamePage(btnSuivant, PageControl1);
    // The number given to a choice page is the kind under which `PageOfKind` finds it again: 0, 2
    // or 3.
    tsUtilisateurs = new HistoryFilterChoicePage(0, PageControl1);
    tsIdentifiants = new HistoryFilterChoicePage(2, PageControl1);
    tsPointsAcces = new HistoryFilterChoicePage(3, PageControl1);
    tsEvenements = new HistoryFilterEventsPage(PageControl1);
    // The order of this list fixes the index of a page in the stack. `ShowPage`, `PageShown` and
    // `RecordedChoicePage` compare those indexes with the page constants of `Steps`, so a page
    // moved or inserted here needs the constants changed with it.
    for (QWidget* page :
         {BuildManagementPage(), static_cast<QWidget*>(tsNomFiltre), BuildCategoriesPage(),
          BuildConditionsPage(), static_cast<QWidget*>(tsUtilisateurs),
          static_cast<QWidget*>(tsIdentifiants), static_cast<QWidget*>(tsPointsAcces),
          static_cast<QWidget*>(tsEvenements)})
        PageControl1->addWidget(page);
    body->addWidget(PageControl1, 3);
    AdvCodeList1 = new QListWidget(this);
    AdvCodeList1->setSelectionMode(QAbstractItemView::NoSelection);
    body->addWidget(AdvCodeList1, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(btnSuivant, &QPushButton::clicked, this, [this] { btnSuivantClick(); });
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { btnPrecedentClick(); });
    connect(btnTerminer, &QPushButton::clicked, this, [this] { btnTerminerClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(tsNomFiltre->ButtonNomFiltreSupp, &QPushButton::clicked, this,
            [this] { ButtonNomFiltreSuppClick(); });
    connect(tsEvenements, &HistoryFilterEventsPage::ChoiceChanged, this,
            [this] { UpdateEventSummary(); });
    // Rows selected while the lists are filled say nothing yet: the events block belongs to
    // the events page.
    connect(tsEvenements, &HistoryFilterEventsPage::SelectionChanged, this, [this] {
        if (PageControl1->currentIndex() == Steps::EventsPage)
            ShowEventSummary();
    });

    btnTerminer->hide();
    // The one-off mode needs neither a management choice nor a name, so it begins at step 2, the
    // categories. `pageHistory_[1]` then stays -1, and Back at step 2 does nothing.
    currentStep_ = management_ ? 0 : 2;
    pageHistory_[size_t(currentStep_)] = currentStep_;
    // At both starting steps the step number is also the page index. The page is set directly,
    // without the enter hook, because the lists are still empty; `FormShow` runs that hook once
    // they are filled.
    PageControl1->setCurrentIndex(currentStep_);
    if (management_) {
        // Loaded here, before the first show, because `tsGestionFiltreShow` asks the name page
        // whether there are filters to modify or delete.
        LoadFilterList();
    } else {
        // The one-off mode starts after the steps it does not pass.
        AdvSmoothStepControl1->SetCaption(0, QString());
        AdvSmoothStepControl1->SetCaption(1, QString());
    }
    AdvSmoothStepControl1->SetActiveStep(currentStep_);
}

TAssistantFiltreHisto::~TAssistantFiltreHisto() = default;

QWidget* TAssistantFiltreHisto::BuildManagementPage() {
    auto* page = new QWidget(PageControl1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle(QStringLiteral("Gestion des filtres"), page));
    RadioGroupGestionFiltre = new QGroupBox(page);
    auto* radios = new QVBoxLayout(RadioGroupGestionFiltre);
    gestionGroup_ = new QButtonGroup(this);
    const QString texts[3] = {QStringLiteral("Ajouter un nouveau filtre"),
                              QStringLiteral("Modifier un filtre existant"),
                              QStringLiteral("Supprimer un filtre existant")};
    for (int i = 0; i < 3; ++i) {
        GestionChoices[i] = new QRadioButton(texts[i], RadioGroupGestionFiltre);
        // The button id is the position in the array, so `ManagementChoice` can index
        // `GestionChoices` and be compared with the modes of the name page.
        gestionGroup_->addButton(GestionChoices[i], i);
        radios->addWidget(GestionChoices[i]);
    }
    GestionChoices[0]->setChecked(true);
    layout->addWidget(RadioGroupGestionFiltre);
    layout->addStretch(1);
    return page;
}

QWidget* TAssistantFiltreHisto::BuildCategoriesPage() {
    auto* page = new QWidget(PageControl1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle(Texts::Text(2), page));
    CheckBox_Categories =
        new QCheckBox(QStringLiteral("Choisir une catégorie dans la liste"), page);
    ListBox_Categories = new QListWidget(page);
    layout->addWidget(CheckBox_Categories);
    layout->addWidget(ListBox_Categories, 1);
    // `clicked` comes from the user and not from `setChecked`, so code that ticks the box itself
    // has to call the handler too, as `ApplyLoadedFilter` does.
    connect(CheckBox_Categories, &QCheckBox::clicked, this, [this] { CheckBox_CategoriesClick(); });
    return page;
}

QWidget* TAssistantFiltreHisto::BuildConditionsPage() {
    auto* page = new QWidget(PageControl1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle(Texts::Text(4), page));
    CheckBox_Categories_Options_Ajouter =
        new QCheckBox(QStringLiteral("Ajouter une condition à la catégorie"), page);
    ListBox_Categories_Options = new QListWidget(page);
    layout->addWidget(CheckBox_Categories_Options_Ajouter);
    layout->addWidget(ListBox_Categories_Options, 1);
    connect(CheckBox_Categories_Options_Ajouter, &QCheckBox::clicked, this,
            [this] { CheckBox_Categories_Options_AjouterClick(); });
    return page;
}

// --- state

int TAssistantFiltreHisto::ActivePageIndex() const {
    return PageControl1->currentIndex();
}

// Finds the page by what it filters on, whether or not the wizard has passed it; a kind without a
// page, such as 1 or the -1 of an empty selection, gives null.
HistoryFilterChoicePage* TAssistantFiltreHisto::PageOfKind(int kind) const {
    switch (kind) {
    case 0:
        return tsUtilisateurs;
    case 2:
        return tsIdentifiants;
    case 3:
        return tsPointsAcces;
    default:
        return nullptr;
    }
}

int TAssistantFiltreHisto::SelectedCategoryKind() const {
    return KindOf(ListBox_Categories);
}

int TAssistantFiltreHisto::SelectedConditionKind() const {
    return KindOf(ListBox_Categories_Options);
}

bool TAssistantFiltreHisto::SelectCategory(int kind) {
    return SelectKind(ListBox_Categories, kind);
}

bool TAssistantFiltreHisto::SelectCondition(int kind) {
    return SelectKind(ListBox_Categories_Options, kind);
}

// `checkedId` is -1 when no button is checked; this falls back to 0, adding a filter, so the
// result is always a valid index into `GestionChoices`.
int TAssistantFiltreHisto::ManagementChoice() const {
    return gestionGroup_->checkedId() < 0 ? 0 : gestionGroup_->checkedId();
}

// Answers from the path actually taken, not from the present list selection. With an identifiers
// category step 3 recorded the identifiers page, so that page is returned; if step 3 recorded the
// events page, or was never reached, the answer is null.
HistoryFilterChoicePage* TAssistantFiltreHisto::RecordedChoicePage(int step) const {
    switch (pageHistory_.at(size_t(step))) {
    case Steps::UsersPage:
        return tsUtilisateurs;
    case Steps::IdentifiersPage:
        return tsIdentifiants;
    case Steps::AccessPointsPage:
        return tsPointsAcces;
    default:
        return nullptr;
    }
}

// --- show and pages

void TAssistantFiltreHisto::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events; the flag keeps a later one from reloading the
    // lists and losing the selections made in them.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TAssistantFiltreHisto::FormShow() {
    // The lists come first: a saved filter applied on leaving the name page looks for its rows in
    // these grids and would report them as deleted if they were empty.
    LoadUsers();
    LoadIdentifiers();
    LoadAccessPoints();
    LoadRefusalDetails();
    FillCategories();
    for (HistoryFilterChoicePage* page : {tsUtilisateurs, tsIdentifiants, tsPointsAcces})
        page->RadioGroupClick();
    tsEvenements->RadioGroup_EvenementsClick();
    // No click has happened yet, so the visibility of the dependent lists is brought in line with
    // their check boxes by hand.
    ListBox_Categories->setVisible(CheckBox_Categories->isChecked());
    ListBox_Categories_Options->setVisible(CheckBox_Categories_Options_Ajouter->isChecked());
    tsEvenements->AdvStringGrid_Evts_Refuses->setVisible(
        tsEvenements->CheckBox_Evts_Refuses->isChecked());
    PageShown(PageControl1->currentIndex());
}

// Both directions of navigation come through here. The leave hook runs while the old page is still
// current and the enter hook after the new one is, so the enter hook has the last word on the
// buttons. Asking for the page already shown runs neither.
void TAssistantFiltreHisto::ShowPage(int index) {
    const int shown = PageControl1->currentIndex();
    if (shown == index)
        return;
    PageHidden(shown);
    PageControl1->setCurrentIndex(index);
    PageShown(index);
}

void TAssistantFiltreHisto::PageShown(int index) {
    switch (index) {
    case Steps::ManagementPage:
        tsGestionFiltreShow();
        break;
    case Steps::NamePage:
        tsNomFiltre->tsNomFiltreShow(ManagementChoice());
        break;
    case Steps::CategoriesPage:
        btnPrecedent->hide();
        break;
    case Steps::ConditionsPage:
        tsCategoriesOptionsShow();
        break;
    case Steps::EventsPage:
        tsEvenementsShow();
        break;
    default:
        break;
    }
}

// Leaving the name page is what loads the filter to modify, and this happens with Back as well as
// with Next.
void TAssistantFiltreHisto::PageHidden(int index) {
    if (index == Steps::NamePage)
        tsNomFiltreHide();
    else if (index == Steps::ConditionsPage || index == Steps::EventsPage)
        tsCategoriesOptionsHide();
}

void TAssistantFiltreHisto::tsGestionFiltreShow() {
    btnPrecedent->hide();
    // Without a saved filter there is nothing to modify or delete, so the choice is locked on
    // adding, even if another one was checked before the last filter was deleted.
    const bool any = tsNomFiltre->HasFilters();
    RadioGroupGestionFiltre->setEnabled(any);
    if (!any)
        GestionChoices[0]->setChecked(true);
}

void TAssistantFiltreHisto::tsNomFiltreHide() {
    if (ManagementChoice() != HistoryFilterNamePage::ModifyMode)
        return;
    // The edit box is what `btnTerminerClick` checks, `UpdateFilter` stores and the summary shows,
    // so in modify mode it must hold the name of the selected filter.
    tsNomFiltre->edNomFiltre->setText(tsNomFiltre->SelectedName());
    LoadFilter(tsNomFiltre->SelectedNumber());
}

void TAssistantFiltreHisto::tsCategoriesOptionsShow() {
    CheckBox_Categories_Options_AjouterClick();
}

// The condition decides whether the wizard goes on: ticked, Next leads to the details of the
// condition; unticked, the filter is complete and can be saved from this page.
void TAssistantFiltreHisto::CheckBox_Categories_Options_AjouterClick() {
    const bool checked = CheckBox_Categories_Options_Ajouter->isChecked();
    ListBox_Categories_Options->setVisible(checked);
    btnSuivant->setVisible(checked);
    // `isHidden` tells whether the button itself was hidden, even while its window is not on
    // screen, where `isVisible` would be false in both cases. Exactly one of the two buttons is
    // offered.
    btnTerminer->setVisible(btnSuivant->isHidden());
}

// Next can be clicked on the conditions page just when it is showing, so leaving that way hides
// the save button for the page that follows; the events page shows it again in its own enter hook.
void TAssistantFiltreHisto::tsCategoriesOptionsHide() {
    btnTerminer->setVisible(btnSuivant->isHidden());
}

void TAssistantFiltreHisto::tsEvenementsShow() {
    btnSuivant->hide();
    btnTerminer->show();
}

void TAssistantFiltreHisto::CheckBox_CategoriesClick() {
    ListBox_Categories->setVisible(CheckBox_Categories->isChecked());
}

// --- navigation

void TAssistantFiltreHisto::btnSuivantClick() {
    GoToNextStep();
    // The conditions on offer depend on the category, so they are refilled when Next arrives here.
    // Back does not refill them.
    if (PageControl1->currentIndex() == Steps::ConditionsPage)
        FillConditions();
    // This has to follow the page change, because the enter hook of the categories page hides the
    // button; in management mode Next from the name page must still leave a way back.
    btnPrecedent->show();
}

void TAssistantFiltreHisto::GoToNextStep() {
    // The events step is the last one; stopping here also keeps the index into `pageHistory_` in
    // range.
    if (currentStep_ >= Steps::EventsStep)
        return;
    ++currentStep_;
    const bool category = CheckBox_Categories->isChecked();
    const int page =
        Steps::PageOfStep(currentStep_, category, SelectedCategoryKind(), SelectedConditionKind());
    // The rows are loaded before the page appears. Reached at step 3, the events page follows no
    // condition step and lists all events; reached later, it lists those that go with the kind of
    // the condition.
    if (page == Steps::EventsPage) {
        if (currentStep_ == 3)
            LoadEventList(HistoryFilterLists::EventSet::All);
        else
            LoadEventsForCondition(SelectedConditionKind());
    }
    // A negative page leaves the stack alone, and the step then records the page that stayed in
    // view.
    if (page >= 0)
        ShowPage(page);
    pageHistory_[size_t(currentStep_)] = PageControl1->currentIndex();
    AdvSmoothStepControl1->SetActiveStep(Steps::IndicatorStep(currentStep_, category));
    // `RebuildSummary` clears all the blocks, so the events block has to be put back after it.
    RebuildSummary();
    UpdateEventSummary();
}

void TAssistantFiltreHisto::btnPrecedentClick() {
    // Back follows the recorded page instead of working it out again, so it returns to what was
    // really shown at that step. In one-off mode at step 2 the entry for step 1 is -1 and the
    // click is ignored.
    if (currentStep_ <= 0 || pageHistory_[size_t(currentStep_ - 1)] < 0)
        return;
    --currentStep_;
    ShowPage(pageHistory_[size_t(currentStep_)]);
    AdvSmoothStepControl1->SetActiveStep(currentStep_);
    RebuildSummary();
    // The events page and an unticked condition both hide Next; without this, going back from
    // either could leave the operator unable to go forward.
    btnSuivant->show();
}

// --- lists

SiteOperator TAssistantFiltreHisto::Operator() const {
    // Without a session callback the lists are read for a default-constructed operator.
    return services_.sessionOperator ? services_.sessionOperator() : SiteOperator{};
}

void TAssistantFiltreHisto::ShowMessage(int text) {
    if (services_.messages)
        services_.messages->Information(Texts::Text(text));
}

void TAssistantFiltreHisto::LoadUsers() {
    std::vector<HistoryFilterLists::User> rows;
    QString error;
    const bool ok = HistoryFilterLists::ReadUsers(services_.site(), Operator(), rows, error);
    // The page gets the rows even after a failed read, before the message appears, so it shows
    // whatever the read produced. The identifiers and the access points are loaded in the same
    // way.
    tsUtilisateurs->ShowUsers(rows);
    if (!ok)
        ShowMessage(Texts::UsersReadError);
}

void TAssistantFiltreHisto::LoadIdentifiers() {
    std::vector<HistoryFilterLists::Identifier> rows;
    QString error;
    const bool ok = HistoryFilterLists::ReadIdentifiers(services_.site(), Operator(), rows, error);
    tsIdentifiants->ShowIdentifiers(rows);
    if (!ok)
        ShowMessage(Texts::IdentifiersReadError);
}

void TAssistantFiltreHisto::LoadAccessPoints() {
    std::vector<HistoryFilterLists::AccessPoint> rows;
    QString error;
    const bool ok = HistoryFilterLists::ReadAccessPoints(services_.site(), Operator(), rows, error);
    tsPointsAcces->ShowAccessPoints(rows);
    if (!ok)
        ShowMessage(Texts::AccessPointsReadError);
}

void TAssistantFiltreHisto::LoadRefusalDetails() {
    std::vector<HistoryFilterLists::Event> rows;
    QString error;
    // Event texts come from the application database in the chosen language, whereas users,
    // identifiers and access points come from the site database and are read for the operator.
    const bool ok = HistoryFilterLists::ReadRefusalDetails(services_.application(),
                                                           services_.spanish, rows, error);
    tsEvenements->ShowRefusalDetails(rows);
    if (!ok)
        ShowMessage(Texts::EventsReadError);
}

void TAssistantFiltreHisto::LoadEventList(HistoryFilterLists::EventSet set) {
    std::vector<HistoryFilterLists::Event> rows;
    QString error;
    // A failed read leaves the grid as it was, unlike the loaders above, which hand over their
    // rows in either case.
    if (!HistoryFilterLists::ReadEvents(services_.application(), services_.spanish, set, rows,
                                        error)) {
        ShowMessage(Texts::EventsReadError);
        return;
    }
    // A grid that already shows these rows keeps its selection.
    if (HistoryFilterLists::EventListMatches(
            rows, HistoryFilterGrid::RowTexts(tsEvenements->AdvStringGrid_Evenements)))
        return;
    tsEvenements->ShowEvents(rows);
}

// Users (0) and identifiers (2) share one set of events and access points (3) have their own.
// Another kind, including -1 for no selection, leaves the grid unchanged.
void TAssistantFiltreHisto::LoadEventsForCondition(int kind) {
    if (kind == 0 || kind == 2)
        LoadEventList(HistoryFilterLists::EventSet::OfUsers);
    else if (kind == 3)
        LoadEventList(HistoryFilterLists::EventSet::OfAccessPoints);
}

void TAssistantFiltreHisto::FillCategories() {
    ListBox_Categories->clear();
    for (int kind : {0, 2, 3})
        AddKind(ListBox_Categories, kind);
    // A category is therefore selected even while the check box is unticked, so code must ask the
    // check box, and not the selection, whether a category applies.
    ListBox_Categories->setCurrentRow(0);
}

void TAssistantFiltreHisto::FillConditions() {
    // Read before `clear`, which loses the current item. The earlier condition is selected again
    // if the new category still offers it; otherwise the first one is taken, unless the list is
    // empty.
    const int previous = SelectedConditionKind();
    ListBox_Categories_Options->clear();
    for (int kind : Steps::ConditionKinds(SelectedCategoryKind()))
        AddKind(ListBox_Categories_Options, kind);
    if (!SelectKind(ListBox_Categories_Options, previous) && ListBox_Categories_Options->count())
        ListBox_Categories_Options->setCurrentRow(0);
}

// --- saved filters

void TAssistantFiltreHisto::LoadFilterList() {
    std::vector<HistoryFilterStore::Entry> entries;
    QString error;
    const bool ok = store_.List(entries, error);
    tsNomFiltre->ShowFilters(entries);
    if (!ok)
        ShowMessage(Texts::FiltersReadError);
}

void TAssistantFiltreHisto::ButtonNomFiltreSuppClick() {
    // No confirmation; a filter that cannot be deleted does not stop the others.
    for (qint32 number : tsNomFiltre->CheckedNumbers())
        DeleteFilter(number);
    // The list is read again once, after all the deletions, so a filter that could not be deleted
    // appears in it again.
    LoadFilterList();
}

bool TAssistantFiltreHisto::DeleteFilter(qint32 number) {
    QString error;
    if (store_.Delete(number, error))
        return true;
    if (services_.messages)
        services_.messages->Information(MessageTable::Infos(kInfoDeleteFailed));
    return false;
}

void TAssistantFiltreHisto::InsertFilter() {
    QString error;
    if (!store_.Insert(tsNomFiltre->edNomFiltre->text(), filter_, error))
        ShowMessage(Texts::InsertError);
}

void TAssistantFiltreHisto::UpdateFilter() {
    QString error;
    // The filter is addressed by the number selected on the name page; its name is part of the
    // data written.
    if (!store_.Update(tsNomFiltre->SelectedNumber(), tsNomFiltre->edNomFiltre->text(), filter_,
                       error))
        ShowMessage(Texts::UpdateError);
}

void TAssistantFiltreHisto::btnTerminerClick() {
    if (management_) {
        // The name column holds ISO 8859-1: a name it cannot hold is refused before the filter
        // is stored, and the wizard stays for the name to be put right.
        const QString refusal =
            SiteTextCheck::Check(tsNomFiltre->edNomFiltre->text(), SiteTextCheck::Charset::Latin1,
                                 QString::fromUtf8("Nom du filtre"));
        if (!refusal.isEmpty()) {
            if (services_.messages)
                services_.messages->Error(refusal);
            return;
        }
    }
    // `InsertFilter` and `UpdateFilter` write `filter_`, so it must be built before them. In
    // one-off mode nothing is stored and `filter_` is the whole result.
    BuildFilter();
    if (management_) {
        if (ManagementChoice() == HistoryFilterNamePage::ModifyMode)
            UpdateFilter();
        else
            InsertFilter();
    }
    // The wizard ends with the OK result even when the filter could not be stored.
    accept();
}

// Collects the raw state of the pages and leaves the rules to `Steps::BuildFilter`. For a users
// category without a condition, step 3 recorded the users page and gives a criterion, while step 5
// was never reached and gives none.
void TAssistantFiltreHisto::BuildFilter() {
    auto criterion = [this](int step) -> std::optional<Steps::CriterionPage> {
        const HistoryFilterChoicePage* page = RecordedChoicePage(step);
        if (!page)
            return std::nullopt;
        return Steps::CriterionPage{page->Choice(), page->SelectedNumberCell(), page->Edit->text()};
    };
    Steps::Pages pages;
    pages.categoryChecked = CheckBox_Categories->isChecked();
    // No selection is -1 and is passed on as kind 0; the separate checked flag says whether the
    // kind counts.
    pages.categoryKind = qMax(0, SelectedCategoryKind());
    pages.conditionChecked = CheckBox_Categories_Options_Ajouter->isChecked();
    pages.conditionKind = qMax(0, SelectedConditionKind());
    pages.categoryPage = criterion(3);
    pages.conditionPage = criterion(5);
    pages.allEvents = tsEvenements->Choice() == 0;
    pages.eventCell = tsEvenements->SelectedEventCode();
    pages.refusalChecked = tsEvenements->CheckBox_Evts_Refuses->isChecked();
    pages.refusalCell = tsEvenements->SelectedRefusalCode();
    filter_ = Steps::BuildFilter(pages);
}

void TAssistantFiltreHisto::LoadFilter(qint32 number) {
    bool found = false;
    THistoryFilter filter;
    QString name, error;
    if (!store_.Load(number, found, filter, name, error)) {
        if (services_.messages)
            services_.messages->Information(MessageTable::Infos(kInfoLoadFailed));
        return;
    }
    // A filter that no longer exists is not a read failure: no message is shown and the pages keep
    // their state.
    if (found)
        ApplyLoadedFilter(filter);
}

void TAssistantFiltreHisto::ApplyLoadedFilter(const THistoryFilter& filter) {
    // Ticking the box from code does not emit `clicked`, hence the direct call that shows the
    // list.
    if (filter.categoryValid) {
        CheckBox_Categories->setChecked(true);
        CheckBox_CategoriesClick();
    }
    SelectCategory(filter.categoryKind);
    ApplyCriterionPage(filter.categoryChoice, filter.categoryNumber, filter.categoryText,
                       SelectedCategoryKind());
    if (filter.conditionValid) {
        CheckBox_Categories_Options_Ajouter->setChecked(true);
        // The list is shown directly because the click handler would also switch the Next and save
        // buttons, and the name page is still current at this moment. The conditions page runs
        // that handler when it is entered.
        ListBox_Categories_Options->setVisible(true);
    }
    // The order matters: the conditions depend on the category selected above, and a condition can
    // be selected once the list holds it. When Next fills the list again later, this selection is
    // kept if it is still offered.
    FillConditions();
    SelectCondition(filter.conditionKind);
    // A filter without condition keeps its category's page as it was applied above: the
    // stored condition (kind 0, choice 0) would otherwise overwrite a users category.
    if (filter.conditionValid)
        ApplyCriterionPage(filter.conditionChoice, filter.conditionNumber, filter.conditionText,
                           filter.conditionKind);
    QCheckBox* refusal = tsEvenements->CheckBox_Evts_Refuses;
    // Such a filter is complete on the conditions page, so the events page is set back to all
    // events with no refusal detail, and no event list is loaded.
    if (filter.categoryValid && !filter.conditionValid) {
        tsEvenements->SetChoice(0);
        refusal->setChecked(false);
        refusal->hide();
        tsEvenements->AdvStringGrid_Evts_Refuses->hide();
        return;
    }
    // Code 0 stands for all events: a stored code of 0 checks choice 0, and one of 17 checks
    // choice 1 and has its row selected below.
    tsEvenements->SetChoice(filter.eventCode != 0 ? 1 : 0);
    if (filter.refusalValid)
        refusal->setChecked(true);
    refusal->setVisible(refusal->isChecked());
    tsEvenements->CheckBox_Evts_RefusesClick();
    if (filter.categoryValid)
        LoadEventsForCondition(filter.conditionKind);
    else
        LoadEventList(HistoryFilterLists::EventSet::All);
    // The row can be found after its event set is loaded, not before. If Next then asks for the
    // same set, `LoadEventList` sees that the grid already shows it and this selection survives.
    HistoryFilterGrid::SelectGridRowByNumber(tsEvenements->AdvStringGrid_Evenements, 2,
                                             filter.eventCode);
    HistoryFilterGrid::SelectGridRowByNumber(tsEvenements->AdvStringGrid_Evts_Refuses, 1,
                                             filter.refusalDetail);
}

// Puts one stored criterion back on the page of its kind; a kind without a page is ignored.
void TAssistantFiltreHisto::ApplyCriterionPage(int choice, qint32 number, const QString& text,
                                               int kind) {
    HistoryFilterChoicePage* page = PageOfKind(kind);
    if (!page)
        return;
    page->SetChoice(choice);
    // Choice 1 points at a row of the grid. If the stored number is not there any more the
    // operator is told, but the choice stays at 1 and the text is still filled in.
    if (choice == 1 && !HistoryFilterGrid::SelectGridRowByNumber(page->Grid, 0, number))
        ShowMessage(page->DeletedText());
    page->Edit->setText(text);
}

// --- summary

void TAssistantFiltreHisto::RebuildSummary() {
    summary_.Clear();
    const bool category = CheckBox_Categories->isChecked();
    // Blocks are written for the steps already passed, not for the current one: at step 4, blocks
    // 0 to 3 are filled, and going back one step removes block 3.
    for (int s = 0; s < currentStep_ && s < HistoryFilterSummary::BlockCount; ++s) {
        switch (s) {
        case 0:
            SetSummaryBlock(s, GestionChoices[ManagementChoice()]->text());
            break;
        case 1:
            SetSummaryBlock(s, tsNomFiltre->edNomFiltre->text());
            break;
        case 2:
            SetSummaryBlock(s, category && ListBox_Categories->currentItem()
                                   ? ListBox_Categories->currentItem()->text()
                                   : Texts::Text(Texts::NoCategory));
            break;
        case 4:
            if (category && ListBox_Categories_Options->currentItem())
                SetSummaryBlock(s, ListBox_Categories_Options->currentItem()->text());
            break;
        case 3:
        case 5:
            // The page comes from the recorded path, so a step that showed no choice page gets no
            // block.
            if (const HistoryFilterChoicePage* page = RecordedChoicePage(s); category && page)
                SetSummaryBlock(s, page->Choices[page->Choice()]->text());
            break;
        default:
            break;
        }
    }
    ShowSummary();
}

void TAssistantFiltreHisto::SetSummaryBlock(int step, const QString& text) {
    // The one-off mode never passes the management and name steps, so their blocks stay empty even
    // though their widgets hold default values.
    if (!management_ && step < 2)
        return;
    QStringList lines{text};
    // The criterion steps get a second line with the value chosen, under the heading that names
    // the kind of choice.
    if (step == 3 || step == 5) {
        const HistoryFilterChoicePage* page = RecordedChoicePage(step);
        lines << (page ? page->DescribeChoice() : QString());
    }
    summary_.SetBlock(step, lines);
}

void TAssistantFiltreHisto::UpdateEventSummary() {
    // Cleared first, so the block disappears as soon as the events page is no longer the current
    // one.
    summary_.ClearBlock(Steps::EventsStep);
    if (PageControl1->currentIndex() == Steps::EventsPage) {
        if (tsEvenements->Choice() == 0)
            summary_.SetBlock(Steps::EventsStep, {Texts::Text(Texts::AllEvents)});
        else
            ShowEventSummary();
    }
    ShowSummary();
}

void TAssistantFiltreHisto::ShowEventSummary() {
    QStringList lines{
        tsEvenements->EventText(tsEvenements->AdvStringGrid_Evenements->currentRow())};
    // The grid is hidden while no refusal detail is asked for, so its own hidden state decides
    // whether the second line appears.
    if (!tsEvenements->AdvStringGrid_Evts_Refuses->isHidden())
        lines << tsEvenements->RefusalText(tsEvenements->AdvStringGrid_Evts_Refuses->currentRow());
    summary_.SetBlock(Steps::EventsStep, lines);
    ShowSummary();
}

void TAssistantFiltreHisto::ShowSummary() {
    // The list is drawn again from the blocks at each change. An empty block adds no line, and the
    // first line of a block is bold as its heading.
    AdvCodeList1->clear();
    for (int s = 0; s < HistoryFilterSummary::BlockCount; ++s) {
        const QStringList& block = summary_.Block(s);
        for (int i = 0; i < block.size(); ++i) {
            auto* item = new QListWidgetItem(block[i], AdvCodeList1);
            QFont font = item->font();
            font.setBold(i == 0);
            item->setFont(font);
        }
    }
}

} // namespace tess
