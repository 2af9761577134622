/*
 * Decides whether a typed password opens the chosen operator's session, then opens that session.
 * `CheckPassword` changes no session; `OpenSession` checks no password, so it must follow an
 * `Accepted` result for the same operator id.
 */
#include "workstation/core/OperatorLogin.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/core/OperatorPassword.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"

#include <memory>

namespace tess {

OperatorLogin::Check OperatorLogin::CheckPassword(qint32 operatorId, const QString& name,
                                                  const QString& password) {
    if (!application_.IsConnected())
        return Check::DatabaseClosed;
    // An operator saved without a password has an empty stored form, and an empty entry would
    // produce the same one; stopping here keeps the two from ever being compared.
    if (password.isEmpty())
        return Check::EmptyPassword;
    QString stored;
    try {
        stored = OperatorPassword::StoredForm(application_, name, password);
    } catch (const TessalineError&) {
        // The cipher failed and said so; a password that cannot be enciphered opens nothing.
        return Check::Refused;
    }
    if (!application_.CheckOperatorLogin(name, stored))
        return Check::Refused;
    FicheOperateur chosen;
    try {
        if (!application_.LoadOperator(operatorId, chosen))
            return Check::Refused;
    } catch (const std::exception&) {
        return Check::Refused;
    }
    // The query above matched only a name and a form, not an id. If operators 4 and 7 share a
    // name, the password of 4 passes that query even when 7 is chosen, and fails here against the
    // row of 7.
    return chosen.Name == name && chosen.EncipheredPassword == stored ? Check::Accepted
                                                                      : Check::Refused;
}

bool OperatorLogin::OpenSession(qint32 operatorId) {
    application_.SetCurrentSession(std::make_unique<Session>(application_, sites_));
    Session* session = application_.CurrentSession();
    // Loads straight into the new session's own record. Coming before the journal entry, a missing
    // operator leaves no "session opened" line.
    if (!application_.LoadOperator(operatorId, session->OperatorRecord()))
        throw TessalineError(QStringLiteral("Opérateur %1 introuvable.").arg(operatorId));
    session->WriteJournalAction(application_.LanguageOffset() + Session::ActionSessionOpened);
    session->CheckAndConnectLinkedSite();
    return session->HasLinkedSite();
}

} // namespace tess
