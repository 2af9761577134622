/*
 * Fills a combo box with the sites of the application database in one of three orders and hands
 * the chosen row's name and database file to the caller. Showing the dialog and clicking a sort
 * button both lead to RadioGroup1Click, which reads the rows and lets Fill rebuild the combo from
 * them. Combo index i therefore stands for rows_[i], and btnValiderClick relies on this to find
 * the row without another query. The remembered site id is read at construction, used up by the
 * first fill that has items, and written again when a site is confirmed.
 */
#include "workstation/sitedb/TdlgSiteSelection.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/ModalResult.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

namespace {

constexpr int TextReadError = 3; // lstTextes "Erreur de lecture des données"

} // namespace

TdlgSiteSelection::TdlgSiteSelection(QWidget* owner, TdmApplication& application,
                                     MessageSink& messages)
    : QDialog(owner), application_(application), messages_(messages) {
    setObjectName(QStringLiteral("dlgSiteSelection"));
    setWindowTitle(QStringLiteral("Site ouvrir"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Trier les sites par:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Buttons = new QButtonGroup(this);
    auto* columns = new QGridLayout(RadioGroup1);
    const QStringList items{QStringLiteral("les plus récents"), QStringLiteral("les plus anciens"),
                            QStringLiteral("ordre alphabétique")};
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], RadioGroup1);
        // The button id is the sort order itself: ItemIndex returns it and RadioGroup1Click passes
        // it on to the read.
        RadioGroup1Buttons->addButton(button, i);
        columns->addWidget(button, 0, i);
    }
    SetItemIndex(SiteSelectionList::NewestFirst);

    cbSites = new QComboBox(this);
    cbSites->setObjectName(QStringLiteral("cbSites"));

    btnValider = new QPushButton(QStringLiteral("Ouvrir le site sélectionné"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(cbSites);
    layout->addLayout(buttons);

    connect(RadioGroup1Buttons, &QButtonGroup::idClicked, this,
            &TdlgSiteSelection::RadioGroup1Click);
    connect(btnValider, &QPushButton::clicked, this, &TdlgSiteSelection::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(ModalResult::Close)); });

    RememberedSiteId = SiteSelectionList::ReadRememberedSiteId();
}

int TdlgSiteSelection::ItemIndex() const {
    return RadioGroup1Buttons->checkedId();
}

// An index without a button leaves the former choice. Checking a button from code emits no
// idClicked, so the list is not read again until FormShow or RadioGroup1Click runs.
void TdlgSiteSelection::SetItemIndex(int index) {
    if (QAbstractButton* button = RadioGroup1Buttons->button(index))
        button->setChecked(true);
}

void TdlgSiteSelection::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TdlgSiteSelection::FormShow() {
    RadioGroup1Click();
}

void TdlgSiteSelection::RadioGroup1Click() {
    switch (SiteSelectionList::Read(application_.cnxApplication(), ItemIndex(), rows_)) {
    case SiteSelectionList::ReadResult::Failed:
        // The list keeps the items of the former order.
        messages_.Error(MessageTable::Textes(TextReadError));
        return;
    case SiteSelectionList::ReadResult::Partial:
        // The rows that could be read are still offered after the message, unlike a failed read,
        // which leaves before Fill.
        messages_.Error(MessageTable::Textes(TextReadError));
        break;
    case SiteSelectionList::ReadResult::Read:
        break;
    }
    Fill();
}

void TdlgSiteSelection::Fill() {
    cbSites->clear();
    for (const SiteSelectionList::Row& row : rows_)
        cbSites->addItem(SiteSelectionList::ItemText(row));
    if (cbSites->count() > 0) {
        // The remembered site is preselected at the opening only; a new order starts at the top.
        cbSites->setCurrentIndex(SiteSelectionList::IndexOfSite(rows_, RememberedSiteId));
        // An empty list does not come here, so the id waits for the first fill that has items.
        RememberedSiteId = -1;
        btnValider->setEnabled(true);
    } else {
        btnValider->setEnabled(false);
    }
}

void TdlgSiteSelection::btnValiderClick() {
    const int index = cbSites->currentIndex();
    // An empty combo gives index -1.
    if (index < 0 || index >= rows_.size()) {
        messages_.Error(MessageTable::Textes(TextReadError));
        return; // the dialog stays open
    }
    // The row is a reference into rows_, which done() clears: everything needed from it must be
    // taken before that call.
    const SiteSelectionList::Row& row = rows_[index];
    SelectedSiteName = row.Site;
    SelectedDatabaseFileName = row.Base;
    SiteSelectionList::WriteRememberedSiteId(row.IdSite);
    done(static_cast<int>(ModalResult::Ok));
}

void TdlgSiteSelection::done(int result) {
    // Every end of the dialog empties the rows, so after exec the choice is found only in
    // SelectedSiteName and SelectedDatabaseFileName.
    rows_.clear();
    // The close box and Esc arrive as Rejected: the window's Cancel.
    QDialog::done(result == QDialog::Rejected ? static_cast<int>(ModalResult::Cancel) : result);
}

} // namespace tess
