/*
 * Shows and saves the record of one site, either a new one or the open one. An empty
 * DatabaseFileName means adding, a filled one means modifying, so the caller must set it before
 * the dialog is first shown. FormShow fills the fields, FieldsRecord gathers them back, and Save
 * checks them before SiteRecordStore writes. The buttons, the close box and Escape all end in
 * done, which lets FormClose ask, save or keep the dialog open. Save and FormClose rely on
 * changed_, CreationTimeStamp and the save button's enabled state being kept up to date by the
 * earlier steps.
 */
#include "workstation/sitedb/TdlgSiteCreation.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/SiteRecordStore.h"
#include "workstation/sitedb/SiteTextCheck.h"
#include "workstation/sitedb/TdmSite.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tess {

namespace {

// lstTextes.
constexpr int TextReadError = 3;
constexpr int TextSaveError = 5;
constexpr int TextSaveChanges = 27;
constexpr int TextSiteCreationError = 58;

// Items of the dialog's own list.
constexpr int ItemModifyCaption = 0;
constexpr int ItemAddCaption = 1;
constexpr int ItemSoundFileType = 2;
// A template: %1 takes the field label and %2 the limit, in that order, when Save reports a value
// that is too long.
constexpr int ItemTooLong = 3;

// A maxLength of 0 leaves Qt's own default limit in place, as for the sound file path.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QString DefaultSoundFileChooser(QWidget* owner, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

} // namespace

// Builds both pages and wires the signals without reading the site, which waits for the first
// show. OperatorSession may be null: the save button then stays disabled.
TdlgSiteCreation::TdlgSiteCreation(QWidget* owner, Session* OperatorSession,
                                   TdmApplication& application, TdmSite& site,
                                   MessageSink& messages)
    : QDialog(owner), session_(OperatorSession), application_(application), site_(site),
      messages_(messages), chooseSoundFile_(DefaultSoundFileChooser) {
    setObjectName(QStringLiteral("dlgSiteCreation"));

    ListBoxDialogSiteCreation = new QListWidget(this);
    ListBoxDialogSiteCreation->setObjectName(QStringLiteral("ListBoxDialogSiteCreation"));
    // The order must match the Item constants, since ListText looks the texts up by position.
    ListBoxDialogSiteCreation->addItems(
        {QStringLiteral("Modifier Site"), QStringLiteral("Ajouter Site"),
         QStringLiteral("Fichier audio"), QStringLiteral("%1 : %2 caractères au maximum.")});
    ListBoxDialogSiteCreation->hide();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Coordinates; the limits are the dialog's own, the columns' are checked at the save.
    tsCoordon = new QWidget;
    tsCoordon->setObjectName(QStringLiteral("tsCoordon"));
    edSite = NewEdit(tsCoordon, "edSite", 40);
    edClient = NewEdit(tsCoordon, "edClient", 40);
    edAdresse1 = NewEdit(tsCoordon, "edAdresse1", 40);
    edAdresse2 = NewEdit(tsCoordon, "edAdresse2", 40);
    edCode = NewEdit(tsCoordon, "edCode", 5);
    edVille = NewEdit(tsCoordon, "edVille", 80);
    edTelephone = NewEdit(tsCoordon, "edTelephone", 20);
    edMail = NewEdit(tsCoordon, "edMail", 40);
    auto* coordinates = new QFormLayout(tsCoordon);
    const std::array<std::pair<QString, QLineEdit*>, 8> coordinateRows{{
        {QStringLiteral("Nom du site"), edSite},
        {QStringLiteral("Nom du client"), edClient},
        {QStringLiteral("Adresse"), edAdresse1},
        {QStringLiteral("Adresse (suite)"), edAdresse2},
        {QStringLiteral("Code postal"), edCode},
        {QStringLiteral("Ville"), edVille},
        {QStringLiteral("Téléphone"), edTelephone},
        {QStringLiteral("e-Mail"), edMail},
    }};
    for (size_t i = 0; i < coordinateRows.size(); ++i) {
        coordinates->addRow(coordinateRows[i].first, coordinateRows[i].second);
        // Labels are stored under the field index that SiteRecordStore reports: 0 to 7 here in row
        // order, 8 to 12 for the free fields, 13 for the sound file. Moving a row without its
        // index would make Save name the wrong field.
        fieldLabels_[i] = coordinateRows[i].first;
    }
    // The page was created without a parent; addTab hands it to the tab widget, which then owns
    // it.
    PageControl1->addTab(tsCoordon, QStringLiteral("Coordonnées"));

    tsPerso = new QWidget;
    tsPerso->setObjectName(QStringLiteral("tsPerso"));
    auto* soundGroup = new QGroupBox(QStringLiteral("Son événements fil de l'eau"), tsPerso);
    edEventSound = NewEdit(soundGroup, "edEventSound");
    SpeedButton_Famille = new QToolButton(soundGroup);
    SpeedButton_Famille->setObjectName(QStringLiteral("SpeedButton_Famille"));
    SpeedButton_Famille->setText(QStringLiteral("..."));
    auto* soundLayout = new QHBoxLayout(soundGroup);
    soundLayout->addWidget(edEventSound);
    soundLayout->addWidget(SpeedButton_Famille);

    auto* freeGroup =
        new QGroupBox(QStringLiteral("Désignation des champs libres utilisateurs."), tsPerso);
    auto* freeLayout = new QFormLayout(freeGroup);
    // These defaults are what a new site gets if the operator leaves them alone; when a site is
    // modified, FormShow replaces them with the stored labels.
    const std::array<QString, SiteRecord::FreeFieldCount> freeDefaults{
        QStringLiteral("Société"), QStringLiteral("Service"), QStringLiteral("Fonction"),
        QStringLiteral("e-Mail"), QStringLiteral("Téléphone")};
    for (int i = 0; i < SiteRecord::FreeFieldCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        edLibre[at] = new QLineEdit(freeDefaults[at], freeGroup);
        // Numbers from 1 on two digits: i = 0 gives "edLibre01".
        edLibre[at]->setObjectName(QStringLiteral("edLibre%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        const QString label = QStringLiteral("Champ libre %1").arg(i + 1);
        freeLayout->addRow(label, edLibre[at]);
        fieldLabels_[8 + at] = label;
    }
    // The sound field has no row label of its own, so its group title serves in messages. Index 13
    // follows the five free fields, 8 + 5.
    fieldLabels_[13] = soundGroup->title();
    auto* persoLayout = new QVBoxLayout(tsPerso);
    persoLayout->addWidget(soundGroup);
    persoLayout->addWidget(freeGroup);
    PageControl1->addTab(tsPerso, QStringLiteral("Personnalisation"));

    btnValider = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnValider->setEnabled(false);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    // Without this the button would become the default one when focused, and Enter would cancel.
    btnAnnuler->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    // Only the operator's own edits count as changes: the fields filled at the show do not,
    // nor the sound file and the free-field labels.
    connect(edSite, &QLineEdit::textEdited, this, &TdlgSiteCreation::edSiteChange);
    for (QLineEdit* edit : {edClient, edAdresse1, edAdresse2, edCode, edVille, edTelephone, edMail})
        connect(edit, &QLineEdit::textEdited, this, &TdlgSiteCreation::edChange);
    connect(SpeedButton_Famille, &QToolButton::clicked, this,
            &TdlgSiteCreation::SpeedButton_FamilleClick);
    // Both buttons go through done, so Ok can still be held back by a failed save. Close is
    // distinct from Cancel: "Annuler" leaves without the question about unsaved changes.
    connect(btnValider, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(ModalResult::Ok)); });
    connect(btnAnnuler, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(ModalResult::Close)); });
}

