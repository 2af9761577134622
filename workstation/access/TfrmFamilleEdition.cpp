/*
 * Edits one family through two profile pages built from the same class, one for the standard
 * profile and one for the crisis profile. On load, both pages receive the same three choice lists
 * and the same row; on check, each page saves its fields into the one shared record buffer. The
 * columns to write and the record for the controllers come from that shared data, so CheckFields
 * has to run before BuildRecord for the edits to be included. Changes on either page reach the
 * window as signals that set Modified.
 */
#include "workstation/access/TfrmFamilleEdition.h"

#include "common/records/TFamilyRecord.h"
#include "common/records/TRecordFrame.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/TdmSite.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace tess {

namespace {
// The two pages of `PageControl1`.
constexpr int kStandardPage = 0;
constexpr int kCrisisPage = 1;
} // namespace

TfrmFamilleEdition::TfrmFamilleEdition(QWidget* owner, Session* session, qint32 recordId,
                                       const AccessContext& context)
    : EditionWindowBase(owner, session, recordId, context, FamilyParameters()) {
    LabelNum->setObjectName(QStringLiteral("LabelNumFamille"));
    LabelNum->show();
    // Family 0 keeps the validity it has.
    grpValidation->setVisible(recordId != 0);
    // The flag selects the profile, false for standard and true for crisis. PageControl1 is the
    // parent and deletes both pages, so the window holds plain pointers.
    standard_ = new FamilyProfilePage(false, PageControl1);
    crisis_ = new FamilyProfilePage(true, PageControl1);
    // The order of these two calls fixes the tab positions: kStandardPage and kCrisisPage must
    // follow it, since CheckFields returns them as the page to show.
    PageControl1->addTab(standard_, QStringLiteral("Profil standard"));
    PageControl1->addTab(crisis_, QStringLiteral("Profil de crise"));
    PageControl1->setCurrentIndex(kStandardPage);
    PageControl1->show();
    for (FamilyProfilePage* page : {standard_, crisis_}) {
        connect(page, &FamilyProfilePage::Changed, this, [this] { Modified = true; });
        // A new choice in a list can change what its view button may open, so the buttons are
        // refreshed as well as the record being marked.
        connect(page, &FamilyProfilePage::ListChanged, this, [this] {
            cbChange();
            Modified = true;
        });
        connect(page, &FamilyProfilePage::ViewRequested, this,
                [this](FamilyProfilePage::View view, qint32 id) { OpenView(view, id); });
    }
}

// Static because the constructor passes the result to the base class before this object's own
// members exist.
EditionWindowParameters TfrmFamilleEdition::FamilyParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmFamilleEdition");
    p.caption = QString::fromUtf8("Paramétrage famille");
    p.table = QStringLiteral("T_FAMILLES_FAM");
    p.idColumn = QStringLiteral("FAM_ID");
    p.labelColumn = QStringLiteral("FAM_LIBELLE");
    p.validityColumn = QStringLiteral("FAM_VALIDE");
    p.sectorColumn = QStringLiteral("FAM_SOCIETE");
    p.excludedCaption = QStringLiteral("Exclue");
    p.newRecordId = -1; // families are numbered from 0
    p.fullText = 99;    // "Nombre maximum de familles atteint"
    p.rightsKey = QStringLiteral("settings_families");
    p.saveGate = EditionWindowParameters::SaveGate::Disable;
    p.sectorTest = true;
    p.lastSector = LastSectorRule::RefusedUnlessAllSectors;
    return p;
}

// The condition covers both operands of &&, so a missing site and a failed insert both give -1; 0
// means the row was created.
int TfrmFamilleEdition::CreateRow(qint32& id) {
    return Context().site && Context().site->CreateFamily(id) ? 0 : -1;
}

bool TfrmFamilleEdition::DeleteRow(qint32 id) {
    return Context().site && Context().site->DeleteFamily(id);
}

// Needs an open site: the pointer is used here without a test. The lists are read once and serve
// both pages, and each page gets them before the row whose values refer to them.
void TfrmFamilleEdition::LoadControls(const TRecordRow& row) {
    LabelNum->setText(TextTranslation::Localised(QString::fromUtf8("Famille N° ")) +
                      QString::number(RecordId()));
    TextObjectList schedules;
    TextObjectList readerGroups;
    TextObjectList liftGroups;
    Context().site->ListUserSchedules(schedules);
    Context().site->ListReaderGroups(readerGroups);
    Context().site->ListLiftGroups(liftGroups);
    for (FamilyProfilePage* page : {standard_, crisis_}) {
        page->Fill(schedules, readerGroups, liftGroups);
        page->Show(row);
    }
}

void TfrmFamilleEdition::cbChange() {
    standard_->cbChange();
    crisis_->cbChange();
}

bool TfrmFamilleEdition::CheckFields(QString& error, int& page) {
    // The standard profile first; a failed check stops the ones after it.
    int text = 0;
    if (!standard_->Save(MutableBuffer(), text)) {
        error = MessageTable::Textes(text);
        page = kStandardPage;
        return false;
    }
    // By now the standard page's values are already in the buffer, and a failure here does not
    // take them out again.
    if (!crisis_->Save(MutableBuffer(), text)) {
        error = MessageTable::Textes(text);
        page = kCrisisPage;
        return false;
    }
    return true;
}

// Each page turns the six base names into its own column names, so the result has 2 x 6 = 12
// entries, the standard profile's first. A field added to the pages must be added here too.
QStringList TfrmFamilleEdition::WrittenColumns() const {
    QStringList columns;
    for (const FamilyProfilePage* page : {standard_, crisis_})
        for (const char* name : {"FAM_REST_HORAIRE", "FAM_LECTEURS", "GRL_PRINCIPAL",
                                 "GRL_ADDITIONNEL", "FAM_ASCENSEURS", "GRA_ID"})
            columns << page->Column(name);
    return columns;
}

// The frame is the return value; the live window is only given the family's label.
QByteArray TfrmFamilleEdition::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    const TRecordRow& row = Buffer().Row();
    live.RecordLabel = row.value(QStringLiteral("FAM_LIBELLE")).toString();
    // Families count from 0: the record index is the family number itself.
    return TRecordFrame::Build(TFamilyRecord::FamilyKind().code, RecordId(),
                               TFamilyRecord::BodyFromRow(row));
}

void TfrmFamilleEdition::OpenView(FamilyProfilePage::View view, qint32 id) {
    ProfileViews::Open(this, OwnerSession(), Context(), view, id);
}

} // namespace tess
