/*
 * Sets up the common edition window for a numbered group and gives it a single page holding a
 * read-only grid. The group's description is turned into base window parameters before the base is
 * constructed; the constructor body then adds the grid to the base's PageControl1. Filling the
 * grid is left to other code, which can use Cell for its items.
 */
#include "workstation/access/GroupEditionWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {
// lstTextes 4 "Erreur pendant la création".
constexpr int kTextCreateFailed = 4;
} // namespace

GroupEditionWindow::GroupEditionWindow(QWidget* owner, Session* session, qint32 recordId,
                                       const AccessContext& context, const GroupTable& group,
                                       const QStringList& columnTitles)
    : EditionWindowBase(owner, session, recordId, context, Parameters(group)) {
    auto* page = new QWidget(PageControl1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    AdvStringGrid1 = new QTableWidget(0, static_cast<int>(columnTitles.size()), page);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setHorizontalHeaderLabels(columnTitles);
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    AdvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(AdvStringGrid1);
    PageControl1->addTab(page, QString());
    // With one untitled page there is nothing to switch between, so the tab bar is hidden.
    PageControl1->tabBar()->hide();
    PageControl1->show();
}

// Static because it runs in the constructor's initializer list, before the base object exists; it
// may use nothing but `group`.
EditionWindowParameters GroupEditionWindow::Parameters(const GroupTable& group) {
    EditionWindowParameters p;
    p.objectName = group.objectName;
    p.caption = group.caption;
    p.helpContext = group.helpContext;
    p.table = group.table;
    p.idColumn = group.prefix + QStringLiteral("_ID");
    p.labelColumn = group.prefix + QStringLiteral("_LIBELLE");
    p.validityColumn = group.prefix + QStringLiteral("_VALIDE");
    p.excludedCaption = QStringLiteral("Exclu");
    p.newRecordId = 0;
    // All 100 numbers taken while the list still offered Ajouter: as a failed creation.
    p.fullText = kTextCreateFailed;
    p.rightsKey = group.rightsKey;
    p.saveGate = EditionWindowParameters::SaveGate::Disable;
    p.sectorTest = false;
    p.labelErrorsAtOnce = true;
    return p;
}

// The caller owns the item until it is placed in a table, which then takes it over.
QTableWidgetItem* GroupEditionWindow::Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Setting this one flag replaces the default set, so the cell can be neither selected nor
    // edited but is not greyed.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

void GroupEditionWindow::FormShow() {
    EditionWindowBase::FormShow();
    // No live update for the groups: no label, no busy check, nothing sent.
    Label_Maj_Auto->hide();
}

} // namespace tess
