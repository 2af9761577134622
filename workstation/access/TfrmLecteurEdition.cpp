/*
 * Edits one row of `LECTEURS` through a set of tabbed controls and writes it back when the window
 * closes with a save. The first show fills the lists from the open site, then reads the row into
 * `buffer_` and spreads it over the controls, all under `loading_` so that filling does not count
 * as editing. Operator changes then go two ways: the lists, validity buttons and sectors raise
 * `Modified`, the bound controls only mark themselves as edited. On close, the save copies both
 * kinds into `buffer_` and writes the row in one go. `editing_` guards that path: it is set once
 * the row has loaded completely and cleared when the edits are dropped or the window closes.
 */
#include "workstation/access/TfrmLecteurEdition.h"

#include "common/TextHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ReaderEditorRules.h"
#include "workstation/access/SaveQuestion.h"
#include "workstation/access/SectorCheckList.h"
#include "workstation/access/ValidityLetter.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tess {

namespace {

// lstTextes 3 read error, 5 write error, 7 empty label, 8 non-ASCII label, 26 "Aucune".
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
constexpr int kTextLabelEmpty = 7;
constexpr int kTextLabelNotAscii = 8;
constexpr int kTextNoSchedule = 26;

// Set on a bound control when the operator changed it: only those are written back, as the
// data-aware controls wrote only what was edited.
const char* const EditedProperty = "Edited";

// A control that was not marked has no such property; the invalid variant converts to false, so it
// counts as not edited.
bool Edited(const QObject* control) {
    return control->property(EditedProperty).toBool();
}

// The entry of a stored index (`offset` 1 for the columns numbered from 1); none when outside
// the list.
void SelectIndex(QComboBox* combo, const QVariant& column, int offset) {
    // A NULL column converts to 0: with offset 0 it selects the first entry, with offset 1 it
    // gives -1 and selects nothing. With offset 1, a stored 2 selects index 1.
    const int index = column.toInt() - offset;
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The entry whose item data is `value`; none when it is not listed.
void SelectData(QComboBox* combo, const QVariant& value) {
    // NULL is tested first because `toInt` would turn it into 0, which is the item data of the "no
    // schedule" entry. `findData` itself returns -1 for a value that is not listed.
    combo->setCurrentIndex(value.isNull() ? -1 : combo->findData(value.toInt()));
}

} // namespace

// The order matters: the controls are built before they are connected, so their initial values
// raise no change, and `ApplyModel` needs them to exist. The row is not read here but at the first
// show.
TfrmLecteurEdition::TfrmLecteurEdition(QWidget* owner, Session* session, qint32 model,
                                       qint32 readerNumber, const AccessContext& context)
    : ButtonCloseDialog(nullptr, SaveAnswer::Drop), session_(session), context_(context),
      owner_(owner), model_(model), readerNumber_(readerNumber),
      caption_(QString::fromUtf8("Paramétrage")),
      buffer_(QStringLiteral("LECTEURS"), QStringLiteral("NUM_LECT")) {
    setObjectName(QStringLiteral("frmLecteurEdition"));
    setWindowTitle(caption_);
    setProperty("HelpContext", 9005);
    TfrmParentChild::SetTagOf(this, TfrmParentChild::EditionWindowTag);
    setProperty(EditionWindowLookup::RecordIdProperty, readerNumber_);
    RunModal = [](QDialog& dialog) { return dialog.exec(); };
    BuildComponents();
    ConnectChanges();
    PageControl1->setCurrentIndex(PageDefinition);
    adjustSize();
    // Measured before `ApplyModel` hides the controls the model lacks, so the minimum size does
    // not depend on the model.
    setMinimumSize(sizeHint());
    lblModule->setText(ReaderEditorRules::ConnectionText(readerNumber_));
    ApplyModel();

    // The row is read on a connection of the window's own, with the open site's parameters.
    connection_ =
        std::make_unique<SiteWindowConnection>(QStringLiteral("ReaderEditor"), context_.site);
}

TfrmLecteurEdition::~TfrmLecteurEdition() = default;

// Shows what the model and reader number call for. The visibility set on the two mode lists also
// decides later which of them is loaded and saved. Those places ask `isHidden`, the explicit flag,
// because `isVisible` is also false while the window is not shown or another tab is in front.
void TfrmLecteurEdition::ApplyModel() {
    cbModeAPB4350->setVisible(ReaderEditorRules::ShowsMode4350(model_));
    cbModeAPB4330->setVisible(ReaderEditorRules::ShowsMode4330(model_));
    const bool door = ReaderEditorRules::HasDoorSettings(model_, readerNumber_);
    PageControl1->setTabVisible(PageSettings, door);
    gpAccesLibre->setVisible(door);
    gpCrise->setVisible(door);
    chkSAS->setVisible(door);
}

// Sorts the controls into those that raise `Modified` and those that only set the edited mark.
// Signals that also fire when code sets a value need the `loading_` test; `clicked` and
// `textEdited` come from the operator alone and do without it.
void TfrmLecteurEdition::ConnectChanges() {
    for (QComboBox* combo :
         {cbAutomatisme, cbModeAPB4330, cbModeAPB4350, cbZoneAPB, cbCrise, cbModele, cbContactPorte,
          cbDegrade, cbPoussoir, cbClavierBus, cbClavierAdr, cbClavierNum})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // Filling, clearing and selecting in code all emit this signal, so without the test
            // opening the window would already count as a change.
            if (!loading_)
                cbChange();
        });
    for (QRadioButton* button : {rbtnOui, rbtnNon})
        connect(button, &QRadioButton::clicked, this, [this] { grpValidationClick(); });
    connect(lboxSocietes, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { lboxSocietesClickCheck(item); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == PageMoreSettings)
            TabSheet_SuiteShow();
    });
    for (QRadioButton* button : rgEquipement)
        connect(button, &QRadioButton::clicked, this, [this] {
            // One mark serves both buttons and is kept on the first, where `WriteBoundControls`
            // looks for it.
            rgEquipement[0]->setProperty(EditedProperty, true);
            TabSheet_SuiteShow();
        });
    connect(btnVueHorairesAuto, &QPushButton::clicked, this, [this] { btnVueHorairesAutoClick(); });

    // Bound controls: written back when edited, never a change of the window.
    for (QLineEdit* edit : {edLibelle, DBEdit_Badge})
        connect(edit, &QLineEdit::textEdited, this,
                [edit] { edit->setProperty(EditedProperty, true); });
    // A value outside the box's range is shown clamped but not marked: a stored badge length of 20
    // appears as 16 and is written only if the operator changes it.
    for (QSpinBox* spin : {edLongueurBadge, edPassage, edPorteOuverte, edTempoRelais, edAccompagne})
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            if (!loading_)
                spin->setProperty(EditedProperty, true);
        });
    for (QCheckBox* box : {chkForce, chkBuzzer, chkRelais, chkSAS})
        connect(box, &QCheckBox::clicked, this, [box] { box->setProperty(EditedProperty, true); });
}

