#pragma once

#include "workstation/access/EditionWindowBase.h"

#include <QDate>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolBar;

namespace tess {

class HolidayPeriodGrid;
class TdlgJoursFeries;

// "Paramétrage jours fériés": one holiday group and its periods. Page "Définition" (label,
// validity, sectors) and page "Jours fériés" (the period grid with its tool bar and popup).
// The dialog form is opened modally by the schedule editors; `TfrmJFeriesEditionM` is the MDI
// form of the holiday group list. Group number 0 opens a new group ("Ferie n"), deleted again by
// every close that does not save it.
class TfrmJFeriesEdition : public EditionWindowBase {
    Q_OBJECT
public:
    TfrmJFeriesEdition(QWidget* owner, qint32 groupNumber, Session* session,
                       const AccessContext& context);

    static EditionWindowParameters HolidayParameters();

    bool PeriodsChanged = false;
    // False when the periods could not be read at show: the grid then misses stored periods,
    // and a rewrite from it would delete those.
    bool PeriodsRead = true;
    int PeriodCount = 0;
    int SelectedRow = 0;

    // How the period dialog is run (modal by default; tests answer it directly).
    std::function<int(TdlgJoursFeries&)> RunPeriodDialog;

    // --- handlers named as the window's components
    void sgPasClick();
    void sgPasDblClick(int row);
    void sgPasDeleteKey();
    void PopupMenu1Popup(int row);
    void ActionAjouterExecute();
    void ActionOuvrirExecute();
    void ActionSupprimerExecute();
    void ActionSupprimerTousExecute();
    void mnuModifierClick();
    void mnuSupprimerClick();

    // --- components
    QWidget* tabDefinition = nullptr;
    QWidget* tabJoursFeries = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* ActionAjouter = nullptr;
    QAction* ActionOuvrir = nullptr;
    QAction* ActionSupprimer = nullptr;
    QAction* ActionSupprimerTous = nullptr;
    HolidayPeriodGrid* sgPas = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mnuAjouter = nullptr;
    QAction* mnuModifier = nullptr;
    QAction* mnuSupprimer = nullptr;

protected:
    int CreateRow(qint32& id) override;
    bool DeleteRow(qint32 id) override;
    QByteArray BuildRecord(TForm_Maj_Auto_Centrales& live) override;
    void FormShow() override;
    bool SaveRecord() override;

private:
    void BuildPages();
    void LoadPeriods();
    void ShowAjouter();
    // Opens the period dialog; the dates on OK.
    std::optional<std::pair<QDate, QDate>> AskPeriod(std::optional<QDate> start,
                                                     std::optional<QDate> end);
    void PeriodsEdited();
};

} // namespace tess
