/*
 * Shows and edits the identity part of a user: label, names, status, accompanying user, validity
 * period and family. The constructor builds the fields and then connects them; Show loads them
 * from the user and information rows, and Input and WriteNames give the edited values back. Edits
 * reach the owner through the Changed signal, which showing_ holds back while the code itself
 * fills the fields. The family and accompanying user lists must be filled before a value can be
 * selected in them. The creation date kept by Show is the starting day when a validity box is
 * ticked.
 */
#include "workstation/users/UserIdentityPage.h"

#include "common/DateFieldTyping.h"
#include "common/ProgramLanguage.h"
#include "common/TextHelpers.h"
#include "workstation/access/ComboItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

namespace {
// The names of the information row hold 32 characters.
constexpr int kNameLength = 32;
const QString kNotAsciiStyle = QStringLiteral("background-color: rgb(255,250,205);");
} // namespace

// The position in this list is the stored status: Show selects by the UTI_STATUT value and Input
// returns the index. Reordering or inserting a text would change the meaning of stored rows.
const QStringList& UserIdentityPage::StatusTexts() {
    static const QStringList texts{QStringLiteral("Interdit"), QString::fromUtf8("Autorisé"),
                                   QStringLiteral("Tracking"), QString::fromUtf8("Accompagné"),
                                   QStringLiteral("Visiteur")};
    return texts;
}

// Now is a replaceable function, so the time offered for a validity bound can be set from outside.
// Build must run before Connect, which uses the widgets it makes; filling the status list also
// selects its first entry, and at that point no handler is attached yet.
UserIdentityPage::UserIdentityPage(QLineEdit* label, QWidget* sectors, MessageSink* messages,
                                   QWidget* parent)
    : QWidget(parent), Now([] { return QDateTime::currentDateTime(); }), edLibelle(label),
      messages_(messages) {
    setObjectName(QStringLiteral("tsIdentifiant"));
    Build(sectors);
    Connect();
}

void UserIdentityPage::Build(QWidget* sectors) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    layout->addLayout(left, 1);

    // The label field and the sectors widget are made by the caller. Becoming children of the
    // page, they are deleted with it.
    edLibelle->setParent(this);
    left->addRow(QStringLiteral("Matricule"), edLibelle);
    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    left->addRow(QStringLiteral("Date de création:"), DBText1);
    DBEdit8 = new QLineEdit(this);
    DBEdit8->setObjectName(QStringLiteral("DBEdit8"));
    DBEdit8->setMaxLength(kNameLength);
    left->addRow(QStringLiteral("Nom"), DBEdit8);
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(kNameLength);
    left->addRow(QString::fromUtf8("Prénom"), DBEdit1);

    cbStatut = new QComboBox(this);
    cbStatut->setObjectName(QStringLiteral("cbStatut"));
    cbStatut->addItems(StatusTexts());
    cbAccompagne = new QComboBox(this);
    cbAccompagne->setObjectName(QStringLiteral("cbAccompagne"));
    auto* status = new QHBoxLayout;
    status->addWidget(cbStatut);
    status->addWidget(cbAccompagne, 1);
    left->addRow(QStringLiteral("Statut"), status);

    auto* validity = new QGridLayout;
    chkDebutValidite = new QCheckBox(QString::fromUtf8("Début"), this);
    chkDebutValidite->setObjectName(QStringLiteral("chkDebutValidite"));
    dtpDebut = new QDateEdit(this);
    dtpDebut->setObjectName(QStringLiteral("dtpDebut"));
    dtpDebut->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    // A typed date with its separators, as in the other date fields; the year shown whole.
    DateFieldTyping::Install(dtpDebut, messages_);
    dtpHDebut = new QTimeEdit(this);
    dtpHDebut->setObjectName(QStringLiteral("dtpHDebut"));
    dtpHDebut->setDisplayFormat(QStringLiteral("HH:mm"));
    chkFinValidite = new QCheckBox(QStringLiteral("Fin"), this);
    chkFinValidite->setObjectName(QStringLiteral("chkFinValidite"));
    // An end can be ticked only once there is a start; Show and chkDebutValiditeClick enable the
    // box.
    chkFinValidite->setEnabled(false);
    dtpFin = new QDateEdit(this);
    dtpFin->setObjectName(QStringLiteral("dtpFin"));
    dtpFin->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    DateFieldTyping::Install(dtpFin, messages_);
    dtpHFin = new QTimeEdit(this);
    dtpHFin->setObjectName(QStringLiteral("dtpHFin"));
    dtpHFin->setDisplayFormat(QStringLiteral("HH:mm"));
    validity->addWidget(chkDebutValidite, 0, 0);
    validity->addWidget(dtpDebut, 0, 1);
    validity->addWidget(dtpHDebut, 0, 2);
    validity->addWidget(chkFinValidite, 1, 0);
    validity->addWidget(dtpFin, 1, 1);
    validity->addWidget(dtpHFin, 1, 2);
    left->addRow(QStringLiteral("Validité"), validity);

    cbFamille = new QComboBox(this);
    cbFamille->setObjectName(QStringLiteral("cbFamille"));
    SpeedButton_Famille = new QToolButton(this);
    SpeedButton_Famille->setObjectName(QStringLiteral("SpeedButton_Famille"));
    SpeedButton_Famille->setText(QStringLiteral("..."));
    auto* family = new QHBoxLayout;
    family->addWidget(cbFamille, 1);
    family->addWidget(SpeedButton_Famille);
    left->addRow(QStringLiteral("Famille"), family);

    sectors->setParent(this);
    layout->addWidget(sectors);
    ShowValidityPickers();
}