// -------------------------------------------------------------------------- show

void TfrmLecteurEdition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event also arrives when a hidden window comes back; loading again would overwrite the
    // operator's pending edits.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TfrmLecteurEdition::FormShow() {
    // Covers both steps, since filling the lists moves their selection too. The lists come first
    // because the row's values are looked up in them.
    loading_ = true;
    FillLists();
    LoadRow();
    loading_ = false;
}

void TfrmLecteurEdition::FillLists() {
    if (!context_.site)
        return;
    QString reference;
    // Reader numbers are taken in blocks of 64 per controller, counted from 0: reader 130 gives
    // 130 / 64 + 1 = controller 3.
    context_.site->GetControllerReference(ControllerNumber(readerNumber_ / 64 + 1), reference);
    // Starts after the entries already there, so only further buses are appended. With two entries
    // and a count of 4, "Bus 3" and "Bus 4" are added; with a count of 2 or less the list stays as
    // it is.
    for (int bus = cbClavierBus->count() + 1;
         bus <= ReaderEditorRules::AssociatedBusCount(reference); ++bus)
        cbClavierBus->addItem(QStringLiteral("Bus %1").arg(bus));

    TextObjectList sectors;
    context_.site->ListSectors(sectors);
    try {
        SectorCheckList::Fill(*lboxSocietes, sectors);
    } catch (const std::exception&) {
        // A sector id outside 1 to 32: the list stays as far as it was filled.
    }

    TextObjectList schedules;
    context_.site->ListAutomationSchedules(schedules);
    cbAutomatisme->clear();
    // This entry must stay at index 0: the view button, its click handler and the save all take an
    // index above 0 to mean a real schedule.
    cbAutomatisme->addItem(MessageTable::Textes(kTextNoSchedule), 0);
    for (const auto& [label, id] : schedules)
        cbAutomatisme->addItem(label, id);

    // The zones by number, each with its number as data: a reader stores the number.
    TextObjectList zones;
    context_.site->ListApbZones(zones);
    // Adding to an empty combo box selects its first entry, so the stored zone has to be selected
    // afterwards, by `LoadLists`.
    cbZoneAPB->clear();
    for (const auto& [label, id] : zones)
        cbZoneAPB->addItem(label, id);
}

