/*
 * Edits one holiday group on two pages: its label, validity and sectors, and a grid of its dated
 * periods. The base window handles the group's row; this class adds the periods, read at show and
 * written back in `SaveRecord` only if they changed. Toolbar, popup menu, mouse and Delete key
 * lead to the same few actions, which work on `SelectedRow` or on the grid's selection. Edits stay
 * in the grid until the save, and `PeriodsRead` keeps a grid that could not be loaded from
 * replacing the stored periods.
 */
#include "workstation/schedules/TfrmJFeriesEdition.h"

#include "common/PictureHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/schedules/HolidayPeriodGrid.h"
#include "workstation/schedules/HolidayPeriods.h"
#include "workstation/schedules/TdlgJoursFeries.h"
#include "workstation/sitedb/TdmSite.h"

#include <QIcon>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tess {

namespace {
// lstTextes 3 read error, 5 write error, 107 and 109 the question on deleting rows, 108 the
// question on deleting every row.
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
constexpr int kTextDeleteRows = 107;
constexpr int kTextDeleteAll = 108;
constexpr int kTextRows = 109;

// The action belongs to `parent`. With a null `picture`, or one that cannot be loaded, it keeps
// its text and has no icon.
QAction* Action(QObject* parent, const char* name, const QString& text, const char* picture) {
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    QList<QPixmap> images;
    if (picture && AddResourceBitmapToImageList(QString::fromLatin1(picture), 24, 24, images))
        action->setIcon(QIcon(images.first()));
    return action;
}
} // namespace

// Runs as an argument of the base constructor, before the window exists, so it must not use any
// member of the window.
EditionWindowParameters TfrmJFeriesEdition::HolidayParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmJFeriesEdition");
    p.caption = QString::fromUtf8("Paramétrage jours fériés");
    p.helpContext = 7006;
    p.table = QStringLiteral("T_JOURS_FERIES_FER");
    p.idColumn = QStringLiteral("FER_ID");
    p.labelColumn = QStringLiteral("FER_LIBELLE");
    p.validityColumn = QStringLiteral("FER_VALIDE");
    p.sectorColumn = QStringLiteral("FER_SOCIETE");
    p.excludedCaption = QStringLiteral("Exclu");
    p.newRecordId = 0;
    // A new group without a free number has no row to read.
    p.fullText = kTextReadFailed;
    p.rightsKey = QStringLiteral("settings_closedDays");
    p.saveGate = EditionWindowParameters::SaveGate::Disable;
    p.sectorTest = true;
    p.lastSector = LastSectorRule::RefusedUnlessAllSectors;
    p.labelErrorsAtOnce = false;
    return p;
}

TfrmJFeriesEdition::TfrmJFeriesEdition(QWidget* owner, qint32 groupNumber, Session* session,
                                       const AccessContext& context)
    : EditionWindowBase(owner, session, groupNumber, context, HolidayParameters()) {
    BuildPages();
    // `AskPeriod` runs its dialog through this function rather than calling `exec()` itself;
    // whatever stands here must return the dialog's result code, of which only Accepted is taken
    // as an answer.
    RunPeriodDialog = [](TdlgJoursFeries& dialog) { return dialog.exec(); };
}

