/*
 * Edits the status and sectors of one existing identifier on top of EditionWindowBase, whose hooks
 * it overrides. ReadIdentifier() fetches the identifier with its holder into identifier_, and the
 * display, the save, the holder's slots and the live command all work from that copy. SaveRecord()
 * refreshes it before writing, so WriteMembers() and HandOverRecord() rely on having been preceded
 * by it. An identifier without a holder is still saved, but touches no slots and sends no command.
 */
#include "workstation/users/TfrmBadgeEdition.h"

#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/Rights.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierRecycling.h"
#include "workstation/users/IdentifierTexts.h"
#include "workstation/users/TfrmUtilisateurEdition.h"
#include "workstation/users/UserIdentifierSlots.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace tess {

namespace {
constexpr int kPinCode = 1;
// Statuses are numbered from 0, and the number serves both as button id and as BDG_STATUT value. A
// PIN code is offered the first two, 0 and 1.
constexpr int kStatuses = 5;
constexpr int kPinStatuses = 2;
constexpr int kTextWriteFailed = 5;
} // namespace

// BuildPage() rearranges widgets belonging to the base class, so it can run only once the base
// constructor has finished.
TfrmBadgeEdition::TfrmBadgeEdition(QWidget* owner, Session* session, qint32 id,
                                   const AccessContext& context)
    : EditionWindowBase(owner, session, id, context, BadgeParameters()) {
    BuildPage();
    resize(452, 354);
}

// Runs while the base class is still waiting for its arguments, so it must not use any member of
// the window.
EditionWindowParameters TfrmBadgeEdition::BadgeParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmBadgeEdition");
    p.caption = QString::fromUtf8("Paramétrage identifiant");
    p.helpContext = 7001;
    p.table = QStringLiteral("T_BADGES_BDG");
    p.idColumn = QStringLiteral("BDG_ID");
    p.labelColumn = QStringLiteral("BDG_NUMERO");
    p.sectorColumn = QStringLiteral("BDG_SOCIETES");
    p.rightsKey = QStringLiteral("settings_IDs");
    p.saveGate = EditionWindowParameters::SaveGate::Hide;
    p.lastSector = LastSectorRule::RefusedUnlessOperator1;
    return p;
}

void TfrmBadgeEdition::BuildPage() {
    Panel1->hide();
    auto* page = new QWidget(PageControl1);
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    lblDate = new QLabel(page);
    lblNumero = new QLabel(page);
    lblType = new QLabel(page);
    form->addRow(QString::fromUtf8("Date de création :"), lblDate);
    form->addRow(QStringLiteral("Identifiant :"), lblNumero);
    form->addRow(QStringLiteral("Type :"), lblType);
    left->addLayout(form);
    grpStatut = new QGroupBox(QStringLiteral("Statut"), page);
    grpStatut->setObjectName(QStringLiteral("rgrpStatut"));
    auto* statuses = new QVBoxLayout(grpStatut);
    rgrpStatut = new QButtonGroup(this);
    for (int status = 0; status < kStatuses; ++status) {
        auto* button = new QRadioButton(IdentifierTexts::StatusText(status), grpStatut);
        rgrpStatut->addButton(button, status);
        statuses->addWidget(button);
    }
    // Loading a row checks a button without sending idClicked, so only the operator's click marks
    // the record as modified.
    connect(rgrpStatut, &QButtonGroup::idClicked, this, [this] { Modified = true; });
    left->addWidget(grpStatut);
    left->addStretch(1);
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    grpUtilisateur = new QGroupBox(QStringLiteral("Utilisateur"), page);
    grpUtilisateur->setObjectName(QStringLiteral("grpUtilisateur"));
    auto* holder = new QVBoxLayout(grpUtilisateur);
    auto* labelRow = new QHBoxLayout;
    txtUtilisateur = new QLabel(grpUtilisateur);
    btnVueUtilisateur = new QToolButton(grpUtilisateur);
    btnVueUtilisateur->setObjectName(QStringLiteral("btnVueUtilisateur"));
    btnVueUtilisateur->setText(QStringLiteral("..."));
    labelRow->addWidget(txtUtilisateur, 1);
    labelRow->addWidget(btnVueUtilisateur);
    holder->addLayout(labelRow);
    TxtNom = new QLabel(grpUtilisateur);
    txtPrenom = new QLabel(grpUtilisateur);
    holder->addWidget(TxtNom);
    holder->addWidget(txtPrenom);
    right->addWidget(grpUtilisateur);
    // The sector group belongs to the base window; it is moved onto this page to sit below the
    // holder.
    grpSecteurs->setParent(page);
    right->addWidget(grpSecteurs, 1);
    columns->addLayout(right, 1);
    connect(btnVueUtilisateur, &QToolButton::clicked, this, [this] { btnVueUtilisateurClick(); });

    PageControl1->addTab(page, QStringLiteral("Identifiant"));
    // With a single page there is nothing to switch between.
    PageControl1->tabBar()->hide();
    PageControl1->show();
}