QString TdlgSiteCreation::ListText(int index) const {
    return ListBoxDialogSiteCreation->item(index)->text();
}

// The index must be from 0 to 13; it is not checked here.
QString TdlgSiteCreation::FieldLabel(int columnIndex) const {
    return fieldLabels_[static_cast<size_t>(columnIndex)];
}

// Takes the texts as typed, with no trimming. CreationTimeStamp has no widget, so it comes from
// the member that FormShow or Save filled.
SiteRecord TdlgSiteCreation::FieldsRecord() const {
    SiteRecord record;
    record.Site = edSite->text();
    record.Client = edClient->text();
    record.Adresse1 = edAdresse1->text();
    record.Adresse2 = edAdresse2->text();
    record.CodePostal = edCode->text();
    record.Ville = edVille->text();
    record.Telephone = edTelephone->text();
    record.Mail = edMail->text();
    for (size_t i = 0; i < edLibre.size(); ++i)
        record.Libre[i] = edLibre[i]->text();
    record.EventSound = edEventSound->text();
    record.CreationTimeStamp = CreationTimeStamp;
    return record;
}

void TdlgSiteCreation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events, for instance when restored after being minimised.
    // Filling the fields again would overwrite what the operator has typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TdlgSiteCreation::FormShow() {
    const bool modifying = !DatabaseFileName.isEmpty();
    if (modifying) {
        // The open site is the one being modified.
        SiteRecord record;
        if (SiteRecordStore(application_, site_).Read(record)) {
            edSite->setText(record.Site);
            // Kept aside so that FieldsRecord puts the stored value back into the record passed to
            // Modify.
            CreationTimeStamp = record.CreationTimeStamp;
            edClient->setText(record.Client);
            edAdresse1->setText(record.Adresse1);
            edAdresse2->setText(record.Adresse2);
            edCode->setText(record.CodePostal);
            edVille->setText(record.Ville);
            edTelephone->setText(record.Telephone);
            edMail->setText(record.Mail);
            for (size_t i = 0; i < edLibre.size(); ++i)
                edLibre[i]->setText(record.Libre[i]);
            edEventSound->setText(record.EventSound);
        } else {
            messages_.Error(MessageTable::Textes(TextReadError));
        }
    }
    setWindowTitle(ListText(modifying ? ItemModifyCaption : ItemAddCaption));
    setProperty("HelpContext", modifying ? HelpContextModify : HelpContextAdd);

    PageControl1->setCurrentIndex(0);
    edSite->setFocus();
    // setText does not emit textEdited, so filling the name above has not refreshed the button.
    UpdateSaveButton();
}

