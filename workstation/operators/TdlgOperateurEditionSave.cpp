// The operator editor's closing, validation and save.
#include "common/firebird/JoiningTransaction.h"
#include "workstation/operators/TdlgOperateurEdition.h"

#include "common/TextHelpers.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/OperatorPassword.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/operators/OperatorGroup.h"
#include "workstation/operators/OperatorStore.h"
#include "workstation/operators/OperatorValidation.h"
#include "workstation/operators/RadioGroup.h"
#include "workstation/operators/TRightsType.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>

namespace tess {

namespace {

constexpr int TextSaveError = 5;     // "Erreur d'enregistrement des données"
constexpr int TextSaveQuestion = 27; // "Voulez-vous enregistrer les modifications ?"

// The message of an error as the user reads it: a refused rule's text alone.
QString MessageOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const TessalineError*>(&e))
        return error->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

void TdlgOperateurEdition::done(int result) {
    const ModalResult asked =
        result == QDialog::Rejected ? ModalResult::Cancel : static_cast<ModalResult>(result);
    const ModalResult closing = FormClose(asked);
    if (closing == ModalResult::None)
        return; // the dialog stays open, as the operator left it
    QDialog::done(int(closing));
}

ModalResult TdlgOperateurEdition::FormClose(ModalResult result) {
    if (btnAnnuler->isVisible())
        btnAnnuler->setFocus();
    if (!closedByButton && modified) {
        // Saving from the question needs what "Enregistrer" needs: without the right the
        // question would offer a save the operator may not make, so the changes are dropped.
        if (!CanModifyOperators()) {
            result = ModalResult::Cancel;
        } else {
            switch (messages_.Question(MessageTable::Textes(TextSaveQuestion),
                                       MessageButtons::YesNoCancel)) {
            case MessageAnswer::Yes:
                result = ModalResult::Ok;
                break;
            case MessageAnswer::No:
                result = ModalResult::Cancel;
                break;
            default:
                return ModalResult::None;
            }
        }
    }
    closedByButton = false;
    if (result == ModalResult::Ok) {
        try {
            ValidateOperator();
        } catch (const std::exception& e) {
            messages_.Error(MessageOf(e));
            return ModalResult::None;
        }
        if (!SaveOperator())
            return ModalResult::None;
    } else {
        result = ModalResult::Cancel;
    }
    // A new operator that is not saved never reached the database; an existing one keeps his
    // stored row. Either way the copy is dropped.
    if (row_.IsEditing())
        row_.Cancel();
    return result;
}

void TdlgOperateurEdition::ValidateOperator() {
    OperatorIdentity identity;
    identity.OperatorId = row_.Row().Id;
    identity.Name = edOperateur->text();
    identity.NameTyped = edOperateur->isModified();
    identity.Code = edCode->text();
    identity.Label = edLibelle->text();
    identity.Password = edMDP1->text();
    identity.Confirmation = edMDP2->text();
    OperatorValidation(application_).ValidateOperator(identity);
}

void TdlgOperateurEdition::DeleteOperatorRights(qint32 id) {
    OperatorStore(application_.cnxApplication()).DeleteOperatorRights(id);
}

void TdlgOperateurEdition::InsertOperatorRights(qint32 id) {
    const OperatorStore store(application_.cnxApplication());
    for (const auto& [key, value] : rights_.RightValues())
        store.InsertOperatorRight(id, key, value);
}

bool TdlgOperateurEdition::SaveOperator() {
    QSqlDatabase db = application_.cnxApplication();
    try {
        OperatorRow& row = row_.Row();
        row.Name = edOperateur->text();
        // The stored form binds the password to the name: a renamed operator keeps his
        // password only because it is stored again under the new name.
        row.Password =
            OperatorPassword::StoredForm(application_, edOperateur->text(), edMDP1->text());
        row.Label = edLibelle->text();
        row.Code = edCode->text();
        row.Site = LinkedSiteForSave();
        const qint32 id = row.Id;
        const qint32 type = SelectedRightsType();
        if (!IsRightsType(type))
            throw TessalineError(QStringLiteral("List index out of bounds (-1)"));
        if (id != AdministratorId) {
            OperatorGroup group;
            group.RightsType = type;
            group.RightsModelItem = rightsModelGroupBox->ItemIndex();
            group.FilterModelItem = grpModele->ItemIndex();
            row.Group = group.Pack();
        }
        row.Rights = RightsTypeLetter(type);
        row.Sectors = SectorMaskForSave();

        // One transaction: a failure anywhere leaves the rights, the row, the filter and the
        // journal as they were, rather than another operator's rights replaced or the journal
        // purged for a save that did not happen.
        if (!db.transaction())
            throw TessalineError(db.lastError().text());
        try {
            DeleteOperatorRights(id);
            if (type == RightsTypePersonnalise)
                InsertOperatorRights(id);
            row_.Post();
            const qint32 code = application_.SaveOperatorEventColours(id, filter_.FilterList());
            if (code != 0)
                throw TessalineError(
                    QStringLiteral("TdmApplication::SaveOperatorEventColours: %1").arg(code));
            if (purgeJournal)
                OperatorStore(db).PurgeJournal();
            if (QSqlError refusal; !JoiningTransaction::CommitConnection(db, &refusal))
                throw TessalineError(refusal.text());
        } catch (...) {
            db.rollback();
            throw;
        }
    } catch (const std::exception& e) {
        messages_.Error(MessageTable::Textes(TextSaveError) + QLatin1Char('\n') +
                        FormatExceptionMessages(e, QStringLiteral("\t")));
        return false;
    }
    row_.MarkStored();
    purgeJournal = false;
    NotifyLiveEventWindows();
    return true;
}

void TdlgOperateurEdition::NotifyLiveEventWindows() {
    auto* home = qobject_cast<TfrmAccueil*>(parentWidget());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (home)
            break;
        home = qobject_cast<TfrmAccueil*>(window);
    }
    // The window reloads when the id is the one of the operator it shows; a new operator's 0
    // matches none.
    if (home && home->LiveEventWindow())
        PostWindowMessage(home->LiveEventWindow(), WM_EVENT_SETTINGS_CHANGED, operatorId);
}

} // namespace tess
