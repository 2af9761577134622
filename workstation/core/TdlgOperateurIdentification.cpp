#include "workstation/core/TdlgOperateurIdentification.h"

#include "workstation/core/ApplicationConnectionError.h"

#include "common/WindowTitleWidth.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/OperatorListItems.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmAccueil.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tess {

namespace {
// lstTextes of the dialog.
constexpr int TextInvalidPassword = 50;
} // namespace

TdlgOperateurIdentification::TdlgOperateurIdentification(TfrmAccueil& home,
                                                         TdmApplication& application,
                                                         SiteOpener& sites, MessageSink& messages)
    : QDialog(&home), home_(home), application_(application), messages_(messages),
      login_(application, sites) {
    setObjectName(QStringLiteral("dlgOperateurIdentification"));
    setWindowTitle(QStringLiteral("Identification de l'opérateur"));
    setProperty("HelpContext", HelpContext);

    Label2 = new QLabel(QStringLiteral("Nom d'opérateur"), this);
    cbOperateurs = new QComboBox(this);
    cbOperateurs->setObjectName(QStringLiteral("cbOperateurs"));
    cbOperateurs->setEditable(false);
    // Operator names, whose password is checked by the name chosen.
    OperatorListItems::Fill(*cbOperateurs, {});
    // Filled each time the dialog shows, after its first show: sized to the names it then holds.
    cbOperateurs->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    EditMDP = new QLineEdit(this);
    EditMDP->setObjectName(QStringLiteral("EditMDP"));
    EditMDP->setMaxLength(PasswordLength);
    EditMDP->setEchoMode(QLineEdit::Password);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnValider->setEnabled(false);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));

    auto* form = new QFormLayout;
    form->addRow(Label2, cbOperateurs);
    form->addRow(new QLabel(QStringLiteral("Mot de passe"), this), EditMDP);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The title whole in its bar, in either language.
    FitWidthToTitle(*this);

    connect(EditMDP, &QLineEdit::textChanged, this, [this] { EditMDPChange(); });
    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgOperateurIdentification::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TdlgOperateurIdentification::FormShow() {
    EditMDP->clear();
    cbOperateurs->clear();
    TextObjectList operators;
    if (!application_.ListOperators(operators))
        return; // nothing selected
    OperatorListItems::Fill(*cbOperateurs, operators);
    cbOperateurs->setCurrentIndex(operators.isEmpty() ? -1 : 0);
    // Filled after the dialog's layout was made: as wide as its longest name from now on.
    cbOperateurs->setMinimumWidth(cbOperateurs->sizeHint().width());
}

void TdlgOperateurIdentification::EditMDPChange() {
    btnValider->setEnabled(!EditMDP->text().isEmpty());
}

void TdlgOperateurIdentification::btnValiderClick() {
    // A failed attempt leaves the dialog open.
    setResult(0);
    const qint32 id = cbOperateurs->currentData().toInt();
    switch (login_.CheckPassword(id, OperatorListItems::ChosenStoredName(*cbOperateurs),
                                 EditMDP->text())) {
    case OperatorLogin::Check::DatabaseClosed:
        messages_.Error(ApplicationConnectionError::State(application_.ConnectionRefusal()));
        return;
    case OperatorLogin::Check::EmptyPassword:
        return;
    case OperatorLogin::Check::Refused:
        messages_.Error(MessageTable::Textes(TextInvalidPassword));
        return;
    case OperatorLogin::Check::Accepted:
        break;
    }
    setResult(QDialog::Accepted);
    // The previous operator's site goes through the home window's own close path first.
    home_.EndSession();
    if (login_.OpenSession(id)) {
        hide();
        home_.OpenSiteWorkspace(QLatin1Char('O'));
    }
    home_.MajAccueil();
    accept();
}

} // namespace tess
