/*
 * Lets the operator pick or type one identifier with its status and stores it for the user. One
 * index, the type from 0 to 3, ties the parts together: it is the radio button's id, the page's
 * place in the stack and the place in `rgStatut`. The constructor only builds the widgets; the
 * first show reads the site and fills them. After that the handlers note that something changed
 * and decide whether "Valider" is enabled. Both bottom buttons end in `done`, which may ask a
 * question, then saves an acceptance and closes the dialog only if the save succeeded.
 */
#include "workstation/users/TdlgBadgeEdition.h"

#include "common/firebird/JoiningTransaction.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

constexpr int kTypes = 4;
// Comes after the types chosen from a list, so `type < kPersonalCode` means the page has a combo
// box and `NumberList` gives a pointer that is not null.
constexpr int kPersonalCode = IdentifierTexts::PersonalCode;
// Badges and other numbers take the five statuses, PIN and personal codes the first two.
constexpr int kStatusCounts[kTypes] = {5, 2, 5, 2};
constexpr int kDetailLength = 16;
// Has to agree with the {0,16} of the validator in BuildPage, which limits the same field.
constexpr int kCodeLength = 16;
// lstTextes 5 the write error, 27 the question on closing.
constexpr int kTextWriteFailed = 5;
constexpr int kTextSaveQuestion = 27;

} // namespace

// Nothing is read from the site here. The caller can therefore set `DetailText` after
// construction, as long as it does so before the first show, when FormShow copies it into the
// field.
TdlgBadgeEdition::TdlgBadgeEdition(QWidget* owner, const AccessContext& context,
                                   qint32 identifierId, qint32 userNumber, qint32 userSectors)
    : QDialog(owner), context_(context), identifierId_(identifierId), userNumber_(userNumber),
      userSectors_(userSectors) {
    setObjectName(QStringLiteral("dlgBadgeEdition"));
    setWindowTitle(QStringLiteral("Edition identifiant"));
    setProperty("HelpContext", HelpContext);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildComponents();
    // An existing identifier keeps its type.
    rgType->setVisible(identifierId_ == 0);
    setFixedSize(391, 353);
}

