#include "workstation/users/TfrmUtilisateurEdition.h"

#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/access/TfrmFamilleEdition.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/UserExportQuery.h"
#include "workstation/users/UserIdentifierSlots.h"
#include "workstation/users/UserPhotoGroup.h"
#include "workstation/users/UserRowRules.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace tess {

namespace {
// lstTextes 5 the write error.
constexpr int kTextWriteFailed = 5;
// The free fields of the information row hold 64 characters.
constexpr int kFreeFieldLength = 64;
constexpr int kFreeFields = 5;
// The pages of `PageControl1`.
constexpr int kInformationPage = 2;
} // namespace

TfrmUtilisateurEdition::TfrmUtilisateurEdition(QWidget* owner, Session* session, qint32 number,
                                               const AccessContext& context)
    : EditionWindowBase(owner, session, number, context, UserParameters()) {
    Label_Maj_Auto->setText(QString::fromUtf8("Mise à jour automatique des centrales."));
    BuildPages();
    // "Annuler" drops the identifier copies too and ends the modal window with Close.
    disconnect(btnAnnuler, &QPushButton::clicked, this, nullptr);
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { btnAnnulerClick(); });
    resize(620, 560);
    setMinimumSize(size());
}

EditionWindowParameters TfrmUtilisateurEdition::UserParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmUtilisateurEdition");
    p.caption = QString::fromUtf8("Paramétrage utilisateur");
    p.helpContext = 7002;
    p.table = QStringLiteral("T_UTILISATEURS_UTI");
    p.idColumn = QStringLiteral("NUMERO");
    p.labelColumn = QStringLiteral("UTI_LIBELLE");
    p.sectorColumn = QStringLiteral("UTI_SOCIETE");
    p.newRecordId = 0;
    p.fullText = 4; // "Erreur pendant la création": every number is in use
    p.rightsKey = QStringLiteral("settings_users");
    p.saveGate = EditionWindowParameters::SaveGate::Disable;
    p.sectorTest = true;
    p.lastSector = LastSectorRule::RefusedUnlessOperator1;
    return p;
}

// -------------------------------------------------------------------------- pages

void TfrmUtilisateurEdition::BuildPages() {
    // The label and the sectors live on the first page; the top panel stays empty.
    Panel1->hide();
    identity_ = new UserIdentityPage(edLibelle, grpSecteurs, Context().messages, PageControl1);
    Photo = new UserPhotoGroup(Context().messages, identity_);
    if (auto* row = qobject_cast<QBoxLayout*>(identity_->layout()))
        row->addWidget(Photo);
    connect(Photo, &UserPhotoGroup::Changed, this, [this] { Modified = true; });
    grpSecteurs->setTitle(QStringLiteral(" Secteurs "));
    PageControl1->addTab(identity_, QString::fromUtf8("Utilisateur N°"));
    tsControleAcces = BuildAccessPage();
    PageControl1->addTab(tsControleAcces, QString::fromUtf8("Contrôle d'accès"));
    tsInformations = BuildInformationPage();
    PageControl1->addTab(tsInformations, QStringLiteral("Informations"));
    // User 1, the built-in administrator, has no information page.
    PageControl1->setTabVisible(kInformationPage, RecordId() != 1);
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
    PageControl1->show();

    connect(identity_, &UserIdentityPage::Changed, this, [this] { Modified = true; });
    connect(identity_, &UserIdentityPage::FamilyViewRequested, this,
            [this](qint32 id) { OpenFamilyView(id); });
    for (UserProfilePage* page : {standard_, crisis_}) {
        connect(page, &UserProfilePage::Changed, this, [this] { Modified = true; });
        connect(page, &UserProfilePage::ViewRequested, this,
                [this](UserProfilePage::View view, qint32 id) { OpenView(view, id); });
    }
}