void UserIdentityPage::Connect() {
    using Combo = void (QComboBox::*)(int);
    const Combo changed = &QComboBox::currentIndexChanged;
    // A change of the label only refreshes its colour here; unlike the other fields, it does not
    // emit Changed.
    connect(edLibelle, &QLineEdit::textChanged, this, [this] { edLibelleChange(); });
    connect(cbStatut, changed, this, [this] { cbStatutChange(); });
    for (QComboBox* list : {cbAccompagne, cbFamille})
        connect(list, changed, this, [this] { Change(); });
    // textEdited comes only from typing, not from setText. The index and date signals also come
    // when code sets a value, which is why Change checks showing_.
    for (QLineEdit* edit : {DBEdit8, DBEdit1})
        connect(edit, &QLineEdit::textEdited, this, [this] { Change(); });
    for (QDateTimeEdit* picker :
         std::initializer_list<QDateTimeEdit*>{dtpDebut, dtpHDebut, dtpFin, dtpHFin})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { Change(); });
    // clicked is not emitted by setChecked, so Show can set the boxes without the handlers
    // replacing the loaded dates by default ones.
    connect(chkDebutValidite, &QCheckBox::clicked, this, [this] { chkDebutValiditeClick(); });
    connect(chkFinValidite, &QCheckBox::clicked, this, [this] { chkFinValiditeClick(); });
    connect(SpeedButton_Famille, &QToolButton::clicked, this, [this] {
        // With no family selected there is no number to send, and the button does nothing.
        if (cbFamille->currentIndex() >= 0)
            emit FamilyViewRequested(cbFamille->currentData().toInt());
    });
}

void UserIdentityPage::Change() {
    if (!showing_)
        emit Changed();
}

void UserIdentityPage::FillFamilies(const TextObjectList& families) {
    showing_ = true;
    ComboItems::Fill(cbFamille, families);
    showing_ = false;
}

void UserIdentityPage::FillAccompanists(const TextObjectList& users, const QVariant& number) {
    // The earlier state is put back instead of a plain false, so a call made while the page is
    // already being filled does not lift the guard too soon.
    const bool showing = showing_;
    showing_ = true;
    ComboItems::Fill(cbAccompagne, users);
    // A null number, or one not in the list, gives index -1: nothing is selected. A family in Show
    // is handled the same way.
    cbAccompagne->setCurrentIndex(number.isNull() ? -1 : cbAccompagne->findData(number.toInt()));
    showing_ = showing;
}