void TdlgBadgeEdition::BuildComponents() {
    auto* layout = new QVBoxLayout(this);
    rgType = new QGroupBox(QString::fromUtf8("Type d'identifiant"), this);
    rgType->setObjectName(QStringLiteral("rgType"));
    auto* types = new QHBoxLayout(rgType);
    rgTypeButtons = new QButtonGroup(this);
    // The button's id is the type itself, which lets `checkedId` be used directly as a page and
    // table index.
    for (int type = 0; type < kTypes; ++type) {
        auto* button = new QRadioButton(IdentifierTexts::TypeText(type), rgType);
        rgTypeButtons->addButton(button, type);
        types->addWidget(button);
    }
    rgTypeButtons->button(0)->setChecked(true);
    // `idClicked` comes from a click, not from `setChecked`; code that selects a type has to call
    // the handler itself, as SetType does.
    connect(rgTypeButtons, &QButtonGroup::idClicked, this, [this] { rgTypeClick(); });
    layout->addWidget(rgType);

    pages = new QStackedWidget(this);
    // Pages are built in type order because both the stack and `rgStatut` number their entries by
    // order of insertion.
    for (int type = 0; type < kTypes; ++type)
        pages->addWidget(BuildPage(type));
    layout->addWidget(pages, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnValider->setEnabled(false);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    bottom->addWidget(btnValider);
    bottom->addWidget(btnAnnuler);
    layout->addLayout(bottom);
    // `accept` and `reject` both lead to the overridden `done`, so saving and the closing question
    // sit there and not in the buttons.
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds the page of one type and appends its status group to `rgStatut`. Calling it out of order
// or twice for a type would shift that list, and StatusOf would then read another page's status.
QWidget* TdlgBadgeEdition::BuildPage(int type) {
    static const char* const names[kTypes] = {"tsBadge", "tsCodePIN", "tsAutre", "tsCode"};
    auto* page = new QWidget(pages);
    page->setObjectName(QLatin1String(names[type]));
    auto* layout = new QVBoxLayout(page);
    if (type == kPersonalCode) {
        edCode = new QLineEdit(page);
        edCode->setObjectName(QStringLiteral("edCode"));
        edCode->setEchoMode(QLineEdit::Password);
        // One "*" per character, as the code is shown everywhere else.
        edCode->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        edCode->setMaxLength(kCodeLength);
        // Digits only: the code is packed as digits into the user record.
        edCode->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,16}")), edCode));
        connect(edCode, &QLineEdit::textChanged, this, [this] { edCodeChange(); });
        layout->addWidget(edCode);
    } else {
        auto* list = new QComboBox(page);
        static const char* const lists[3] = {"cbBadge", "cbCodePIN", "cbAutre"};
        list->setObjectName(QLatin1String(lists[type]));
        (type == 0 ? cbBadge : type == 1 ? cbCodePIN : cbAutre) = list;
        // `activated` fires when the operator picks an entry, even the current one, and not on
        // `setCurrentIndex`. FormShow can thus select a number without the handler marking a
        // change.
        connect(list, &QComboBox::activated, this, [this, type] { cbBadgeClick(type); });
        layout->addWidget(list);
    }
    auto* group = new QGroupBox(QStringLiteral("Statut"), page);
    auto* statuses = new QGridLayout(group);
    auto* buttons = new QButtonGroup(page);
    for (int status = 0; status < kStatusCounts[type]; ++status) {
        auto* button = new QRadioButton(IdentifierTexts::StatusText(status), group);
        buttons->addButton(button, status);
        // Two buttons to a row: status 3 goes to row 1, column 1, and status 4 to row 2, column 0.
        statuses->addWidget(button, status / 2, status % 2);
    }
    buttons->button(0)->setChecked(true);
    connect(buttons, &QButtonGroup::idClicked, this, [this] { rgStatutClick(); });
    rgStatut << buttons;
    layout->addWidget(group);
    // The detail field sits on this page alone, yet it exists whatever the type, since all pages
    // are built. FormShow and `done` rely on that when they use it without testing the type.
    if (type == 2) {
        edAutre = new QLineEdit(page);
        edAutre->setObjectName(QStringLiteral("edAutre"));
        edAutre->setMaxLength(kDetailLength);
        connect(edAutre, &QLineEdit::textChanged, this, [this] { edAutreChange(); });
        layout->addWidget(edAutre);
    }
    layout->addStretch(1);
    return page;
}

// -------------------------------------------------------------------------- show

void TdlgBadgeEdition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    // A dialog can receive several show events, for example when hidden and shown again. Loading
    // again would add the free numbers a second time and overwrite what the operator had entered.
    shown_ = true;
    FormShow();
}

// Fills the lists with free numbers, then puts the edited identifier in its page. Without a site
// the lists stay empty, so no number can be chosen.
void TdlgBadgeEdition::FormShow() {
    TdmSite* site = context_.site;
    if (!site)
        return;
    for (int type = 0; type < kPersonalCode; ++type) {
        TextObjectList free;
        site->ListFreeIdentifiers(userNumber_, type, free);
        QComboBox* list = NumberList(type);
        for (const auto& [number, id] : free)
            list->addItem(number, id);
        // No number is chosen until the operator chooses one.
        list->setCurrentIndex(-1);
    }
    TdmSite::TIdentifiant identifier;
    if (identifierId_ != 0)
        site->ReadIdentifier(identifierId_, identifier);
    // A new identifier starts on type 0, the button checked at construction, so SetType returns at
    // once and the dialog is not marked changed by it.
    const int type = identifierId_ != 0 ? int(identifier.type) : 0;
    SetType(type);
    // The values put into the fields count as the operator's: a detail or a personal code
    // already marks the dialog changed.
    edAutre->setText(DetailText);
    pages->setCurrentIndex(type);
    if (type < kPersonalCode) {
        SetStatus(type, identifierId_ != 0 ? int(identifier.status) : 0);
        if (identifierId_ != 0) {
            QComboBox* list = NumberList(type);
            // The identifier already held is not among the free ones, so it is added at the top
            // with its id. Keeping it selected makes `chosen` equal `identifierId_` on saving, and
            // only the status is written.
            list->insertItem(0, identifier.number, identifierId_);
            list->setCurrentIndex(0);
        }
    } else {
        SetStatus(type, int(identifier.status));
        edCode->setText(identifier.number);
    }
}