void TfrmJFeriesEdition::BuildPages() {
    // The label, validity and sectors go on the first page.
    tabDefinition = new QWidget(PageControl1);
    tabDefinition->setObjectName(QStringLiteral("tabDefinition"));
    auto* definition = new QVBoxLayout(tabDefinition);
    // The panel made by the base leaves the window's own layout first; adding it to the page's
    // layout then makes it a child of that page.
    layout()->removeWidget(Panel1);
    definition->addWidget(Panel1);

    tabJoursFeries = new QWidget(PageControl1);
    tabJoursFeries->setObjectName(QStringLiteral("tabJoursFeries"));
    auto* periods = new QVBoxLayout(tabJoursFeries);
    ToolBar1 = new QToolBar(tabJoursFeries);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionAjouter = Action(this, "ActionAjouter", QStringLiteral("Ajouter"), "Ajouter_24x24");
    ActionOuvrir = Action(this, "ActionOuvrir", QStringLiteral("Ouvrir"), "Ouvrir_24x24");
    ActionSupprimer =
        Action(this, "ActionSupprimer", QStringLiteral("Supprimer"), "Supprimer_24x24");
    ActionSupprimerTous = Action(this, "ActionSupprimerTous",
                                 QStringLiteral("Supprimer tous les pas"), "Supprimer_24x24");
    ToolBar1->addActions({ActionAjouter, ActionOuvrir, ActionSupprimer, ActionSupprimerTous});
    periods->addWidget(ToolBar1);
    sgPas = new HolidayPeriodGrid(tabJoursFeries);
    periods->addWidget(sgPas, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnuAjouter = Action(PopupMenu1, "mnuAjouter", QStringLiteral("Ajouter"), nullptr);
    mnuModifier = Action(PopupMenu1, "mnuModifier", QStringLiteral("Modifier"), nullptr);
    mnuSupprimer = Action(PopupMenu1, "mnuSupprimer", QStringLiteral("Supprimer"), nullptr);
    PopupMenu1->addActions({mnuAjouter, mnuModifier, mnuSupprimer});
    // With this policy Qt emits `customContextMenuRequested` instead of handling the menu itself,
    // so the handler below can fit the entries to the row before they show.
    sgPas->setContextMenuPolicy(Qt::CustomContextMenu);

    PageControl1->addTab(tabDefinition, QString::fromUtf8("Définition"));
    PageControl1->addTab(tabJoursFeries, QString::fromUtf8("Jours fériés"));
    PageControl1->setCurrentIndex(0);
    PageControl1->show();

    connect(ActionAjouter, &QAction::triggered, this, [this] { ActionAjouterExecute(); });
    connect(ActionOuvrir, &QAction::triggered, this, [this] { ActionOuvrirExecute(); });
    connect(ActionSupprimer, &QAction::triggered, this, [this] { ActionSupprimerExecute(); });
    connect(ActionSupprimerTous, &QAction::triggered, this,
            [this] { ActionSupprimerTousExecute(); });
    // "Ajouter" needs no row and goes straight to the action; the other two entries pass through
    // handlers that first bring the grid to the row under the mouse.
    connect(mnuAjouter, &QAction::triggered, this, [this] { ActionAjouterExecute(); });
    connect(mnuModifier, &QAction::triggered, this, [this] { mnuModifierClick(); });
    connect(mnuSupprimer, &QAction::triggered, this, [this] { mnuSupprimerClick(); });
    connect(sgPas, &QTableWidget::cellClicked, this, [this] { sgPasClick(); });
    // Qt counts table rows from 0, this window from 1: a double click on Qt row 0 arrives as row
    // 1.
    connect(sgPas, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { sgPasDblClick(row + 1); });
    connect(sgPas, &HolidayPeriodGrid::DeleteKeyPressed, this, [this] { sgPasDeleteKey(); });
    connect(sgPas, &HolidayPeriodGrid::RepeatChanged, this, [this] { PeriodsChanged = true; });
    // The row is stored before the menu opens, and `popup` returns at once, so the chosen entry
    // later finds it in `SelectedRow`. The point is in viewport coordinates, hence the mapping
    // through the viewport and not the grid.
    connect(sgPas, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1Popup(sgPas->RowAtPoint(at));
        PopupMenu1->popup(sgPas->viewport()->mapToGlobal(at));
    });
    setMinimumSize(sizeHint());
}

// -------------------------------------------------------------------------- record

int TfrmJFeriesEdition::CreateRow(qint32& id) {
    return Context().site && Context().site->CreateHolidayGroup(id) ? 0 : -1;
}

bool TfrmJFeriesEdition::DeleteRow(qint32 id) {
    // The group with its periods, one transaction.
    return Context().site && Context().site->DeleteHolidayGroup(id);
}

