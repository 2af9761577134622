// The user editor's " Identifiants " group: the grid of the user's first three identifiers, the
// buttons that open the identifier dialogs, and the copies of those identifiers in the user row.
#include "workstation/core/Rights.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierTexts.h"
#include "workstation/users/TdlgBadgeEdition.h"
#include "workstation/users/TdlgBadgeEnroleUtil.h"
#include "workstation/users/TdlgBadgeEnrolement.h"
#include "workstation/users/TfrmUtilisateurEdition.h"
#include "workstation/users/UserIdentifierSlots.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace tess {

namespace {
// The number of grid rows and also the limit for adding: with two identifiers "Ajouter" is
// offered, with three it is not.
constexpr int kShown = 3;
// The values are the column indexes of the grid, so their order must match the header labels set
// in BuildIdentifierGroup. kColumns stays last because its value, 4, is the column count.
enum Column { kNumber, kType, kStatus, kDetail, kColumns };
// The one type whose grid row shows the detail text.
constexpr int kTypeOther = 2;
constexpr int kTextWriteFailed = 5;
// A rights key of its own: the editor is guarded on "settings_users", so an operator may edit the
// user and still be refused here.
const QString kIdentifierRights = QStringLiteral("settings_IDs");
} // namespace

// Fills grpIdentifiants, which must exist already. The grid stays empty and the buttons keep their
// default state until LoadIdentifierGrid runs.
void TfrmUtilisateurEdition::BuildIdentifierGroup() {
    auto* layout = new QGridLayout(grpIdentifiants);
    gridBadges = new QTableWidget(kShown, kColumns, grpIdentifiants);
    gridBadges->setObjectName(QStringLiteral("gridBadges"));
    gridBadges->setHorizontalHeaderLabels({QString::fromUtf8("Numéro"), QStringLiteral("Type"),
                                           QStringLiteral("Statut"), QString::fromUtf8("Détail")});
    gridBadges->verticalHeader()->hide();
    gridBadges->horizontalHeader()->setStretchLastSection(true);
    gridBadges->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridBadges->setSelectionMode(QAbstractItemView::SingleSelection);
    gridBadges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each cell gets its item here because LoadIdentifierGrid and gridBadgesSelectCell use item()
    // without testing it for null.
    for (int row = 0; row < kShown; ++row)
        for (int column = 0; column < kColumns; ++column)
            gridBadges->setItem(row, column, new QTableWidgetItem);
    // Set before the signal is connected: gridBadgesSelectCell touches the buttons, which do not
    // exist yet at this point.
    gridBadges->setCurrentCell(0, 0);
    // The grid spans five layout rows, one for each of the four buttons and the tool button placed
    // beside it.
    layout->addWidget(gridBadges, 0, 0, 5, 1);

    const auto button = [this, layout](const QString& caption, const char* name, int row) {
        auto* made = new QPushButton(caption, grpIdentifiants);
        made->setObjectName(QLatin1String(name));
        layout->addWidget(made, row, 1);
        return made;
    };
    btnBadgeAjouter = button(QStringLiteral("Ajouter"), "btnBadgeAjouter", 0);
    btnBadgeModifier = button(QStringLiteral("Modifier"), "btnBadgeModifier", 1);
    btnBadgeRecycler = button(QStringLiteral("Recycler"), "btnBadgeRecycler", 2);
    btnBadgeEnroler = button(QString::fromUtf8("Enrôler et Ajouter "), "btnBadgeEnroler", 3);
    SpeedButton_Enroler = new QToolButton(grpIdentifiants);
    SpeedButton_Enroler->setObjectName(QStringLiteral("SpeedButton_Enroler"));
    SpeedButton_Enroler->setText(QStringLiteral("..."));
    SpeedButton_Enroler->setToolTip(QStringLiteral("Enroler des identifiants"));
    layout->addWidget(SpeedButton_Enroler, 4, 1);

    // The signal carries four numbers; the handler takes the first one only, the new current row.
    connect(gridBadges, &QTableWidget::currentCellChanged, this,
            [this](int row) { gridBadgesSelectCell(row); });
    connect(btnBadgeAjouter, &QPushButton::clicked, this, [this] { btnBadgeAjouterClick(); });
    connect(btnBadgeModifier, &QPushButton::clicked, this, [this] { btnBadgeModifierClick(); });
    connect(btnBadgeRecycler, &QPushButton::clicked, this, [this] { btnBadgeRecyclerClick(); });
    connect(btnBadgeEnroler, &QPushButton::clicked, this, [this] { btnBadgeEnrolerClick(); });
    connect(SpeedButton_Enroler, &QToolButton::clicked, this,
            [this] { SpeedButton_EnrolerClick(); });
}