// Missing site, closed connection, unread row and exceptions while filling the controls all end in
// the same message, with `editing_` still false, so `SaveRecord` then refuses to write.
void TfrmLecteurEdition::LoadRow() {
    try {
        QSqlDatabase db = connection_->Open();
        if (!context_.site || !db.isOpen() || !buffer_.Read(db, readerNumber_))
            throw std::runtime_error("reader row not read");
        const TRecordRow& row = buffer_.Row();
        setWindowTitle(caption_ + QLatin1Char(' ') +
                       row.value(QStringLiteral("LIBELLE")).toString());
        // Read as 64 bits and then narrowed, so a mask stored as a positive number with its top
        // bit set keeps its bits: 2147483648 becomes -2147483648, where `toInt` would give 0.
        SectorMask = qint32(row.value(QStringLiteral("SOCIETE")).toLongLong());
        SectorCheckList::Show(*lboxSocietes, SectorMask);
        const auto validity =
            ValidityLetter::FromLetter(row.value(QStringLiteral("VALIDE")).toString());
        // A letter that cannot be converted is shown as "Non" without "Exclu".
        const ValidityLetter shown = validity.value_or(ValidityLetter{false, false});
        rbtnOui->setChecked(shown.valid);
        rbtnNon->setChecked(!shown.valid);
        chkExclu->setChecked(shown.valid && shown.excluded);
        chkExclu->setVisible(shown.valid);
        LoadLists(row);
        LoadBoundControls(row);
        // Set last, so that an exception in any step above leaves the row unwritable.
        editing_ = true;
    } catch (const std::exception&) {
        Error(MessageTable::Textes(kTextReadFailed));
    }
    // Also run after a failed read, so that the dependent controls match whatever the lists show.
    UpdateDependents();
    TabSheet_SuiteShow();
}

// The offsets must match those in `SaveSteps`. `CLAVIER_NUM` 2 with offset 1 shows index 1, and
// the save turns index 1 back into 2.
void TfrmLecteurEdition::LoadLists(const TRecordRow& row) {
    SelectData(cbAutomatisme, row.value(QStringLiteral("ACC_LIBRE")));
    const QVariant mode = row.value(QStringLiteral("MODE_APB"));
    if (!cbModeAPB4330->isHidden())
        cbModeAPB4330->setCurrentIndex(ReaderEditorRules::ModeIndex(mode, false));
    else
        cbModeAPB4350->setCurrentIndex(ReaderEditorRules::ModeIndex(mode, true));
    // A stored zone that is not listed selects nothing and is kept at the save.
    SelectData(cbZoneAPB, row.value(QStringLiteral("ZONE_APB")));
    SelectIndex(cbCrise, row.value(QStringLiteral("CRISE")), 0);
    SelectIndex(cbModele, row.value(QStringLiteral("MODELE")), 0);
    SelectIndex(cbContactPorte, row.value(QStringLiteral("CT_PORTE")), 1);
    SelectIndex(cbDegrade, row.value(QStringLiteral("DEGRADE")), 0);
    cbPoussoir->setCurrentIndex(
        ReaderEditorRules::PushButtonIndex(row.value(QStringLiteral("POUS_ENTREE"))));
    SelectIndex(cbClavierBus, row.value(QStringLiteral("CLAVIER_BUS")), 1);
    SelectIndex(cbClavierAdr, row.value(QStringLiteral("CLAVIER_ADR")), 0);
    SelectIndex(cbClavierNum, row.value(QStringLiteral("CLAVIER_NUM")), 1);
}