// Does nothing for a type out of range or already checked; otherwise the handler switches the
// page, recomputes "Valider" and marks the change.
void TdlgBadgeEdition::SetType(int type) {
    if (type < 0 || type >= kTypes || rgTypeButtons->checkedId() == type)
        return;
    rgTypeButtons->button(type)->setChecked(true);
    rgTypeClick();
}

// A status without a button on this page is ignored: a type with two statuses has buttons 0 and 1,
// so status 4 leaves the selection as it is.
void TdlgBadgeEdition::SetStatus(int type, int status) {
    QButtonGroup* group = rgStatut[type];
    if (!group->button(status) || group->checkedId() == status)
        return;
    group->button(status)->setChecked(true);
    rgStatutClick();
}

// -------------------------------------------------------------------------- handlers

int TdlgBadgeEdition::CurrentType() const {
    // `checkedId` is -1 when no button is checked; type 0 is then taken so the result can index
    // the tables.
    return std::max(0, rgTypeButtons->checkedId());
}

// Null for the personal code, which has no list. Callers rule that type out before using the
// pointer.
QComboBox* TdlgBadgeEdition::NumberList(int type) const {
    return type == 0 ? cbBadge : type == 1 ? cbCodePIN : type == 2 ? cbAutre : nullptr;
}

int TdlgBadgeEdition::StatusOf(int type) const {
    return std::max(0, rgStatut[type]->checkedId());
}

bool TdlgBadgeEdition::PageReady() const {
    const int type = CurrentType();
    if (type == kPersonalCode)
        return IdentifierTexts::IsValidPersonalCode(edCode->text());
    return NumberList(type)->currentIndex() >= 0;
}

// Readiness is judged on the page now displayed. A number chosen on another page stays selected
// there, but SaveIdentifier reads the current type's page only.
void TdlgBadgeEdition::rgTypeClick() {
    pages->setCurrentIndex(CurrentType());
    btnValider->setEnabled(PageReady());
    modified_ = true;
}

// Shows the status the chosen number has in the site, if this page has a button for it.
// `setChecked` does not trigger rgStatutClick, so the change is marked and "Valider" enabled here.
void TdlgBadgeEdition::cbBadgeClick(int type) {
    QComboBox* list = NumberList(type);
    if (list->currentIndex() >= 0 && context_.site) {
        TdmSite::TIdentifiant chosen;
        if (context_.site->ReadIdentifier(list->currentData().toInt(), chosen) &&
            rgStatut[type]->button(int(chosen.status)))
            rgStatut[type]->button(int(chosen.status))->setChecked(true);
    }
    modified_ = true;
    btnValider->setEnabled(true);
}

void TdlgBadgeEdition::rgStatutClick() {
    // Enables, never disables.
    if (PageReady())
        btnValider->setEnabled(true);
    modified_ = true;
}

// Runs for FormShow's `setText` as well as for typing: loading a non-empty code already sets
// `codeChanged_`, and saving then takes the delete and insert path.
void TdlgBadgeEdition::edCodeChange() {
    btnValider->setEnabled(IdentifierTexts::IsValidPersonalCode(edCode->text()));
    codeChanged_ = true;
    modified_ = true;
}