// Asks for the modify right on "home_sites", for adding as well as modifying. No session means no
// right.
bool TdlgSiteCreation::CanModifySites() const {
    if (!session_)
        return false;
    try {
        return HasRight(application_.cnxApplication(), session_->OperatorRecord(),
                        QStringLiteral("home_sites"), RightModify);
    } catch (const std::exception&) {
        return false; // rights that cannot be read grant nothing
    }
}

// Needs both the right and a non-empty name; a name made of spaces counts as non-empty. FormClose
// reads this enabled state too, so changing the condition also changes when the closing question
// appears.
void TdlgSiteCreation::UpdateSaveButton() {
    btnValider->setEnabled(CanModifySites() && !edSite->text().isEmpty());
}

void TdlgSiteCreation::edSiteChange() {
    UpdateSaveButton();
    changed_ = true;
}

void TdlgSiteCreation::edChange() {
    changed_ = true;
}

void TdlgSiteCreation::SpeedButton_FamilleClick() {
    const QString file =
        chooseSoundFile_(this, ListText(ItemSoundFileType) + QStringLiteral(" (*.wav *.WAV)"));
    // An empty path means the choice was cancelled; the previous sound file is then kept.
    if (!file.isEmpty())
        edEventSound->setText(file);
}

// Returns true once the store has accepted the record. On false a message has been shown and
// FormClose keeps the dialog open with the typed values.
bool TdlgSiteCreation::Save() {
    SiteRecord record = FieldsRecord();
    // A value its column cannot hold would be refused by the site database, after a new site's
    // database and list row were made: name the field before anything is written.
    if (const auto tooLong = SiteRecordStore::FirstTooLongField(record)) {
        messages_.Error(ListText(ItemTooLong).arg(FieldLabel(tooLong->index)).arg(tooLong->limit));
        // Brings forward the page holding the refused field. Index 5, the town, is on the
        // coordinates page; index 8, the first free field, is on the other.
        PageControl1->setCurrentWidget(tooLong->index <= 7 ? tsCoordon : tsPerso);
        return false;
    }
    // Length comes first, then characters: a value failing both checks is reported as too long,
    // and its character only at the next attempt.
    if (const auto unstorable = SiteRecordStore::FirstUnstorableField(record)) {
        messages_.Error(
            SiteTextCheck::RefusalText(unstorable->character, FieldLabel(unstorable->index)));
        PageControl1->setCurrentWidget(unstorable->index <= 7 ? tsCoordon : tsPerso);
        return false;
    }

    SiteRecordStore store(application_, site_);
    if (DatabaseFileName.isEmpty()) {
        // A local name keeps DatabaseFileName empty if Add fails, so the next attempt is still an
        // addition and not a modification.
        QString fileName;
        if (!store.Add(record, fileName)) {
            messages_.Error(MessageTable::Textes(TextSiteCreationError));
            return false;
        }
        CreationTimeStamp = record.CreationTimeStamp;
        // From here the dialog describes an existing site, and the caller can read the new
        // database's file name.
        DatabaseFileName = fileName;
        return true;
    }
    if (!store.Modify(record, DatabaseFileName)) {
        messages_.Error(MessageTable::Textes(TextSaveError));
        return false;
    }
    return true;
}

// Turns the requested result into the one to close with, None meaning stay open. Example: Escape
// after an edit arrives as Cancel; Yes makes it Ok and runs Save, and a failed save makes it None.
// No leaves it as Cancel and closes without saving.
ModalResult TdlgSiteCreation::FormClose(ModalResult result) {
    // Saving from the question needs what the save button needs (the right, a name): without
    // it the question would offer a save the operator may not make.
    if (result == ModalResult::Cancel && changed_ && btnValider->isEnabled()) {
        switch (messages_.Question(MessageTable::Textes(TextSaveChanges),
                                   MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes:
            result = ModalResult::Ok;
            break;
        case MessageAnswer::No:
            break;
        // Cancelling the question cancels the closing, not the edits.
        default:
            result = ModalResult::None;
            break;
        }
    }
    // Tested after the question so that a Yes and a click on "Enregistrer" share the same save.
    if (result == ModalResult::Ok && !Save())
        result = ModalResult::None;
    return result;
}

// Qt's reject, run by Escape and the close box, arrives here with QDialog::Rejected, which is read
// as Cancel. Other values must already be ModalResult values, as the two buttons pass them.
void TdlgSiteCreation::done(int result) {
    const ModalResult asked =
        result == QDialog::Rejected ? ModalResult::Cancel : static_cast<ModalResult>(result);
    const ModalResult closing = FormClose(asked);
    if (closing == ModalResult::None)
        return; // the dialog stays open
    // The base call is what hides the dialog and sets its result, so it must come after FormClose
    // has agreed.
    QDialog::done(static_cast<int>(closing));
}

} // namespace tess