QByteArray TfrmJFeriesEdition::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    return HolidayPeriods::BuildRecord(Context().site->ConnexionSite(), Buffer().Row(), live);
}

// The base runs first, as its effect on the panel and the pages is overridden here. `Modified` is
// set last, so nothing done while loading counts as an edit: the window starts modified only if
// `CreatedHere` is set.
void TfrmJFeriesEdition::FormShow() {
    EditionWindowBase::FormShow();
    // Only "Enregistrer" follows the rights; the pages stay usable.
    Panel1->setEnabled(true);
    PageControl1->setEnabled(true);
    if (ClosingAtShow())
        return; // nothing to edit: the window is closing
    LoadPeriods();
    sgPasClick();
    Modified = CreatedHere;
}

// `Read` finishes before `Fill` starts, so a read that throws leaves the grid as it was. The
// failure is kept in `PeriodsRead` for `SaveRecord`, and the count is taken from the grid in both
// cases.
void TfrmJFeriesEdition::LoadPeriods() {
    PeriodsRead = true;
    try {
        sgPas->Fill(HolidayPeriods::Read(Context().site->ConnexionSite(), RecordId()));
    } catch (const std::exception&) {
        PeriodsRead = false;
        Error(kTextReadFailed);
    }
    PeriodCount = sgPas->PeriodCount();
    ShowAjouter();
}

// After a failed read, a change of the label alone can still be saved: `PeriodsChanged` is false
// then, so neither the refusal nor the rewrite applies.
bool TfrmJFeriesEdition::SaveRecord() {
    // A grid that missed stored periods at show is never written over them: the save is
    // refused before anything is written.
    if (PeriodsChanged && !PeriodsRead) {
        Error(kTextWriteFailed);
        return false;
    }
    const bool saved = EditionWindowBase::SaveRecord();
    // The periods are rewritten whatever became of the row, as a whole or not at all.
    if (PeriodsChanged && Context().site &&
        !HolidayPeriods::Rewrite(Context().site->ConnexionSite(), RecordId(), sgPas->Periods()))
        Error(kTextWriteFailed);
    return saved;
}

// -------------------------------------------------------------------------- grid

void TfrmJFeriesEdition::ShowAjouter() {
    ActionAjouter->setVisible(PeriodCount < HolidayPeriods::MaxPeriods);
    mnuAjouter->setVisible(ActionAjouter->isVisible());
}

// Follows each add, change of dates or deletion. The count is renewed before `ShowAjouter`, which
// decides by it; `PeriodsChanged` is what makes the save rewrite the periods.
void TfrmJFeriesEdition::PeriodsEdited() {
    PeriodCount = sgPas->PeriodCount();
    ShowAjouter();
    Modified = true;
    PeriodsChanged = true;
}

// Also called at show and after deletions, not just on a click: a row that has been emptied must
// lose "Ouvrir" and "Supprimer".
void TfrmJFeriesEdition::sgPasClick() {
    SelectedRow = sgPas->CurrentRow();
    const bool period = sgPas->HoldsPeriod(SelectedRow);
    ActionOuvrir->setVisible(period);
    ActionSupprimer->setVisible(period);
}

// `SelectedRow` must be set first, because `ActionOuvrirExecute` reads the period from it. A row
// without a period opens nothing there.
void TfrmJFeriesEdition::sgPasDblClick(int row) {
    SelectedRow = row;
    if (row >= 1 && row <= HolidayPeriodGrid::Rows)
        ActionOuvrirExecute();
}

void TfrmJFeriesEdition::sgPasDeleteKey() {
    // The Delete key is "Supprimer" on the current row.
    if (!sgPas->HoldsPeriod(sgPas->CurrentRow()))
        return;
    SelectedRow = sgPas->CurrentRow();
    ActionSupprimerExecute();
}