// -------------------------------------------------------------------------- show

int TfrmBadgeEdition::CreateRow(qint32&) {
    // Identifiers are enrolled, never created here.
    return -1;
}

// Reports success without touching the table: the identifier's row stays.
bool TfrmBadgeEdition::DeleteRow(qint32) {
    return true;
}

// Returns false without a site, when the query fails and when the row no longer exists.
// identifier_ is replaced only on success, so a failed read leaves the former copy in place.
bool TfrmBadgeEdition::ReadIdentifier() {
    QList<IdentifierRow> rows;
    if (!Context().site ||
        IdentifierListQuery::Read(Context().site->ConnexionSite(),
                                  IdentifierListQuery::One(RecordId()),
                                  rows) != SiteOperationSupport::Success ||
        rows.isEmpty())
        return false;
    identifier_ = rows.first();
    return true;
}

// Reads the identifier before touching any control and throws if that fails, so the page is never
// filled with half a record.
void TfrmBadgeEdition::LoadControls(const TRecordRow& row) {
    if (!ReadIdentifier())
        throw std::runtime_error("identifier not read");
    const int type = row.value(QStringLiteral("BDG_TYPE")).toInt();
    // The range check keeps an unknown type away from TypeText() and shows "?" instead.
    lblType->setText(type >= 0 && type <= IdentifierTexts::PersonalCode
                         ? IdentifierTexts::TypeText(type)
                         : QStringLiteral("?"));
    lblNumero->setText(row.value(QStringLiteral("BDG_NUMERO")).toString());
    lblDate->setText(row.value(QStringLiteral("BDG_DATE_CREATION"))
                         .toDateTime()
                         .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    // A PIN code is active or blocked; the other types may also be lost, stolen or out of use.
    const int offered = type == kPinCode ? kPinStatuses : kStatuses;
    // Buttons not offered are hidden, not removed: a PIN code, type 1, shows statuses 0 and 1. A
    // stored status whose button is hidden is still checked below, and so survives a save.
    for (int status = 0; status < kStatuses; ++status)
        rgrpStatut->button(status)->setVisible(status < offered);
    if (QAbstractButton* button =
            rgrpStatut->button(row.value(QStringLiteral("BDG_STATUT")).toInt()))
        button->setChecked(true);
    ShowHolder();
    // Only operator 1 changes an identifier's sectors.
    lboxSocietes->setEnabled(OperatorRecord().Id == SiteOperator::Administrator);
    // Set on the group itself, so it still holds when FormShow() enables the whole page control
    // again.
    grpStatut->setEnabled(OperatorHasRight(RightModify));
}

// Displays identifier_ without reading anything, so it has to follow a successful
// ReadIdentifier(). Without a holder the whole group, including the button to his editor,
// disappears.
void TfrmBadgeEdition::ShowHolder() {
    grpUtilisateur->setVisible(identifier_.HasHolder());
    txtUtilisateur->setText(identifier_.holderLabel);
    TxtNom->setText(identifier_.surname);
    txtPrenom->setText(identifier_.firstName);
}

// Adjusts what the base class has just set up, so the base must run first. The Label_Maj_Auto
// label can only be hidden further here: it stays visible if the base showed it and the identifier
// has a holder.
void TfrmBadgeEdition::FormShow() {
    EditionWindowBase::FormShow();
    // When the window is already closing, the rest has nothing to adjust.
    if (ClosingAtShow())
        return;
    // The status of a free identifier is never sent.
    Label_Maj_Auto->setVisible(!Label_Maj_Auto->isHidden() && identifier_.HasHolder());
    // The pattern disabled the page for a read-only operator: the holder view stays usable.
    PageControl1->setEnabled(true);
}

// checkedId() is -1 when no button is checked, which gives status 0.
int TfrmBadgeEdition::Status() const {
    return std::max(0, rgrpStatut->checkedId());
}

// -------------------------------------------------------------------------- save

bool TfrmBadgeEdition::SaveRecord() {
    // The holder as the table has him now: one who lost the identifier since the show (a user
    // editor recycled it) gets neither its status in his slots nor its command sent to him.
    if (!ReadIdentifier()) {
        // Stops before the buffer is changed, so nothing of this save has been written yet.
        Error(kTextWriteFailed);
        return false;
    }
    // The fresh read may have found another holder or none, and the page should show the one the
    // save is about to use.
    ShowHolder();
    MutableBuffer().SetValue(QStringLiteral("BDG_STATUT"), Status());
    QStringList columns{QStringLiteral("BDG_STATUT")};
    // The null QVariant typed as int clears UTI_ID in the row.
    if (identifier_.holderMissing) {
        // Its user row is gone: it is saved free, so that no user given that number later
        // finds it his.
        MutableBuffer().SetValue(QStringLiteral("UTI_ID"), QVariant(QMetaType::fromType<int>()));
        columns << QStringLiteral("UTI_ID");
    }
    // A click on a status sets Modified too, so the sectors may be written with an unchanged mask,
    // which does no harm to their value.
    if (Modified) {
        // The unlisted sectors keep their bits (`SectorMask` is changed by the ticks only).
        MutableBuffer().SetValue(QStringLiteral("BDG_SOCIETES"),
                                 SiteOperationSupport::UnsignedMaskValue(SectorMask));
        columns << QStringLiteral("BDG_SOCIETES");
    }
    if (!WriteRow(columns)) {
        QString text = MessageTable::Textes(kTextWriteFailed);
        // The buffer's own error, if there is one, goes on a second line below the general text.
        if (!Buffer().LastError().isEmpty())
            text += QLatin1Char('\n') + Buffer().LastError();
        if (Context().messages)
            Context().messages->Error(text);
        return false;
    }
    return true;
}

// Runs after SaveRecord(), whose read has refreshed the holder and has already failed if there is
// no site. Without a holder it succeeds and writes nothing.
bool TfrmBadgeEdition::WriteMembers() {
    // The holder's slots carry the new status in the same transaction: the next parameter
    // transfer must not give him the former one back.
    return !identifier_.HasHolder() ||
           UserIdentifierSlots::Rewrite(*Context().site, identifier_.holder);
}

// Sends the new status to the holder's targets. Having no holder counts as success, since there is
// nothing to send. The label and the targets are set before Send().
bool TfrmBadgeEdition::HandOverRecord(TForm_Maj_Auto_Centrales& live) {
    if (!identifier_.HasHolder())
        return true;
    live.RecordLabel = identifier_.holderLabel;
    live.LoadTargets();
    // The status comes from the buttons, because identifier_ was read before the save wrote the
    // new one.
    return live.Send(IdentifierRecycling::Command(identifier_.type, Status(), identifier_.holder,
                                                  identifier_.number),
                     lmStandard, 0);
}

// -------------------------------------------------------------------------- holder

void TfrmBadgeEdition::btnVueUtilisateurClick() {
    if (!identifier_.HasHolder())
        return;
    TfrmUtilisateurEdition editor(this, OwnerSession(), identifier_.holder, Context());
    // The holder's editor may have changed his name or taken the identifier from him, so an
    // accepted edit is followed by a new read. After a cancel, or if the read fails, the display
    // stays as it was.
    if (editor.exec() == QDialog::Accepted && ReadIdentifier())
        ShowHolder();
}

} // namespace tess
