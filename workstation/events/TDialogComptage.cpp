/*
 * Shows in a modal window the persons present in the checked zones, with a count and a printable
 * report. Reading the zones fills both the check list and its parallel array; the checked ids then
 * make the statement behind the grid, and the count runs on the same ids. Opening and refreshing
 * follow that order, because the persons and the count depend on the marks just rebuilt. Ticking a
 * zone queries nothing by itself: the marks count at the next refresh. Printing runs the last
 * statement again, so the report has the zones of the last query but fresh data.
 */
#include "workstation/events/TDialogComptage.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/events/HistoryExports.h"
#include "workstation/events/PresenceReport.h"
#include "workstation/reports/ReportPreview.h"
#include "workstation/sitedb/TdmSite.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tess {

namespace {

// lstTextes 3 "Erreur de lecture des données", 303 "Pour imprimer un rapport, veuillez ajouter
// des zones APB".
constexpr int kTextReadFailed = 3;
constexpr int kTextNoZoneToPrint = 303;
// Compared for equality with the dialog's language offset when printing: 1000 sets the preview's
// flag, while the default 0 leaves it off.
constexpr qint32 kSpanishOffset = 1000;

// The database-wait cursor, restored whatever ends the read.
struct DatabaseCursor {
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor also does
    // it when a read throws; a missed restore would leave the wait cursor over the whole
    // application.
    DatabaseCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~DatabaseCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TDialogComptage::TDialogComptage(QWidget* owner, TdmSite& site, const SiteOperator& op,
                                 MessageSink& messages, qint32 languageOffset)
    : QDialog(owner), site_(site), operator_(op), messages_(messages),
      languageOffset_(languageOffset) {
    setObjectName(QStringLiteral("DialogComptage"));
    setWindowTitle(QString::fromUtf8("Personnes présentes"));
    setProperty("HelpContext", HelpContext);
    setModal(true);
    resize(760, 560);
    // Must come before the first zone read, which fills the check list, and before any rows are
    // shown, which needs the model.
    BuildComponents();
    // Set before the caller gets the dialog, so it can be replaced afterwards; the print handler
    // tests it and skips an empty function.
    ExecPreview = [](ReportPreview& preview) { preview.exec(); };

    // The zones are read on a connection of the dialog's own, with the open site's parameters.
    // A refused persons or count read goes on to the program's handler; the connection goes
    // with its member then too.
    connection_ = std::make_unique<SiteWindowConnection>(QStringLiteral("DialogComptage"), &site_);
    // An operator for whom no zone is listed sees no one: the grid stays empty.
    if (LoadPresenceZones(true)) {
        QueryPresentPersons();
        CountPresent();
    }
}

TDialogComptage::~TDialogComptage() = default;

void TDialogComptage::Register(HomeWindowFactory& factory, TdmApplication& application,
                               TdmSite& site, MessageSink& messages) {
    // The lambda keeps references, so the application, site and message sink must outlive the
    // registration. The operator and the language offset are read at each opening, so a later
    // change reaches the next dialog. Without a session the operator keeps its default values.
    factory.Register(QStringLiteral("command_personsPresent"),
                     [&application, &site, &messages](QWidget* owner, Session* session, int) {
                         SiteOperator op;
                         if (session) {
                             op.id = session->OperatorRecord().Id;
                             op.sectorMask = session->OperatorRecord().SectorMask;
                         }
                         return new TDialogComptage(owner, site, op, messages,
                                                    application.LanguageOffset());
                     });
}

void TDialogComptage::BuildComponents() {
    GroupBoxZones = new QGroupBox(QStringLiteral("Zones"), this);
    auto* zones = new QVBoxLayout(GroupBoxZones);
    checkListBoxZone = new QListWidget(GroupBoxZones);
    checkListBoxZone->setObjectName(QStringLiteral("checkListBoxZone"));
    // This text stays until a first count succeeds; with no zone checked at opening, no count is
    // read.
    nbUserLabel = new QLabel(PresenceQueries::DesignedCountText, GroupBoxZones);
    nbUserLabel->setObjectName(QStringLiteral("nbUserLabel"));
    zones->addWidget(checkListBoxZone);
    zones->addWidget(nbUserLabel);

    AdvMetroToolButtonActualiser = new QPushButton(QStringLiteral("Actualiser les zones"), this);
    AdvMetroToolButtonActualiser->setObjectName(QStringLiteral("AdvMetroToolButtonActualiser"));
    AdvMetroToolButtonPrinter = new QPushButton(QStringLiteral("Imprimer un rapport"), this);
    AdvMetroToolButtonPrinter->setObjectName(QStringLiteral("AdvMetroToolButtonPrinter"));
    connect(AdvMetroToolButtonActualiser, &QPushButton::clicked, this,
            [this] { AdvMetroToolButtonActualiserClick(); });
    connect(AdvMetroToolButtonPrinter, &QPushButton::clicked, this,
            [this] { AdvMetroToolButtonPrinterClick(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AdvMetroToolButtonActualiser);
    buttons->addWidget(AdvMetroToolButtonPrinter);
    buttons->addStretch();

    // The first column of a row is kept in the data but not displayed: with six texts a row the
    // model has five columns, and the captions drop their first entry to stay aligned.
    model_ = new QStandardItemModel(0, PresenceQueries::ColumnCount - 1, this);
    model_->setHorizontalHeaderLabels(PresenceQueries::Captions.mid(1));
    DBAdvGrid2 = new QTableView(this);
    DBAdvGrid2->setObjectName(QStringLiteral("DBAdvGrid2"));
    DBAdvGrid2->setModel(model_);
    DBAdvGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBAdvGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBAdvGrid2->verticalHeader()->hide();
    DBAdvGrid2->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBoxZones, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBAdvGrid2, 1);
}

// -------------------------------------------------------------------------- zones

bool TDialogComptage::LoadPresenceZones(bool fillList) {
    // Read into a local list, because the previous zones are still needed below to match the old
    // marks to their ids.
    QList<PresenceZone> zones;
    QString error;
    bool read = false;
    {
        QSqlDatabase db = connection_->Open();
        // A connection that did not open leaves the result false and so takes the same path as a
        // refused read.
        if (db.isOpen())
            read = PresenceQueries::ReadZones(db, operator_, zones, error);
        // Nothing of the site stays held between two handlers.
        db.close();
    }
    if (!read) {
        messages_.Error(MessageTable::Textes(kTextReadFailed));
        // Before the dialog is shown this changes nothing: it then opens with no zone listed.
        close();
        return false;
    }
    QList<bool> checks;
    if (fillList) {
        checks = QList<bool>(zones.size(), true);
    } else {
        // Collected before the list is cleared and while the old zones are still stored, since
        // mark i belongs to old zone i. For example, if zones 4 and 7 become 4, 5 and 7, the mark
        // of 7 moves from position 1 to 2.
        QList<bool> checked;
        for (int i = 0; i < checkListBoxZone->count(); ++i)
            checked << (checkListBoxZone->item(i)->checkState() == Qt::Checked);
        // Rebuilt by id: a zone added or removed meanwhile never lends its mark to another.
        checks = PresenceQueries::KeptChecks(zones_, checked, zones);
    }
    checkListBoxZone->clear();
    for (qsizetype i = 0; i < zones.size(); ++i) {
        // Giving the list as parent appends the item and makes the list its owner, so clearing the
        // list deletes it.
        auto* item = new QListWidgetItem(zones[i].label, checkListBoxZone);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checks[i] ? Qt::Checked : Qt::Unchecked);
    }
    // Stored once the list is rebuilt, so that item i and zone i match again for the id lookup.
    zones_ = zones;
    return true;
}

QList<qint32> TDialogComptage::CheckedZoneIds() const {
    QList<qint32> ids;
    // Both bounds matter: closing empties the zones but leaves the list items, and the second test
    // then ends the loop before an index goes out of range.
    for (int i = 0; i < checkListBoxZone->count() && i < zones_.size(); ++i)
        if (checkListBoxZone->item(i)->checkState() == Qt::Checked)
            ids << zones_[i].id;
    return ids;
}

// -------------------------------------------------------------------------- persons

void TDialogComptage::QueryPresentPersons() {
    const QList<qint32> ids = CheckedZoneIds();
    // Kept for the print even without a zone: the database then refuses it there.
    statement_ = PresenceQueries::PersonsStatement(ids);
    if (!ids.isEmpty())
        RunPersonsQuery(statement_);
}

void TDialogComptage::RunPersonsQuery(const PresenceQueries::Statement& statement) {
    DatabaseCursor cursor;
    // Empties the grid first, so a read that throws leaves no rows from an earlier selection on
    // display.
    ShowRows({});
    ShowRows(PresenceQueries::ReadPersons(site_.ConnexionSite(), statement));
}

void TDialogComptage::ShowRows(QList<QStringList> rows) {
    // Keeps the full rows, including the column that the grid leaves out.
    rows_ = std::move(rows);
    // Removes the rows and their items but keeps the columns and headers, which clearing the whole
    // model would drop.
    model_->setRowCount(0);
    for (const QStringList& row : rows_) {
        QList<QStandardItem*> items;
        // A row with too few texts gives empty cells, as value() returns an empty string past the
        // end.
        for (int column = PresenceQueries::Nom; column < PresenceQueries::ColumnCount; ++column)
            items << new QStandardItem(row.value(column));
        // The model takes ownership of the items here.
        model_->appendRow(items);
    }
}

void TDialogComptage::CountPresent() {
    const QList<qint32> ids = CheckedZoneIds();
    if (ids.isEmpty())
        return;
    // The figure comes from its own query on the checked ids, not from the number of rows in the
    // grid.
    nbUserLabel->setText(
        PresenceQueries::CountText(PresenceQueries::CountPresent(site_.ConnexionSite(), ids)));
}

// -------------------------------------------------------------------------- buttons

void TDialogComptage::AdvMetroToolButtonActualiserClick() {
    // On failure the dialog has already been told to close, so neither query is run.
    if (!LoadPresenceZones(false))
        return;
    QueryPresentPersons();
    CountPresent();
}

void TDialogComptage::AdvMetroToolButtonPrinterClick() {
    try {
        QList<QStringList> rows;
        QString siteName;
        {
            // The inner block ends before the preview opens, so the wait cursor is gone while the
            // operator uses it.
            DatabaseCursor cursor;
            rows = PresenceQueries::ReadPersons(site_.ConnexionSite(), statement_);
            QDateTime creation;
            site_.ReadSiteRecord(siteName, creation);
        }
        ReportPreview preview(PresenceReport::Build(siteName, rows),
                              languageOffset_ == kSpanishOffset, this);
        // Offered before the preview runs, because the modal call returns only once it is closed.
        // The table comes from the same rows as the report.
        preview.OfferSpreadsheet(PresenceReport::Table(rows),
                                 HistoryExports::SheetName(QDateTime::currentDateTime()));
        if (ExecPreview)
            ExecPreview(preview);
    } catch (const std::exception&) {
        messages_.Error(MessageTable::Textes(kTextNoZoneToPrint));
    }
}

// -------------------------------------------------------------------------- closing

void TDialogComptage::FormClose() {
    zones_.clear();
}

// Accepting, rejecting and closing a visible dialog all pass through here, so the zones are
// dropped whichever way it ends. Showing the same object again would need a new zone read first.
void TDialogComptage::done(int result) {
    FormClose();
    QDialog::done(result);
}

} // namespace tess