QWidget* TfrmUtilisateurEdition::BuildAccessPage() {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tsControleAcces"));
    auto* layout = new QVBoxLayout(page);
    DBRadioGroup3 = new QGroupBox(QString::fromUtf8(" Mode d'accès "), page);
    DBRadioGroup3->setObjectName(QStringLiteral("DBRadioGroup3"));
    auto* modes = new QHBoxLayout(DBRadioGroup3);
    rbMode1 = new QRadioButton(QStringLiteral("1 identifiant"), DBRadioGroup3);
    rbMode2 = new QRadioButton(QStringLiteral("2 identifiants"), DBRadioGroup3);
    rbMode2Users = new QRadioButton(QStringLiteral("2 utilisateurs"), DBRadioGroup3);
    for (QRadioButton* button : {rbMode1, rbMode2, rbMode2Users}) {
        modes->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this] { Modified = true; });
    }
    layout->addWidget(DBRadioGroup3);
    grpIdentifiants = new QGroupBox(QStringLiteral(" Identifiants "), page);
    grpIdentifiants->setObjectName(QStringLiteral("grpIdentifiants"));
    BuildIdentifierGroup();
    layout->addWidget(grpIdentifiants);
    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    standard_ = new UserProfilePage(false, PageControl2);
    crisis_ = new UserProfilePage(true, PageControl2);
    PageControl2->addTab(standard_, QStringLiteral("Profil standard"));
    PageControl2->addTab(crisis_, QStringLiteral("Profil de crise"));
    layout->addWidget(PageControl2, 1);
    return page;
}

namespace {

// The captions of the free fields when the site gives none.
QStringList DefaultFreeFieldCaptions() {
    return {QString::fromUtf8("Société"), QStringLiteral("Service"), QStringLiteral("Fonction"),
            QStringLiteral("e-Mail"), QString::fromUtf8("Téléphone")};
}

} // namespace

QWidget* TfrmUtilisateurEdition::BuildInformationPage() {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tsInformations"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral(" Champs libres "), page);
    auto* fields = new QFormLayout(group);
    const QStringList captions = DefaultFreeFieldCaptions();
    for (int i = 0; i < kFreeFields; ++i) {
        auto* caption = new QLabel(captions[i], group);
        caption->setObjectName(QStringLiteral("labelChampLibre0%1").arg(i + 1));
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("DBEdit%1").arg(i + 2));
        edit->setMaxLength(kFreeFieldLength);
        connect(edit, &QLineEdit::textEdited, this, [this] { Modified = true; });
        fields->addRow(caption, edit);
        labelChampLibre << caption;
        DBEditLibre << edit;
    }
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

// -------------------------------------------------------------------------- show

int TfrmUtilisateurEdition::CreateRow(qint32& id) {
    // The user row and his information row, both or none.
    return Context().site && Context().site->CreateUser(id) ? 0 : -1;
}

bool TfrmUtilisateurEdition::DeleteRow(qint32 id) {
    // A new user dropped at close: his rows, his personal codes and the ownership of his other
    // identifiers go together, so his number is free again with nothing left holding it.
    return Context().site && Context().site->DeleteUserWithIdentifiers(id);
}

void TfrmUtilisateurEdition::FormShow() {
    EditionWindowBase::FormShow();
    if (ClosingAtShow())
        return;
    // A read-only user still shows all his pages: their content is disabled, not the tabs.
    PageControl1->setEnabled(true);
    for (QWidget* page : {static_cast<QWidget*>(identity_), tsControleAcces, tsInformations})
        page->setEnabled(CanModify);
    // Adding, changing and recycling an identifier belong to the editor of the user list;
    // the modal editor (opened from an identifier or an event) only enrols.
    for (QPushButton* button : {btnBadgeAjouter, btnBadgeModifier, btnBadgeRecycler})
        button->setVisible(IsMdiChild());
}

