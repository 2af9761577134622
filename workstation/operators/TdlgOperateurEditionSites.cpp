// The operator editor's linked site, sectors and journal.
#include "workstation/operators/TdlgOperateurEdition.h"

#include "common/TextHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/operators/ApplicationStatement.h"
#include "workstation/operators/OperatorStore.h"
#include "workstation/operators/TSectorMask.h"
#include "workstation/sitedb/SiteSelectionList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace tess {

namespace {

constexpr int TextReadError = 3;       // "Erreur de lecture des données"
constexpr int TextPurgeQuestion = 259; // "Êtes-vous sûr(e) de vouloir supprimer le journal ? ..."
constexpr int SectorIdRole = Qt::UserRole;

} // namespace

qint32 TdlgOperateurEdition::GetLinkedSiteId() {
    // By the name shown, on the edited operator's own row: a new operator, not stored yet, has
    // no linked site, and another operator of the same name lends him none.
    return OperatorStore(application_.cnxApplication())
        .LinkedSiteOf(edOperateur->text(), operatorId);
}

void TdlgOperateurEdition::LoadSiteList() {
    linkedSiteCheckBox->setEnabled(false);
    try {
        const qint32 linked = GetLinkedSiteId();
        QList<SiteSelectionList::Row> rows;
        const SiteSelectionList::ReadResult read = SiteSelectionList::Read(
            application_.cnxApplication(), SiteSelectionList::Alphabetical, rows);
        sitesBox->clear();
        // The list is sorted as the operator reads names, accents included.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.Site, b.Site) < 0;
        });
        for (const SiteSelectionList::Row& row : rows) {
            sitesBox->addItem(row.Site, row.IdSite);
            if (row.IdSite == linked)
                sitesBox->setCurrentIndex(sitesBox->count() - 1);
        }
        if (read != SiteSelectionList::ReadResult::Read) {
            messages_.Error(MessageTable::Textes(TextReadError));
            return;
        }
        if (sitesBox->count() > 0 && sitesBox->currentData().toInt() != linked)
            sitesBox->setCurrentIndex(0);
        linkedSiteCheckBox->setChecked(linked != 0);
        linkedSiteCheckBoxClick();
        linkedSiteCheckBox->setEnabled(sitesBox->count() > 0);
    } catch (const std::exception&) {
        messages_.Error(MessageTable::Textes(TextReadError));
    }
}

void TdlgOperateurEdition::linkedSiteCheckBoxClick() {
    const bool checked = linkedSiteCheckBox->isChecked();
    sitesBox->setVisible(checked);
    if (operatorId != AdministratorId)
        ShowTab(tsSecteurs, checked);
}

qint32 TdlgOperateurEdition::LinkedSiteForSave() const {
    if (!linkedSiteCheckBox->isChecked() || sitesBox->currentIndex() < 0)
        return 0;
    return sitesBox->currentData().toInt();
}

void TdlgOperateurEdition::LoadSectorList() {
    sectorListRead_ = false;
    const QSqlDatabase site = siteConnection_ ? siteConnection_() : QSqlDatabase();
    if (!site.isOpen()) {
        areaGroupBox->hide();
        areaListBox->hide();
        return;
    }
    areaGroupBox->show();
    areaListBox->show();
    loadingSectors_ = true;
    areaListBox->clear();
    try {
        // Every sector of the open site: the operator's own mask must not hide any of them.
        const QList<ApplicationStatement::Row> rows = ApplicationStatement::Rows(
            site, QStringLiteral("Select ID,LIBELLE from SECTEURS order by ID asc"));
        for (const ApplicationStatement::Row& row : rows) {
            auto* item = new QListWidgetItem(row.at(1).toString(), areaListBox);
            item->setData(SectorIdRole, row.at(0).toInt());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        sectorListRead_ = true;
    } catch (const std::exception& e) {
        messages_.Error(ListBoxOperateurEdition(0) + QLatin1Char('\n') +
                        FormatExceptionMessages(e, QString()));
        RequestClose();
    }
    try {
        const qint32 mask = application_.GetOperatorSectors(operatorId);
        for (int i = 0; i < areaListBox->count(); ++i) {
            QListWidgetItem* item = areaListBox->item(i);
            const bool allowed = mask == TSectorMask::AllSectors ||
                                 TSectorMask::Allows(mask, item->data(SectorIdRole).toInt());
            item->setCheckState(allowed ? Qt::Checked : Qt::Unchecked);
        }
    } catch (...) {
        loadingSectors_ = false;
        throw;
    }
    loadingSectors_ = false;
}

qint32 TdlgOperateurEdition::SectorMaskForSave() const {
    if (!linkedSiteCheckBox->isChecked() || row_.Row().Id == AdministratorId)
        return TSectorMask::AllSectors;
    // Without a list to read them from (no open site, a read error) the stored sectors stay:
    // writing no sector at all would lock the operator out of every list.
    if (!sectorListRead_)
        return row_.Row().Sectors;
    QList<TSectorCheck> checks;
    for (int i = 0; i < areaListBox->count(); ++i) {
        const QListWidgetItem* item = areaListBox->item(i);
        checks.append({item->data(SectorIdRole).toInt(), item->checkState() == Qt::Checked});
    }
    return TSectorMask::FromChecks(checks);
}

void TdlgOperateurEdition::LoadOperatorJournal() {
    // Read only for the administrator, the only one to whom the tab is shown.
    if (!ShowsJournal())
        return;
    journal_.Fill(OperatorStore(application_.cnxApplication()).ReadJournal());
}

void TdlgOperateurEdition::purgeJournalButtonClick() {
    if (messages_.Question(MessageTable::Textes(TextPurgeQuestion), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    // Nothing is deleted before the save.
    journal_.Clear();
    purgeJournal = true;
}

} // namespace tess