void TfrmLecteurEdition::LoadBoundControls(const TRecordRow& row) {
    const auto text = [&row](const char* column) {
        return row.value(QLatin1String(column)).toString();
    };
    // Only "O" checks a box, with surrounding blanks ignored; NULL and any other text leave it
    // unchecked.
    const auto yes = [&row](const char* column) {
        return row.value(QLatin1String(column)).toString().trimmed() == QLatin1String("O");
    };
    edLibelle->setText(text("LIBELLE"));
    DBEdit_Badge->setText(text("BADGE"));
    edLongueurBadge->setValue(text("LG_BADGE").toInt());
    edPassage->setValue(text("AUTOR_PASG").toInt());
    edPorteOuverte->setValue(text("ALARME").toInt());
    edTempoRelais->setValue(text("TEMP_RELAIS").toInt());
    edAccompagne->setValue(text("ACCOMPAGNE").toInt());
    chkForce->setChecked(yes("FORCE"));
    chkBuzzer->setChecked(yes("BUZZER"));
    chkRelais->setChecked(yes("CDE_RELAIS"));
    chkSAS->setChecked(yes("SAS"));
    chkPresence->setChecked(yes("PRESENCE"));
    // CLAVIER 2 and 3 have no button: nothing checked, the value kept.
    const int equipment = text("CLAVIER").toInt();
    // An exclusive button cannot be unchecked by code while it is the checked one, so the rule is
    // lifted for the assignment. A stored 3 matches neither 0 nor 1 and leaves both off; NULL
    // converts to 0 and checks the first.
    for (int i = 0; i < 2; ++i) {
        rgEquipement[i]->setAutoExclusive(false);
        rgEquipement[i]->setChecked(i == equipment);
        rgEquipement[i]->setAutoExclusive(true);
    }
}

// -------------------------------------------------------------------------- changes

void TfrmLecteurEdition::UpdateDependents() {
    // Leaves out both no selection (-1) and the "no schedule" entry (0), which have nothing to
    // view.
    btnVueHorairesAuto->setVisible(cbAutomatisme->currentIndex() > 0);
    QComboBox* mode = !cbModeAPB4350->isHidden() ? cbModeAPB4350 : cbModeAPB4330;
    // Index 0 is "Désactivé" in both mode lists, so a zone is offered only with an active mode.
    const bool zone = mode->currentIndex() > 0;
    cbZoneAPB->setVisible(zone);
    lblZoneAPB->setVisible(zone);
}

void TfrmLecteurEdition::cbChange() {
    UpdateDependents();
    Modified = true;
}

void TfrmLecteurEdition::grpValidationClick() {
    // The same rule as in `LoadRow`: "Exclu" is offered only for a valid reader.
    chkExclu->setVisible(rbtnOui->isChecked());
    Modified = true;
}

void TfrmLecteurEdition::lboxSocietesClickCheck(QListWidgetItem*) {
    // `itemChanged` also fires when `SectorCheckList` sets the check marks, which must not alter
    // the mask being shown.
    if (loading_)
        return;
    // The last sector may go; the bits of the sectors not listed stay.
    SectorMask = SectorCheckList::Apply(*lboxSocietes, SectorMask);
    Modified = true;
}

// Index 2 is the double identification model. The model list is on another page, so a change there
// is picked up when this page is next shown; the connection group follows the radio button at
// once.
void TfrmLecteurEdition::TabSheet_SuiteShow() {
    gpEquipement->setVisible(cbModele->currentIndex() == 2);
    gpRaccordement->setVisible(rgEquipement[1]->isChecked());
}

void TfrmLecteurEdition::btnVueHorairesAutoClick() {
    if (cbAutomatisme->currentIndex() <= 0 || !context_.windows)
        return;
    const int schedule = cbAutomatisme->currentData().toInt();
    // The pointer deletes the view when the handler returns, even though this window is passed as
    // its owner, so views do not pile up. A view that is not a dialog is not run.
    std::unique_ptr<QWidget> view(
        context_.windows->Create(QStringLiteral("TfrmHorAutoEdition"), this, session_, schedule));
    if (auto* dialog = qobject_cast<QDialog*>(view.get()))
        RunModal(*dialog);
}