void TfrmUtilisateurEdition::LoadControls(const TRecordRow& row) {
    TdmSite& site = *Context().site;
    PageControl1->setTabText(0, TextTranslation::Localised(QString::fromUtf8("Utilisateur N° ")) +
                                    QString::number(RecordId()));

    TextObjectList families, schedules, readerGroups, liftGroups;
    site.ListFamilies(families);
    site.ListUserSchedules(schedules);
    site.ListReaderGroups(readerGroups);
    site.ListLiftGroups(liftGroups);
    identity_->FillFamilies(families);
    for (UserProfilePage* page : {standard_, crisis_})
        page->Fill(schedules, readerGroups, liftGroups);
    ShowFreeFieldCaptions();

    if (!info_.Read(site.ConnexionSite(), RecordId()))
        throw std::runtime_error("user information row not read");

    if (CreatedHere) {
        // The new user belongs at once to the sectors of the operator who made him.
        SectorsChanged = true;
        MutableBuffer().SetValue(QStringLiteral("UTI_SOCIETE"), SectorMask);
        if (!MutableBuffer().Write(site.ConnexionSite(), RecordId(),
                                   {QStringLiteral("UTI_SOCIETE")}))
            Error(kTextWriteFailed);
    }
    LoadAccompanyingUsers();

    identity_->Show(row, info_.Row());
    for (UserProfilePage* page : {standard_, crisis_})
        page->Show(row);
    ShowAccessMode(row);
    const QStringList freeColumns = UserInfoRow::TextColumns().mid(2);
    for (int i = 0; i < kFreeFields; ++i)
        DBEditLibre[i]->setText(info_.Row().value(freeColumns[i]).toString());
    Photo->ShowStored(info_.Row().value(QStringLiteral("IFU_PHOTO")).toByteArray());
    LoadIdentifierGrid();
    standard_->DBCheckBox1->setVisible(site.HasValidApbZone());
}

void TfrmUtilisateurEdition::ShowFreeFieldCaptions() {
    QStringList captions;
    if (UserExportQuery::ReadFreeFieldCaptions(Context().site->ConnexionSite(), captions) !=
        SiteOperationSupport::Success) {
        if (Context().messages)
            Context().messages->Error(
                QString::fromUtf8("Les libellés des champs libres n'ont pas pu être lus."));
        return;
    }
    for (int i = 0; i < kFreeFields && i < captions.size(); ++i)
        labelChampLibre[i]->setText(captions[i]);
}

void TfrmUtilisateurEdition::ShowAccessMode(const TRecordRow& row) {
    const QString letter =
        SiteOperationSupport::TrimmedChar(row.value(QStringLiteral("BADG_CODE")));
    rbMode1->setChecked(letter == QLatin1String("N"));
    rbMode2->setChecked(letter == QLatin1String("O"));
    rbMode2Users->setChecked(letter == QLatin1String("2"));
}

QString TfrmUtilisateurEdition::AccessModeLetter() const {
    if (rbMode2->isChecked())
        return QStringLiteral("O");
    if (rbMode2Users->isChecked())
        return QStringLiteral("2");
    return QStringLiteral("N");
}

void TfrmUtilisateurEdition::LoadAccompanyingUsers() {
    TextObjectList users;
    if (Context().site)
        Context().site->ListOtherUsers(RecordId(), SectorMask, users);
    identity_->FillAccompanists(users, Buffer().Value(QStringLiteral("ACCOMPAGNE")));
}

void TfrmUtilisateurEdition::LoadUserIdentifiers() {
    UserIdentifiers.clear();
    if (Context().site)
        UserIdentifierSlots::List(*Context().site, RecordId(), UserIdentifiers);
}

void TfrmUtilisateurEdition::SectorsChecked() {
    SectorsChanged = true;
    // Only users sharing a sector with this one may accompany him.
    LoadAccompanyingUsers();
}

// -------------------------------------------------------------------------- save

