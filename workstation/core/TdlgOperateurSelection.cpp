/*
 * Offers the operators in a combo box and hands back the id of the chosen one. The constructor
 * reads the list once, may drop the administrator, and preselects the first item left. Confirming
 * stores the id in `SelectedOperatorId` before accepting, so callers should read it only after an
 * accepted result.
 */
#include "workstation/core/TdlgOperateurSelection.h"

#include "common/WindowTitleWidth.h"
#include "workstation/core/OperatorListItems.h"
#include "workstation/core/TdmApplication.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tess {

TdlgOperateurSelection::TdlgOperateurSelection(QWidget* owner, TdmApplication& application,
                                               bool excludeAdministrator)
    : QDialog(owner) {
    setObjectName(QStringLiteral("dlgOperateurSelection"));
    setWindowTitle(QStringLiteral("Sélection d'un opérateur"));
    setProperty("HelpContext", HelpContext);

    cbOperateurs = new QComboBox(this);
    cbOperateurs->setObjectName(QStringLiteral("cbOperateurs"));
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbOperateurs);
    layout->addLayout(buttons);

    // The title whole in its bar, in either language.
    FitWidthToTitle(*this);

    TextObjectList operators;
    // The result is not tested: without a connection the list stays empty, which leaves index -1
    // and "Valider" disabled below.
    application.ListOperators(operators);
    // Rows come ordered by OPR_ID, hence the test on item 0 alone. With ids 1, 4, 7 and two
    // passwords set, excluding the administrator leaves 4 and 7, with 4 preselected.
    OperatorListItems::Fill(*cbOperateurs, operators);
    // Only the administrator himself leaves the list: when operator 1 does not exist, the
    // first item is another operator, who must stay selectable.
    if (excludeAdministrator && cbOperateurs->count() > 0 &&
        cbOperateurs->itemData(0).toInt() == AdministratorId &&
        application.CountOperatorsWithPassword() > 1)
        cbOperateurs->removeItem(0);
    cbOperateurs->setCurrentIndex(cbOperateurs->count() > 0 ? 0 : -1);
    btnValider->setEnabled(cbOperateurs->currentIndex() >= 0);
    setResult(0);

    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgOperateurSelection::btnValiderClick() {
    // With no current item the data would convert to 0 and be accepted as an operator id.
    if (cbOperateurs->currentIndex() < 0)
        return;
    SelectedOperatorId = cbOperateurs->currentData().toInt();
    accept();
}

} // namespace tess