// -------------------------------------------------------------------------- save

void TfrmLecteurEdition::ClearIfEmpty(QLineEdit* edit) {
    // An empty edit is marked even if the operator did not touch it, so `WriteBoundControls`
    // stores NULL for it rather than leaving the column alone.
    if (edit->text().isEmpty())
        edit->setProperty(EditedProperty, true);
}

void TfrmLecteurEdition::DataSource1UpdateData() {
    ClearIfEmpty(DBEdit_Badge);
    ClearIfEmpty(edLibelle);
}

// Copies only the marked controls into `buffer_`; for the others the value read from the row
// stands, even where the control shows it clamped or cut.
void TfrmLecteurEdition::WriteBoundControls() {
    DataSource1UpdateData();
    for (const auto& [edit, column] :
         {std::pair{edLibelle, "LIBELLE"}, std::pair{DBEdit_Badge, "BADGE"}})
        if (Edited(edit))
            buffer_.SetValue(QLatin1String(column),
                             edit->text().isEmpty() ? QVariant() : QVariant(edit->text()));
    for (const auto& [spin, column] :
         {std::pair{edLongueurBadge, "LG_BADGE"}, std::pair{edPassage, "AUTOR_PASG"},
          std::pair{edPorteOuverte, "ALARME"}, std::pair{edTempoRelais, "TEMP_RELAIS"},
          std::pair{edAccompagne, "ACCOMPAGNE"}})
        if (Edited(spin))
            buffer_.SetValue(QLatin1String(column), spin->value());
    for (const auto& [box, column] : {std::pair{chkForce, "FORCE"}, std::pair{chkBuzzer, "BUZZER"},
                                      std::pair{chkRelais, "CDE_RELAIS"}, std::pair{chkSAS, "SAS"}})
        if (Edited(box))
            buffer_.SetValue(QLatin1String(column), box->isChecked() ? "O" : "N");
    // The mark is set by a click, so an equipment value other than 0 or 1 survives until the
    // operator picks one of the two.
    if (Edited(rgEquipement[0]))
        for (int i = 0; i < 2; ++i)
            if (rgEquipement[i]->isChecked())
                buffer_.SetValue(QStringLiteral("CLAVIER"), i);
}

// `page` is set before each step, so that a refusal or an exception leaves the caller with the
// page to bring forward. Up to `WriteRow` the steps only fill `buffer_`; nothing reaches the
// database.
bool TfrmLecteurEdition::SaveSteps(QString& error, int& page) {
    // A list without a selection keeps its stored value: its index is no value of the column.
    const auto storeIndex = [this](QComboBox* combo, const char* column, int offset) {
        // For the door contact, index 1 with offset 1 stores 2. At index -1 nothing is set, so a
        // stored value the list does not know stays.
        if (combo->currentIndex() >= 0)
            buffer_.SetValue(QLatin1String(column), combo->currentIndex() + offset);
    };

    page = PageDefinition;
    const QString label = edLibelle->text();
    if (label.isEmpty())
        error = MessageTable::Textes(kTextLabelEmpty);
    else if (!IsAsciiText(label))
        error = MessageTable::Textes(kTextLabelNotAscii);
    // Set ahead of the label refusal, but only in the buffer; the next attempt sets it again from
    // the controls.
    buffer_.SetValue(QStringLiteral("VALIDE"),
                     ValidityLetter{rbtnOui->isChecked(), chkExclu->isChecked()}.Letter());
    if (label.isEmpty() || !IsAsciiText(label))
        return false;

    page = PageConfiguration;
    buffer_.SetValue(QStringLiteral("MODE_APB"),
                     !cbModeAPB4350->isHidden()
                         ? ReaderEditorRules::ModeLetter(cbModeAPB4350->currentIndex(), true)
                         : ReaderEditorRules::ModeLetter(cbModeAPB4330->currentIndex(), false));
    // Both "no schedule" (0) and no selection (-1) store NULL here, unlike the lists that keep
    // their stored value without a selection.
    buffer_.SetValue(QStringLiteral("ACC_LIBRE"),
                     cbAutomatisme->currentIndex() > 0 ? cbAutomatisme->currentData() : QVariant());
    if (cbZoneAPB->currentIndex() >= 0)
        buffer_.SetValue(QStringLiteral("ZONE_APB"), cbZoneAPB->currentData());
    storeIndex(cbCrise, "CRISE", 0);
    storeIndex(cbModele, "MODELE", 0);

    page = PageSettings;
    storeIndex(cbContactPorte, "CT_PORTE", 1);
    storeIndex(cbDegrade, "DEGRADE", 0);
    if (cbPoussoir->currentIndex() >= 0)
        buffer_.SetValue(QStringLiteral("POUS_ENTREE"),
                         ReaderEditorRules::PushButtonLetter(cbPoussoir->currentIndex()));

    page = PageMoreSettings;
    storeIndex(cbClavierBus, "CLAVIER_BUS", 1);
    storeIndex(cbClavierAdr, "CLAVIER_ADR", 0);
    storeIndex(cbClavierNum, "CLAVIER_NUM", 1);

    // The final write leaves the current page.
    page = -1;
    // The mask is taken whole, including the bits of sectors that the list does not show.
    buffer_.SetValue(QStringLiteral("SOCIETE"), SectorMask);
    if (WriteRow())
        return true;
    // A reason given by the buffer is more precise than the general write error and takes its
    // place.
    error =
        buffer_.Refusal().isEmpty() ? MessageTable::Textes(kTextWriteFailed) : buffer_.Refusal();
    return false;
}