// The right-clicked row becomes `SelectedRow` without moving the grid's current row; the entry's
// handler does that if it is chosen.
void TfrmJFeriesEdition::PopupMenu1Popup(int row) {
    SelectedRow = row;
    const bool period = sgPas->HoldsPeriod(row);
    mnuModifier->setVisible(period);
    mnuSupprimer->setVisible(period);
    mnuAjouter->setVisible(ActionAjouter->isVisible());
}

void TfrmJFeriesEdition::mnuModifierClick() {
    sgPas->SetCurrentRow(SelectedRow);
    ActionOuvrirExecute();
}

// A selected block of several rows is kept, so the deletion covers all of it. With one row or none
// selected, the right-clicked row becomes the current one instead.
void TfrmJFeriesEdition::mnuSupprimerClick() {
    const QList<QTableWidgetSelectionRange> ranges = sgPas->selectedRanges();
    if (ranges.isEmpty() || ranges.first().rowCount() == 1)
        sgPas->SetCurrentRow(SelectedRow);
    ActionSupprimerExecute();
}

// The dates are read while the dialog still exists, and only after an acceptance, so a pair given
// back has passed the dialog's check of start before end. Any other result gives nothing, and the
// callers then change nothing.
std::optional<std::pair<QDate, QDate>> TfrmJFeriesEdition::AskPeriod(std::optional<QDate> start,
                                                                     std::optional<QDate> end) {
    TdlgJoursFeries dialog(this, start, end, Context().messages);
    if (RunPeriodDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialog.Start(), dialog.End());
}

void TfrmJFeriesEdition::ActionAjouterExecute() {
    const auto dates = AskPeriod(std::nullopt, std::nullopt);
    if (!dates)
        return;
    // Rows count from 1, so 0 stands for no free row; the grid is then left unchanged.
    const int row = sgPas->FirstFreeRow();
    if (row == 0)
        return;
    sgPas->SetDates(row, dates->first, dates->second);
    PeriodsEdited();
}

// Only the dates are replaced: `SetDates` gets no renewal flag, the same call as for a new period.
void TfrmJFeriesEdition::ActionOuvrirExecute() {
    const std::optional<THolidayPeriod> period = sgPas->PeriodAt(SelectedRow);
    if (!period)
        return;
    const auto dates = AskPeriod(period->start, period->end);
    if (!dates)
        return;
    sgPas->SetDates(SelectedRow, dates->first, dates->second);
    PeriodsEdited();
}

// Works on the first selected range, or on the current row when nothing is selected. Qt rows 2 to
// 4 become rows 3 to 5, and the question names 5 - 3 + 1 = 3 rows. `SelectedRow` is not used here,
// which is why the popup handler moves the current row first.
void TfrmJFeriesEdition::ActionSupprimerExecute() {
    int top = sgPas->CurrentRow();
    int bottom = top;
    const QList<QTableWidgetSelectionRange> ranges = sgPas->selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow() + 1;
        bottom = ranges.first().bottomRow() + 1;
    }
    if (top < 1)
        return;
    const QString question = MessageTable::Textes(kTextDeleteRows) + QLatin1Char('\n') +
                             QString::number(bottom - top + 1) + QLatin1Char(' ') +
                             MessageTable::Textes(kTextRows);
    // Without a message sink the question cannot be asked, and nothing is deleted.
    if (!Context().messages ||
        Context().messages->Question(question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    for (int row = top; row <= bottom; ++row)
        sgPas->ClearRow(row);
    PeriodsEdited();
    sgPasClick();
}

void TfrmJFeriesEdition::ActionSupprimerTousExecute() {
    if (!Context().messages ||
        Context().messages->Question(MessageTable::Textes(kTextDeleteAll), MessageButtons::YesNo) !=
            MessageAnswer::Yes)
        return;
    // Goes over the whole grid and not just the rows up to `PeriodCount`, so gaps between the
    // periods do not matter.
    for (int row = 1; row <= HolidayPeriodGrid::Rows; ++row)
        sgPas->ClearRow(row);
    PeriodsEdited();
    // Brings `SelectedRow` and the two row actions in line with the emptied grid.
    sgPasClick();
}

} // namespace tess