void UserIdentityPage::Show(const TRecordRow& user, const TRecordRow& info) {
    showing_ = true;
    // Kept beyond the display, as the click handlers of the validity boxes start from this day.
    created_ = user.value(QStringLiteral("AJOUT_UTIL")).toDate();
    DBText1->setText(QLocale().toString(created_, ProgramLanguage::DateFormat()));
    DBEdit8->setText(info.value(QStringLiteral("IFU_NOM")).toString());
    DBEdit1->setText(info.value(QStringLiteral("IFU_PRENOM")).toString());
    const QVariant family = user.value(QStringLiteral("FAM_ID"));
    cbFamille->setCurrentIndex(family.isNull() ? -1 : cbFamille->findData(family.toInt()));
    // A missing or null status converts to 0 and so selects the first text.
    cbStatut->setCurrentIndex(user.value(QStringLiteral("UTI_STATUT")).toInt());
    // Called directly because the index signal stays silent when the index does not change. On a
    // new page already at 0, a user with status 0 would otherwise leave the accompanying user list
    // visible.
    cbStatutChange();

    const QDateTime start = user.value(QStringLiteral("DATE_VALIDE")).toDateTime();
    const QDateTime end = user.value(QStringLiteral("DATE_EXPIRE")).toDateTime();
    chkDebutValidite->setChecked(start.isValid());
    chkFinValidite->setEnabled(start.isValid());
    // Without a stored start the pickers keep what they held before; they are hidden, and the
    // unticked box tells that the values do not count.
    if (start.isValid()) {
        dtpDebut->setDate(start.date());
        dtpHDebut->setTime(start.time());
    }
    chkFinValidite->setChecked(end.isValid());
    if (end.isValid()) {
        // A row may hold an end without a start. The box is then enabled all the same, so that the
        // end can be taken off.
        chkFinValidite->setEnabled(true);
        dtpFin->setDate(end.date());
        dtpHFin->setTime(end.time());
    }
    ShowValidityPickers();
    // Show does not set the label text itself; this only brings the colour in line with what the
    // field holds now.
    edLibelleChange();
    showing_ = false;
}

UserIdentityInput UserIdentityPage::Input() const {
    UserIdentityInput input;
    input.label = edLibelle->text();
    // An empty selection leaves the field of the input at its default instead of storing 0 from an
    // invalid value.
    if (cbFamille->currentIndex() >= 0)
        input.family = cbFamille->currentData().toInt();
    input.status = cbStatut->currentIndex();
    // The selection counts here even while the list is hidden under another status.
    if (cbAccompagne->currentIndex() >= 0)
        input.accompanist = cbAccompagne->currentData().toInt();
    // The dates and times are filled in whether or not their boxes are ticked, so a reader of the
    // input must look at startChecked and endChecked first.
    input.startChecked = chkDebutValidite->isChecked();
    input.startDate = dtpDebut->date();
    input.startTime = dtpHDebut->time();
    input.endChecked = chkFinValidite->isChecked();
    input.endDate = dtpFin->date();
    input.endTime = dtpHFin->time();
    return input;
}

void UserIdentityPage::WriteNames(TRecordRow& info) const {
    // Only these two columns are set; what else the information row holds is left alone.
    info[QStringLiteral("IFU_NOM")] = DBEdit8->text();
    info[QStringLiteral("IFU_PRENOM")] = DBEdit1->text();
}

void UserIdentityPage::edLibelleChange() {
    // The label turns pale yellow while it holds a character the controllers cannot show.
    edLibelle->setStyleSheet(IsAsciiText(edLibelle->text()) ? QString() : kNotAsciiStyle);
}

void UserIdentityPage::cbStatutChange() {
    cbAccompagne->setVisible(cbStatut->currentIndex() == UserRowRules::StatusAccompanied);
    Change();
}

// Depends only on the two boxes, so it must be called again after each change to them made in
// code.
void UserIdentityPage::ShowValidityPickers() {
    dtpDebut->setVisible(chkDebutValidite->isChecked());
    dtpHDebut->setVisible(chkDebutValidite->isChecked());
    dtpFin->setVisible(chkFinValidite->isChecked());
    dtpHFin->setVisible(chkFinValidite->isChecked());
}

void UserIdentityPage::chkDebutValiditeClick() {
    if (chkDebutValidite->isChecked()) {
        // From the user's creation day, at the time of day it is now.
        dtpDebut->setDate(created_);
        dtpHDebut->setTime(Now().time());
        chkFinValidite->setEnabled(true);
    } else {
        // Taking off the start takes off the end with it. setChecked emits no click, so the end's
        // handler does not run, and the call below hides its pickers.
        chkFinValidite->setChecked(false);
        chkFinValidite->setEnabled(false);
    }
    ShowValidityPickers();
    Change();
}

void UserIdentityPage::chkFinValiditeClick() {
    if (chkFinValidite->isChecked()) {
        // The dates are set outside the showing_ guard, so the pickers may already emit Changed
        // before the call at the end; one click can give several signals. The call at the end
        // covers the case where no picker value changed, such as unticking the box.
        dtpFin->setDate(created_);
        dtpHFin->setTime(Now().time());
    }
    ShowValidityPickers();
    Change();
}

} // namespace tess