bool TfrmUtilisateurEdition::HasIdentifierRight(qint32 right) const {
    return Context().HasRight(OwnerSession(), kIdentifierRights, right);
}

// The detail is a column of the user row, not of an identifier, so one text serves all of the
// user's "Autre" identifiers. It is read from the edit buffer and so includes a change not saved
// yet.
QString TfrmUtilisateurEdition::IdentifierDetail() const {
    return Buffer().Value(QStringLiteral("BDG_DETAIL")).toString();
}

// Reads the identifiers again, rewrites the texts and sets the buttons from the total count.
// Rewriting does not move the current cell, so gridBadgesSelectCell does not run and "Modifier"
// may be enabled on an empty row; the click handlers therefore test the row through
// SelectedIdentifier.
void TfrmUtilisateurEdition::LoadIdentifierGrid() {
    LoadUserIdentifiers();
    // Blanked first: when three identifiers become two, the third row would otherwise keep its old
    // texts.
    for (int row = 0; row < kShown; ++row)
        for (int column = 0; column < kColumns; ++column)
            gridBadges->item(row, column)->setText(QString());
    // With five identifiers three rows are filled, with one identifier one row. Grid row n is
    // entry n of UserIdentifiers, which SelectedIdentifier relies on.
    const int shown = std::min<int>(kShown, UserIdentifiers.size());
    for (int row = 0; row < shown; ++row) {
        TdmSite::TIdentifiant identifier;
        Context().site->ReadIdentifier(UserIdentifiers[row].second, identifier);
        const int type = int(identifier.type);
        gridBadges->item(row, kNumber)
            ->setText(IdentifierTexts::NumberText(UserIdentifiers[row].first, type));
        gridBadges->item(row, kType)->setText(IdentifierTexts::TypeText(type));
        gridBadges->item(row, kStatus)
            ->setText(IdentifierTexts::StatusText(int(identifier.status)));
        if (type == kTypeOther)
            gridBadges->item(row, kDetail)->setText(IdentifierDetail());
    }
    const int count = UserIdentifiers.size();
    btnBadgeAjouter->setEnabled(count < kShown);
    btnBadgeEnroler->setEnabled(count < kShown && HasIdentifierRight(RightAdd));
    btnBadgeModifier->setEnabled(count > 0 && HasIdentifierRight(RightModify));
    btnBadgeRecycler->setEnabled(count > 0);
    // The bulk enrolment creates identifiers as the identifier list's "Enrôler" does: it asks
    // the same right, which the users' rights alone do not give.
    SpeedButton_Enroler->setEnabled(HasIdentifierRight(RightAdd));
}

// Narrows the two buttons that act on a row to the row now selected; an empty number cell marks a
// row without identifier. The row is negative when the grid has no current cell.
void TfrmUtilisateurEdition::gridBadgesSelectCell(int row) {
    if (row < 0)
        return;
    const bool empty = gridBadges->item(row, kNumber)->text().isEmpty();
    btnBadgeRecycler->setEnabled(!empty);
    btnBadgeModifier->setEnabled(!empty && HasIdentifierRight(RightModify));
}

// Without a current row (-1) the first row is taken. With two identifiers, row 2 gives false and
// leaves id untouched.
bool TfrmUtilisateurEdition::SelectedIdentifier(qint32& id) const {
    const int row = std::max(0, gridBadges->currentRow());
    if (row >= UserIdentifiers.size())
        return false;
    id = UserIdentifiers[row].second;
    return true;
}

