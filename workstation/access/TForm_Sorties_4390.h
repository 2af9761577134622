#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/access/ButtonCloseDialog.h"
#include "workstation/access/ModuleOutputs.h"
#include "workstation/core/TdmApplication.h"

#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <functional>

class QPushButton;
class QTableWidget;

namespace tess {

class Session;

// "Sorties VXM 4390": every output of every output module of the site in one grid, whose label,
// time delay and automation schedule the operator changes. Modal, opened by the equipment
// window; it writes only the site database (the outputs reach the controllers with the next
// parameter transfer) and posts nothing: the equipment tree does not change.
//
// Each row keeps its output's number, and its "Horaire" cell the schedule's `HRA_ID`, so the
// save writes exactly the rows whose values differ from the stored ones, matched by number: a
// schedule that shares its label with another, or that the schedule list could not name, stays
// the row's own until the operator chooses another.
class TForm_Sorties_4390 : public ButtonCloseDialog {
    Q_OBJECT
public:
    TForm_Sorties_4390(QWidget* owner, Session* session, const AccessContext& context);
    ~TForm_Sorties_4390() override;

    // The grid's columns.
    enum Column {
        ColNumber,
        ColController,
        ColBus,
        ColAddress,
        ColOutput,
        ColLabel,
        ColDelay,
        ColSchedule,
        ColView,
        ColumnCount
    };
    // The most outputs a site holds: ten controllers x four buses x sixteen modules x eight.
    static constexpr int MostOutputs = 5120;

    // How the schedule view runs (`exec` by default; tests answer it directly).
    std::function<int(QDialog&)> RunModal;
    // How the schedule list is read (the site's automation schedules by default); false after a
    // failed read, with the schedules read before it.
    std::function<bool(TextObjectList&)> ReadSchedules;

    // The schedule list: "Aucun" (0) first, then the schedules by label.
    const TextObjectList& Schedules() const { return schedules_; }
    // The outputs as the grid holds them.
    QList<ModuleOutput> GridOutputs() const;

    // --- handlers named as the window's components
    void FormShow();
    bool AdvStringGrid1CanEditCell(int row, int column) const;
    // Accepts `value` for the cell (it is then written there and the window counts as
    // modified) or refuses it with the invalid-entry message.
    bool AdvStringGrid1CellValidate(int row, int column, const QString& value);
    // The schedule of `entry` of the schedule list chosen for `row`.
    void AdvStringGrid1ComboChange(int row, int entry);
    void AdvStringGrid1ClickCell(int row, int column);
    // Writes the rows edited here; false (with `lstTextes` 5) when the database refused them.
    bool SaveOutputs();

    // The column titles ("N°" ... "Visu") and the invalid-entry message ("Attention", "erreur
    // de saisie"; the title is the message box's).
    static const QStringList ListeTextes;
    static const QStringList ListBoxSorties;

    // Through the buttons while shown; a hidden window ends as a plain dialog.
    void done(int result) override;

    QTableWidget* AdvStringGrid1 = nullptr;
    // The view picture of column 8.
    QPixmap ViewPicture;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void CloseSelf() override;

private:
    void BuildComponents();
    void ShowSchedule(int row, const QVariant& schedule);
    void Error(int text) const;

    Session* session_;
    AccessContext context_;
    TextObjectList schedules_;
    // The outputs as read at show, row by row: a save writes only the rows edited since.
    QList<ModuleOutput> read_;
    bool shown_ = false;
};

} // namespace tess