bool TfrmUtilisateurEdition::SaveRecord() {
    TRecordRow& row = MutableBuffer().Row();
    const UserCheckResult result =
        UserRowRules::Apply(identity_->Input(), standard_->Input(), crisis_->Input(), row);
    if (!result.passed) {
        Error(result.text);
        PageControl1->setCurrentIndex(result.page);
        if (result.profilePage >= 0)
            PageControl2->setCurrentIndex(result.profilePage);
        return false;
    }
    QStringList columns = UserRowRules::Columns();
    for (const UserProfilePage* page : {standard_, crisis_}) {
        page->WriteChoices(row);
        columns << page->ChoiceColumns();
    }
    row[QStringLiteral("BADG_CODE")] = AccessModeLetter();
    columns << QStringLiteral("BADG_CODE") << QStringLiteral("BDG_DETAIL");
    if (SectorsChanged) {
        row[QStringLiteral("UTI_SOCIETE")] = SectorMask;
        columns << QStringLiteral("UTI_SOCIETE");
    }
    // The user row and the information row in one transaction (`WriteMembers`): a refusal of
    // either leaves both as they were and the window open with its edits.
    if (!Context().site || !WriteRow(columns)) {
        if (Context().messages)
            Context().messages->Error(WriteFailedText());
        return false;
    }
    return true;
}

bool TfrmUtilisateurEdition::WriteMembers() {
    const bool written = SaveInfoRow();
    if (!written && WriteRefusal.isEmpty())
        WriteRefusal = info_.Refusal();
    return written;
}

bool TfrmUtilisateurEdition::SaveInfoRow() {
    TRecordRow& info = info_.Row();
    identity_->WriteNames(info);
    const QStringList columns = UserInfoRow::TextColumns();
    // A refusal names each field as the editor shows it.
    info_.SetCaption(columns[0], QStringLiteral("Nom"));
    info_.SetCaption(columns[1], QString::fromUtf8("Prénom"));
    for (int i = 0; i < kFreeFields; ++i) {
        info[columns[i + 2]] = DBEditLibre[i]->text();
        const QString caption = labelChampLibre[i]->text();
        info_.SetCaption(columns[i + 2],
                         caption.isEmpty() ? DefaultFreeFieldCaptions().at(i) : caption);
    }
    QStringList written = columns;
    QVariant photo;
    if (Photo->StoredValue(photo)) {
        info[QStringLiteral("IFU_PHOTO")] = photo;
        written << QStringLiteral("IFU_PHOTO");
    }
    return info_.Write(*Context().site, RecordId(), written);
}

QByteArray TfrmUtilisateurEdition::BuildUserRecord(TForm_Maj_Auto_Centrales& live) {
    TRecordRow& row = MutableBuffer().Row();
    // The identifiers as the table holds them now: one recycled from the identifier list (or
    // given on elsewhere) since the grid was read must not go back to the controllers with him.
    TextObjectList identifiers;
    if (!UserIdentifierSlots::List(*Context().site, RecordId(), identifiers))
        throw std::runtime_error("user identifiers not read");
    UserIdentifiers = identifiers;
    if (!UserIdentifierSlots::Store(*Context().site, UserIdentifiers, row))
        throw std::runtime_error("user identifier not read");
    live.RecordLabel = row.value(QStringLiteral("UTI_LIBELLE")).toString();
    return UserRowRules::RecordFrame(row);
}

QByteArray TfrmUtilisateurEdition::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    return BuildUserRecord(live);
}

bool TfrmUtilisateurEdition::HandOverRecord(TForm_Maj_Auto_Centrales& live) {
    const QByteArray frame = BuildRecord(live);
    live.LoadTargets();
    // A user record goes with the user login of the controllers.
    return live.Send(frame, lmUserRecord, 0);
}

// -------------------------------------------------------------------------- buttons and views

void TfrmUtilisateurEdition::btnAnnulerClick() {
    // `IdentifiersChanged` stays: the identifier table already changed, and the copies in the
    // row must follow it even now, or the next parameter transfer would give a recycled badge
    // back to this user.
    if (IsMdiChild()) {
        EditionWindowBase::btnAnnulerClick();
        return;
    }
    ClosedByButton = true;
    Modified = false;
    done(ModalClose);
}

void TfrmUtilisateurEdition::OpenFamilyView(qint32 id) {
    TfrmFamilleEdition family(this, OwnerSession(), id, Context());
    family.exec();
}

void TfrmUtilisateurEdition::OpenView(UserProfilePage::View view, qint32 id) {
    ProfileViews::Open(this, OwnerSession(), Context(), view, id);
}

} // namespace tess