// Enables "Valider" even when no number is chosen, so that a detail can be changed alone;
// SaveIdentifier refuses the save if the list still has no selection.
void TdlgBadgeEdition::edAutreChange() {
    modified_ = true;
    btnValider->setEnabled(true);
}

// -------------------------------------------------------------------------- save and close

bool TdlgBadgeEdition::SaveIdentifier() {
    // Checks the entry before opening the transaction, so a missing number or a bad code costs no
    // database work and leaves the dialog open with a message.
    const int type = CurrentType();
    TdmSite* site = context_.site;
    if (!site)
        return false;
    qint32 chosen = 0;
    if (type < kPersonalCode) {
        QComboBox* list = NumberList(type);
        if (list->currentIndex() < 0) {
            ShowMessage(QString::fromUtf8("Veuillez choisir un identifiant."), false);
            return false;
        }
        chosen = list->currentData().toInt();
    } else if (codeChanged_ && !IdentifierTexts::IsValidPersonalCode(edCode->text())) {
        ShowMessage(QString::fromUtf8("Le code doit compter de 4 à 16 chiffres."), false);
        return false;
    }
    const int status = StatusOf(type);

    // Every step or none: a personal code is never deleted without its new row, a badge never
    // released without the new one given.
    JoiningTransaction unit(site->ConnexionSite(), "badge_edition");
    // Each later step is joined with `&&`, so after the first failure no further statement runs
    // and the rollback undoes those that did.
    bool written = unit.IsActive();
    if (type < kPersonalCode) {
        // With identifier 12 held and 30 chosen, 12 is released, 30 is assigned and 30 gets the
        // status. With 12 still chosen, the first two steps are skipped. When adding, the id is 0
        // and there is nothing to release.
        if (chosen != identifierId_)
            written = written && (identifierId_ == 0 || site->ReleaseIdentifier(identifierId_)) &&
                      site->AssignIdentifier(chosen, userNumber_, userSectors_);
        written = written && site->SetIdentifierStatus(chosen, status);
    } else if (codeChanged_) {
        // The new code is inserted already held, in this transaction.
        written = written && (identifierId_ == 0 || site->DeleteIdentifier(identifierId_)) &&
                  site->InsertUserIdentifier(edCode->text(), kPersonalCode, status, userSectors_,
                                             userNumber_);
    } else if (identifierId_ != 0) {
        written = written && site->SetIdentifierStatus(identifierId_, status);
    }
    if (!written || !unit.Commit()) {
        unit.Rollback();
        ShowMessage(MessageTable::Textes(kTextWriteFailed), true);
        return false;
    }
    // Updated only after the commit. After a refused save the id still names the identifier the
    // user holds, so a second attempt releases the right one.
    if (type < kPersonalCode)
        identifierId_ = chosen;
    return true;
}

// The detail is copied first, so `DetailText` holds the field's text whether the dialog is
// accepted or cancelled. A caller has to look at the result before storing it.
void TdlgBadgeEdition::done(int result) {
    DetailText = edAutre->text();
    // A cancel without changes, or without a message sink, closes with no question. "Yes" turns
    // the cancel into an acceptance and goes through the same save as "Valider"; "No" keeps the
    // rejection.
    if (result != QDialog::Accepted && modified_ && context_.messages) {
        switch (context_.messages->Question(MessageTable::Textes(kTextSaveQuestion),
                                            MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes:
            result = QDialog::Accepted;
            break;
        case MessageAnswer::No:
            break;
        default:
            return; // stays open
        }
    }
    // Returning without calling the base class keeps the dialog open, with the entries intact for
    // another try.
    if (result == QDialog::Accepted && !SaveIdentifier())
        return;
    QDialog::done(result);
}

void TdlgBadgeEdition::ShowMessage(const QString& text, bool error) const {
    if (!context_.messages)
        return;
    if (error)
        context_.messages->Error(text);
    else
        context_.messages->Information(text);
}

} // namespace tess