// Common end of the dialogs that change this user's identifiers. With keepEmptyDetail false an
// empty text clears the stored detail; with true it is ignored, while a different text that is not
// empty replaces it in both cases.
void TfrmUtilisateurEdition::TakeIdentifierDialogResult(const QString& detail,
                                                        bool keepEmptyDetail) {
    // An enrolment gives a detail only for an "Autre": its empty text leaves the detail of
    // the user's other "Autre" as it is.
    if (detail != IdentifierDetail() && !(keepEmptyDetail && detail.isEmpty())) {
        // Only the buffer changes here, and it must change before the grid is loaded, because the
        // grid shows the detail from the buffer.
        MutableBuffer().SetValue(QStringLiteral("BDG_DETAIL"), detail);
        Modified = true;
    }
    LoadIdentifierGrid();
    // Set even when the detail is the same: the dialog may have changed the identifiers, and the
    // copies in the user row follow at close.
    IdentifiersChanged = true;
}

void TfrmUtilisateurEdition::btnBadgeAjouterClick() {
    // The 0 stands where "Modifier" passes the identifier's id.
    TdlgBadgeEdition dialog(this, Context(), 0, RecordId(), SectorMask);
    // The dialog starts from the stored text, so a text that comes back unchanged does not mark
    // the user as modified.
    dialog.DetailText = IdentifierDetail();
    if (dialog.exec() == QDialog::Accepted)
        TakeIdentifierDialogResult(dialog.DetailText, false);
}

void TfrmUtilisateurEdition::btnBadgeModifierClick() {
    qint32 id = 0;
    if (!SelectedIdentifier(id))
        return;
    TdlgBadgeEdition dialog(this, Context(), id, RecordId(), SectorMask);
    dialog.DetailText = IdentifierDetail();
    if (dialog.exec() == QDialog::Accepted)
        TakeIdentifierDialogResult(dialog.DetailText, false);
}

void TfrmUtilisateurEdition::btnBadgeEnrolerClick() {
    TdlgBadgeEnroleUtil dialog(this, OwnerSession(), Context(), RecordId(), EnrolmentSeams);
    if (dialog.exec() == QDialog::Accepted)
        TakeIdentifierDialogResult(dialog.IdentifierDetail(), true);
}

void TfrmUtilisateurEdition::SpeedButton_EnrolerClick() {
    if (!HasIdentifierRight(RightAdd))
        return;
    // Identifiers for anyone: nothing of this user changes.
    TdlgBadgeEnrolement dialog(this, OwnerSession(), Context(), EnrolmentSeams);
    dialog.exec();
}

// Acts on the site at once, not through the edit buffer, so "Annuler" does not bring the
// identifier back. The identifier is read again first because its type decides between deleting
// and releasing.
void TfrmUtilisateurEdition::btnBadgeRecyclerClick() {
    qint32 id = 0;
    if (SelectedIdentifier(id)) {
        TdmSite& site = *Context().site;
        TdmSite::TIdentifiant identifier;
        // A personal code is the user's own: it goes; any other identifier is freed, only from
        // this user (given to another since the grid was read, it stays his).
        if (site.ReadIdentifier(id, identifier)) {
            if (int(identifier.type) == IdentifierTexts::PersonalCode)
                site.DeleteIdentifier(id);
            else
                site.ReleaseIdentifierOf(id, RecordId());
        }
        IdentifiersChanged = true;
    }
    // Loaded even when no identifier was selected, which brings the grid and buttons up to date.
    LoadIdentifierGrid();
}

bool TfrmUtilisateurEdition::SaveIdentifierCopies() {
    return UserIdentifierSlots::Rewrite(*Context().site, RecordId());
}

// Rewrites the copies once the window closes, whether the user was saved or not, since the
// identifier changes are already in the site. The mark is cleared even after a failed write, which
// is reported once.
void TfrmUtilisateurEdition::WindowClosed(bool saved) {
    // A new user dropped at close is gone with his rows.
    if (!IdentifiersChanged || (CreatedHere && !saved) || !Context().site)
        return;
    if (!SaveIdentifierCopies())
        Error(kTextWriteFailed);
    IdentifiersChanged = false;
}

} // namespace tess