bool TfrmLecteurEdition::SaveRecord() {
    // These starting values are what the operator sees if the row was never loaded or an exception
    // comes before a step sets its own: the general write error, on the current page.
    QString error = MessageTable::Textes(kTextWriteFailed);
    int page = -1;
    bool passed = false;
    try {
        // Without a loaded row nothing is written and the save fails with the message above.
        if (editing_) {
            WriteBoundControls();
            passed = SaveSteps(error, page);
        }
    } catch (const std::exception&) {
        passed = false;
    }
    if (passed)
        return true;
    if (page >= 0)
        PageControl1->setCurrentIndex(page);
    Error(error);
    return false;
}

bool TfrmLecteurEdition::WriteRow() {
    // Every column the window shows; the number, controller, bus, module letter and presence
    // are never written.
    static const QStringList columns{
        "VALIDE",     "LIBELLE",     "SOCIETE",     "MODELE",      "LG_BADGE",
        "ACC_LIBRE",  "MODE_APB",    "ZONE_APB",    "CRISE",       "SAS",
        "CT_PORTE",   "AUTOR_PASG",  "ALARME",      "FORCE",       "BUZZER",
        "CDE_RELAIS", "TEMP_RELAIS", "DEGRADE",     "BADGE",       "POUS_ENTREE",
        "ACCOMPAGNE", "CLAVIER",     "CLAVIER_BUS", "CLAVIER_ADR", "CLAVIER_NUM"};
    // A control added to the window needs its column in this list as well as a `SetValue` in one
    // of the save steps.
    QSqlDatabase db = connection_->Open();
    return db.isOpen() && buffer_.Write(db, readerNumber_, columns);
}

void TfrmLecteurEdition::Error(const QString& text) const {
    // Without a message sink the text is dropped and the caller carries on.
    if (context_.messages)
        context_.messages->Error(text);
}

// -------------------------------------------------------------------------- close

void TfrmLecteurEdition::closeEvent(QCloseEvent* event) {
    // Taking the focus away makes a spin box settle text still being typed, so the save reads its
    // final value.
    if (btnValider->isVisible())
        btnValider->setFocus();
    const SaveAnswer outcome = CloseDecision(context_.messages, [this] { return SaveRecord(); });
    if (outcome == SaveAnswer::StayOpen) {
        // The row, the edits and the connection are left as they are, so the operator can correct
        // the entry and close again.
        event->ignore();
        return;
    }
    // Cleared before the connection closes, so a later save attempt is refused instead of opening
    // it again.
    editing_ = false;
    connection_->Close();
    // The owner is told only after a real save, not after dropped edits. `owner_` is a guarded
    // pointer and reads as null once the owner has been destroyed.
    if (outcome == SaveAnswer::Save && owner_)
        PostWindowMessage(owner_, WM_RECORD_SAVED, readerNumber_);
    event->accept();
}

} // namespace tess
