#pragma once

#include "workstation/events/HistoryFilterLists.h"
#include "workstation/events/HistoryFilterStore.h"
#include "workstation/events/HistoryFilterSummary.h"
#include "workstation/events/HistoryFilterWizardServices.h"
#include "workstation/events/THistoryFilter.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tess {

class HistoryFilterChoicePage;
class HistoryFilterEventsPage;
class HistoryFilterNamePage;
class HistoryFilterStepBar;

// "Assistant filtres historique": builds a history filter step by step. The management mode
// adds a saved filter, modifies one or deletes several; the one-off mode starts at the
// categories and only hands its filter back. Steps: 0 management choice, 1 name or list,
// 2 categories, 3 the category's page (or, without a category, the events page), 4 conditions,
// 5 the condition's page, 6 events. The page history keeps the page last shown at each step;
// "<< Précédent" walks back along it. The pages' rules live in HistoryFilterSteps, the lists in
// HistoryFilterLists and the storage in HistoryFilterStore; this window binds them.
//
// After "Enregistrer" the dialog is accepted (even when storing failed) and `Filter()` holds
// what the pages made; "Annuler" and the close box store nothing.
class TAssistantFiltreHisto : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 6012;

    TAssistantFiltreHisto(QWidget* owner, bool management, HistoryFilterWizardServices services);
    ~TAssistantFiltreHisto() override;

    bool IsManagement() const { return management_; }
    const THistoryFilter& Filter() const { return filter_; }
    int CurrentStep() const { return currentStep_; }
    int PageAtStep(int step) const { return pageHistory_.at(size_t(step)); }
    int ActivePageIndex() const;
    const HistoryFilterSummary& Summary() const { return summary_; }
    // The page of a kind (0, 2 or 3); null for another kind.
    HistoryFilterChoicePage* PageOfKind(int kind) const;
    // Kind of the selected category and condition (-1 without a selection).
    int SelectedCategoryKind() const;
    int SelectedConditionKind() const;
    // Selects the category or condition of a kind; false when the list does not offer it.
    bool SelectCategory(int kind);
    bool SelectCondition(int kind);

    // --- handlers (the widgets' signals run them; tests may call them as the operator would)

    void FormShow();
    void btnSuivantClick();
    void btnPrecedentClick();
    void btnTerminerClick();
    void ButtonNomFiltreSuppClick();
    void CheckBox_CategoriesClick();
    void CheckBox_Categories_Options_AjouterClick();

    // --- operations

    void LoadFilterList();
    void FillCategories();
    void FillConditions();
    // Loads the filter `number` into the pages; a missing filter leaves them as they are.
    void LoadFilter(qint32 number);
    void ApplyLoadedFilter(const THistoryFilter& filter);

    // --- controls

    HistoryFilterStepBar* AdvSmoothStepControl1 = nullptr;
    QListWidget* AdvCodeList1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QGroupBox* RadioGroupGestionFiltre = nullptr;
    QRadioButton* GestionChoices[3] = {};
    HistoryFilterNamePage* tsNomFiltre = nullptr;
    QCheckBox* CheckBox_Categories = nullptr;
    QListWidget* ListBox_Categories = nullptr;
    QCheckBox* CheckBox_Categories_Options_Ajouter = nullptr;
    QListWidget* ListBox_Categories_Options = nullptr;
    HistoryFilterChoicePage* tsUtilisateurs = nullptr;
    HistoryFilterChoicePage* tsIdentifiants = nullptr;
    HistoryFilterChoicePage* tsPointsAcces = nullptr;
    HistoryFilterEventsPage* tsEvenements = nullptr;
    QPushButton* btnPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnTerminer = nullptr;
    QPushButton* btnAnnuler = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildManagementPage();
    QWidget* BuildCategoriesPage();
    QWidget* BuildConditionsPage();
    // Hides the shown page (its hide rule), shows page `index` (its show rule).
    void ShowPage(int index);
    void PageShown(int index);
    void PageHidden(int index);
    void tsGestionFiltreShow();
    void tsCategoriesOptionsShow();
    void tsCategoriesOptionsHide();
    void tsEvenementsShow();
    void tsNomFiltreHide();

    int ManagementChoice() const;
    void GoToNextStep();
    void LoadUsers();
    void LoadIdentifiers();
    void LoadAccessPoints();
    void LoadRefusalDetails();
    void LoadEventList(HistoryFilterLists::EventSet set);
    void LoadEventsForCondition(int kind);
    bool DeleteFilter(qint32 number);
    void InsertFilter();
    void UpdateFilter();
    void BuildFilter();
    void ApplyCriterionPage(int choice, qint32 number, const QString& text, int kind);

    void RebuildSummary();
    void SetSummaryBlock(int step, const QString& text);
    void UpdateEventSummary();
    void ShowEventSummary();
    void ShowSummary();
    // The choice page recorded for `step`; null when it was another page or never reached.
    HistoryFilterChoicePage* RecordedChoicePage(int step) const;

    void ShowMessage(int text);
    SiteOperator Operator() const;

    bool management_;
    HistoryFilterWizardServices services_;
    HistoryFilterStore store_;
    THistoryFilter filter_;
    HistoryFilterSummary summary_;
    int currentStep_ = 0;
    std::array<int, HistoryFilterSummary::BlockCount> pageHistory_;
    QButtonGroup* gestionGroup_ = nullptr;
    bool shown_ = false;
};

} // namespace tess
